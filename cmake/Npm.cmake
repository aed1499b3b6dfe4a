# npm_ci(<npm> <folder> <what> <bounded> <reason variable>): `npm ci` in
# <folder>, as its lockfile pins it, without install scripts, for a script
# run with cmake -P. From npm's cache alone where that holds the packages for
# the registry set (npm keys its cache by the registry); else from the
# registry. <bounded> true: a step that can go without <what> gives up
# within seconds where the registry does not answer npm's ping (refused,
# failing, or silent for 5 s), rather than wait through npm's retries and
# timeouts. Sets <reason variable> to "" where it installed,
# else to why not, with npm's own words.
function(npm_ci npm folder what bounded reason_variable)
    execute_process(COMMAND "${npm}" ci --ignore-scripts --offline
        WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        set(${reason_variable} "" PARENT_SCOPE)
        return()
    endif()
    set(steps "")
    if(bounded)
        # npm's ping, once, for at most 5 s; a registry without one (404)
        # is tried all the same.
        list(APPEND steps "ping,--fetch-retries=0,--fetch-timeout=5000")
    endif()
    list(APPEND steps "ci,--ignore-scripts,--prefer-offline")
    foreach(step IN LISTS steps)
        string(REPLACE "," ";" step "${step}")
        execute_process(COMMAND "${npm}" ${step}
            WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
        list(GET step 0 command)
        if(NOT result EQUAL 0 AND NOT (command STREQUAL "ping" AND error MATCHES "code E40[45]\n"))
            npm_said("${error}" "${result}" said)
            set(${reason_variable} "npm could not install ${what}: npm ${command} says ${said}"
                PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${reason_variable} "" PARENT_SCOPE)
endfunction()

# npm's own reason, from what it wrote on standard error: its first line
# that says what went wrong, quoted, and its code.
function(npm_said error result variable)
    string(REGEX MATCH "npm error code ([A-Za-z0-9_]+)" code "${error}")
    set(code "${CMAKE_MATCH_1}")
    string(REPLACE "\n" ";" lines "${error}")
    set(said "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^npm error ([^ ].*)$")
            continue()
        endif()
        set(said "${CMAKE_MATCH_1}")
        if(NOT said MATCHES "^(code|syscall|errno) |^A complete log |^If you are behind a proxy")
            break()
        endif()
        set(said "")
    endforeach()
    if(NOT said)
        set(${variable} "nothing of why, and ended with ${result}" PARENT_SCOPE)
    elseif(code)
        set(${variable} "\"${said}\" (${code})" PARENT_SCOPE)
    else()
        set(${variable} "\"${said}\"" PARENT_SCOPE)
    endif()
endfunction()
