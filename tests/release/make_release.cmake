# Makes the release files from a copy of the tracked sources, as a user who
# clones the repository and runs the release workflows would:
#   cmake -DSOURCE=dir -DWORK=dir -DNATIVE_PACKAGES=ON|OFF -DWIN32_PACKAGE=ON|OFF
#         [-DFILE_TIME=[[CC]YY]MMDDhhmm] [-DGROUP_WRITABLE=ON] [-DTIME_ZONE=tz]
#         -P make_release.cmake
# The copy goes to WORK/logical-operators, every file in it dated FILE_TIME
# (as `touch -t` reads it) or, without FILE_TIME, the time of the copy, and
# writable for the group where GROUP_WRITABLE is on, as a checkout made under
# umask 002 is. The workflows run with TZ set to TIME_ZONE, if it is given.
# The files made end up in WORK/files.

# Globs do not follow symbolic links (a Wine prefix links to /).
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE WORK)
    if(NOT ${required})
        message(FATAL_ERROR "make_release.cmake needs -D${required}=...")
    endif()
endforeach()

set(tree "${WORK}/logical-operators")
set(files "${WORK}/files")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${tree}" "${files}")

# The tracked files, or, outside a git checkout, all but the build trees.
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE}/.git")
    set(from_git ON)
endif()
if(from_git)
    execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files
        WORKING_DIRECTORY "${SOURCE}"
        OUTPUT_VARIABLE tracked
        RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0)
        message(FATAL_ERROR "git ls-files failed in ${SOURCE}")
    endif()
    string(REPLACE "\n" ";" tracked "${tracked}")
else()
    # The build trees are never entered: they can be large.
    file(GLOB top_level RELATIVE "${SOURCE}" "${SOURCE}/*" "${SOURCE}/.*")
    list(REMOVE_ITEM top_level build .git)
    set(tracked "")
    foreach(entry IN LISTS top_level)
        if(IS_DIRECTORY "${SOURCE}/${entry}")
            file(GLOB_RECURSE below RELATIVE "${SOURCE}" LIST_DIRECTORIES false
                "${SOURCE}/${entry}/*")
            list(APPEND tracked ${below})
        else()
            list(APPEND tracked "${entry}")
        endif()
    endforeach()
endif()
foreach(file IN LISTS tracked)
    # git lists a file it tracks but that was deleted from the work tree.
    if(file AND EXISTS "${SOURCE}/${file}")
        get_filename_component(folder "${tree}/${file}" DIRECTORY)
        file(COPY "${SOURCE}/${file}" DESTINATION "${folder}")
    endif()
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
if(TIME_ZONE)
    set(ENV{TZ} "${TIME_ZONE}")
endif()

function(run_workflow preset)
    message(STATUS "cmake --workflow --preset ${preset} in ${tree}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --workflow --preset ${preset}
        WORKING_DIRECTORY "${tree}"
        OUTPUT_FILE "${WORK}/${preset}.log"
        ERROR_FILE "${WORK}/${preset}.log"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(READ "${WORK}/${preset}.log" log)
        message(FATAL_ERROR "cmake --workflow --preset ${preset} failed (${result}):\n${log}")
    endif()
endfunction()

if(NATIVE_PACKAGES)
    run_workflow(package)
    file(GLOB made "${tree}/build/package/*.deb" "${tree}/build/package/*.tar.gz")
    file(COPY ${made} DESTINATION "${files}")
endif()
if(WIN32_PACKAGE)
    run_workflow(win32-package)
    # The .exe as linked, too, before CPack strips it for the zip.
    file(GLOB made "${tree}/build/win32/*.zip" "${tree}/build/win32/*.exe")
    file(COPY ${made} DESTINATION "${files}")
endif()
