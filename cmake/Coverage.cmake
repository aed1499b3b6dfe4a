# The coverage build (LOGICAL_OPERATORS_COVERAGE): the program compiled with
# gcc's --coverage, so that each run of it counts the lines and branches it
# ran. Included by CMakeLists.txt, it adds the target coverage_report, which
# the coverage workflow builds after the tests: it prints the line and branch
# coverage of the program's own files (main.cpp and platform/) and leaves it
# in coverage.txt in the build folder, and fails unless every line ran. The
# lesson's Line 3 never runs, on purpose: it is left out of the count here.
#
# Run as a script, it is the two steps themselves:
#   cmake -DACTION=reset -DBUILD_DIR=dir -P Coverage.cmake
#       forgets the counts of earlier runs (a test fixture, before the tests);
#   cmake -DACTION=report -DBUILD_DIR=dir -DSOURCE_DIR=dir -DGCOVR=path -P Coverage.cmake

if(NOT CMAKE_SCRIPT_MODE_FILE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        message(FATAL_ERROR "The coverage build needs GCC and its gcov")
    endif()
    target_compile_options(logical-operators PRIVATE --coverage)
    target_link_options(logical-operators PRIVATE --coverage)
    find_program(GCOVR gcovr)
    add_custom_target(coverage_report
        COMMAND "${CMAKE_COMMAND}" -DACTION=report "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
            "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DGCOVR=${GCOVR}" -P "${CMAKE_CURRENT_LIST_FILE}"
        VERBATIM)
    return()
endif()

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
            --filter "${SOURCE_DIR}/main\\.cpp$" --filter "${SOURCE_DIR}/platform/"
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
