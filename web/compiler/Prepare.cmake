# The page's compiler, for its Build button: clang and lld built for
# WebAssembly (npm's @yowasp/clang, as package-lock.json beside this file
# pins it), their files unchanged, with what make-assets.mjs makes for it and
# the license texts of the packages inside it.
#
#   cmake -DPLATFORM=platform -DWORK=dir -DOUT=dir -DMODE=ON|AUTO|OFF -P Prepare.cmake
#
# OUT gets compiler/files.js, the script that tells the page what there is
# to fetch, and, where the compiler could be had, the files it lists, in
# compiler/, and LICENSES/. Where npm or node is missing, or npm cannot
# install the package (offline, say), compiler/files.js says so and the page
# goes without Build, as it does with MODE=OFF; with MODE=ON that is an
# error instead. Any other failure is an error, and an error leaves no OUT.
cmake_minimum_required(VERSION 3.25)

set(part "${OUT}.part")
set(source "${CMAKE_CURRENT_LIST_DIR}")
set(compiler "${part}/compiler")
file(REMOVE_RECURSE "${part}" "${OUT}")
file(MAKE_DIRECTORY "${compiler}")

function(fail message)
    file(REMOVE_RECURSE "${part}")
    message(FATAL_ERROR "${message}")
endfunction()

# The page without Build: compiler/files.js says why, for whoever reads it.
function(go_without reason)
    if(MODE STREQUAL "ON")
        fail("The web page's compiler is required, and ${reason}")
    endif()
    message(WARNING "The web page is made without its compiler, so without Build: ${reason}")
    file(WRITE "${compiler}/files.js"
        "// This copy of the page has no compiler: ${reason}.\n"
        "// Gives: lessonPage.compilerFiles, null. Takes: nothing.\n"
        "(self.lessonPage ??= {}).compilerFiles = null;\n")
    file(RENAME "${part}" "${OUT}")
endfunction()

if(MODE STREQUAL "OFF")
    go_without("LOGICAL_OPERATORS_WEB_COMPILER is OFF")
    return()
endif()
find_program(NPM npm NO_CACHE)
find_program(NODE node NO_CACHE)
if(NOT NPM)
    go_without("there is no npm to install it with (Debian: npm)")
    return()
elseif(NOT NODE)
    go_without("there is no node to prepare it with (Debian: nodejs)")
    return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${source}/package.json" "${source}/package-lock.json" "${source}/.npmrc" DESTINATION "${WORK}")
# npm's cache where it holds the package; a page that can go without Build
# gives up within seconds where the registry does not answer.
include("${source}/../../cmake/Npm.cmake")
string(COMPARE NOTEQUAL "${MODE}" "ON" bounded)
npm_ci("${NPM}" "${WORK}" @yowasp/clang ${bounded} npm_failed)
set(modules "${WORK}/node_modules")
set(package "${modules}/@yowasp/clang")
if(npm_failed)
    file(REMOVE_RECURSE "${WORK}")
    go_without("${npm_failed}")
    return()
endif()

# The package's own files, as npm installed them.
file(READ "${package}/package.json" package_json)
string(JSON version GET "${package_json}" version)
set(fetched bundle.js llvm-resources.tar llvm.core.wasm llvm.core2.wasm llvm.core3.wasm llvm.core4.wasm)
foreach(file IN LISTS fetched)
    if(NOT EXISTS "${package}/gen/${file}")
        fail("@yowasp/clang ${version} has no gen/${file}: make-assets.mjs "
            "and this list must follow the package's files")
    endif()
    file(COPY "${package}/gen/${file}" DESTINATION "${compiler}/yowasp-clang")
endforeach()
file(GLOB package_files RELATIVE "${package}/gen" "${package}/gen/*")
list(REMOVE_ITEM package_files ${fetched})
if(package_files)
    fail("@yowasp/clang ${version} has files this page does not carry: ${package_files}")
endif()

# A learner's main.cpp includes the platform layer's headers.
file(COPY "${PLATFORM}/console_title.hpp" "${PLATFORM}/output_status.hpp"
    DESTINATION "${compiler}/platform")
file(COPY "${source}/flags.json" DESTINATION "${compiler}")
execute_process(COMMAND "${NODE}" "${source}/make-assets.mjs" "${package}/gen/bundle.js"
        "${source}/flags.json" "${PLATFORM}" "${compiler}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    fail("make-assets.mjs could not prepare the compiler")
endif()

file(MAKE_DIRECTORY "${part}/LICENSES")
# The license texts of the packages bundled in bundle.js; @yowasp/clang
# itself has none, and is ISC, by the author of @yowasp/runtime.
file(COPY_FILE "${modules}/@yowasp/runtime/LICENSE.txt" "${part}/LICENSES/yowasp.txt")
file(COPY_FILE "${modules}/nanotar/LICENSE" "${part}/LICENSES/nanotar.txt")
# LLVM's regular expressions, from OpenBSD, in llvm.core.wasm.
file(COPY_FILE "${source}/../licenses/llvm-regex.txt" "${part}/LICENSES/llvm-regex.txt")

# What the page fetches on the first Build, by name and size, for its
# progress bar: the package's files, then the assets, each by its path in
# compiler/.
set(entries "")
foreach(file IN ITEMS ${fetched} lesson.pch console_title_wasi.o output_status.o)
    if(EXISTS "${compiler}/yowasp-clang/${file}")
        set(path "yowasp-clang/${file}")
    else()
        set(path "${file}")
    endif()
    file(SIZE "${compiler}/${path}" size)
    if(size EQUAL 0)
        fail("compiler/${path} is empty")
    endif()
    list(APPEND entries "  {\"path\": \"${path}\", \"bytes\": ${size}}")
endforeach()
list(JOIN entries ",\n" entries)
file(WRITE "${compiler}/files.js"
    "// The page's compiler: @yowasp/clang ${version}, and what it fetches, each by its path in compiler/.\n"
    "// Gives: lessonPage.compilerFiles. Takes: nothing.\n"
    "(self.lessonPage ??= {}).compilerFiles = {\"version\": \"${version}\", \"files\": [\n${entries}\n]};\n")
file(RENAME "${part}" "${OUT}")
