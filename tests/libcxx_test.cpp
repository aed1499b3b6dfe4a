// What only the build with clang and libc++ has: the C++ library it runs on.

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"
#include "tools.hpp"

namespace {

class LibcxxExecutableTest : public ProgramTest {};

TEST_F(LibcxxExecutableTest, RunsOnLibcxxAndNotOnLibstdcxx)
{
    const blackbox::Tool &objdump = blackbox::tool("objdump");
    if (!objdump) {
        GTEST_SKIP() << objdump.missing;
    }
    blackbox::Launch launch;
    launch.command = {objdump.path, "-p", program_under_test().program};
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(succeeded(outcome)) << outcome;

    // "  NEEDED               libc++.so.1": a shared library the program loads.
    std::set<std::string> needed;
    std::istringstream lines(outcome.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        std::string library;
        if (fields >> tag >> library && tag == "NEEDED") {
            needed.insert(library);
        }
    }
    EXPECT_EQ(needed.count("libc++.so.1"), 1U) << outcome.output;
    EXPECT_EQ(needed.count("libstdc++.so.6"), 0U) << outcome.output;
}

} // namespace
