# From NEWS.md's newest section, headed "## <version> (<YYYY-MM-DD>)":
#   LOGICAL_OPERATORS_RELEASE_DATE  the day this version was released, the
#                                   one place it is written
#   LOGICAL_OPERATORS_NEWS_ENTRY    the section's text, each "- " item written
#                                   as a Debian changelog's "  * " item
#
# The newest section must be this version's (project(VERSION)): no release
# without its news.

set(news_file "${PROJECT_SOURCE_DIR}/NEWS.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news_file}")
file(READ "${news_file}" news)

set(news_heading_form "## ${PROJECT_VERSION} (YYYY-MM-DD)")
string(FIND "\n${news}" "\n## " section_start)
if(section_start LESS 0)
    message(FATAL_ERROR "NEWS.md has no section; the newest must be headed \"${news_heading_form}\"")
endif()
string(SUBSTRING "${news}" ${section_start} -1 section)
string(FIND "${section}" "\n" heading_end)
if(heading_end LESS 0)
    message(FATAL_ERROR "NEWS.md's newest section is empty")
endif()
string(SUBSTRING "${section}" 0 ${heading_end} heading)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT heading MATCHES "^## ${version_pattern} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "NEWS.md's newest section is headed \"${heading}\": for this release it "
        "must be \"${news_heading_form}\", with the version of CMakeLists.txt and the release date")
endif()
set(LOGICAL_OPERATORS_RELEASE_DATE "${CMAKE_MATCH_1}")
math(EXPR body_start "${heading_end} + 1")
string(SUBSTRING "${section}" ${body_start} -1 body)
string(FIND "${body}" "\n## " next_section)
if(next_section GREATER_EQUAL 0)
    string(SUBSTRING "${body}" 0 ${next_section} body)
endif()
string(STRIP "${body}" body)

# Every line indented by two spaces, each item marked with "*"; blank lines
# stay empty.
string(REPLACE "\n- " "\n* " body "\n${body}")
string(REGEX REPLACE "\n([^\n])" "\n  \\1" body "${body}")
string(SUBSTRING "${body}" 1 -1 LOGICAL_OPERATORS_NEWS_ENTRY)
