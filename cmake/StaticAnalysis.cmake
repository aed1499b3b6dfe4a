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
endif()
