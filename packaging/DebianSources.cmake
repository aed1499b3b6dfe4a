# debian/changelog and debian/copyright, which dpkg-buildpackage reads as
# they are committed, checked against the places their facts come from: the
# newest entry of the changelog must be NEWS.md's newest section as a Debian
# changelog writes it, with project(VERSION), the maintainer and the release
# date; the copyright file must carry LICENSE's copyright line and text.
# Configure stops where either disagrees, and shows what it should read.

# Debian's machine-readable copyright file carries the license's text, each
# line indented by one space and each blank line written as " .".
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
string(FIND "${license}" "Permission is hereby granted" license_start)
string(SUBSTRING "${license}" ${license_start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license " ${license}")
string(CONCAT expected_copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "Upstream-Contact: ${LOGICAL_OPERATORS_MAINTAINER}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${LOGICAL_OPERATORS_COPYRIGHT_YEARS_AND_HOLDER}\n"
    "License: Expat\n"
    "${license}\n")

string(CONCAT expected_changelog_entry
    "${PROJECT_NAME} (${PROJECT_VERSION}) unstable; urgency=medium\n"
    "\n"
    "${LOGICAL_OPERATORS_NEWS_ENTRY}\n"
    "\n"
    " -- ${LOGICAL_OPERATORS_MAINTAINER}  ${LOGICAL_OPERATORS_RELEASE_RFC2822}\n")

foreach(file changelog copyright)
    set(debian_${file} "${PROJECT_SOURCE_DIR}/debian/${file}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${debian_${file}}")
    file(READ "${debian_${file}}" ${file})
endforeach()

# The newest entry: up to the end of its trailer line, " -- <maintainer>  <date>".
set(changelog_entry "")
string(FIND "${changelog}" "\n -- " trailer_start)
if(trailer_start GREATER_EQUAL 0)
    math(EXPR trailer_start "${trailer_start} + 1")
    string(SUBSTRING "${changelog}" ${trailer_start} -1 trailer)
    string(FIND "${trailer}" "\n" trailer_length)
    if(trailer_length GREATER_EQUAL 0)
        math(EXPR entry_length "${trailer_start} + ${trailer_length} + 1")
        string(SUBSTRING "${changelog}" 0 ${entry_length} changelog_entry)
    endif()
endif()
# Each as it should be, in the build folder, to compare or copy.
set(expected_changelog_file "${CMAKE_CURRENT_BINARY_DIR}/debian-changelog-entry")
set(expected_copyright_file "${CMAKE_CURRENT_BINARY_DIR}/debian-copyright")
file(WRITE "${expected_changelog_file}" "${expected_changelog_entry}")
file(WRITE "${expected_copyright_file}" "${expected_copyright}")
if(NOT changelog_entry STREQUAL expected_changelog_entry)
    message(FATAL_ERROR "debian/changelog's newest entry is not NEWS.md's newest section for "
        "${PROJECT_NAME} ${PROJECT_VERSION}, released on ${LOGICAL_OPERATORS_RELEASE_DATE}: "
        "debian/changelog must begin with ${expected_changelog_file}")
endif()
if(NOT copyright STREQUAL expected_copyright)
    message(FATAL_ERROR "debian/copyright does not carry LICENSE as it stands: it must be "
        "${expected_copyright_file}")
endif()
