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

set(log "${WINEPREFIX}.log")

if(ACTION STREQUAL "start")
    file(MAKE_DIRECTORY "${WINEPREFIX}")
    # The session ends by itself a minute after its last program, should the
    # stop step never run.
    execute_process(COMMAND "${WINESERVER}" --persistent=60
        INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}"
        RESULT_VARIABLE server_result)
    execute_process(COMMAND "${WINEBOOT}" --init
        INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}"
        RESULT_VARIABLE boot_result)
    if(NOT server_result EQUAL 0 OR NOT boot_result EQUAL 0)
        file(READ "${log}" details)
        message(FATAL_ERROR
            "Wine could not start (wineserver: ${server_result}, wineboot: ${boot_result}):\n${details}")
    endif()
elseif(ACTION STREQUAL "stop")
    execute_process(COMMAND "${WINESERVER}" --kill
        INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
else()
    message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
