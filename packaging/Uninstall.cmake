# Undoes the last `cmake --install` of a build, as the uninstall target runs it:
#   cmake -DMANIFEST=build/install_manifest.txt -DOWNED_FOLDER=share/doc/name
#         -P Uninstall.cmake
# Removes every file that the manifest lists, below $ENV{DESTDIR} as the
# install put them, and then the folder OWNED_FOLDER (relative to the
# prefix, or absolute) with the folders below it that the install filled,
# which belong to this package alone, where they are left empty. Folders
# shared with other packages (bin, share/man/man1) stay. It says what it
# removed, and fails where a file cannot be removed, or where none of the
# files is there (DESTDIR not set as for the install, say); a file that is
# gone already is no failure, and files of someone else's in the package's
# folders stay, with their folders. A file that dpkg lists as a package's
# (an install over a package's files, with --prefix /usr) stays, and fails
# the uninstall, naming the package.
#
# CMake writes the manifest but has no command that reads it back. Paths are
# taken as they are: no pattern is made of them, since a prefix may hold
# [, * or ?. (A ; it cannot hold: CMake itself splits the manifest's lines
# there.)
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

# The manifest as a CMake list of lines. A CMake list splits at ";" and
# keeps "[...]" whole, so each path is held with those three characters
# stood in for by control characters, which no path here holds:
#   text_hold(<variable> <text>)      the text so held
#   text_lines(<variable> <text>)     the text held, as a list of its lines
#   text_restore(<variable> <held>)   the text as it was
string(ASCII 1 text_held_semicolon)
string(ASCII 2 text_held_open_bracket)
string(ASCII 3 text_held_close_bracket)

function(text_hold variable text)
    string(REPLACE ";" "${text_held_semicolon}" text "${text}")
    string(REPLACE "[" "${text_held_open_bracket}" text "${text}")
    string(REPLACE "]" "${text_held_close_bracket}" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(text_lines variable text)
    text_hold(text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

function(text_restore variable text)
    string(REPLACE "${text_held_semicolon}" ";" text "${text}")
    string(REPLACE "${text_held_open_bracket}" "[" text "${text}")
    string(REPLACE "${text_held_close_bracket}" "]" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${MANIFEST}" manifest)
text_lines(installed "${manifest}")

# Removes `folder` if it is empty, as rmdir does: never what it holds.
function(remove_if_empty folder removed)
    if(CMAKE_HOST_WIN32)
        file(TO_NATIVE_PATH "${folder}" native)
        execute_process(COMMAND cmd /c rmdir "${native}" RESULT_VARIABLE result
            OUTPUT_QUIET ERROR_QUIET)
    else()
        execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE result
            OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(result EQUAL 0 AND NOT EXISTS "${folder}")
        set(${removed} ON PARENT_SCOPE)
    else()
        set(${removed} OFF PARENT_SCOPE)
    endif()
endfunction()

# A file that dpkg lists as a package's is dpkg's to remove, not this
# target's, whatever the manifest says: dpkg-query --search takes a pattern,
# so each path is given with its pattern characters escaped.
find_program(dpkg_query dpkg-query NO_CACHE)
function(owning_package variable path)
    set(${variable} "" PARENT_SCOPE)
    if(NOT dpkg_query)
        return()
    endif()
    string(REPLACE "\\" "\\\\" pattern "${path}")
    foreach(character "[" "*" "?")
        string(REPLACE "${character}" "\\${character}" pattern "${pattern}")
    endforeach()
    execute_process(COMMAND "${dpkg_query}" --search "${pattern}"
        RESULT_VARIABLE result OUTPUT_VARIABLE owners ERROR_QUIET)
    if(result EQUAL 0 AND owners MATCHES "^([^:\n]+): ")
        set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()

set(destdir "$ENV{DESTDIR}")
set(not_removed "")
set(packaged "")
set(found_any OFF)
set(owned_folders "")
foreach(held IN LISTS installed)
    text_restore(file "${held}")
    if(file STREQUAL "")
        continue()
    endif()
    set(path "${destdir}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        set(found_any ON)
        owning_package(owner "${path}")
        if(owner)
            string(APPEND packaged "\n  ${path} (${owner})")
            continue()
        endif()
        file(REMOVE "${path}")
        if(IS_SYMLINK "${path}" OR EXISTS "${path}")
            string(APPEND not_removed "\n  ${path}")
        else()
            message(STATUS "Removed ${path}")
        endif()
    else()
        message(STATUS "Gone already: ${path}")
    endif()

    # The package's own folder, as the prefix of this install places it, and
    # each folder between it and the file.
    if(IS_ABSOLUTE "${OWNED_FOLDER}")
        set(root "${OWNED_FOLDER}")
    else()
        string(FIND "${file}" "/${OWNED_FOLDER}/" at REVERSE)
        if(at LESS 0)
            continue()
        endif()
        string(LENGTH "/${OWNED_FOLDER}" length)
        math(EXPR length "${at} + ${length}")
        string(SUBSTRING "${file}" 0 ${length} root)
    endif()
    string(LENGTH "${root}/" root_length)
    string(SUBSTRING "${file}" 0 ${root_length} start)
    if(NOT start STREQUAL "${root}/")
        continue()
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    while(NOT folder STREQUAL root)
        text_hold(held_folder "${destdir}${folder}")
        list(APPEND owned_folders "${held_folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
    text_hold(held_folder "${destdir}${root}")
    list(APPEND owned_folders "${held_folder}")
endforeach()

# The deepest folders first: each sorts after the folder that holds it.
list(REMOVE_DUPLICATES owned_folders)
list(SORT owned_folders ORDER DESCENDING)
foreach(held IN LISTS owned_folders)
    text_restore(folder "${held}")
    if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
        continue()
    endif()
    remove_if_empty("${folder}" removed)
    if(removed)
        message(STATUS "Removed ${folder}")
    else()
        message(STATUS "Left ${folder}, which holds files that the install did not write")
    endif()
endforeach()

if(packaged)
    message(FATAL_ERROR "Left, as dpkg lists them as a package's (dpkg -S); remove that "
        "package with dpkg or apt instead:${packaged}")
endif()
if(not_removed)
    message(FATAL_ERROR "Could not remove:${not_removed}")
endif()
if(NOT found_any AND NOT installed STREQUAL "")
    if(destdir STREQUAL "")
        set(below "DESTDIR is not set")
    else()
        set(below "DESTDIR is ${destdir}")
    endif()
    message(FATAL_ERROR "None of the files that ${MANIFEST} lists is there, so nothing was "
        "removed (${below}): set DESTDIR as it was set for the install")
endif()
