#include "program_under_test.hpp"

#include "tools.hpp"

// Cross-built for another architecture and run under qemu-user, by the
// emulator command that cmake/architectures.txt names for it; the emulator is
// looked for on PATH.
const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest emulated = [] {
        std::vector<std::string> emulator = {LOGICAL_OPERATORS_EMULATOR};
        const blackbox::Tool &qemu = blackbox::tool(emulator.front());
        emulator.front() = qemu.path;
        return ProgramUnderTest{
            emulator,
            LOGICAL_OPERATORS_EMULATED_PROGRAM,
            "\n",
            {},
            first_reason({LOGICAL_OPERATORS_EMULATED_UNAVAILABLE, qemu.missing})};
    }();
    return emulated;
}
