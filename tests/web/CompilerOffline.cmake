# The page's compiler step (web/compiler/Prepare.cmake) with npm's registry
# out of reach and an empty cache: made without its compiler, the page's
# folder says why in compiler/files.js, with a warning; asked to have its
# compiler (MODE=ON), the step fails and leaves no folder.
#   cmake -DSOURCE=dir -DWORK=dir -P CompilerOffline.cmake
cmake_minimum_required(VERSION 3.25)

find_program(NPM npm NO_CACHE)
find_program(NODE node NO_CACHE)
if(NOT NPM OR NOT NODE)
    message("Skipped: no npm and node to try the compiler's install with (Debian: npm)")
    return()
endif()
file(REMOVE_RECURSE "${WORK}")
set(ENV{npm_config_registry} "http://127.0.0.1:9/")
set(ENV{npm_config_fetch_retries} 0)
set(ENV{npm_config_cache} "${WORK}/empty-cache")
function(make_compiler mode)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DPLATFORM=${SOURCE}/platform" "-DWORK=${WORK}/npm"
            "-DOUT=${WORK}/out-${mode}" "-DMODE=${mode}" -P "${SOURCE}/web/compiler/Prepare.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(result "${result}" PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
endfunction()

make_compiler(AUTO)
set(note "${WORK}/out-AUTO/compiler/files.js")
if(NOT result EQUAL 0 OR NOT EXISTS "${note}")
    message(FATAL_ERROR "Offline, the compiler's step did not make a page without Build:\n${output}")
endif()
file(READ "${note}" written)
if(NOT written MATCHES "^// This copy of the page has no compiler: npm could not install"
        OR NOT written MATCHES "\n\\(self.lessonPage \\?\\?= {}\\).compilerFiles = null;\n$")
    message(FATAL_ERROR "compiler/files.js does not say there is no compiler, and why:\n${written}")
endif()
if(NOT output MATCHES "without its compiler, so without Build")
    message(FATAL_ERROR "The step made the page without Build and gave no warning:\n${output}")
endif()
file(GLOB_RECURSE left "${WORK}/out-AUTO/*")
if(NOT left STREQUAL "${note}")
    message(FATAL_ERROR "The page without its compiler holds more than the note: ${left}")
endif()

make_compiler(ON)
if(result EQUAL 0 OR EXISTS "${WORK}/out-ON" OR EXISTS "${WORK}/out-ON.part")
    message(FATAL_ERROR "Asked for the compiler offline, the step passed or left a folder:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
message("Offline, the page is made without Build, saying why, or, where its compiler is required, not at all")
