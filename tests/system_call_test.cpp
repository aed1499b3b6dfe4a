// What the program asks of the system, traced with strace: one write per line,
// made as the line is produced, no reads of standard input, no other threads.

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"
#include "strace.hpp"

namespace {

// One traced call, as text: write(1, "a\n", 2) = 2 gives the name write and the arguments 1,
// "a\n", 2.
struct SystemCall {
    std::string name;
    std::string arguments;
};

std::vector<SystemCall> read_trace(const std::string &path)
{
    // The greedy group runs to the last ") =" on the line, so parentheses inside a quoted string
    // stay in the arguments. Lines of another form, such as signals, are skipped, and a trace that
    // cannot be opened gives no calls.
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

class SystemCallTest : public TracedProgramTest {
  protected:
    // Declared before trace_, whose initializer needs the folder to exist.
    const blackbox::ScratchFolder scratch_{"logical-operators-trace"};
    const std::string trace_ = (scratch_.path() / "trace").string();
};

TEST_F(SystemCallTest, EachLineIsOneWriteAndStandardInputIsNeverRead)
{
    const std::string traced = "trace=read,readv,pread64,preadv,preadv2,write,writev,pwrite64,"
                               "pwritev,pwritev2,sendfile,splice,clone,clone3,fork,vfork";
    // -o keeps the trace apart from the program's own standard error. Without -s 256, strace would
    // cut strings after 32 characters, and longer lines would not match below.
    const blackbox::Launch launch =
        under_strace(launch_program(), {"-qq", "-s", "256", "-o", trace_, "-e", traced});
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(outcome.exited) << outcome;
    ASSERT_EQ(outcome.exit_status, 0) << outcome;
    ASSERT_EQ(outcome.output, expected_output()) << outcome;

    std::vector<std::string> writes_to_output;
    for (const SystemCall &call : read_trace(trace_)) {
        // The comma ends the descriptor, so that "1," does not match 10 or 12.
        const bool on_input = starts_with(call.arguments, "0,");
        const bool on_output = starts_with(call.arguments, "1,");
        // The prefix clone covers clone3 too; vfork does not begin with fork, so it is named by
        // itself.
        EXPECT_FALSE(starts_with(call.name, "clone") || starts_with(call.name, "fork") ||
                     call.name == "vfork")
            << "started a thread or a process: " << call.name << "(" << call.arguments << ")";
        EXPECT_FALSE(on_input && call.name.find("read") != std::string::npos)
            << "read standard input: " << call.name << "(" << call.arguments << ")";
        // Whatever the call, it is kept with its name, so a line sent by writev would also fail
        // the comparison.
        if (on_output) {
            writes_to_output.push_back(call.name + "(" + call.arguments + ")");
        }
    }
    // A line kept back until the end would show up as one write of many lines.
    // strace shows each as write(1, "<line>\n", <its length>).
    std::vector<std::string> one_write_per_line(blackbox::expected_lines.size());
    // For the line ab this builds write(1, "ab\n", 3), with the newline as the backslash and n
    // that strace prints, but counted as one byte. A line holding a quote or a backslash would
    // need escaping here, as strace escapes it.
    std::transform(blackbox::expected_lines.begin(), blackbox::expected_lines.end(),
                   one_write_per_line.begin(), [](std::string_view line) {
                       return "write(1, \"" + std::string(line) + "\\n\", " +
                              std::to_string(line.size() + 1) + ")";
                   });
    EXPECT_EQ(writes_to_output, one_write_per_line);
}

} // namespace
