# Makes the Windows zip from the source tarball of the commit
# (ReleaseSource.cmake), and puts it in OUTPUT_DIR only once it has passed its
# checks:
#   cmake -DSOURCE_DIR=dir -DOUTPUT_DIR=dir -DWORK=dir -DNAME=name -DVERSION=version
#         -DRELEASE_EPOCH=seconds -P WindowsZip.cmake
#
# In the unpacked tree the win32 presets build the .exe; `cmake --install
# --strip` lays out the zip's folder, `cmake -E tar` zips it, and
# strip-nondeterminism gives its bytes to its contents alone: members sorted,
# each with the mode 0644, or 0755 where its owner could execute it, and the
# time SOURCE_DATE_EPOCH, and no owners. (CPack, which would stage and zip
# it, finds what it staged with a glob of the staging folder's path, and in
# a folder whose path holds [, * or ? zips nothing: CMake 3.25.) The zip is
# checked member by member against what was installed for it.
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR OUTPUT_DIR WORK NAME VERSION RELEASE_EPOCH)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "WindowsZip.cmake needs -D${required}=...")
    endif()
endforeach()
set(ENV{LC_ALL} C.UTF-8)
set(ENV{TZ} UTC)

include("${CMAKE_CURRENT_LIST_DIR}/ArchiveMembers.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ReleaseSource.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake")

set(folder "${NAME}-${VERSION}-win32")
set(zip "${folder}.zip")
file(REMOVE "${OUTPUT_DIR}/${zip}")

find_program(strip_nondeterminism strip-nondeterminism NO_CACHE)
if(NOT strip_nondeterminism)
    message(FATAL_ERROR "Making the zip needs strip-nondeterminism (Debian: strip-nondeterminism)")
endif()
# The linker and strip write it into the .exe's header too, in 32 bits.
source_date_epoch(epoch "${RELEASE_EPOCH}" 315532800 4294967295
    "a zip's dates begin at 315532800 (1980-01-01 00:00 UTC), and the .exe's header holds the time in 32 bits, up to 4294967295 (2106-02-07 06:28:15 UTC)")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

release_source(tree "${WORK}" "${SOURCE_DIR}" "${NAME}-${VERSION}")
set(stage "${WORK}/stage")
# Each a command of its own: a path is no part of a list, which an unbalanced
# [ in it would keep from splitting.
execute_process(COMMAND "${CMAKE_COMMAND}" --preset win32 WORKING_DIRECTORY "${tree}"
    RESULT_VARIABLE configured)
if(configured EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build --preset win32 WORKING_DIRECTORY "${tree}"
        RESULT_VARIABLE built)
endif()
if(NOT configured EQUAL 0 OR NOT built EQUAL 0)
    message(FATAL_ERROR "The win32 preset's build failed in ${tree}")
endif()
run("${CMAKE_COMMAND}" --install "${tree}/build/win32" --strip --prefix "${stage}/${folder}")

set(made "${WORK}/${zip}")
run("${CMAKE_COMMAND}" -E chdir "${stage}" "${CMAKE_COMMAND}" -E tar cf "${made}" --format=zip
    "${folder}")
run("${strip_nondeterminism}" --type zip --timestamp "${epoch}" "${made}")

installed_members(expected "${stage}" "${folder}")
archive_members(actual "${made}")
check_members("${zip}" "${actual}" "${expected}" "${made}")

file(RENAME "${made}" "${OUTPUT_DIR}/${zip}")
message(STATUS "Windows zip ${OUTPUT_DIR}/${zip}")
