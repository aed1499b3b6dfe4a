# Starts (ACTION=start) or stops (ACTION=stop) the Wine session that the
# Windows tests run in, with its prefix in WINEPREFIX:
#   cmake -DACTION=start -DWINEPREFIX=dir -P wine_session.cmake
#
# Wine's background processes (wineserver, services.exe, explorer.exe ...)
# inherit the standard streams of whoever starts the session. Started here,
# they get files, not the pipes CTest reads from, and so they neither hold a
# test's output open nor slow each test down by starting anew.
#
# Starting writes WINEPREFIX.unavailable: empty once Wine is ready, else why
# it cannot run the .exe here, which the tests then skip with. Where Wine is
# missing the start says so and CTest counts it as skipped.

set(ENV{WINEPREFIX} "${WINEPREFIX}")
# 32-bit, as the .exe is: half the size of a 64-bit prefix, and made faster.
set(ENV{WINEARCH} win32)
set(ENV{WINEDEBUG} "-all")
# No Mono or Gecko installers: they would want the network.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

set(verdict "${WINEPREFIX}.unavailable")
set(server_log "${WINEPREFIX}.wineserver.log")
set(boot_log "${WINEPREFIX}.wineboot.log")

find_program(WINESERVER wineserver NO_CACHE)
find_program(WINEBOOT wineboot NO_CACHE)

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
    get_filename_component(prefix_folder "${WINEPREFIX}" DIRECTORY)
    file(MAKE_DIRECTORY "${prefix_folder}")
    if(NOT WINESERVER OR NOT WINEBOOT)
        set(reason "Wine is not installed (Debian: wine and wine32:i386)")
        file(WRITE "${verdict}" "${reason}")
        message("Skipped: ${reason}")
        return()
    endif()
    # Wine cannot boot a prefix there (wineboot exits with 53).
    if(WINEPREFIX MATCHES "[*?]")
        set(reason "Wine cannot make its prefix in a folder whose path holds * or ?: ${WINEPREFIX}")
        file(WRITE "${verdict}" "${reason}")
        message("Skipped: ${reason}")
        return()
    endif()
    # Debian's wine64 alone has no loader for 32-bit programs.
    if(EXISTS /usr/lib/wine/wine64 AND NOT EXISTS /usr/lib/wine/wine)
        set(reason "Wine cannot run 32-bit programs (Debian: wine32:i386)")
        file(WRITE "${verdict}" "${reason}")
        message("Skipped: ${reason}")
        return()
    endif()
    start_session(server_result boot_result)
    if(NOT boot_result EQUAL 0)
        # A prefix left half made (by a full disk, say), or one made for
        # 64-bit programs by an earlier version of this script, never boots
        # as it should: it is made anew, once.
        end_session()
        file(REMOVE_RECURSE "${WINEPREFIX}")
        start_session(server_result boot_result)
    endif()
    if(NOT server_result EQUAL 0 OR NOT boot_result EQUAL 0)
        file(READ "${server_log}" server_details)
        file(READ "${boot_log}" boot_details)
        file(WRITE "${verdict}" "Wine could not start in ${WINEPREFIX}")
        message(FATAL_ERROR "Wine could not start in ${WINEPREFIX}\n"
            "wineserver exited with ${server_result}:\n${server_details}\n"
            "wineboot exited with ${boot_result}:\n${boot_details}")
    endif()
    file(WRITE "${verdict}" "")
elseif(ACTION STREQUAL "stop")
    if(WINESERVER)
        end_session()
    endif()
else()
    message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
