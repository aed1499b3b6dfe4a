# The architectures of cmake/architectures.txt, the one table of their facts:
#   logical_operators_architectures(<variable>)
# sets <variable> to their Debian names, in the table's order;
#   logical_operators_architecture(<architecture> <prefix>)
# sets, for one of them:
#   <prefix>_TRIPLET           its GNU triplet
#   <prefix>_PROCESSOR         CMAKE_SYSTEM_PROCESSOR
#   <prefix>_EMULATOR          the command that runs its programs here, a list
#   <prefix>_ELF_HEADER        class, machine, flags and loader, a list
#   <prefix>_COMPILER_PACKAGE  the Debian package of its cross compiler
#   <prefix>_LIBRARY_PACKAGES  the multiarch libraries its .deb's Depends need

set(LOGICAL_OPERATORS_ARCHITECTURES_TABLE "${CMAKE_CURRENT_LIST_DIR}/architectures.txt")

function(logical_operators_architecture_rows variable)
    file(STRINGS "${LOGICAL_OPERATORS_ARCHITECTURES_TABLE}" rows REGEX "^[^#]")
    set(${variable} "${rows}" PARENT_SCOPE)
endfunction()

function(logical_operators_architectures variable)
    logical_operators_architecture_rows(rows)
    set(names "")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^[^ ]+" name "${row}")
        list(APPEND names "${name}")
    endforeach()
    set(${variable} "${names}" PARENT_SCOPE)
endfunction()

function(logical_operators_architecture architecture prefix)
    logical_operators_architecture_rows(rows)
    foreach(row IN LISTS rows)
        string(REPLACE " | " ";" fields "${row}")
        list(LENGTH fields count)
        if(NOT count EQUAL 9)
            message(FATAL_ERROR "${LOGICAL_OPERATORS_ARCHITECTURES_TABLE}: a row needs 9 fields: ${row}")
        endif()
        list(GET fields 0 name)
        if(NOT name STREQUAL architecture)
            continue()
        endif()
        list(GET fields 1 triplet)
        list(GET fields 2 processor)
        list(GET fields 3 qemu)
        list(GET fields 4 cpu)
        list(SUBLIST fields 5 4 elf_header)
        set(${prefix}_TRIPLET "${triplet}" PARENT_SCOPE)
        set(${prefix}_PROCESSOR "${processor}" PARENT_SCOPE)
        set(${prefix}_EMULATOR "${qemu}" -cpu "${cpu}" -L "/usr/${triplet}" PARENT_SCOPE)
        set(${prefix}_ELF_HEADER "${elf_header}" PARENT_SCOPE)
        set(${prefix}_COMPILER_PACKAGE "g++-${triplet}" PARENT_SCOPE)
        set(${prefix}_LIBRARY_PACKAGES
            "libc6:${name}" "libstdc++6:${name}" "libgcc-s1:${name}" PARENT_SCOPE)
        return()
    endforeach()
    message(FATAL_ERROR "${LOGICAL_OPERATORS_ARCHITECTURES_TABLE} has no row for ${architecture}")
endfunction()
