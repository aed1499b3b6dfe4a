# The coverage build's two test steps, run by CTest around the native tests:
#   cmake -DACTION=reset -DBUILD_DIR=dir -P Coverage.cmake
#       forgets the counts of earlier runs;
#   cmake -DACTION=report -DBUILD_DIR=dir -DSOURCE_DIR=dir -DGCOVR=path -P Coverage.cmake
#       prints the line and branch coverage of the program's own files (those
#       at the top of the source tree) to BUILD_DIR/coverage.txt and to the
#       output, and fails unless every line ran. The lesson's Line 3 never
#       runs, on purpose: it is left out of the count here.

if(ACTION STREQUAL "reset")
    file(GLOB_RECURSE counts "${BUILD_DIR}/*.gcda")
    if(counts)
        file(REMOVE ${counts})
    endif()
elseif(ACTION STREQUAL "report")
    if(NOT GCOVR)
        message(FATAL_ERROR "gcovr is not installed (Debian: gcovr)")
    endif()
    execute_process(
        COMMAND "${GCOVR}" --root "${SOURCE_DIR}" --object-directory "${BUILD_DIR}"
            --filter "${SOURCE_DIR}/[^/]*\\.[ch]pp$"
            --exclude-lines-by-pattern ".*\"Line 3 - Condition is true\".*"
            --exclude-throw-branches --exclude-unreachable-branches
            --print-summary --fail-under-line 100
            --output "${BUILD_DIR}/coverage.txt"
            "${BUILD_DIR}"
        OUTPUT_VARIABLE summary
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    file(READ "${BUILD_DIR}/coverage.txt" report)
    message("${report}${summary}${errors}")
    file(APPEND "${BUILD_DIR}/coverage.txt" "${summary}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Some lines of the program never ran under the tests (gcovr: ${result})")
    endif()
else()
    message(FATAL_ERROR "ACTION must be reset or report, not '${ACTION}'")
endif()
