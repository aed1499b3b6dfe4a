# Makes the release files as a user who clones the repository and runs the
# release workflows would:
#   cmake -DSOURCE=dir -DWORK=dir -DWORKFLOWS=file -DCOMMIT_TIME=seconds
#         [-DFOLDER=name] [-DUMASK=octal] [-DFILE_TIME=[[CC]YY]MMDDhhmm]
#         [-DALL_EXECUTABLE=ON] [-DTIME_ZONE=tz] [-DLOCALE=name] [-DRUN_AS=uid]
#         [-DCROSS_SHELL=architecture] [-DREPROTEST=ON -DCONTROL=dir] [-DFIRST=ON]
#         -P make_release.cmake
#
# The tracked files of SOURCE as they stand (every file but the build trees,
# outside a git checkout) are committed in WORK/origin, with a fixed author,
# committer and date, so that every make commits the same commit. That is
# cloned to WORK/tree/FOLDER/logical-operators ("plain" without FOLDER),
# under UMASK where given, and the clone holds a file it does not track, as a
# developer's may. Then, as asked: every file dated FILE_TIME (as `touch -t`
# reads it); every file executable, as vfat, NTFS or SMB show them, with git
# told so as it tells itself there (core.fileMode false); and the workflows
# run with TZ, LANG and LC_ALL, the umask, and as the user RUN_AS (root only,
# through setpriv, without supplementary groups); and in a shell set up for
# another build, to or for the Debian architecture CROSS_SHELL: with every
# DEB_* variable that `dpkg-architecture -a CROSS_SHELL` gives, as Debian's
# cross builds set them, and LD_LIBRARY_PATH at its cross compiler's copies of
# the libraries, as running its programs under qemu is often said to need.
#
# WORKFLOWS is the release workflows' script (release-workflows.cmake): it
# lists them in release_workflows, and sets for each its folder, why it
# cannot run here (or ""), the tools and the Debian packages it needs and
# the names of the files it makes, * for the rest of a name, as
# release_workflow_<name>_folder, _unavailable, _tools, _packages and _files,
# and whether the first make alone runs it, as _first_make_only.
# Each workflow that can run here runs, in the order listed (those marked for
# the first make alone only with FIRST), and the files it
# made are copied to WORK/files/<its folder>; the tests skip those of the
# others, saying why, as this script does.
#
# With REPROTEST, reprotest makes the files instead, from a copy of the clone,
# varying what another machine varies, against the files of an earlier make
# in CONTROL; it writes its verdict to WORK/reprotest.status.
#
# What could not be varied here, for want of a tool or a right, is written to
# WORK/not-applied.txt, one line each, for the tests to report.
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE WORK WORKFLOWS COMMIT_TIME)
    if("${${required}}" STREQUAL "")
        message(FATAL_ERROR "make_release.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT FOLDER)
    set(FOLDER plain)
endif()

set(origin "${WORK}/origin")
set(tree "${WORK}/tree/${FOLDER}/logical-operators")
set(files "${WORK}/files")
set(home "${WORK}/home")
# The workflows' temporary folder (TMPDIR), which goes with WORK, so that a
# make leaves nothing in the caller's.
set(temporary "${WORK}/tmp")
set(not_applied_file "${WORK}/not-applied.txt")
set(not_applied "")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${origin}" "${WORK}/tree/${FOLDER}" "${files}" "${home}" "${WORK}/tmp")

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/Run.cmake")

# The release workflows, as the tests list them.
include("${WORKFLOWS}")

# Without git there is no commit to make the release from.
find_program(GIT git NO_CACHE)
if(NOT GIT)
    message(STATUS "No release file made: git is not installed")
    file(WRITE "${not_applied_file}" "")
    return()
endif()
# No setting of whoever runs the tests (a signing key, a template, hooks)
# changes the commit.
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
set(ENV{GIT_AUTHOR_NAME} "Release Test")
set(ENV{GIT_AUTHOR_EMAIL} "release-test@logicdemo.test")
set(ENV{GIT_AUTHOR_DATE} "@${COMMIT_TIME} +0000")
set(ENV{GIT_COMMITTER_NAME} "Release Test")
set(ENV{GIT_COMMITTER_EMAIL} "release-test@logicdemo.test")
set(ENV{GIT_COMMITTER_DATE} "@${COMMIT_TIME} +0000")

# The files to commit: what git tracks in SOURCE, deleted files left out, or
# outside a checkout every file but the build trees. Listed by git and find
# in SOURCE itself, so that no part of its path is read as a pattern.
if(EXISTS "${SOURCE}/.git")
    # The sources under test are trusted, whoever owns them.
    execute_process(COMMAND "${GIT}" -c safe.directory=* -c core.quotePath=false ls-files
        WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
else()
    execute_process(COMMAND find . -path ./build -prune -o -path ./.git -prune -o -type f -print
        WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "(^|\n)\\./" "\\1" listed "${listed}")
endif()
string(REPLACE "\n" ";" listed "${listed}")
foreach(file IN LISTS listed)
    if(file AND (EXISTS "${SOURCE}/${file}" OR IS_SYMLINK "${SOURCE}/${file}"))
        get_filename_component(folder "${origin}/${file}" DIRECTORY)
        file(COPY "${SOURCE}/${file}" DESTINATION "${folder}")
    endif()
endforeach()
run("${GIT}" -C "${origin}" init -q)
run("${GIT}" -C "${origin}" add -A)
run("${GIT}" -C "${origin}" commit -q -m "The release")

set(umask_shell "")
if(UMASK)
    set(umask_shell sh -c "umask ${UMASK} && exec \"$@\"" sh)
endif()
run(${umask_shell} "${GIT}" clone -q --no-hardlinks "${origin}" "${tree}")
file(WRITE "${tree}/untracked-notes.txt" "not for the release\n")

if(FILE_TIME)
    run(find "${tree}" -exec touch -h -t "${FILE_TIME}" "{}" +)
endif()
if(ALL_EXECUTABLE)
    run(chmod -R a+x "${tree}")
    run("${GIT}" -C "${tree}" config core.fileMode false)
endif()

set(environment "TMPDIR=${temporary}")
# The native tests, which leave the .deb's bytes as they are, run in the first
# make's dpkg-buildpackage alone: the others compare the bytes.
set(no_tests "")
if(NOT FIRST)
    set(no_tests "DEB_BUILD_OPTIONS=nocheck")
    list(APPEND environment ${no_tests})
endif()
if(TIME_ZONE)
    list(APPEND environment "TZ=${TIME_ZONE}")
endif()
if(LOCALE)
    list(APPEND environment "LANG=${LOCALE}" "LC_ALL=${LOCALE}")
endif()

if(CROSS_SHELL)
    find_program(DPKG_ARCHITECTURE dpkg-architecture NO_CACHE)
    if(DPKG_ARCHITECTURE)
        execute_process(COMMAND "${DPKG_ARCHITECTURE}" --host-arch "${CROSS_SHELL}"
            OUTPUT_VARIABLE cross_variables ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "\n" ";" cross_variables "${cross_variables}")
        foreach(assignment IN LISTS cross_variables)
            if(assignment MATCHES "^DEB_[A-Z_]+=")
                list(APPEND environment "${assignment}")
            endif()
            if(assignment MATCHES "^DEB_HOST_GNU_TYPE=(.+)$")
                list(APPEND environment "LD_LIBRARY_PATH=/usr/${CMAKE_MATCH_1}/lib")
            endif()
        endforeach()
    else()
        list(APPEND not_applied "made without a shell set up for ${CROSS_SHELL}: dpkg-architecture is not installed (Debian: dpkg-dev)")
    endif()
endif()

# Another user, who owns the clone and a home of its own, and nothing else.
set(as_user "")
if(DEFINED RUN_AS)
    find_program(SETPRIV setpriv NO_CACHE)
    execute_process(COMMAND id -u OUTPUT_VARIABLE own_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT own_uid STREQUAL "0")
        list(APPEND not_applied "made as uid ${own_uid}, not as uid ${RUN_AS}: only root can hand the clone to another user")
    elseif(NOT SETPRIV)
        list(APPEND not_applied "made as root, not as uid ${RUN_AS}: setpriv is not installed (Debian: util-linux)")
    else()
        set(as_user "${SETPRIV}" "--reuid=${RUN_AS}" "--regid=${RUN_AS}" --clear-groups)
        # A folder above WORK that is closed to others (mkdtemp's 0700, say)
        # keeps the user out; then the clone stays root's, whose make it is.
        execute_process(COMMAND ${as_user} test -e "${tree}" -a -e "${home}"
            RESULT_VARIABLE reach_result)
        if(reach_result EQUAL 0)
            run(chown -R "${RUN_AS}:${RUN_AS}" "${WORK}/tree" "${home}" "${WORK}/tmp")
            list(APPEND environment "HOME=${home}" "USER=nobody" "LOGNAME=nobody")
        else()
            set(as_user "")
            list(APPEND not_applied "made as root, not as uid ${RUN_AS}: that user cannot reach ${WORK}")
        endif()
    endif()
endif()

# The workflows that can run here, each with its folder and file names.
set(workflows "")
foreach(workflow IN LISTS release_workflows)
    set(folder "${release_workflow_${workflow}_folder}")
    set(reason "${release_workflow_${workflow}_unavailable}")
    set(tools "${release_workflow_${workflow}_tools}")
    set(packages "${release_workflow_${workflow}_packages}")
    set(names "${release_workflow_${workflow}_files}")
    if(release_workflow_${workflow}_first_make_only AND NOT FIRST)
        continue()
    endif()
    if(NOT reason STREQUAL "")
        message(STATUS "Not made: ${workflow}, as ${reason}")
        continue()
    endif()
    if(packages)
        list(APPEND tools dpkg-query)
    endif()
    set(missing "")
    foreach(tool IN LISTS tools)
        find_program(tool_path "${tool}" NO_CACHE)
        if(NOT tool_path)
            list(APPEND missing "${tool}")
        endif()
        unset(tool_path)
    endforeach()
    if(NOT missing)
        foreach(package IN LISTS packages)
            execute_process(COMMAND dpkg-query -W "-f=\${db:Status-Status}" "${package}"
                OUTPUT_VARIABLE status ERROR_QUIET)
            if(NOT status STREQUAL "installed")
                list(APPEND missing "${package}")
            endif()
        endforeach()
    endif()
    if(missing)
        message(STATUS "Not made: ${workflow}, which needs ${missing}")
        continue()
    endif()
    list(APPEND workflows "${workflow}")
    set(folder_of_${workflow} "${folder}")
    set(names_of_${workflow} "${names}")
endforeach()

# reprotest copies the clone to a folder of its own and makes the files there
# as another machine would: in another folder, on disorderfs (which lists each
# folder in a new random order), under umask 0002, in another locale (C.UTF-8)
# and time zone, with another HOME, PATH, host name, kernel personality,
# number of CPUs and environment. The copy keeps the clone's files, dated at
# the time of cloning and made under umask 002, not as the first make's.
# Two of its variations are left out, for reasons measured here: `time`,
# whose faketime preloads a library into every program the workflow's tests
# start, and takes the descriptor that a test closes (so that the program's
# closed standard output is open to faketime's file, and two tests fail);
# and `user_group`, which runs `sudo -h localhost`, refused by Debian 12's
# sudo, and would have the other user mount disorderfs, which needs a FUSE
# device that only root may open here. Another user is the make AnotherUser.
unset(reprotest_program)
if(REPROTEST)
    find_program(reprotest_program reprotest NO_CACHE)
    if(NOT reprotest_program)
        list(APPEND not_applied "made by hand, not by reprotest, in another folder, time zone, locale and umask only: reprotest is not installed (Debian: reprotest)")
        list(APPEND environment "TZ=GMT-14" "LANG=C.UTF-8" "LC_ALL=C.UTF-8")
        set(umask_shell sh -c "umask 0002 && exec \"$@\"" sh)
    endif()
endif()

if(reprotest_program)
    set(variations "-time,-user_group")
    find_program(DISORDERFS disorderfs NO_CACHE)
    find_program(FUSERMOUNT fusermount NO_CACHE)
    execute_process(COMMAND id -u OUTPUT_VARIABLE own_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    # A device file one cannot open exists all the same: access is what counts.
    execute_process(COMMAND test -r /dev/fuse -a -w /dev/fuse RESULT_VARIABLE fuse_result)
    if(NOT DISORDERFS OR NOT FUSERMOUNT)
        string(APPEND variations ",-fileordering")
        list(APPEND not_applied "made without shuffled directory order: disorderfs or fusermount is not installed (Debian: disorderfs, fuse3)")
    elseif(NOT fuse_result EQUAL 0)
        string(APPEND variations ",-fileordering")
        list(APPEND not_applied "made without shuffled directory order: disorderfs is installed, but uid ${own_uid} cannot open /dev/fuse")
    endif()
    execute_process(COMMAND unshare -r --uts true RESULT_VARIABLE unshare_result
        OUTPUT_QUIET ERROR_QUIET)
    if(NOT unshare_result EQUAL 0)
        string(APPEND variations ",-domain_host")
        list(APPEND not_applied "made without another host name: uid ${own_uid} cannot unshare a user and UTS namespace")
    endif()
    string(JOIN "\n" not_applied_text ${not_applied})
    file(WRITE "${not_applied_file}" "${not_applied_text}")

    # What to build, and the files to keep, copied out of reprotest's folder
    # as it goes; and the same files, laid out as reprotest keeps a build, of
    # the make to compare with.
    set(commands "")
    set(artifacts "")
    foreach(workflow IN LISTS workflows)
        set(folder "${folder_of_${workflow}}")
        set(names "")
        foreach(name IN LISTS names_of_${workflow})
            list(APPEND names "${folder}/${name}")
        endforeach()
        list(JOIN names " " names)
        list(APPEND commands "cmake --workflow --preset ${workflow}"
            "mkdir -p \"$LOGICAL_OPERATORS_RELEASE_FILES/${folder}\""
            "cp ${names} \"$LOGICAL_OPERATORS_RELEASE_FILES/${folder}/\"")
        list(APPEND artifacts "${names}")
    endforeach()
    list(JOIN commands " && " commands)
    list(JOIN artifacts " " artifacts)
    file(COPY "${CONTROL}/" DESTINATION "${WORK}/control/source-root")

    message(STATUS "reprotest, from ${tree}: ${commands}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "LOGICAL_OPERATORS_RELEASE_FILES=${files}"
            "TMPDIR=${temporary}" ${no_tests}
            "${reprotest_program}" --verbosity 1 --store-dir "${WORK}/reprotest"
            --control-build "${WORK}/control" "--vary=${variations}"
            --vary=locales.locale=C.UTF-8 -c "${commands}" "${tree}" "${artifacts}"
        OUTPUT_FILE "${WORK}/reprotest.log" ERROR_FILE "${WORK}/reprotest.log"
        RESULT_VARIABLE result)
    # 0: the same files, 1: not; the tests show which and how.
    if(NOT result EQUAL 0 AND NOT result EQUAL 1)
        file(READ "${WORK}/reprotest.log" log)
        message(FATAL_ERROR "reprotest failed (${result}):\n${log}")
    endif()
    file(WRITE "${WORK}/reprotest.status" "${result}")
else()
    string(JOIN "\n" not_applied_text ${not_applied})
    file(WRITE "${not_applied_file}" "${not_applied_text}")
    foreach(workflow IN LISTS workflows)
        message(STATUS "cmake --workflow --preset ${workflow} in ${tree}")
        execute_process(
            COMMAND ${as_user} "${CMAKE_COMMAND}" -E env ${environment} ${umask_shell}
                "${CMAKE_COMMAND}" --workflow --preset ${workflow}
            WORKING_DIRECTORY "${tree}"
            OUTPUT_FILE "${WORK}/${workflow}.log"
            ERROR_FILE "${WORK}/${workflow}.log"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            file(READ "${WORK}/${workflow}.log" log)
            message(FATAL_ERROR "cmake --workflow --preset ${workflow} failed (${result}):\n${log}")
        endif()
        # Each file by its name in the workflow's folder, found by find there,
        # so that no part of the clone's path is read as a pattern.
        set(folder "${folder_of_${workflow}}")
        file(MAKE_DIRECTORY "${files}/${folder}")
        foreach(name IN LISTS names_of_${workflow})
            set(match -maxdepth 1 -name "${name}")
            if(name MATCHES "/")
                set(match -path "./${name}")
            endif()
            execute_process(COMMAND find . -type f ${match}
                WORKING_DIRECTORY "${tree}/${folder}" OUTPUT_VARIABLE found
                COMMAND_ERROR_IS_FATAL ANY)
            string(STRIP "${found}" found)
            if(NOT found MATCHES "^\\./[^\n]+$")
                message(FATAL_ERROR "cmake --workflow --preset ${workflow} succeeded, but left "
                    "not one ${name} in ${tree}/${folder}: '${found}'")
            endif()
            file(COPY "${tree}/${folder}/${found}" DESTINATION "${files}/${folder}")
        endforeach()
    endforeach()
endif()
