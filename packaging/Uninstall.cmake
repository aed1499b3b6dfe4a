# Undoes the last `cmake --install` of a build, as the uninstall target runs it:
#   cmake -DMANIFEST=build/install_manifest.txt -DOWNED_FOLDER=share/doc/name
#         -P Uninstall.cmake
# Removes every file that the manifest lists, below $ENV{DESTDIR} as the
# install put them, and then the folder OWNED_FOLDER (relative to the
# prefix, or absolute) with the folders below it, which belong to this
# package alone, where they are left empty. Folders shared with other
# packages (bin, share/man/man1) stay. It says what it removed, and fails
# where a file or an empty folder of its own cannot be removed; a file that
# is gone already is no failure, and files of someone else's in the
# package's folders stay, with their folders.
#
# CMake writes the manifest but has no command that reads it back.
cmake_minimum_required(VERSION 3.25)

foreach(required MANIFEST OWNED_FOLDER)
    if(NOT ${required})
        message(FATAL_ERROR "Uninstall.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: there is no ${MANIFEST}, which "
        "cmake --install writes")
endif()

# The manifest leaves DESTDIR out of what it lists.
set(destdir "$ENV{DESTDIR}")
file(STRINGS "${MANIFEST}" installed)
set(not_removed "")
set(owned_roots "")
foreach(file IN LISTS installed)
    set(path "${destdir}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        file(REMOVE "${path}")
        if(IS_SYMLINK "${path}" OR EXISTS "${path}")
            list(APPEND not_removed "${path}")
        else()
            message(STATUS "Removed ${path}")
        endif()
    else()
        message(STATUS "Gone already: ${path}")
    endif()

    # The package's own folder, as the prefix of this install places it.
    if(IS_ABSOLUTE "${OWNED_FOLDER}")
        list(APPEND owned_roots "${destdir}${OWNED_FOLDER}")
    else()
        string(FIND "${file}" "/${OWNED_FOLDER}/" at REVERSE)
        if(at GREATER_EQUAL 0)
            string(LENGTH "/${OWNED_FOLDER}" length)
            math(EXPR length "${at} + ${length}")
            string(SUBSTRING "${file}" 0 ${length} root)
            list(APPEND owned_roots "${destdir}${root}")
        endif()
    endif()
endforeach()

list(REMOVE_DUPLICATES owned_roots)
foreach(root IN LISTS owned_roots)
    if(NOT IS_DIRECTORY "${root}" OR IS_SYMLINK "${root}")
        continue()
    endif()
    # The deepest folders first: each sorts after the folder that holds it.
    file(GLOB_RECURSE below LIST_DIRECTORIES true "${root}/*")
    set(folders "")
    foreach(entry IN LISTS below)
        if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
            list(APPEND folders "${entry}")
        endif()
    endforeach()
    list(SORT folders ORDER DESCENDING)
    list(APPEND folders "${root}")
    foreach(folder IN LISTS folders)
        file(GLOB entries LIST_DIRECTORIES true "${folder}/*")
        if(entries)
            continue()
        endif()
        file(REMOVE_RECURSE "${folder}")
        if(EXISTS "${folder}")
            list(APPEND not_removed "${folder}")
        else()
            message(STATUS "Removed ${folder}")
        endif()
    endforeach()
    if(EXISTS "${root}")
        file(GLOB_RECURSE others "${root}/*")
        string(REPLACE ";" "\n  " others "${others}")
        message(STATUS "Left ${root}, which holds files that the install did not write:\n  ${others}")
    endif()
endforeach()

if(not_removed)
    string(REPLACE ";" "\n  " not_removed "${not_removed}")
    message(FATAL_ERROR "Could not remove:\n  ${not_removed}")
endif()
