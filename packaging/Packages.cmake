# The release packages, made by CPack:
#   on Linux, the Debian package and the source tarball;
#   in the cross build for Windows, the zip.

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "${LOGICAL_OPERATORS_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_CONTACT "${LOGICAL_OPERATORS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian shows the description as it stands, so it is wrapped here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A console program for someone learning C or C++. It evaluates four"
    "conditions on two integer variables, a and b, in two phases, and writes"
    "a fixed line for each outcome that has one."
    ""
    "Read beside its source, the lines show that an integer is true when it is"
    "not zero, and that && and || look at their right operand only when the"
    "left one has not already decided the result: short-circuit evaluation.")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
# CPack stages and packages; this makes each archive again, the same bytes on
# any machine (CPack also reads it for the source tarball).
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/ReproducibleArchives.cmake")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win32")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION education)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# CPack 3.25 finds what it staged with a glob of the staging folder's path,
# which reads [, * and ? as patterns: in a build folder whose path holds one,
# it packages nothing and says the package was generated. Such a build stages
# in a folder of its own below the temporary folder, and CPack puts the
# packages in the build folder (CPACK_OUTPUT_FILE_PREFIX) all the same.
if(PROJECT_BINARY_DIR MATCHES "[[*?]")
    set(staging_parent "$ENV{TMPDIR}")
    if(NOT IS_ABSOLUTE "${staging_parent}")
        set(staging_parent /tmp)
    endif()
    if(staging_parent MATCHES "([[*?])")
        message(FATAL_ERROR "CPack cannot package in a folder whose path holds '${CMAKE_MATCH_1}' "
            "(${PROJECT_BINARY_DIR}), nor stage in TMPDIR, whose path holds one too "
            "(${staging_parent}): set TMPDIR to a folder without [, * or ?")
    endif()
    execute_process(COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    string(MD5 build_hash "${PROJECT_BINARY_DIR}")
    # One folder for each user, closed to others, and one below it for each
    # build folder; CPackOptions.cmake checks it before each package.
    set(LOGICAL_OPERATORS_STAGING_ROOT "${staging_parent}/${PROJECT_NAME}-cpack-${user_id}")
    set(CPACK_PACKAGE_DIRECTORY "${LOGICAL_OPERATORS_STAGING_ROOT}/${build_hash}")
    set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}")
endif()

# The source tarball is git archive's (SourceTarball.cmake, the target
# source_tarball); CPack's own, of whatever the source folder holds, is
# refused in CPackOptions.cmake.
set(CPACK_SOURCE_GENERATOR TGZ)

# Read by CPack itself, when it packages.
configure_file("${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake.in"
    "${PROJECT_BINARY_DIR}/CPackOptions.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackOptions.cmake")

include(CPack)
