# The page's code editor: CodeMirror 6, as package-lock.json beside this file
# pins it, bundled with esbuild by bundle.mjs into one classic script, with
# the license texts of the packages inside it. Made as compiler/Prepare.cmake
# makes the compiler, and decided by a MODE of the same meaning.
#
#   cmake -DWORK=dir -DOUT=dir -DMODE=ON|AUTO|OFF -P Prepare.cmake
#
# OUT gets lesson-editor.js and, where the editor could be had,
# LICENSES/editor.txt. Where npm or node is missing, or npm cannot install
# the packages (offline, say), lesson-editor.js says so, and the page keeps
# its plain text boxes, as it does with MODE=OFF; with MODE=ON that is an
# error instead. Any other failure is an error, and an error leaves no OUT.
cmake_minimum_required(VERSION 3.25)

set(part "${OUT}.part")
set(source "${CMAKE_CURRENT_LIST_DIR}")
file(REMOVE_RECURSE "${part}" "${OUT}")
file(MAKE_DIRECTORY "${part}")

function(fail message)
    file(REMOVE_RECURSE "${part}")
    message(FATAL_ERROR "${message}")
endfunction()

# The page without the editor: lesson-editor.js says why, for whoever reads it.
function(go_without reason)
    if(MODE STREQUAL "ON")
        fail("The web page's code editor is required, and ${reason}")
    endif()
    message(WARNING "The web page is made without its code editor, so with plain text boxes: ${reason}")
    file(WRITE "${part}/lesson-editor.js"
        "// This copy of the page has no code editor: ${reason}.\n"
        "// Gives: lessonPage.codeEditor, null. Takes: nothing.\n"
        "(self.lessonPage ??= {}).codeEditor = null;\n")
    file(RENAME "${part}" "${OUT}")
endfunction()

if(MODE STREQUAL "OFF")
    go_without("LOGICAL_OPERATORS_WEB_EDITOR is OFF")
    return()
endif()
find_program(NPM npm NO_CACHE)
find_program(NODE node NO_CACHE)
if(NOT NPM)
    go_without("there is no npm to install it with (Debian: npm)")
    return()
elseif(NOT NODE)
    go_without("there is no node to bundle it with (Debian: nodejs)")
    return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${source}/package.json" "${source}/package-lock.json" "${source}/.npmrc" "${source}/editor.js"
    "${source}/bundle.mjs" DESTINATION "${WORK}")
# npm's cache where it holds the packages; a page that can go without the
# editor gives up within seconds where the registry does not answer. No
# package's install script runs: esbuild's finds its program for this
# machine in the package npm installs beside it.
include("${source}/../../cmake/Npm.cmake")
string(COMPARE NOTEQUAL "${MODE}" "ON" bounded)
npm_ci("${NPM}" "${WORK}" CodeMirror ${bounded} npm_failed)
if(npm_failed)
    file(REMOVE_RECURSE "${WORK}")
    go_without("${npm_failed}")
    return()
endif()

execute_process(COMMAND "${NODE}" bundle.mjs editor.js "${part}"
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    fail("bundle.mjs could not bundle the code editor")
endif()
file(RENAME "${part}" "${OUT}")
