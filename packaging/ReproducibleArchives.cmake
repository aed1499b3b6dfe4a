# Run by CPack once it has made a package (CPACK_POST_BUILD_SCRIPTS): makes
# each archive again so that its bytes depend on its contents alone, not on
# the machine, the file system, the user or the umask that made it.
#
# CMake 3.25's CPack adds archive members in the order the file system lists
# them, records the uid and name of whoever packages, takes modes from the
# staged files and the .deb's ar members from the umask, and sums a folder's
# size on disk into the .deb's Installed-Size. Here, every archive gets
#   members sorted by name, owner and group 0/0 (root), modes 0644 or 0755,
#   every time SOURCE_DATE_EPOCH (UTC), and no name or time in a gzip header.
# The .deb is built again by dpkg-deb, the source tarball by GNU tar and gzip
# from the tracked files, and the zip by bsdtar from an mtree manifest.

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds: '${epoch}'")
endif()
# Nothing below may depend on the packager's locale or time zone.
set(ENV{LC_ALL} C)
set(ENV{TZ} UTC)

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE error
        OUTPUT_VARIABLE output)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command} failed (${result}):\n${output}${error}")
    endif()
endfunction()

function(find_tool variable)
    find_program(${variable} NAMES ${ARGN} NO_CACHE)
    if(NOT ${variable})
        message(FATAL_ERROR "Making a release needs ${ARGN}")
    endif()
    set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

# Modes 0644, or 0755 for folders and for what was executable; every time the
# release's.
function(normalise folder)
    run(chmod -R u=rwX,go=rX "${folder}")
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${folder}/*")
    run(touch -h -d "@${epoch}" "${folder}" ${entries})
endfunction()

function(remake_source_tarball package)
    find_tool(tar_program tar)
    find_tool(gzip_program gzip)
    get_filename_component(name "${package}" NAME)
    string(REGEX REPLACE "\\.tar\\.gz$" "" folder "${name}")
    set(stage "${package}.stage")
    file(REMOVE_RECURSE "${stage}")
    source_files(files "${LOGICAL_OPERATORS_SOURCE_DIR}" "${LOGICAL_OPERATORS_BINARY_DIR}")
    foreach(file IN LISTS files)
        get_filename_component(subfolder "${stage}/${folder}/${file}" DIRECTORY)
        file(COPY "${LOGICAL_OPERATORS_SOURCE_DIR}/${file}" DESTINATION "${subfolder}")
    endforeach()
    normalise("${stage}")
    execute_process(
        COMMAND "${tar_program}" --create --file=- --format=gnu --sort=name
            --owner=root:0 --group=root:0 --mtime=@${epoch} --mode=u=rwX,go=rX
            --directory=${stage} ${folder}
        COMMAND "${gzip_program}" -9n
        OUTPUT_FILE "${package}"
        RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
        message(FATAL_ERROR "tar | gzip failed (${results}) for ${package}")
    endif()
    file(REMOVE_RECURSE "${stage}")
endfunction()

function(remake_debian_package package)
    find_tool(dpkg_deb dpkg-deb)
    set(stage "${package}.stage")
    file(REMOVE_RECURSE "${stage}")
    run("${dpkg_deb}" --raw-extract "${package}" "${stage}")
    normalise("${stage}")

    # Installed-Size as dpkg-gencontrol counts it: each file's size in KiB,
    # rounded up, and one for each folder; not what a folder takes on disk.
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
    list(SORT entries)
    set(kibibytes 0)
    set(md5sums "")
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(IS_DIRECTORY "${stage}/${entry}")
            math(EXPR kibibytes "${kibibytes} + 1")
        else()
            file(SIZE "${stage}/${entry}" size)
            math(EXPR kibibytes "${kibibytes} + (${size} + 1023) / 1024")
            file(MD5 "${stage}/${entry}" md5)
            string(APPEND md5sums "${md5}  ${entry}\n")
        endif()
    endforeach()
    file(READ "${stage}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kibibytes}\n"
        new_control "${control}")
    if(new_control STREQUAL control AND NOT control MATCHES "\nInstalled-Size: ${kibibytes}\n")
        message(FATAL_ERROR "No Installed-Size in ${stage}/DEBIAN/control")
    endif()
    file(WRITE "${stage}/DEBIAN/control" "${new_control}")
    # In the order of the files' names, not of the file system.
    file(WRITE "${stage}/DEBIAN/md5sums" "${md5sums}")
    normalise("${stage}/DEBIAN")

    # dpkg-deb sorts the members and, with SOURCE_DATE_EPOCH, dates the ar
    # members and clamps the files' times to it.
    file(REMOVE "${package}")
    run("${dpkg_deb}" --root-owner-group -Zgzip -z9 --build "${stage}" "${package}")
    file(REMOVE_RECURSE "${stage}")
endfunction()

function(remake_zip package)
    find_tool(bsdtar_program bsdtar)
    find_tool(find_program find)
    set(stage "${package}.stage")
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}")
    run("${CMAKE_COMMAND}" -E chdir "${stage}" "${CMAKE_COMMAND}" -E tar xf "${package}")
    execute_process(COMMAND "${find_program}" . -type f -perm /111
        WORKING_DIRECTORY "${stage}" OUTPUT_VARIABLE executables RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "find failed in ${stage}")
    endif()
    string(REGEX REPLACE "(^|\n)\\./" "\\1" executables "${executables}")
    string(REPLACE "\n" ";" executables "${executables}")

    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
    list(SORT entries)
    set(manifest "#mtree\n/set uid=0 gid=0 uname=root gname=root time=${epoch}.0\n")
    foreach(entry IN LISTS entries)
        if(NOT entry MATCHES "^[A-Za-z0-9._/+-]+$")
            message(FATAL_ERROR "A name the manifest cannot hold as it is: ${entry}")
        endif()
        if(IS_DIRECTORY "${stage}/${entry}")
            string(APPEND manifest "${entry} type=dir mode=0755\n")
        else()
            set(mode 0644)
            if(entry IN_LIST executables)
                set(mode 0755)
            endif()
            string(APPEND manifest "${entry} type=file mode=${mode} contents=${entry}\n")
        endif()
    endforeach()
    file(WRITE "${package}.mtree" "${manifest}")
    file(REMOVE "${package}")
    run("${CMAKE_COMMAND}" -E chdir "${stage}"
        "${bsdtar_program}" --create --format=zip --file "${package}" "@${package}.mtree")
    file(REMOVE_RECURSE "${stage}" "${package}.mtree")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
        remake_debian_package("${package}")
    elseif(package MATCHES "\\.zip$")
        remake_zip("${package}")
    elseif(package MATCHES "\\.tar\\.gz$" AND CPACK_INSTALLED_DIRECTORIES)
        remake_source_tarball("${package}")
    else()
        message(FATAL_ERROR "No reproducible way to make ${package}")
    endif()
endforeach()
