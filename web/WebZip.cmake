# Makes the web page's release file, a zip of the page's folder, whose bytes
# depend on the page alone, not on the machine, the user, the umask or the
# time that made it; then checks its members against the folder.
#   cmake -DPAGE_DIR=dir -DOUTPUT=file.zip -DTOP=name -DEPOCH=seconds -P WebZip.cmake
#
# Info-ZIP's zip, without extra fields (-X), makes it; strip-nondeterminism,
# the tool made for this, then sorts its members by name and gives them the
# modes 0644 or 0755 and the time EPOCH. Where a step fails no zip is left.

foreach(required PAGE_DIR OUTPUT TOP EPOCH)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "WebZip.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds: '${EPOCH}'")
endif()
set(ENV{LC_ALL} C.UTF-8)
set(ENV{TZ} UTC)

include("${CMAKE_CURRENT_LIST_DIR}/../packaging/ArchiveMembers.cmake")

foreach(tool zip strip-nondeterminism find)
    string(MAKE_C_IDENTIFIER "${tool}" variable)
    find_program(${variable} ${tool} NO_CACHE)
    if(NOT ${variable})
        message(FATAL_ERROR "Making the web zip needs ${tool} (Debian: ${tool})")
    endif()
endforeach()

set(part "${OUTPUT}.part")
set(stage "${OUTPUT}.stage")
file(REMOVE "${OUTPUT}" "${part}")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
file(COPY "${PAGE_DIR}/" DESTINATION "${stage}/${TOP}")
run(chmod -R u=rwX,go=rX "${stage}/${TOP}")

execute_process(COMMAND "${zip}" -X -9 -r -q "${part}" "${TOP}"
    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    file(REMOVE "${part}")
    message(FATAL_ERROR "zip failed (${result}) for ${OUTPUT}:\n${error}")
endif()
execute_process(COMMAND "${strip_nondeterminism}" --type zip --timestamp "${EPOCH}" "${part}"
    RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    file(REMOVE "${part}")
    message(FATAL_ERROR "strip-nondeterminism failed (${result}) for ${OUTPUT}:\n${error}")
endif()

archive_members(actual "${part}")
installed_members(expected "${stage}" "${TOP}")
check_members("${OUTPUT}" "${actual}" "${expected}" "${part}")
file(RENAME "${part}" "${OUTPUT}")
file(REMOVE_RECURSE "${stage}")
message(STATUS "The web page's zip: ${OUTPUT}")
