// A pipe whose reader has gone: the program ends by SIGPIPE, quietly, as any
// Unix filter does, so that `logical-operators | head -n 1` stays quiet. A
// caller that ignores SIGPIPE is told of the failed write instead.

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"

namespace {

class ClosedPipeTest : public ProgramTest {
  protected:
    blackbox::Outcome run_into_closed_pipe(bool ignore_sigpipe)
    {
        blackbox::Launch launch = launch_program();
        launch.output = blackbox::Output::broken_pipe;
        launch.ignore_sigpipe = ignore_sigpipe;
        return blackbox::run(launch);
    }
};

TEST_F(ClosedPipeTest, EndsTheProgramBySigpipeWithNothingOnStandardError)
{
    const blackbox::Outcome outcome = run_into_closed_pipe(false);
    EXPECT_FALSE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.signal, SIGPIPE) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
}

TEST_F(ClosedPipeTest, WithSigpipeIgnoredIsAWriteError)
{
    const blackbox::Outcome outcome = run_into_closed_pipe(true);
    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, 1) << outcome;
    EXPECT_EQ(outcome.error, expected_write_error(EPIPE)) << outcome;
}

} // namespace
