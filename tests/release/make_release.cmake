# Makes the release files from a copy of the tracked sources, as a user who
# clones the repository and runs the release workflows would:
#   cmake -DSOURCE=dir -DWORK=dir -DNATIVE_PACKAGES=ON|OFF -DWIN32_PACKAGE=ON|OFF
#         [-DSUBFOLDER=path] [-DFILE_TIME=[[CC]YY]MMDDhhmm] [-DGROUP_WRITABLE=ON]
#         [-DTIME_ZONE=tz] [-DLOCALE=name] [-DUMASK=octal]
#         [-DDISORDERFS=program -DFUSERMOUNT=program] [-DSETPRIV=program -DRUN_AS=uid]
#         -P make_release.cmake
# The copy goes to WORK/tree/SUBFOLDER/logical-operators, every file in it
# dated FILE_TIME (as `touch -t` reads it) or, without FILE_TIME, the time of
# the copy, and writable for the group where GROUP_WRITABLE is on, as a
# checkout made under umask 002 is. With DISORDERFS the copy is seen through
# disorderfs, which lists each folder in a new random order every time. The
# workflows run with TZ, LANG and LC_ALL, the umask and the user (uid and gid
# RUN_AS, without supplementary groups) given. The files made end up in
# WORK/files. What could not be done here, for want of a tool, is written to
# WORK/not-applied.txt, one line each, for the tests to report.
# Globs do not follow symbolic links (a Wine prefix links to /).
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE WORK)
    if(NOT ${required})
        message(FATAL_ERROR "make_release.cmake needs -D${required}=...")
    endif()
endforeach()

set(backing "${WORK}/backing")
set(mount_point "${WORK}/tree")
set(files "${WORK}/files")
set(home "${WORK}/home")
set(not_applied_file "${WORK}/not-applied.txt")

