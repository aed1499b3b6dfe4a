#ifndef LOGICAL_OPERATORS_TESTS_PROGRAM_UNDER_TEST_HPP
#define LOGICAL_OPERATORS_TESTS_PROGRAM_UNDER_TEST_HPP

// The build of the program that a test executable examines: the native one,
// one built apart (with libc++, or for ARM and run under qemu-user),
// or the Windows .exe under Wine. Each test executable links one definition.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "expected_lines.hpp"

struct ProgramUnderTest {
    std::vector<std::string> launcher; // what runs the program, if it does not run by itself
    std::string program;
    std::string line_end;
    std::vector<blackbox::EnvironmentChange> environment;
    std::string unavailable; // why this build cannot be examined here, if it cannot
};

const ProgramUnderTest &program_under_test();

// A launch of the program with these arguments and the defaults of `Launch`.
blackbox::Launch launch_program(const std::vector<std::string> &arguments = {});

// The lines the program writes (blackbox::expected_lines), each ending as
// standard output ends lines, or with `line_end`.
std::string expected_output();
std::string expected_output(const std::string &line_end);

// The environment the Windows .exe runs in under Wine, in the prefix that the
// Wine session fixture prepared, with Wine's own diagnostics off: they are not
// the program's output.
std::vector<blackbox::EnvironmentChange> wine_environment(const std::string &prefix);

// The first of `reasons` that is not empty, or "" where none is: why a build
// cannot be examined here. Passed in, a reason that the build fixes makes no
// condition that the static analysis finds always true or always false.
std::string first_reason(std::initializer_list<std::string> reasons);

// The one line on standard error for a write that failed with errno `reason`.
std::string expected_write_error(int reason);

// A test of the program; it is skipped where the build cannot be examined.
class ProgramTest : public testing::Test {
  protected:
    void SetUp() override;
};

template <typename Parameter>
class ProgramTestWithParam : public ProgramTest, public testing::WithParamInterface<Parameter> {
};

// Names each case of a table of cases after its `name`. Each case also has a
// PrintTo of its own, so that GoogleTest's messages show that name too.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &test_case) const
    {
        return test_case.param.name;
    }
};

#endif
