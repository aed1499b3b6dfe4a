# The time that every member of a release archive carries:
#   source_date_epoch(<variable> <release epoch> <earliest> <latest> <why>)
# sets <variable> to SOURCE_DATE_EPOCH where the environment sets it (see
# reproducible-builds.org), else to the release's, and stops, naming the
# limit <why>, where the archive's format cannot hold that time, rather than
# write another one.

function(source_date_epoch variable release_epoch earliest latest why)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(epoch STREQUAL "")
        set(epoch "${release_epoch}")
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds: '${epoch}'")
    endif()
    # As text, leading zeros aside: math() holds 64 bits, and goes no further.
    string(REGEX REPLACE "^0+([0-9])" "\\1" epoch "${epoch}")
    string(LENGTH "${epoch}" digits)
    string(LENGTH "${latest}" latest_digits)
    if(digits GREATER latest_digits OR epoch GREATER latest OR epoch LESS earliest)
        message(FATAL_ERROR "SOURCE_DATE_EPOCH ${epoch} is a time this release file cannot "
            "hold: ${why}")
    endif()
    set(${variable} "${epoch}" PARENT_SCOPE)
endfunction()
