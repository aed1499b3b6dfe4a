# Run by CPack once it has made a package (CPACK_POST_BUILD_SCRIPTS): makes
# the archive again so that its bytes depend on its contents alone, not on
# the machine, the file system, the user or the umask that made it, and then
# checks its members against what CPack installed for it.
#
# CMake 3.25's CPack adds archive members in the order the file system lists
# them, records the uid and name of whoever packages, takes modes from the
# staged files and the .deb's ar members from the umask, and sums a folder's
# size on disk into the .deb's Installed-Size. Here, every archive gets
#   members sorted by name, owner and group 0/0 (root), modes 0644 or 0755,
#   every time SOURCE_DATE_EPOCH (UTC), and no name or time in a gzip header.
# The .deb is built again by dpkg-deb from CPack's, and the zip by bsdtar
# from an mtree manifest of what CPack installed. A member that differs from
# the installed file, or an archive with none, fails the package step.

# CPack copies each package to where the workflow promises it once this
# script is done, even when it fails: so each is set aside before anything
# here can fail, made apart, and put in CPack's place only once it has passed
# its checks. Where any step fails there is then no package to copy; an
# earlier make's is gone already (CPackOptions.cmake).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE "${package}.part")
    file(RENAME "${package}" "${package}.cpack")
endforeach()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds: '${epoch}'")
endif()
# Nothing below may depend on the packager's locale or time zone. UTF-8, so
# that a folder with any name reads as it is.
set(ENV{LC_ALL} C.UTF-8)
set(ENV{TZ} UTC)

include("${CMAKE_CURRENT_LIST_DIR}/ArchiveMembers.cmake")

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/Run.cmake")

function(find_tool variable)
    find_program(${variable} NAMES ${ARGN} NO_CACHE)
    if(NOT ${variable})
        message(FATAL_ERROR "Making a release needs ${ARGN}")
    endif()
    set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

# Each entry below `folder` (that folder's own name first), as "<type> <mode>
# <size> <name>", sorted by name; listed by find, so that no path is read as
# a pattern.
function(entries_below output folder)
    find_tool(find_program find)
    get_filename_component(parent "${folder}" DIRECTORY)
    get_filename_component(name "${folder}" NAME)
    execute_process(COMMAND "${find_program}" "${name}" -printf "%P\\t%y %m %s\\n"
        WORKING_DIRECTORY "${parent}" OUTPUT_VARIABLE listed RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "find failed in ${folder}")
    endif()
    string(REPLACE "\n" ";" lines "${listed}")
    list(SORT lines)
    set(entries "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^\t]*)\t([a-z]) ([0-7]+) ([0-9]+)$")
            list(APPEND entries "${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_1}")
        elseif(NOT line STREQUAL "")
            message(FATAL_ERROR "Cannot read find's line for ${folder}: ${line}")
        endif()
    endforeach()
    set(${output} "${entries}" PARENT_SCOPE)
endfunction()

# Modes 0644, or 0755 for folders and for what was executable; every time the
# release's.
function(normalise folder)
    find_tool(find_program find)
    run(chmod -R u=rwX,go=rX "${folder}")
    run("${find_program}" "${folder}" -exec touch -h -d "@${epoch}" "{}" +)
endfunction()

# CPack installs a .deb's files below the packaging prefix (/usr) in its
# temporary folder, beside its own control files.
function(check_debian_package package)
    string(REGEX MATCH "^/[^/]+" top "${CPACK_PACKAGING_INSTALL_PREFIX}")
    if(NOT top)
        message(FATAL_ERROR "No packaging prefix to check ${package} against: "
            "'${CPACK_PACKAGING_INSTALL_PREFIX}'")
    endif()
    installed_members(expected "${CPACK_TEMPORARY_DIRECTORY}" ".${top}")
    debian_package_members(actual "${package}")
    string(REGEX REPLACE "\\.part$" "" release_file "${package}")
    check_members("${release_file}" "${actual}" "${expected}" "${package}")
endfunction()

# The architecture that CPackOptions.cmake named for the .deb, and what
# dpkg-shlibdeps found that its program needs, in that architecture's own
# packages: not none, which it leaves where it finds no library, and not the
# cross compilers' copies (libgcc-s1-arm64-cross), which no system installs.
function(check_debian_control package control)
    get_filename_component(package "${package}" NAME)
    string(REGEX REPLACE "\\.part$" "" package "${package}")
    string(REGEX MATCH "\nArchitecture: ([^\n]*)\n" ignored "\n${control}")
    if(NOT CMAKE_MATCH_1 STREQUAL CPACK_DEBIAN_PACKAGE_ARCHITECTURE
            OR CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "")
        message(FATAL_ERROR "${package} says it is for '${CMAKE_MATCH_1}', not "
            "'${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}'")
    endif()
    string(REGEX MATCH "\nDepends: ([^\n]*)\n" ignored "\n${control}")
    set(depends "${CMAKE_MATCH_1}")
    if(depends STREQUAL "" OR depends MATCHES "-cross([ ,:]|$)")
        message(FATAL_ERROR "${package} depends on '${depends}': dpkg-shlibdeps found "
            "none of the program's ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} libraries (Debian: "
            "libc6:${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}, "
            "libstdc++6:${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}), or found a cross compiler's "
            "copies of them")
    endif()
endfunction()