# A copy still mounted from a run that was killed is unmounted first.
function(unmount)
    if(NOT FUSERMOUNT)
        return()
    endif()
    file(STRINGS /proc/self/mounts mounts REGEX " ${mount_point} fuse")
    if(mounts)
        execute_process(COMMAND "${FUSERMOUNT}" -u "${mount_point}" RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            execute_process(COMMAND "${FUSERMOUNT}" -u -z "${mount_point}")
        endif()
    endif()
endfunction()
unmount()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${backing}/${SUBFOLDER}/logical-operators" "${files}" "${home}")
set(tree "${backing}/${SUBFOLDER}/logical-operators")
set(not_applied "")

# The tracked files, or, outside a git checkout, all but the build trees.
include("${CMAKE_CURRENT_LIST_DIR}/../../packaging/SourceFiles.cmake")
source_files(tracked "${SOURCE}" "")
if(EXISTS "${SOURCE}/.git")
    set(from_git ON)
    find_program(GIT git REQUIRED)
endif()
foreach(file IN LISTS tracked)
    get_filename_component(folder "${tree}/${file}" DIRECTORY)
    file(COPY "${SOURCE}/${file}" DESTINATION "${folder}")
endforeach()

# The copy tracks what the sources track, as a clone would, and holds a file
# that it does not track, as a developer's checkout may: the source tarball
# must leave that out.
if(from_git)
    execute_process(COMMAND "${GIT}" init -q COMMAND_ERROR_IS_FATAL ANY
        WORKING_DIRECTORY "${tree}")
    execute_process(COMMAND "${GIT}" add -A COMMAND_ERROR_IS_FATAL ANY
        WORKING_DIRECTORY "${tree}")
    file(WRITE "${tree}/untracked-notes.txt" "not for the release\n")
endif()

if(FILE_TIME)
    file(GLOB_RECURSE copied LIST_DIRECTORIES true "${tree}/*")
    execute_process(COMMAND touch -t "${FILE_TIME}" "${tree}" ${copied}
        RESULT_VARIABLE touch_result)
    if(NOT touch_result EQUAL 0)
        message(FATAL_ERROR "touch -t ${FILE_TIME} failed")
    endif()
endif()

if(GROUP_WRITABLE)
    execute_process(COMMAND chmod -R g+w "${tree}" RESULT_VARIABLE chmod_result)
    if(NOT chmod_result EQUAL 0)
        message(FATAL_ERROR "chmod -R g+w failed")
    endif()
endif()
set(environment "")
if(TIME_ZONE)
    list(APPEND environment "TZ=${TIME_ZONE}")
endif()
if(LOCALE)
    list(APPEND environment "LANG=${LOCALE}" "LC_ALL=${LOCALE}")
endif()

# Another user, who owns the copy and a home of its own, and nothing else.
set(as_user "")
if(DEFINED RUN_AS)
    execute_process(COMMAND id -u OUTPUT_VARIABLE own_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT own_uid STREQUAL "0")
        list(APPEND not_applied "made as uid ${own_uid}, not as uid ${RUN_AS}: only root can hand the copy to another user")
    elseif(NOT SETPRIV)
        list(APPEND not_applied "made as root, not as uid ${RUN_AS}: setpriv is not installed (Debian: util-linux)")
    else()
        set(as_user "${SETPRIV}" "--reuid=${RUN_AS}" "--regid=${RUN_AS}" --clear-groups)
        # A folder above WORK that is closed to others (mkdtemp's 0700, say)
        # keeps the user out; then the copy stays root's, whose make it is.
        execute_process(COMMAND ${as_user} test -e "${backing}" -a -e "${home}"
            RESULT_VARIABLE reach_result)
        if(reach_result EQUAL 0)
            execute_process(COMMAND chown -R "${RUN_AS}:${RUN_AS}" "${backing}" "${home}"
                COMMAND_ERROR_IS_FATAL ANY)
            list(APPEND environment "HOME=${home}" "USER=nobody" "LOGNAME=nobody")
        else()
            set(as_user "")
            list(APPEND not_applied "made as root, not as uid ${RUN_AS}: that user cannot reach ${WORK}")
        endif()
    endif()
endif()

if(DISORDERFS)
    file(MAKE_DIRECTORY "${mount_point}")
    # --multi-user: each user's files are made as that user, as on any file
    # system; allow_other lets that user in at all.
    execute_process(
        COMMAND "${DISORDERFS}" --shuffle-dirents=yes --multi-user=yes -o allow_other
            "${backing}" "${mount_point}"
        OUTPUT_FILE "${WORK}/disorderfs.log" ERROR_FILE "${WORK}/disorderfs.log"
        RESULT_VARIABLE mount_result)
    if(mount_result EQUAL 0)
        set(tree "${mount_point}/${SUBFOLDER}/logical-operators")
    else()
        file(READ "${WORK}/disorderfs.log" mount_log)
        string(STRIP "${mount_log}" mount_log)
        string(REPLACE "\n" " " mount_log "${mount_log}")
        list(APPEND not_applied
            "made without shuffled directory order: disorderfs could not mount (FUSE: ${mount_log})")
    endif()
elseif(DEFINED DISORDERFS)
    list(APPEND not_applied
        "made without shuffled directory order: disorderfs or fusermount3 is not installed (Debian: disorderfs, fuse3)")
endif()
string(JOIN "\n" not_applied_text ${not_applied})
file(WRITE "${not_applied_file}" "${not_applied_text}")

set(umask_shell "")
if(UMASK)
    set(umask_shell sh -c "umask ${UMASK} && exec \"$@\"" sh)
endif()

set(failure "")
function(run_workflow preset)
    message(STATUS "cmake --workflow --preset ${preset} in ${tree}")
    execute_process(
        COMMAND ${as_user} "${CMAKE_COMMAND}" -E env ${environment} ${umask_shell}
            "${CMAKE_COMMAND}" --workflow --preset ${preset}
        WORKING_DIRECTORY "${tree}"
        OUTPUT_FILE "${WORK}/${preset}.log"
        ERROR_FILE "${WORK}/${preset}.log"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(READ "${WORK}/${preset}.log" log)
        set(failure "cmake --workflow --preset ${preset} failed (${result}):\n${log}" PARENT_SCOPE)
    endif()
endfunction()

if(NATIVE_PACKAGES)
    run_workflow(package)
    if(NOT failure)
        file(GLOB made "${tree}/build/package/*.deb" "${tree}/build/package/*.tar.gz")
        file(COPY ${made} DESTINATION "${files}")
    endif()
endif()
if(WIN32_PACKAGE AND NOT failure)
    run_workflow(win32-package)
    # The .exe as linked, too, before CPack strips it for the zip.
    file(GLOB made "${tree}/build/win32/*.zip" "${tree}/build/win32/*.exe")
    file(COPY ${made} DESTINATION "${files}")
endif()
# Unmounted whatever happened, so that the next run finds a plain folder.
unmount()
if(failure)
    message(FATAL_ERROR "${failure}")
endif()
