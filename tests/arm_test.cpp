// What only an ARM build has: the machine and the ABI that it is built for, as
// the system that loads it reads them. Under qemu-user a program for another
// ARM ABI (armel's soft floats, say) could pass every table, and still not
// start on the system its package is for.

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"
#include "tools.hpp"

namespace {

class ArmExecutableTest : public ProgramTest {};

TEST_F(ArmExecutableTest, IsBuiltForTheMachineAndTheAbiOfItsArchitecture)
{
    const blackbox::Tool &readelf = blackbox::tool("readelf");
    if (!readelf) {
        GTEST_SKIP() << readelf.missing;
    }
    blackbox::Launch launch;
    launch.command = {readelf.path, "--file-header", "--program-headers", "--wide",
                      program_under_test().program};
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(outcome.exited && outcome.exit_status == 0) << outcome;

    // "  Machine:                           AArch64": the header's fields, and
    // "      [Requesting program interpreter: /lib/ld-linux-aarch64.so.1]".
    std::map<std::string, std::string> header;
    std::string loader;
    const std::string interpreter = "[Requesting program interpreter: ";
    std::istringstream lines(outcome.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t colon = line.find(':');
        if (line.find(interpreter) != std::string::npos && line.back() == ']') {
            const std::size_t path = line.find(interpreter) + interpreter.size();
            loader = line.substr(path, line.size() - 1 - path);
        } else if (start != std::string::npos && colon != std::string::npos && start < colon) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            header[line.substr(start, colon - start)] =
                value == std::string::npos ? "" : line.substr(value);
        }
    }
    EXPECT_EQ(header["Class"], LOGICAL_OPERATORS_ARM_ELF_CLASS) << outcome.output;
    EXPECT_EQ(header["Machine"], LOGICAL_OPERATORS_ARM_MACHINE) << outcome.output;
    EXPECT_EQ(header["Flags"], LOGICAL_OPERATORS_ARM_FLAGS) << outcome.output;
    EXPECT_EQ(loader, LOGICAL_OPERATORS_ARM_LOADER) << outcome.output;
}

} // namespace