function(remake_debian_package package made)
    find_tool(dpkg_deb dpkg-deb)
    set(stage "${package}.stage")
    file(REMOVE_RECURSE "${stage}")
    run("${dpkg_deb}" --raw-extract "${made}" "${stage}")
    normalise("${stage}")

    # Installed-Size as dpkg-gencontrol counts it: each file's size in KiB,
    # rounded up, and one for each folder; not what a folder takes on disk.
    entries_below(entries "${stage}")
    set(kibibytes 0)
    set(md5sums "")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "^([a-z]) [0-7]+ ([0-9]+) (.*)$" ignored "${entry}")
        set(type "${CMAKE_MATCH_1}")
        set(size "${CMAKE_MATCH_2}")
        set(name "${CMAKE_MATCH_3}")
        if(name STREQUAL "" OR name MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(type STREQUAL "d")
            math(EXPR kibibytes "${kibibytes} + 1")
        else()
            math(EXPR kibibytes "${kibibytes} + (${size} + 1023) / 1024")
            file(MD5 "${stage}/${name}" md5)
            string(APPEND md5sums "${md5}  ${name}\n")
        endif()
    endforeach()
    file(READ "${stage}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kibibytes}\n"
        new_control "${control}")
    if(new_control STREQUAL control AND NOT control MATCHES "\nInstalled-Size: ${kibibytes}\n")
        message(FATAL_ERROR "No Installed-Size in ${stage}/DEBIAN/control")
    endif()
    check_debian_control("${package}" "${new_control}")
    file(WRITE "${stage}/DEBIAN/control" "${new_control}")
    # In the order of the files' names, not of the file system.
    file(WRITE "${stage}/DEBIAN/md5sums" "${md5sums}")
    normalise("${stage}/DEBIAN")

    # dpkg-deb sorts the members and, with SOURCE_DATE_EPOCH, dates the ar
    # members and clamps the files' times to it.
    run("${dpkg_deb}" --root-owner-group -Zgzip -z9 --build "${stage}" "${package}")
    file(REMOVE_RECURSE "${stage}")
    check_debian_package("${package}")
endfunction()

# The zip holds the folder CPack installed into, named after the package;
# CPack's own zip is not read at all.
function(remake_zip package)
    find_tool(bsdtar_program bsdtar)
    if(NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
        message(FATAL_ERROR "The zip is made with its files in one folder "
            "(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)")
    endif()
    set(installed "${CPACK_TEMPORARY_DIRECTORY}")
    get_filename_component(top "${installed}" DIRECTORY)
    get_filename_component(folder "${installed}" NAME)

    entries_below(entries "${installed}")
    set(manifest "#mtree\n/set uid=0 gid=0 uname=root gname=root time=${epoch}.0\n")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "^([a-z]) ([0-7]+) [0-9]+ (.*)$" ignored "${entry}")
        set(type "${CMAKE_MATCH_1}")
        set(mode "${CMAKE_MATCH_2}")
        set(name "${folder}")
        if(NOT CMAKE_MATCH_3 STREQUAL "")
            string(APPEND name "/${CMAKE_MATCH_3}")
        endif()
        if(NOT name MATCHES "^[A-Za-z0-9._/+-]+$")
            message(FATAL_ERROR "A name the manifest cannot hold as it is: ${name}")
        endif()
        if(type STREQUAL "d")
            string(APPEND manifest "${name} type=dir mode=0755\n")
        elseif(type STREQUAL "f")
            # Executable for its owner, executable for everyone.
            string(PREPEND mode "00")
            string(LENGTH "${mode}" length)
            math(EXPR owner_at "${length} - 3")
            string(SUBSTRING "${mode}" ${owner_at} 1 owner_digit)
            set(mode 0644)
            if(owner_digit MATCHES "[1357]")
                set(mode 0755)
            endif()
            string(APPEND manifest "${name} type=file mode=${mode} contents=${name}\n")
        else()
            message(FATAL_ERROR "Neither a file nor a folder, for the zip: ${installed}/${name}")
        endif()
    endforeach()
    file(WRITE "${package}.mtree" "${manifest}")
    execute_process(
        COMMAND "${bsdtar_program}" --create --format=zip --file "${package}" "@${package}.mtree"
        WORKING_DIRECTORY "${top}" RESULT_VARIABLE result ERROR_VARIABLE error)
    file(REMOVE "${package}.mtree")
    if(NOT result EQUAL 0)
        file(REMOVE "${package}")
        message(FATAL_ERROR "bsdtar failed (${result}) for ${package}:\n${error}")
    endif()

    installed_members(expected "${top}" "${folder}")
    archive_members(actual "${package}")
    string(REGEX REPLACE "\\.part$" "" release_file "${package}")
    check_members("${release_file}" "${actual}" "${expected}" "${package}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    set(made "${package}.cpack")
    if(package MATCHES "\\.deb$")
        remake_debian_package("${package}.part" "${made}")
    elseif(package MATCHES "\\.zip$")
        remake_zip("${package}.part")
    else()
        message(FATAL_ERROR "No reproducible way to make ${package}")
    endif()
    file(RENAME "${package}.part" "${package}")
    file(REMOVE "${made}")
    # Staged apart (see Packages.cmake), the package is put in the build
    # folder here, whole or not at all: CPack's own copy, which comes next,
    # leaves a file as far as it got where the disk is full, but copies
    # nothing over the same bytes.
    get_filename_component(staged_folder "${package}" DIRECTORY)
    if(CPACK_OUTPUT_FILE_PREFIX AND NOT CPACK_OUTPUT_FILE_PREFIX STREQUAL staged_folder)
        set(placed "${CPACK_OUTPUT_FILE_PREFIX}/${name}")
        file(COPY_FILE "${package}" "${placed}.part" RESULT copied)
        if(copied EQUAL 0)
            file(RENAME "${placed}.part" "${placed}" RESULT copied)
        endif()
        if(NOT copied EQUAL 0)
            file(REMOVE "${placed}.part" "${placed}" "${package}")
            message(FATAL_ERROR "Could not put ${name} in ${CPACK_OUTPUT_FILE_PREFIX}: ${copied}")
        endif()
    endif()
endforeach()
