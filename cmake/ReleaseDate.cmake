# From LOGICAL_OPERATORS_RELEASE_DATE (YYYY-MM-DD), the forms a release needs:
#   LOGICAL_OPERATORS_RELEASE_EPOCH    seconds since 1970-01-01 00:00 UTC
#   LOGICAL_OPERATORS_RELEASE_RFC2822  as a Debian changelog writes it
#
# The epoch becomes SOURCE_DATE_EPOCH for the release builds (see
# reproducible-builds.org), unless the environment already sets one.

if(NOT LOGICAL_OPERATORS_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "The release date must read YYYY-MM-DD: ${LOGICAL_OPERATORS_RELEASE_DATE}")
endif()
set(release_year ${CMAKE_MATCH_1})
set(release_month ${CMAKE_MATCH_2})
set(release_day ${CMAKE_MATCH_3})
# Leading zeros would read as octal in math().
string(REGEX REPLACE "^0" "" release_month "${release_month}")
string(REGEX REPLACE "^0" "" release_day "${release_day}")

# Days since 1970-01-01 in the Gregorian calendar, counted in years that
# begin on 1 March, so that the leap day comes last (H. Hinnant's method).
if(release_month LESS_EQUAL 2)
    math(EXPR march_year "${release_year} - 1")
    math(EXPR month_from_march "${release_month} + 9")
else()
    set(march_year ${release_year})
    math(EXPR month_from_march "${release_month} - 3")
endif()
math(EXPR era "${march_year} / 400")
math(EXPR year_of_era "${march_year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${release_day} - 1")
math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR LOGICAL_OPERATORS_RELEASE_EPOCH "(${era} * 146097 + ${day_of_era} - 719468) * 86400")

# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH.
set(saved_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${LOGICAL_OPERATORS_RELEASE_EPOCH})
string(TIMESTAMP LOGICAL_OPERATORS_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP checked_date "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_source_date_epoch}")
if(NOT checked_date STREQUAL LOGICAL_OPERATORS_RELEASE_DATE)
    message(FATAL_ERROR "No such day: ${LOGICAL_OPERATORS_RELEASE_DATE}")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(LOGICAL_OPERATORS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(LOGICAL_OPERATORS_SOURCE_DATE_EPOCH ${LOGICAL_OPERATORS_RELEASE_EPOCH})
endif()
