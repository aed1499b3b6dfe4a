// Lines that cannot be written are reported, not passed off as success.

#include <cerrno>
#include <ostream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"

namespace {

using blackbox::Output;

// One row of the table at the end of the file. The rows are filled by position, so a field added
// or moved here must be matched there.
struct FailingOutput {
    const char *name;
    Output output;
    int reason; // the errno the failed write reports
    bool ignore_sigpipe = false;

    // GoogleTest finds this through the argument's type and uses it to show the parameter;
    // otherwise it would dump the struct's bytes.
    friend void PrintTo(const FailingOutput &test_case, std::ostream *stream)
    {
        *stream << test_case.name;
    }
};

class WriteErrorTest : public ProgramTestWithParam<FailingOutput> {};

TEST_P(WriteErrorTest, GivesStatusOneAndOneLineOnStandardError)
{
    // Only the full-device row depends on this file, so the other rows still run where it is
    // absent.
    if (GetParam().output == Output::full_device && ::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    blackbox::Launch launch = launch_program();
    launch.output = GetParam().output;
    // By default SIGPIPE kills the writer before write() can return EPIPE, leaving no exit status
    // to check.
    launch.ignore_sigpipe = GetParam().ignore_sigpipe;
    const blackbox::Outcome outcome = blackbox::run(launch);

    EXPECT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, 1) << outcome;
    // The whole text is compared, so a second message fails the test too.
    EXPECT_EQ(outcome.error, expected_write_error(GetParam().reason)) << outcome;
}

INSTANTIATE_TEST_SUITE_P(Table, WriteErrorTest,
                         testing::Values(FailingOutput{"FullDevice", Output::full_device, ENOSPC},
                                         FailingOutput{"Closed", Output::closed, EBADF},
                                         // Natively only where SIGPIPE does not end it first.
                                         FailingOutput{"PipeWithoutReader", Output::broken_pipe,
                                                       EPIPE, true}),
                         CaseName());

} // namespace
