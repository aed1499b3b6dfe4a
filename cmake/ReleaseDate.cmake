# LOGICAL_OPERATORS_RELEASE_DATE: the day this version was released, as the
# newest section of NEWS.md heads it, "## <version> (<YYYY-MM-DD>)", for the
# manual page. Only the date is read here; that NEWS.md, debian/changelog and
# the version agree is checked where a release is made (packaging/release.py).

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/NEWS.md")
file(STRINGS "${PROJECT_SOURCE_DIR}/NEWS.md" news_headings REGEX "^## ")
list(GET news_headings 0 news_heading)
if(NOT news_heading MATCHES "\\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "NEWS.md's newest section must be headed \"## <version> (YYYY-MM-DD)\", "
        "with the release date: \"${news_heading}\"")
endif()
set(LOGICAL_OPERATORS_RELEASE_DATE "${CMAKE_MATCH_1}")
