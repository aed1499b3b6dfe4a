# What the .debs and the zip are built from: the source tarball of the commit
# checked out, unpacked, as Debian builds a package from its source package,
# so that nothing of the work tree (an edit that git is told not to see, a
# line-end setting, a file it does not track) can reach them. Outside a git
# checkout of its own (an unpacked source tarball) there is no commit, and
# the tree's own files are copied instead, but for its build folders.
#   release_source(<variable> <work> <source> <name>)
# leaves the tree in <work>/<name> (<work> made afresh) and sets <variable>
# to it. Included by the scripts that make the .debs and the zip.

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/Run.cmake")

function(release_source variable work source name)
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    set(tarball "${work}/${name}.tar.gz")
    # Its warnings (changes that the tarball leaves out) and its reason for
    # making none are shown as it gives them.
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${source}" "-DOUTPUT=${tarball}"
            "-DPREFIX=${name}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SourceTarball.cmake"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE_RECURSE "${work}")
        message(FATAL_ERROR "No source tarball to build from (${result})")
    endif()
    if(EXISTS "${tarball}")
        run(tar -xzf "${tarball}" -C "${work}")
        message(STATUS "Built from ${name}.tar.gz, the source tarball of the commit")
    else()
        file(MAKE_DIRECTORY "${work}/${name}")
        execute_process(
            COMMAND tar -C "${source}" --exclude=./build --exclude=./.git -cf - .
            COMMAND tar -C "${work}/${name}" -xf -
            RESULTS_VARIABLE results ERROR_VARIABLE error)
        if(NOT results STREQUAL "0;0")
            file(REMOVE_RECURSE "${work}")
            message(FATAL_ERROR "Could not copy ${source} to ${work}/${name}:\n${error}")
        endif()
        message(STATUS "Built from a copy of ${source}, which is no git checkout of its own")
    endif()
    set(${variable} "${work}/${name}" PARENT_SCOPE)
endfunction()
