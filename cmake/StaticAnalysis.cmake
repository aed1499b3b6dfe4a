# The analysis preset sets CMAKE_CXX_CLANG_TIDY and CMAKE_CXX_CPPCHECK, so
# that CMake runs clang-tidy (with .clang-tidy) and cppcheck on every file it
# compiles, and any finding fails the build. A cross build tells them what
# its compiler knows and they cannot find out alone: clang-tidy, the target
# and the cross compiler's C++ headers; cppcheck, the platform.
# Included before any target is made: the targets take the tools then.

if(CMAKE_CXX_CLANG_TIDY AND LOGICAL_OPERATORS_WASI)
    # The compiler is clang, whose target and sysroot the compile commands
    # that clang-tidy reads name already.
elseif(CMAKE_CXX_CLANG_TIDY AND CMAKE_CROSSCOMPILING)
    list(APPEND CMAKE_CXX_CLANG_TIDY "--extra-arg=--target=${CMAKE_CXX_COMPILER_TARGET}")
    foreach(directory IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        # Only the C++ library's: clang brings its own compiler headers.
        if(directory MATCHES "/include/c\\+\\+")
            list(APPEND CMAKE_CXX_CLANG_TIDY "--extra-arg=-isystem${directory}")
        endif()
    endforeach()
endif()
if(CMAKE_CXX_CPPCHECK AND WIN32)
    list(APPEND CMAKE_CXX_CPPCHECK --platform=win32A --library=windows -D_WIN32)
endif()

# The tools see only what a build compiles: the target
# check_every_file_analysed, which the analysis workflow builds last, fails
# where a C++ file of the tree is compiled neither here nor, for the Windows
# files and the web page's, in the Windows and web builds inside this one.
if(CMAKE_CXX_CLANG_TIDY AND CMAKE_CXX_CPPCHECK AND NOT CMAKE_CROSSCOMPILING)
    add_custom_target(check_every_file_analysed
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
            "-DCOMPILE_COMMANDS=${PROJECT_BINARY_DIR}/compile_commands.json;${PROJECT_BINARY_DIR}/tests/win32/compile_commands.json;${PROJECT_BINARY_DIR}/tests/web/wasi-build/compile_commands.json"
            -P "${CMAKE_CURRENT_LIST_DIR}/EveryFileAnalysed.cmake"
        VERBATIM)

    # The same build lints every Python file with pylint and every
    # JavaScript file with ESLint (lint/lint.py, which npm ci installs ESLint
    # for, in the build folder's lint/); any finding fails it. The target
    # check_every_file_linted, built last with check_every_file_analysed,
    # fails where a file of the tree is linted by neither.
    find_program(LOGICAL_OPERATORS_PYTHON NAMES python3 HINTS /usr/bin)
    find_program(LOGICAL_OPERATORS_PYLINT pylint)
    find_program(LOGICAL_OPERATORS_NPM npm)
    find_program(LOGICAL_OPERATORS_NODE node)
    set(lint_folder "${PROJECT_BINARY_DIR}/lint")
    set(lint "${LOGICAL_OPERATORS_PYTHON}" -B "${PROJECT_SOURCE_DIR}/lint/lint.py"
        --source "${PROJECT_SOURCE_DIR}" --folder "${lint_folder}")
    set(eslint_installed "${lint_folder}/node_modules/.package-lock.json")
    add_custom_command(OUTPUT "${eslint_installed}"
        COMMAND ${lint} install-eslint "--npm=${LOGICAL_OPERATORS_NPM}"
        DEPENDS "${PROJECT_SOURCE_DIR}/lint/package.json"
            "${PROJECT_SOURCE_DIR}/lint/package-lock.json" "${PROJECT_SOURCE_DIR}/lint/.npmrc"
        COMMENT "npm ci: ESLint, as lint/package-lock.json pins it"
        VERBATIM)
    add_custom_target(lint_python ALL
        COMMAND ${lint} python "--pylint=${LOGICAL_OPERATORS_PYLINT}"
        COMMENT "pylint on every Python file"
        VERBATIM)
    add_custom_target(lint_javascript ALL
        COMMAND ${lint} javascript "--node=${LOGICAL_OPERATORS_NODE}"
        DEPENDS "${eslint_installed}"
        COMMENT "ESLint on every JavaScript file"
        VERBATIM)
    add_custom_target(check_every_file_linted
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
            "-DLINTED=${lint_folder}/pylint.linted;${lint_folder}/eslint.linted"
            -P "${CMAKE_CURRENT_LIST_DIR}/EveryFileLinted.cmake"
        VERBATIM)
endif()
