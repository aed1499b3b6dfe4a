# Removes the release files that an earlier make left in the build folder
# (the .debs, the source tarball, the zips, and any part of one), as the
# configure of a release workflow begins (the presets that make release
# files set LOGICAL_OPERATORS_RELEASE_BUILD), so that a make that fails, in
# configure, in the build or in its tests, leaves none of them under a
# release's name, and one that succeeds leaves only its own. Each release
# step removes the files of its own names too (packaging/release.py). find takes the folder as it is: its path may hold
# [, * or ?, which file(GLOB) would read as patterns.

if(CMAKE_HOST_UNIX)
    execute_process(
        COMMAND find . -maxdepth 1 -type f
            ( -name "logical-operators_*.deb" -o -name "logical-operators_*.deb.part"
              -o -name "logical-operators-*.tar.gz" -o -name "logical-operators-*.tar.gz.part"
              -o -name "logical-operators-*-win32.zip" -o -name "logical-operators-*-win32.zip.part"
              -o -name "logical-operators-*-web.zip" -o -name "logical-operators-*-web.zip.part" )
            -delete
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        RESULT_VARIABLE earlier_release_files_result)
    if(NOT earlier_release_files_result EQUAL 0)
        message(FATAL_ERROR "Could not remove an earlier make's release files from "
            "${CMAKE_BINARY_DIR}")
    endif()
endif()
