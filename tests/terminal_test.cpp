// What the terminal receives: the title, through the controlling terminal,
// and the lines when standard output is the terminal.

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"

namespace {

using blackbox::Output;

const std::string title_sequence = "\x1b]0;logicdemo.test\x07";

struct TerminalCase {
    const char *name;
    bool controlling_terminal;
    std::optional<std::string> term;
    Output output;
    std::string terminal; // what the terminal must receive
    std::string file;     // what must reach standard output, redirected to a file
    int exit_status;
    std::string error;

    friend void PrintTo(const TerminalCase &test_case, std::ostream *stream)
    {
        *stream << test_case.name;
    }
};

class TerminalTest : public ProgramTestWithParam<TerminalCase> {};

TEST_P(TerminalTest, ReceivesTheTitleAndTheLinesMeantForIt)
{
    const TerminalCase &expected = GetParam();
    blackbox::Launch launch = launch_program();
    launch.controlling_terminal = expected.controlling_terminal;
    launch.environment.emplace_back("TERM", expected.term);
    launch.output = expected.output;
    const blackbox::Outcome outcome = blackbox::run(launch);

    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, expected.exit_status) << outcome;
    EXPECT_EQ(outcome.terminal, expected.terminal) << outcome;
    EXPECT_EQ(outcome.output, expected.file) << outcome;
    EXPECT_EQ(outcome.error, expected.error) << outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTest,
    testing::Values(TerminalCase{"OutputOnTheTerminal", true, "xterm-256color", Output::terminal,
                                 title_sequence + expected_output(), "", 0, ""},
                    TerminalCase{"OutputToAFile", true, "xterm", Output::file, title_sequence,
                                 expected_output(), 0, ""},
                    TerminalCase{"UnsetTerm", true, std::nullopt, Output::file, title_sequence,
                                 expected_output(), 0, ""},
                    TerminalCase{"DumbTerminal", true, "dumb", Output::terminal, expected_output(),
                                 "", 0, ""},
                    TerminalCase{"DumbTerminalOutputToAFile", true, "dumb", Output::file, "",
                                 expected_output(), 0, ""},
                    TerminalCase{"NoControllingTerminal", false, "xterm", Output::file, "",
                                 expected_output(), 0, ""},
                    // The terminal opened for the title may take the free descriptor 1;
                    // no line may follow it there.
                    TerminalCase{"OutputClosed", true, "xterm", Output::closed, title_sequence, "",
                                 1, expected_write_error(EBADF)}),
    CaseName());

} // namespace
