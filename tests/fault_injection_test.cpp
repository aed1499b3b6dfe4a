// Each system call the program makes, failed as the kernel can fail it, by
// strace's fault injection: what the caller sees then. A failed write or close
// of standard output is reported; a failing terminal only costs the title.

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "expected_lines.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"
#include "strace.hpp"

namespace {

const std::string title_sequence = blackbox::expected_title_sequence();

// The first `count` of the four lines.
std::string first_lines(std::size_t count)
{
    std::string lines;
    for (std::size_t line = 0; line < count; ++line) {
        lines += std::string(blackbox::expected_lines.at(line)) + "\n";
    }
    return lines;
}

// The four lines less `count` bytes from the start of line `line` (from 1):
// what arrives when that line's write is said to have taken those bytes, but
// strace, which makes it say so, kept them back.
std::string lines_less(std::size_t line, std::size_t count)
{
    return expected_output().erase(first_lines(line - 1).size(), count);
}

// Which descriptors a fault is aimed at, by the file behind them.
enum class Target {
    output_file, // standard output, redirected to a file
    both_files,  // standard output and standard error, each redirected to a file
    terminal,    // /dev/tty, which the title is written to
};

struct InjectedFault {
    const char *name;
    std::string rule; // strace's -e inject=...
    Target target;
    int exit_status;
    std::string output;   // what must reach standard output
    std::string error;    // what must reach standard error
    std::string terminal; // what the terminal must receive
    bool terminal_stopped = false;

    friend void PrintTo(const InjectedFault &fault, std::ostream *stream)
    {
        *stream << fault.name << " (inject=" << fault.rule << ")";
    }
};

// Standard output and standard error go to files of the test's own, which
// strace can tell by their names.
class FaultInjectionTest : public TracedProgramTestWithParam<InjectedFault> {
  protected:
    const blackbox::ScratchFolder scratch_{"logical-operators-fault"};
    const std::string output_path_ = (scratch_.path() / "out.txt").string();
    const std::string error_path_ = (scratch_.path() / "error.txt").string();
};

TEST_P(FaultInjectionTest, EndsAsTheReadmeSays)
{
    const InjectedFault &fault = GetParam();
    blackbox::Launch launch = launch_program();
    // The title's calls only where the fault is aimed at them: elsewhere no
    // controlling terminal, so that the program makes none.
    if (fault.target == Target::terminal) {
        launch.terminal =
            blackbox::Terminal{blackbox::Job::foreground, false, fault.terminal_stopped};
    }
    launch.environment.emplace_back("TERM", "xterm");
    launch.output_path = output_path_;
    if (const std::string why = blackbox::cannot_run_here(launch); !why.empty()) {
        GTEST_SKIP() << why;
    }

    if (fault.target == Target::both_files) {
        launch.error_path = error_path_;
    }

    std::vector<std::string> options = {
        "-qq", "-o", "/dev/null", "-e", "inject=" + fault.rule, "-P", output_path_};
    if (fault.target == Target::both_files) {
        options.insert(options.end(), {"-P", error_path_});
    } else if (fault.target == Target::terminal) {
        options.back() = "/dev/tty";
    }
    const auto started = std::chrono::steady_clock::now();
    const blackbox::Outcome outcome = blackbox::run(under_strace(launch, options));
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(outcome.timed_out) << outcome;
    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, fault.exit_status) << outcome;
    EXPECT_EQ(outcome.output, fault.output) << outcome;
    EXPECT_EQ(outcome.error, fault.error) << outcome;
    EXPECT_EQ(outcome.terminal, fault.terminal) << outcome;
    // A terminal that takes nothing more is waited for about a second; the
    // rest is the start-up of strace and of the program.
    EXPECT_LT(took, std::chrono::seconds(4)) << outcome;
}

// Standard output: a failed write, at the first line and at a later one, and
// a failed close, are reported; a short write is followed by the rest.
INSTANTIATE_TEST_SUITE_P(
    StandardOutput, FaultInjectionTest,
    testing::Values(InjectedFault{"WriteEioAtLine1", "write:error=EIO:when=1", Target::output_file,
                                  1, "", expected_write_error(EIO), ""},
                    InjectedFault{"WriteEioAtLine4", "write:error=EIO:when=3", Target::output_file,
                                  1, first_lines(2), expected_write_error(EIO), ""},
                    InjectedFault{"WriteEnospcAtLine1", "write:error=ENOSPC:when=1",
                                  Target::output_file, 1, "", expected_write_error(ENOSPC), ""},
                    InjectedFault{"WriteEnospcAtLine2", "write:error=ENOSPC:when=2",
                                  Target::output_file, 1, first_lines(1),
                                  expected_write_error(ENOSPC), ""},
                    InjectedFault{"WriteEdquotAtLine1", "write:error=EDQUOT:when=1",
                                  Target::output_file, 1, "", expected_write_error(EDQUOT), ""},
                    InjectedFault{"WriteEdquotAtLine5", "write:error=EDQUOT:when=4",
                                  Target::output_file, 1, first_lines(3),
                                  expected_write_error(EDQUOT), ""},
                    InjectedFault{"ShortWrite", "write:retval=10:when=2", Target::output_file, 0,
                                  lines_less(2, 10), "", ""},
                    InjectedFault{"CloseEio", "close:error=EIO", Target::output_file, 1,
                                  expected_output(), expected_write_error(EIO), ""},
                    InjectedFault{"CloseEnospc", "close:error=ENOSPC", Target::output_file, 1,
                                  expected_output(), expected_write_error(ENOSPC), ""},
                    // Every write fails, the report's own on standard error included.
                    InjectedFault{"StandardErrorFailsToo", "write:error=EIO", Target::both_files, 1,
                                  "", "", ""}),
    CaseName());

// The title: whatever the terminal does, the run goes on, the four lines are
// exact and standard error stays empty.
INSTANTIATE_TEST_SUITE_P(
    Title, FaultInjectionTest,
    testing::Values(InjectedFault{"OpenEnxio", "openat:error=ENXIO", Target::terminal, 0,
                                  expected_output(), "", ""},
                    InjectedFault{"OpenEacces", "openat:error=EACCES", Target::terminal, 0,
                                  expected_output(), "", ""},
                    InjectedFault{"OpenEmfile", "openat:error=EMFILE", Target::terminal, 0,
                                  expected_output(), "", ""},
                    InjectedFault{"ForegroundCheckFails", "ioctl:error=EIO", Target::terminal, 0,
                                  expected_output(), "", ""},
                    InjectedFault{"WriteEagain", "write:error=EAGAIN", Target::terminal, 0,
                                  expected_output(), "", ""},
                    InjectedFault{"WriteEio", "write:error=EIO", Target::terminal, 0,
                                  expected_output(), "", ""},
                    InjectedFault{"WriteInterruptedOnce", "write:error=EINTR:when=1",
                                  Target::terminal, 0, expected_output(), "", title_sequence},
                    // strace keeps back the three bytes that it says were taken; the rest follows.
                    InjectedFault{"TakesPartOfTheSequence", "write:retval=3:when=1",
                                  Target::terminal, 0, expected_output(), "",
                                  title_sequence.substr(3)},
                    // The terminal's output is stopped after the start: the rest never
                    // gets through, and the run goes on after about a second.
                    InjectedFault{"TakesPartThenNothing", "write:retval=3:when=1", Target::terminal,
                                  0, expected_output(), "", "", true}),
    CaseName());

} // namespace
