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
    "one fixed line for each outcome: four lines in all."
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

# The source tarball: the tracked files, in one folder named after the release.
# ReproducibleArchives.cmake makes it from the list of those files; CPack's
# own copy of the tree leaves out the largest of what is not in it.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
include("${CMAKE_CURRENT_LIST_DIR}/RegexEscape.cmake")
regex_escape(source_dir_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir_pattern}/\\.git/" "^${source_dir_pattern}/build/")
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
    regex_escape(binary_dir_pattern "${PROJECT_BINARY_DIR}")
    list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_dir_pattern}/")
endif()

# Read by CPack itself, when it packages.
configure_file("${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake.in"
    "${PROJECT_BINARY_DIR}/CPackOptions.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackOptions.cmake")

include(CPack)
