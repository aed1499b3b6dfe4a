# Installs axe-core, which the accessibility test runs in the browser, from
# npm as the lockfile pins it, into FOLDER (inside the build tree):
#   cmake -DSOURCE=tests/web -DFOLDER=dir -P NpmCi.cmake
# npm fetches the package and nothing else: no browser, no install scripts.
# Where npm is missing, or cannot install it (its registry out of reach or
# failing, within seconds: cmake/Npm.cmake), it says so with npm's own
# words, CTest counts it as skipped, and FOLDER.unavailable says why for the
# accessibility test, which then skips too.

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/Npm.cmake")
set(unavailable "${FOLDER}.unavailable")
file(REMOVE_RECURSE "${FOLDER}" "${unavailable}")
find_program(NPM npm NO_CACHE)
if(NOT NPM)
    set(why "no npm to install axe-core with (Debian: npm)")
else()
    file(MAKE_DIRECTORY "${FOLDER}")
    file(COPY "${SOURCE}/package.json" "${SOURCE}/package-lock.json" "${SOURCE}/.npmrc"
        DESTINATION "${FOLDER}")
    npm_ci("${NPM}" "${FOLDER}" axe-core ON why)
endif()
if(why)
    file(WRITE "${unavailable}" "${why}")
    message("Skipped: ${why}")
    return()
endif()
if(NOT EXISTS "${FOLDER}/node_modules/axe-core/axe.min.js")
    message(FATAL_ERROR "npm ci did not install axe-core in ${FOLDER}")
endif()
