# The page's code editor step (web/editor/Prepare.cmake) with npm's registry
# out of reach and an empty cache: made without it, the page's
# lesson-editor.js says why, with a warning, and gives no editor; asked to
# have it (MODE=ON), the step fails and leaves no folder.
#   cmake -DSOURCE=dir -DWORK=dir -P EditorOffline.cmake
cmake_minimum_required(VERSION 3.25)

find_program(NPM npm NO_CACHE)
find_program(NODE node NO_CACHE)
if(NOT NPM OR NOT NODE)
    message("Skipped: no npm and node to try the code editor's install with (Debian: npm)")
    return()
endif()
file(REMOVE_RECURSE "${WORK}")
set(ENV{npm_config_registry} "http://127.0.0.1:9/")
set(ENV{npm_config_fetch_retries} 0)
set(ENV{npm_config_cache} "${WORK}/empty-cache")
function(make_editor mode)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DWORK=${WORK}/npm" "-DOUT=${WORK}/out-${mode}" "-DMODE=${mode}"
            -P "${SOURCE}/web/editor/Prepare.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(result "${result}" PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
endfunction()

make_editor(AUTO)
set(note "${WORK}/out-AUTO/lesson-editor.js")
if(NOT result EQUAL 0 OR NOT EXISTS "${note}")
    message(FATAL_ERROR "Offline, the code editor's step did not make a page with plain text boxes:\n${output}")
endif()
file(READ "${note}" written)
if(NOT written MATCHES "^// This copy of the page has no code editor: npm could not install"
        OR NOT written MATCHES "\n\\(self.lessonPage \\?\\?= {}\\).codeEditor = null;\n$")
    message(FATAL_ERROR "lesson-editor.js does not say there is no code editor, and why:\n${written}")
endif()
if(NOT output MATCHES "without its code editor, so with plain text boxes")
    message(FATAL_ERROR "The step made the page without its code editor and gave no warning:\n${output}")
endif()
file(GLOB_RECURSE left "${WORK}/out-AUTO/*")
if(NOT left STREQUAL "${note}")
    message(FATAL_ERROR "The page without its code editor holds more than the note: ${left}")
endif()

make_editor(ON)
if(result EQUAL 0 OR EXISTS "${WORK}/out-ON" OR EXISTS "${WORK}/out-ON.part")
    message(FATAL_ERROR "Asked for the code editor offline, the step passed or left a folder:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
message("Offline, the page is made with plain text boxes, saying why, or, where its code editor is required, not at all")
