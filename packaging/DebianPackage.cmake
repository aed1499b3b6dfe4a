# Makes the .deb as a Debian developer does, with dpkg-buildpackage and the
# debian/ folder, from the source tarball of the commit (ReleaseSource.cmake),
# and puts it in OUTPUT_DIR only once it has passed its checks:
#   cmake -DSOURCE_DIR=dir -DOUTPUT_DIR=dir -DWORK=dir -DNAME=name -DVERSION=version
#         -DTRIPLET=compiler's-triplet -DCROSS=ON|OFF -DRELEASE_EPOCH=seconds
#         [-DTARBALL_TOO=ON] -P DebianPackage.cmake
#
# With TARBALL_TOO the source tarball it was built from goes to OUTPUT_DIR
# beside it, once both are right: a make that fails leaves neither.
#
# The .deb is for the architecture that dpkg names after the compiler's
# triplet (this machine's, or a cross compiler's), asked for with --host-arch,
# as Debian asks for a cross build; a cross build leaves out the tests
# (-Pcross,nocheck), which the native build runs. dpkg-buildpackage writes
# its files beside the tree it builds, so that tree is WORK's own.
#
# Checked before it is kept: its members against what debhelper installed
# for it; its Architecture; a Depends that dpkg-shlibdeps computed from the
# libraries of that architecture; and its program hardened as HACKING.md
# says. Where anything fails, no .deb of its name is left in OUTPUT_DIR.
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR OUTPUT_DIR WORK NAME VERSION TRIPLET RELEASE_EPOCH)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "DebianPackage.cmake needs -D${required}=...")
    endif()
endforeach()
set(ENV{LC_ALL} C.UTF-8)
set(ENV{TZ} UTC)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/Run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ArchiveMembers.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ReleaseSource.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake")

foreach(tool dpkg-architecture dpkg-buildpackage dpkg-deb hardening-check)
    string(MAKE_C_IDENTIFIER "${tool}" variable)
    find_program(${variable} ${tool} NO_CACHE)
    if(NOT ${variable})
        message(FATAL_ERROR "Making a .deb needs ${tool} (Debian: dpkg-dev, debhelper, devscripts)")
    endif()
endforeach()

# --force: the triplet's architecture, whatever DEB_HOST_* the shell holds.
run_for_output(architecture "${dpkg_architecture}" --force --host-type "${TRIPLET}"
    --query DEB_HOST_ARCH)
string(STRIP "${architecture}" architecture)
if(NOT architecture MATCHES "^[a-z0-9-]+$")
    message(FATAL_ERROR "dpkg-architecture names no Debian architecture for ${TRIPLET}: "
        "'${architecture}'")
endif()
set(package "${NAME}_${VERSION}_${architecture}.deb")
set(tarball "${NAME}-${VERSION}.tar.gz")
file(REMOVE "${OUTPUT_DIR}/${package}")
if(TARBALL_TOO)
    file(REMOVE "${OUTPUT_DIR}/${tarball}")
endif()

# Later times dpkg-deb writes into the .deb's tar members as this one
# (0157777777777 seconds), with status 0: measured with Debian 12's dpkg.
source_date_epoch(epoch "${RELEASE_EPOCH}" 0 15032385535
    "dpkg-deb dates a .deb's files no later than 15032385535 (2446-05-10 22:38:55 UTC)")

release_source(tree "${WORK}" "${SOURCE_DIR}" "${NAME}-${VERSION}")

set(options -us -uc -b "--host-arch=${architecture}")
if(CROSS)
    list(APPEND options -Pcross,nocheck)
