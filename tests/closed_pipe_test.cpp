// A pipe whose reader has gone: the program ends by SIGPIPE, quietly, as any
// Unix filter does, so that `logical-operators | head -n 1` stays quiet. A
// caller that ignores SIGPIPE is told of the failed write instead, as the
// write error tests show.

#include <csignal>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"

namespace {

class ClosedPipeTest : public ProgramTest {};

TEST_F(ClosedPipeTest, EndsTheProgramBySigpipeWithNothingOnStandardError)
{
    blackbox::Launch launch = launch_program();
    launch.output = blackbox::Output::broken_pipe;
    const blackbox::Outcome outcome = blackbox::run(launch);
    EXPECT_FALSE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.signal, SIGPIPE) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
}

} // namespace
