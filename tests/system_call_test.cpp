// What the program asks of the system, traced with strace: one write per line,
// made as the line is produced, no reads of standard input, no other threads.

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"

namespace {

struct SystemCall {
    std::string name;
    std::string arguments;
};

std::vector<SystemCall> read_trace(const std::string &path)
{
    static const std::regex call(R"(^([a-z0-9_]+)\((.*)\) += .*$)");
    std::vector<SystemCall> calls;
    std::ifstream trace(path);
    std::string line;
    std::smatch match;
    while (std::getline(trace, line)) {
        if (std::regex_match(line, match, call)) {
            calls.push_back({match[1], match[2]});
        }
    }
    return calls;
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class SystemCallTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::optional<std::string> strace = blackbox::find_on_path("strace");
        if (!strace) {
            GTEST_SKIP() << "strace is not installed";
        }
        char directory[] = "/tmp/logical-operators-trace.XXXXXX";
        ASSERT_NE(::mkdtemp(directory), nullptr);
        directory_ = directory;
        trace_ = directory_ + "/trace";

        blackbox::Launch probe;
        probe.command = {*strace, "-o", "/dev/null", "--", "/bin/sh", "-c", "exit 0"};
        const blackbox::Outcome outcome = blackbox::run(probe);
        if (!outcome.exited || outcome.exit_status != 0) {
            GTEST_SKIP() << "strace cannot trace here: " << outcome.error;
        }
        strace_ = *strace;
    }

    void TearDown() override
    {
        if (!directory_.empty()) {
            ::unlink(trace_.c_str());
            ::rmdir(directory_.c_str());
        }
    }

    std::string strace_;
    std::string directory_;
    std::string trace_;
};

TEST_F(SystemCallTest, EachLineIsOneWriteAndStandardInputIsNeverRead)
{
    const std::string traced = "trace=read,readv,pread64,preadv,preadv2,write,writev,pwrite64,"
                               "pwritev,pwritev2,sendfile,splice,clone,clone3,fork,vfork";
    blackbox::Launch launch = launch_program();
    launch.command.insert(launch.command.begin(),
                          {strace_, "-qq", "-s", "256", "-o", trace_, "-e", traced, "--"});
#ifdef LOGICAL_OPERATORS_SANITIZED
    // LeakSanitizer cannot stop the world under ptrace; the other tests look for leaks.
    launch.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(outcome.exited) << outcome;
    ASSERT_EQ(outcome.exit_status, 0) << outcome;
    ASSERT_EQ(outcome.output, expected_output()) << outcome;

    std::vector<std::string> writes_to_output;
    for (const SystemCall &call : read_trace(trace_)) {
        const bool on_input = starts_with(call.arguments, "0,");
        const bool on_output = starts_with(call.arguments, "1,");
        EXPECT_FALSE(starts_with(call.name, "clone") || starts_with(call.name, "fork") ||
                     call.name == "vfork")
            << "started a thread or a process: " << call.name << "(" << call.arguments << ")";
        EXPECT_FALSE(on_input && call.name.find("read") != std::string::npos)
            << "read standard input: " << call.name << "(" << call.arguments << ")";
        if (on_output) {
            writes_to_output.push_back(call.name + "(" + call.arguments + ")");
        }
    }
    // A line kept back until the end would show up as one write of many lines.
    const std::vector<std::string> one_write_per_line = {
        R"(write(1, "Line 1 - Condition is true\n", 27))",
        R"(write(1, "Line 2 - Condition is true\n", 27))",
        R"(write(1, "Line 4 - Condition is not true\n", 31))",
        R"(write(1, "Line 5 - Condition is true\n", 27))",
    };
    EXPECT_EQ(writes_to_output, one_write_per_line);
}

} // namespace
