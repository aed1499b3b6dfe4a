# Checks a release archive once it is made: its members (names, types, modes,
# sizes, owners) must be exactly those expected, or the step that made it
# fails, naming the archive and what differs. Included by the scripts that
# make the archives.
#
# Each member is written as one line, "<name> type=<type> mode=<mode>
# size=<size> uid=0 gid=0" (no size for a folder), with the name relative to
# the archive's top and without a leading "./", escaped as mtree escapes it
# (a space is \040). bsdtar (Debian: libarchive-tools) lists the archives and
# the installed folders alike, so that both sides are spelt the same way.

function(archive_members_bsdtar variable)
    find_program(bsdtar_program bsdtar NO_CACHE)
    if(NOT bsdtar_program)
        message(FATAL_ERROR "Checking a release archive needs bsdtar (Debian: libarchive-tools)")
    endif()
    set(${variable} "${bsdtar_program}" PARENT_SCOPE)
endfunction()

# mtree text as bsdtar writes it, as sorted member lines. With
# `installed` on, a member's owner and mode are the ones a release gives it,
# root's and 0644 or 0755, rather than those it has on disk.
function(archive_members_parse output text installed)
    string(REPLACE "\n" ";" lines "${text}")
    set(members "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        string(REPLACE " " ";" fields "${line}")
        list(POP_FRONT fields name)
        # The archive's top folder itself, "." or "/.", is no member.
        string(REGEX REPLACE "^(\\./|/)" "" name "${name}")
        if(name STREQUAL "." OR name STREQUAL "")
            continue()
        endif()
        string(REGEX REPLACE "/$" "" name "${name}")
        set(type "")
        set(mode "")
        set(size "")
        set(uid "")
        set(gid "")
        foreach(field IN LISTS fields)
            if(field MATCHES "^(type|mode|size|uid|gid)=(.*)$")
                set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
            endif()
        endforeach()
        if(installed)
            set(uid 0)
            set(gid 0)
            if(type STREQUAL "dir")
                set(mode 755)
            elseif(type STREQUAL "file")
                # Executable for its owner: executable for everyone.
                string(PREPEND mode "00")
                string(LENGTH "${mode}" length)
                math(EXPR owner_at "${length} - 3")
                string(SUBSTRING "${mode}" ${owner_at} 1 owner_digit)
                if(owner_digit MATCHES "[1357]")
                    set(mode 755)
                else()
                    set(mode 644)
                endif()
            endif()
        endif()
        # mtree writes modes without leading zeros.
        string(REGEX REPLACE "^0+([0-7])" "\\1" mode "${mode}")
        set(member "${name} type=${type} mode=${mode}")
        if(NOT type STREQUAL "dir")
            string(APPEND member " size=${size}")
        endif()
        string(APPEND member " uid=${uid} gid=${gid}")
        list(APPEND members "${member}")
    endforeach()
    list(SORT members)
    set(${output} "${members}" PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/Run.cmake")

set(archive_members_keywords "!all,type,mode,size,uid,gid,!use-set")

# archive_members(<output> <archive>): the members of a zip or a tarball.
function(archive_members output archive)
    archive_members_bsdtar(bsdtar)
    run_for_output(listed "${bsdtar}" --create --file=- --format=mtree
        "--options=${archive_members_keywords}" "@${archive}")
    archive_members_parse(members "${listed}" OFF)
    set(${output} "${members}" PARENT_SCOPE)
endfunction()

# debian_package_members(<output> <package>): the files a .deb installs.
function(debian_package_members output package)
    archive_members_bsdtar(bsdtar)
    find_program(dpkg_deb_program dpkg-deb NO_CACHE)
    if(NOT dpkg_deb_program)
        message(FATAL_ERROR "Checking a Debian package needs dpkg-deb (Debian: dpkg)")
    endif()
    execute_process(
        COMMAND "${dpkg_deb_program}" --fsys-tarfile "${package}"
        COMMAND "${bsdtar}" --create --file=- --format=mtree
            "--options=${archive_members_keywords}" @-
        RESULTS_VARIABLE results OUTPUT_VARIABLE listed ERROR_VARIABLE error)
    if(NOT results STREQUAL "0;0")
        message(FATAL_ERROR "Listing ${package} failed (${results}):\n${error}")
    endif()
    archive_members_parse(members "${listed}" OFF)
    set(${output} "${members}" PARENT_SCOPE)
endfunction()

# installed_members(<output> <folder> <entry>): `entry` below `folder`, and
# everything below it, as a release archive holds them.
function(installed_members output folder entry)
    archive_members_bsdtar(bsdtar)
    run_for_output(listed "${bsdtar}" --create --file=- --format=mtree
        "--options=${archive_members_keywords}" -C "${folder}" "${entry}")
    archive_members_parse(members "${listed}" ON)
    set(${output} "${members}" PARENT_SCOPE)
endfunction()

# check_members(<archive> <actual> <expected> [<file>...]): fails unless the
# two lists of members are the same, naming each that differs, and removes
# the files given first, so that no archive that failed is left behind.
function(check_members archive actual expected)
    if(actual STREQUAL expected AND NOT actual STREQUAL "")
        return()
    endif()
    set(report "")
    if(actual STREQUAL "")
        string(APPEND report "\n  it holds no member at all")
    endif()
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    foreach(member IN LISTS missing)
        string(APPEND report "\n  expected: ${member}")
    endforeach()
    foreach(member IN LISTS extra)
        string(APPEND report "\n  found:    ${member}")
    endforeach()
    if(expected STREQUAL "")
        string(APPEND report "\n  nothing was expected: what it was checked against is empty")
    endif()
    if(ARGN)
        file(REMOVE ${ARGN})
    endif()
    message(FATAL_ERROR "${archive} is not what it should hold:${report}")
endfunction()
