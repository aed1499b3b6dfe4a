// What the terminal receives: the title, through the controlling terminal,
// and the lines when standard output is the terminal. A background job and a
// terminal stopped from the start get no title, and the run goes on at once.

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "expected_lines.hpp"
#include "program_under_test.hpp"

namespace {

using blackbox::Output;

const std::string title_sequence = blackbox::expected_title_sequence();

const blackbox::Terminal foreground{};
// `logical-operators > file &`
const blackbox::Terminal background{blackbox::Job::background};
// The same after `stty tostop`.
const blackbox::Terminal background_under_tostop{blackbox::Job::background, true};

struct TerminalCase {
    const char *name;
    std::optional<blackbox::Terminal> controlling_terminal;
    std::optional<std::string> term;
    Output standard_output;
    std::string terminal; // what the terminal must receive
    std::string output;   // what must reach standard output, redirected to a file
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
    launch.terminal = expected.controlling_terminal;
    launch.environment.emplace_back("TERM", expected.term);
    launch.output = expected.standard_output;
    if (const std::string why = blackbox::cannot_run_here(launch); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const blackbox::Outcome outcome = blackbox::run(launch);

    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_FALSE(outcome.timed_out) << outcome;
    EXPECT_EQ(outcome.exit_status, expected.exit_status) << outcome;
    EXPECT_EQ(outcome.terminal, expected.terminal) << outcome;
    EXPECT_EQ(outcome.output, expected.output) << outcome;
    EXPECT_EQ(outcome.error, expected.error) << outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTest,
    testing::Values(TerminalCase{"OutputOnTheTerminal", foreground, "xterm-256color",
                                 Output::terminal, title_sequence + expected_output(), "", 0, ""},
                    TerminalCase{"OutputToAFile", foreground, "xterm", Output::file, title_sequence,
                                 expected_output(), 0, ""},
                    TerminalCase{"UnsetTerm", foreground, std::nullopt, Output::file,
                                 title_sequence, expected_output(), 0, ""},
                    TerminalCase{"DumbTerminal", foreground, "dumb", Output::terminal,
                                 expected_output(), "", 0, ""},
                    TerminalCase{"DumbTerminalOutputToAFile", foreground, "dumb", Output::file, "",
                                 expected_output(), 0, ""},
                    TerminalCase{"NoControllingTerminal", std::nullopt, "xterm", Output::file, "",
                                 expected_output(), 0, ""},
                    TerminalCase{"BackgroundJob", background, "xterm", Output::file, "",
                                 expected_output(), 0, ""},
                    TerminalCase{"BackgroundJobUnderTostop", background_under_tostop, "xterm",
                                 Output::file, "", expected_output(), 0, ""},
                    // The terminal opened for the title may take the free descriptor 1;
                    // no line may follow it there.
                    TerminalCase{"OutputClosed", foreground, "xterm", Output::closed,
                                 title_sequence, "", 1, expected_write_error(EBADF)}),
    CaseName());

class StoppedTerminalTest : public ProgramTest {};

// A terminal whose output is stopped (Ctrl-S) cannot take the title now; the
// run goes on without it, and the terminal gets no part of the sequence,
// which would swallow what it shows next.
TEST_F(StoppedTerminalTest, HoldsNothingUpAndGetsNoTitle)
{
    blackbox::Launch launch = launch_program();
    launch.terminal = blackbox::Terminal{blackbox::Job::foreground, false, true};
    launch.environment.emplace_back("TERM", "xterm");
    if (const std::string why = blackbox::cannot_run_here(launch); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const blackbox::Outcome outcome = blackbox::run(launch);

    EXPECT_FALSE(outcome.timed_out) << outcome;
    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, 0) << outcome;
    EXPECT_EQ(outcome.output, expected_output()) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
    EXPECT_EQ(outcome.terminal, "") << outcome;
}

} // namespace
