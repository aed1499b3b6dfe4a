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

# Ends the prefix's session, if one is up, and waits until it is gone: a new
# server cannot start while an old one (of an earlier or interrupted run)
# still holds the prefix.
function(end_session)
    execute_process(COMMAND "${WINESERVER}" --kill
        INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND "${WINESERVER}" --wait
        INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
endfunction()

if(ACTION STREQUAL "start")
    file(MAKE_DIRECTORY "${WINEPREFIX}")
    end_session()
    # The session ends by itself a minute after its last program, should the
    # stop step never run.
    execute_process(COMMAND "${WINESERVER}" --persistent=60
        INPUT_FILE /dev/null OUTPUT_FILE "${server_log}" ERROR_FILE "${server_log}"
        RESULT_VARIABLE server_result)
    execute_process(COMMAND "${WINEBOOT}" --init
        INPUT_FILE /dev/null OUTPUT_FILE "${boot_log}" ERROR_FILE "${boot_log}"
        RESULT_VARIABLE boot_result)
    if(NOT server_result EQUAL 0 OR NOT boot_result EQUAL 0)
        file(READ "${server_log}" server_details)
        file(READ "${boot_log}" boot_details)
        message(FATAL_ERROR "Wine could not start\n"
            "wineserver exited with ${server_result}:\n${server_details}\n"
            "wineboot exited with ${boot_result}:\n${boot_details}")
    endif()
elseif(ACTION STREQUAL "stop")
    end_session()
else()
    message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
