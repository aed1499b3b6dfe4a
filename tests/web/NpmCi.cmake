# Installs axe-core, which the accessibility test runs in the browser, from
# npm as the lockfile pins it, into FOLDER (inside the build tree):
#   cmake -DSOURCE=tests/web -DFOLDER=dir -P NpmCi.cmake
# npm fetches the package and nothing else: no browser, no install scripts.
# Where npm is missing it says so and CTest counts it as skipped.

find_program(NPM npm NO_CACHE)
if(NOT NPM)
    message("Skipped: no npm to install axe-core with (Debian: npm)")
    return()
endif()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${SOURCE}/package.json" "${SOURCE}/package-lock.json" "${SOURCE}/.npmrc"
    DESTINATION "${FOLDER}")
execute_process(COMMAND "${NPM}" ci --ignore-scripts --no-audit --no-fund
    WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${FOLDER}/node_modules/axe-core/axe.min.js")
    message(FATAL_ERROR "npm ci did not install axe-core in ${FOLDER}")
endif()
