# Starts (ACTION=start) or stops (ACTION=stop) the Wine session that the
# Windows tests run in, with its prefix in WINEPREFIX:
#   cmake -DACTION=start -DWINEPREFIX=dir -DWINESERVER=path -DWINEBOOT=path -P wine_session.cmake
#
# Wine's background processes (wineserver, services.exe, explorer.exe ...)
# inherit the standard streams of whoever starts the session. Started here,
# they get files, not the pipes CTest reads from, and so they neither hold a
# test's output open nor slow each test down by starting anew.

set(ENV{WINEPREFIX} "${WINEPREFIX}")
set(ENV{WINEDEBUG} "-all")
# No Mono or Gecko installers: they would want the network.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

set(server_log "${WINEPREFIX}.wineserver.log")
set(boot_log "${WINEPREFIX}.wineboot.log")

# Runs a Wine tool with nothing of CTest's open: descriptors 3 to 9 (CTest's
# log among them) are closed first, so that the session, which outlives this
# script, holds none of them.
function(run_wine_tool result_variable log)
    execute_process(
        COMMAND /bin/sh -c "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; exec \"$0\" \"$@\"" ${ARGN}
        INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}"
        RESULT_VARIABLE result)
    set(${result_variable} ${result} PARENT_SCOPE)
endfunction()

# Ends the prefix's session, if one is up, and waits until it is gone: a new
# server cannot start while an old one (of an earlier or interrupted run)
# still holds the prefix.
function(end_session)
    run_wine_tool(ignored /dev/null "${WINESERVER}" --kill)
    run_wine_tool(ignored /dev/null "${WINESERVER}" --wait)
endfunction()

function(start_session server_result_variable boot_result_variable)
    file(MAKE_DIRECTORY "${WINEPREFIX}")
    end_session()
    # The session ends by itself a minute after its last program, should the
    # stop step never run.
    run_wine_tool(server_result "${server_log}" "${WINESERVER}" --persistent=60)
    run_wine_tool(boot_result "${boot_log}" "${WINEBOOT}" --init)
    set(${server_result_variable} ${server_result} PARENT_SCOPE)
    set(${boot_result_variable} ${boot_result} PARENT_SCOPE)
endfunction()

if(ACTION STREQUAL "start")
    start_session(server_result boot_result)
    if(NOT boot_result EQUAL 0)
        # A prefix left half made (by a full disk, say) never boots again:
        # it is made anew, once.
        end_session()
        file(REMOVE_RECURSE "${WINEPREFIX}")
        start_session(server_result boot_result)
    endif()
    if(NOT server_result EQUAL 0 OR NOT boot_result EQUAL 0)
        file(READ "${server_log}" server_details)
        file(READ "${boot_log}" boot_details)
        message(FATAL_ERROR "Wine could not start in ${WINEPREFIX}\n"
            "wineserver exited with ${server_result}:\n${server_details}\n"
            "wineboot exited with ${boot_result}:\n${boot_details}")
    endif()
elseif(ACTION STREQUAL "stop")
    end_session()
else()
    message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
