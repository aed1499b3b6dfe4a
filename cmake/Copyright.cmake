# From LICENSE's copyright line, "Copyright (c) <years> <holder>", the one
# place it is written:
#   LOGICAL_OPERATORS_COPYRIGHT                   the whole line
#   LOGICAL_OPERATORS_COPYRIGHT_YEARS_AND_HOLDER  what follows "Copyright (c) "
#   LOGICAL_OPERATORS_COPYRIGHT_HOLDER            who holds it, without the years

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright_lines REGEX "^Copyright \\(c\\) ")
list(LENGTH copyright_lines copyright_line_count)
if(NOT copyright_line_count EQUAL 1
    OR NOT copyright_lines MATCHES "^Copyright \\(c\\) (([0-9, -]+) (.+))$")
    message(FATAL_ERROR "LICENSE must hold one line \"Copyright (c) <years> <holder>\"")
endif()
set(LOGICAL_OPERATORS_COPYRIGHT "${copyright_lines}")
set(LOGICAL_OPERATORS_COPYRIGHT_YEARS_AND_HOLDER "${CMAKE_MATCH_1}")
set(LOGICAL_OPERATORS_COPYRIGHT_HOLDER "${CMAKE_MATCH_3}")
