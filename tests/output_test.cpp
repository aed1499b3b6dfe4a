// What every caller sees: the four lines, whatever the arguments and the input.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"

namespace {

using blackbox::Input;
using blackbox::Outcome;

// Each test here ends in this check. It uses EXPECT, not ASSERT, so one run reports every
// mismatch, and the outcome is printed with each.
void expect_the_four_lines_and_success(const Outcome &outcome)
{
    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, 0) << outcome;
    // The whole text is compared, so an extra line, a changed order or a missing last newline
    // fails.
    EXPECT_EQ(outcome.output, expected_output()) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
}

class OutputTest : public ProgramTest {};

TEST_F(OutputTest, RedirectedToAFileHoldsExactlyTheFourLinesInOrder)
{
    expect_the_four_lines_and_success(blackbox::run(launch_program()));
}

struct Arguments {
    const char *name;
    std::vector<std::string> values;

    // GoogleTest finds this friend by argument-dependent lookup and prints the name in place of
    // the values, which may be 2000 words or bytes that are not UTF-8.
    friend void PrintTo(const Arguments &test_case, std::ostream *stream)
    {
        *stream << test_case.name;
    }
};

// Gives "argument-0" to "argument-1999", 24890 characters in all.
std::vector<std::string> many_arguments()
{
    constexpr int count = 2000;
    std::vector<std::string> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        values.push_back("argument-" + std::to_string(i));
    }
    return values;
}

class ArgumentsTest : public ProgramTestWithParam<Arguments> {};

TEST_P(ArgumentsTest, ChangeNothing)
{
    expect_the_four_lines_and_success(blackbox::run(launch_program(GetParam().values)));
}

// "None" passes no argument, "Empty" one of zero length. In "NotUtf8", 0xff occurs nowhere in
// UTF-8, 0xc3 needs a continuation byte that 0x28 is not, and 0xe9 is cut off by the end. A shell
// that interpreted "; exit 3" would give status 3, which the check for 0 catches.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsTest,
    testing::Values(Arguments{"None", {}},
                    Arguments{"OptionLike", {"--help", "--version", "-h", "-v", "--", "-"}},
                    Arguments{"Empty", {""}}, Arguments{"Numbers", {"0", "1", "5", "20", "-1"}},
                    Arguments{"NotUtf8", {"\xff\xfe", "\xc3\x28", "caf\xe9"}},
                    Arguments{"ShellMetacharacters", {"$(false)", "; exit 3", "*", "> /dev/null"}},
                    Arguments{"Many", many_arguments()}),
    CaseName());

struct StandardInput {
    const char *name;
    Input input;

    friend void PrintTo(const StandardInput &test_case, std::ostream *stream)
    {
        *stream << test_case.name;
    }
};

class StandardInputTest : public ProgramTestWithParam<StandardInput> {};

// A program that waited for input would wait for ever on the silent pipe
// (until the run times out); whatever stands on standard input, the program
// needs none. That it never even tries to read is the system call test's.
TEST_P(StandardInputTest, IsNeverRead)
{
    blackbox::Launch launch = launch_program();
    launch.input = GetParam().input;
    const Outcome outcome = blackbox::run(launch);
    // Checked first, so that a hang is reported as one before the mismatches that follow from it.
    EXPECT_FALSE(outcome.timed_out) << outcome;
    expect_the_four_lines_and_success(outcome);
}

// Only the silent pipe can make a read hang: the null device gives end of file at once, and
// reading a closed descriptor fails at once.
INSTANTIATE_TEST_SUITE_P(Table, StandardInputTest,
                         testing::Values(StandardInput{"Closed", Input::closed},
                                         StandardInput{"NullDevice", Input::null_device},
                                         StandardInput{"SilentPipe", Input::silent_pipe}),
                         CaseName());

} // namespace
