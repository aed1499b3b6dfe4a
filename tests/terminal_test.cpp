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

enum class Job {
    foreground,
    background,              // `logical-operators > file &`
    background_under_tostop, // the same after `stty tostop`
};

struct TerminalCase {
    const char *name;
    bool controlling_terminal;
    Job job;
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
    launch.background_job = expected.job != Job::foreground;
    launch.stop_background_writes = expected.job == Job::background_under_tostop;
    // A job stopped by SIGTTOU would wait for ever.
    launch.timeout_seconds = 10;
    launch.environment.emplace_back("TERM", expected.term);
    launch.output = expected.output;
    const blackbox::Outcome outcome = blackbox::run(launch);

    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_FALSE(outcome.timed_out) << outcome;
    EXPECT_EQ(outcome.exit_status, expected.exit_status) << outcome;
    EXPECT_EQ(outcome.terminal, expected.terminal) << outcome;
    EXPECT_EQ(outcome.output, expected.file) << outcome;
    EXPECT_EQ(outcome.error, expected.error) << outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTest,
    testing::Values(TerminalCase{"OutputOnTheTerminal", true, Job::foreground, "xterm-256color",
                                 Output::terminal, title_sequence + expected_output(), "", 0, ""},
                    TerminalCase{"OutputToAFile", true, Job::foreground, "xterm", Output::file,
                                 title_sequence, expected_output(), 0, ""},
                    TerminalCase{"UnsetTerm", true, Job::foreground, std::nullopt, Output::file,
                                 title_sequence, expected_output(), 0, ""},
                    TerminalCase{"DumbTerminal", true, Job::foreground, "dumb", Output::terminal,
                                 expected_output(), "", 0, ""},
                    TerminalCase{"DumbTerminalOutputToAFile", true, Job::foreground, "dumb",
                                 Output::file, "", expected_output(), 0, ""},
                    TerminalCase{"NoControllingTerminal", false, Job::foreground, "xterm",
                                 Output::file, "", expected_output(), 0, ""},
                    TerminalCase{"BackgroundJob", true, Job::background, "xterm", Output::file, "",
                                 expected_output(), 0, ""},
                    TerminalCase{"BackgroundJobUnderTostop", true, Job::background_under_tostop,
                                 "xterm", Output::file, "", expected_output(), 0, ""},
                    // The terminal opened for the title may take the free descriptor 1;
                    // no line may follow it there.
                    TerminalCase{"OutputClosed", true, Job::foreground, "xterm", Output::closed,
                                 title_sequence, "", 1, expected_write_error(EBADF)}),
    CaseName());

class StoppedTerminalTest : public ProgramTest {};

// A terminal whose output is stopped (Ctrl-S) cannot take the title now; the
// run goes on without it, and the terminal gets no part of the sequence,
// which would swallow what it shows next.
TEST_F(StoppedTerminalTest, HoldsNothingUpAndGetsNoTitle)
{
    blackbox::Launch launch = launch_program();
    launch.controlling_terminal = true;
    launch.terminal_output_suspended = true;
    launch.environment.emplace_back("TERM", "xterm");
    launch.timeout_seconds = 5;
    const blackbox::Outcome outcome = blackbox::run(launch);

    EXPECT_FALSE(outcome.timed_out) << outcome;
    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, 0) << outcome;
    EXPECT_EQ(outcome.output, expected_output()) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
    EXPECT_EQ(outcome.terminal, "") << outcome;
}

} // namespace
