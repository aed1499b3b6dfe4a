/*
 * Describes the native build, which starts directly, without a launcher or environment changes.
 */
#include "program_under_test.hpp"

const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest native{{}, LOGICAL_OPERATORS_PROGRAM, "\n", {}, {}};
    return native;
}
