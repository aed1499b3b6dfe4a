// What only an emulated build has: the machine and the ABI that it is built
// for, as the system that loads it reads them. Under qemu-user a program for
// another ABI (armel's soft floats, say) could pass every table, and still not
// start on the system its package is for.

#include <gtest/gtest.h>

#include "elf_header.hpp"
#include "program_under_test.hpp"
#include "tools.hpp"

namespace {

class EmulatedExecutableTest : public ProgramTest {};

TEST_F(EmulatedExecutableTest, IsBuiltForTheMachineAndTheAbiOfItsArchitecture)
{
    const blackbox::Tool &readelf = blackbox::tool("readelf");
    if (!readelf) {
        GTEST_SKIP() << readelf.missing;
    }
    blackbox::expect_elf_header(readelf, program_under_test().program,
                                {LOGICAL_OPERATORS_EMULATED_ELF_HEADER});
}

} // namespace
