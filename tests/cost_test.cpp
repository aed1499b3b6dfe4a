// The program does its job and nothing more: counted in instructions by
// callgrind, it costs hardly more than a program that writes a single line.

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"
#include "tools.hpp"

namespace {

class CostTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!valgrind_) {
            GTEST_SKIP() << valgrind_.missing;
        }
        blackbox::Launch from_a_terminal; // as instructions() runs each program
        from_a_terminal.terminal = blackbox::Terminal{};
        if (const std::string why = blackbox::cannot_run_here(from_a_terminal); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    // The instructions that one run of `program` executes, start-up included.
    unsigned long long instructions(const std::string &program)
    {
        const blackbox::ScratchFolder scratch("logical-operators-callgrind");
        const std::string log = (scratch.path() / "callgrind.log").string();

        blackbox::Launch launch;
        launch.command = {valgrind_.path, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          "--log-file=" + log, program};
        // As an ordinary run from a terminal, so that setting the title is counted.
        launch.terminal = blackbox::Terminal{};
        launch.environment = {{"TERM", "xterm"}};
        const blackbox::Outcome outcome = blackbox::run(launch);
        EXPECT_TRUE(succeeded(outcome)) << outcome;

        std::ifstream file(log);
        std::stringstream report;
        report << file.rdbuf();
        std::smatch match;
        const std::string text = report.str();
        if (!std::regex_search(text, match, std::regex(R"(Collected : (\d+))"))) {
            ADD_FAILURE() << "no instruction count in callgrind's report:\n" << text;
            return 0;
        }
        return std::stoull(match[1]);
    }

    const blackbox::Tool &valgrind_ = blackbox::tool("valgrind");
};

TEST_F(CostTest, StaysWithinAFewPercentOfWritingOneLine)
{
    const unsigned long long one_line = instructions(LOGICAL_OPERATORS_ONE_LINE_PROGRAM);
    const unsigned long long program = instructions(program_under_test().program);
    ASSERT_GT(one_line, 0U);
    EXPECT_LE(static_cast<double>(program), static_cast<double>(one_line) * 1.03)
        << "program: " << program << " instructions, one line: " << one_line;
}

} // namespace
