#ifndef LOGICAL_OPERATORS_TESTS_STRACE_HPP
#define LOGICAL_OPERATORS_TESTS_STRACE_HPP

// Running the program under strace, which traces its system calls and can
// make any of them fail at will.

#include <string>
#include <vector>

#include "child_process.hpp"
#include "program_under_test.hpp"

// strace's full path, where it is installed and can trace here; empty if not,
// and then `strace_unavailable()` says why.
const std::string &strace_path();
const std::string &strace_unavailable();

// `launch` run under strace, with these options before the program's command.
blackbox::Launch under_strace(blackbox::Launch launch, const std::vector<std::string> &options);

// A test of the program under strace; it is skipped where strace cannot run.
class TracedProgramTest : public ProgramTest {
  protected:
    void SetUp() override;
};

template <typename Parameter>
class TracedProgramTestWithParam : public TracedProgramTest,
                                   public testing::WithParamInterface<Parameter> {
};

#endif
