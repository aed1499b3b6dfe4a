#include "program_under_test.hpp"

// Built apart by clang with libc++, the C++ library that macOS ships.
const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest libcxx{
        {}, LOGICAL_OPERATORS_LIBCXX_PROGRAM, "\n", {}, LOGICAL_OPERATORS_LIBCXX_UNAVAILABLE};
    return libcxx;
}
