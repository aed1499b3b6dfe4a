# Commands that a script needs to succeed:
#   run(<command> [<argument>...])
#   run_for_output(<variable> <command> [<argument>...])
# Each stops the script where the command fails, with the command and what it
# wrote; run_for_output sets <variable> to what it wrote on standard output.

function(run_for_output variable)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command} failed (${result}):\n${output}${error}")
    endif()
    set(${variable} "${output}" PARENT_SCOPE)
endfunction()

function(run)
    run_for_output(ignored ${ARGN})
endfunction()