endif()
# LD_LIBRARY_PATH would have dpkg-shlibdeps take a cross compiler's copies
# of the libraries (libgcc-s1-arm64-cross) for those of the architecture's
# own packages. The compile commands serve the release tests.
list(JOIN options " " shown)
message(STATUS "dpkg-buildpackage ${shown}, in ${tree}")
set(log "${WORK}/dpkg-buildpackage.log")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "SOURCE_DATE_EPOCH=${epoch}"
        CMAKE_EXPORT_COMPILE_COMMANDS=ON "${dpkg_buildpackage}" ${options}
    WORKING_DIRECTORY "${tree}"
    OUTPUT_FILE "${log}" ERROR_FILE "${log}"
    RESULT_VARIABLE result)
set(made "${WORK}/${package}")
if(NOT result EQUAL 0)
    file(STRINGS "${log}" lines)
    list(LENGTH lines count)
    set(first 0)
    if(count GREATER 80)
        math(EXPR first "${count} - 80")
    endif()
    list(SUBLIST lines ${first} -1 lines)
    string(JOIN "\n" lines ${lines})
    message(FATAL_ERROR "dpkg-buildpackage ${shown} failed (${result}) in ${tree}; the end "
        "of ${log}:\n${lines}")
endif()
if(NOT EXISTS "${made}")
    message(FATAL_ERROR "dpkg-buildpackage made no ${package} in ${WORK}")
endif()

# Its members, against what debhelper installed for it (debian/<package>,
# but for the control files dpkg-deb reads).
installed_members(expected "${tree}/debian/${NAME}" .)
list(FILTER expected EXCLUDE REGEX "^DEBIAN(/| )")
debian_package_members(actual "${made}")
check_members("${package}" "${actual}" "${expected}" "${made}")

run_for_output(control "${dpkg_deb}" --field "${made}")
string(REGEX MATCH "\nArchitecture: ([^\n]*)\n" ignored "\n${control}")
if(NOT CMAKE_MATCH_1 STREQUAL architecture)
    file(REMOVE "${made}")
    message(FATAL_ERROR "${package} says it is for '${CMAKE_MATCH_1}', not '${architecture}'")
endif()
# Not none, which dpkg-shlibdeps leaves where it finds no library, and not
# the cross compilers' copies, which no system installs.
string(REGEX MATCH "\nDepends: ([^\n]*)\n" ignored "\n${control}")
set(depends "${CMAKE_MATCH_1}")
if(depends STREQUAL "" OR depends MATCHES "-cross([ ,:]|$)")
    file(REMOVE "${made}")
    message(FATAL_ERROR "${package} depends on '${depends}': dpkg-shlibdeps found none of the "
        "program's ${architecture} libraries (Debian: libc6:${architecture}, "
        "libstdc++6:${architecture}), or found a cross compiler's copies of them")
endif()

# The program as the .deb holds it.
set(unpacked "${WORK}/unpacked")
file(REMOVE_RECURSE "${unpacked}")
run("${dpkg_deb}" --extract "${made}" "${unpacked}")
# It reads readelf's words, which LANGUAGE would translate.
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LANGUAGE LC_ALL=C
        "${hardening_check}" "${unpacked}/usr/bin/${NAME}"
    OUTPUT_VARIABLE verdicts ERROR_VARIABLE error)
set(unhardened "")
foreach(property "Position Independent Executable" "Stack protected"
        "Fortify Source functions" "Read-only relocations" "Immediate binding")
    if(NOT verdicts MATCHES "\n ${property}: yes[^\n]*\n")
        string(APPEND unhardened "\n  ${property}")
    endif()
endforeach()
if(unhardened)
    file(REMOVE "${made}")
    message(FATAL_ERROR "The program that ${package} holds lacks the hardening HACKING.md "
        "promises:${unhardened}\nhardening-check says:\n${verdicts}${error}")
endif()

if(TARBALL_TOO AND EXISTS "${WORK}/${tarball}")
    file(RENAME "${WORK}/${tarball}" "${OUTPUT_DIR}/${tarball}")
    message(STATUS "Source tarball ${OUTPUT_DIR}/${tarball}")
endif()
file(RENAME "${made}" "${OUTPUT_DIR}/${package}")
message(STATUS "Debian package ${OUTPUT_DIR}/${package}")
