#include "program_under_test.hpp"

#include "tools.hpp"

// Cross-built for ARM and run under qemu-user, by the emulator command that
// the build's toolchain file names; the emulator is looked for on PATH.
const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest arm = [] {
        std::vector<std::string> emulator = {LOGICAL_OPERATORS_ARM_EMULATOR};
        const blackbox::Tool &qemu = blackbox::tool(emulator.front());
        emulator.front() = qemu.path;
        return ProgramUnderTest{emulator,
                                LOGICAL_OPERATORS_ARM_PROGRAM,
                                "\n",
                                {},
                                first_reason({LOGICAL_OPERATORS_ARM_UNAVAILABLE, qemu.missing})};
    }();
    return arm;
}
