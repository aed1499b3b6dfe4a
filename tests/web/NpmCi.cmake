# Installs axe-core, which the accessibility test runs in the browser, from
# npm as the lockfile pins it, into FOLDER (inside the build tree):
#   cmake -DSOURCE=tests/web -DFOLDER=dir -P NpmCi.cmake
# npm fetches the package and nothing else: no browser, no install scripts.
# Where npm is missing, or cannot reach its registry (offline), it says so,
# CTest counts it as skipped, and FOLDER.unavailable says why for the
# accessibility test, which then skips too.

set(unavailable "${FOLDER}.unavailable")
file(REMOVE_RECURSE "${FOLDER}" "${unavailable}")
find_program(NPM npm NO_CACHE)
if(NOT NPM)
    set(why "no npm to install axe-core with (Debian: npm)")
    file(WRITE "${unavailable}" "${why}")
    message("Skipped: ${why}")
    return()
endif()
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${SOURCE}/package.json" "${SOURCE}/package-lock.json" "${SOURCE}/.npmrc"
    DESTINATION "${FOLDER}")
execute_process(COMMAND "${NPM}" ci --ignore-scripts --no-audit --no-fund
    WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE error)
# The codes of npm's errors where the registry is out of reach: no name
# lookup, no route, no answer.
if(NOT result EQUAL 0 AND error MATCHES
        "E(NOTFOUND|AI_AGAIN|CONNREFUSED|CONNRESET|TIMEDOUT|NETUNREACH|HOSTUNREACH)")
    set(why "npm could not reach its registry to install axe-core (${CMAKE_MATCH_0})")
    file(WRITE "${unavailable}" "${why}")
    message("Skipped: ${why}\n${error}")
    return()
endif()
if(NOT result EQUAL 0 OR NOT EXISTS "${FOLDER}/node_modules/axe-core/axe.min.js")
    message(FATAL_ERROR "npm ci did not install axe-core in ${FOLDER}:\n${output}${error}")
endif()
