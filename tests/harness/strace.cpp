/*
 * Finds out once whether strace can be used, and wraps launches in it. The path and the reason
 * come from the same stored result, and exactly one of them is empty. under_strace puts the path
 * in without checking it, so a test needs TracedProgramTest::SetUp, or a check of its own, first.
 */
#include "strace.hpp"

#include "tools.hpp"

namespace {

struct Strace {
    std::string path;
    std::string unavailable;
};

const Strace &strace()
{
    // The lambda runs on the first call only, so the trial run costs one process start however
    // many tests ask.
    static const Strace found = [] {
        const blackbox::Tool &strace = blackbox::tool("strace");
        if (!strace) {
            return Strace{"", strace.missing};
        }
        // Tracing needs ptrace, which a container may deny.
        blackbox::Launch probe;
        // strace passes on the exit status of what it traced, so 0 here means that the shell both
        // started and ran under tracing.
        probe.command = {strace.path, "-o", "/dev/null", "--", "/bin/sh", "-c", "exit 0"};
        const blackbox::Outcome outcome = blackbox::run(probe);
        if (!outcome.exited || outcome.exit_status != 0) {
            return Strace{"", "strace cannot trace here: " + outcome.error};
        }
        return Strace{strace.path, ""};
    }();
    return found;
}

} // namespace

const std::string &strace_path()
{
    return strace().path;
}

const std::string &strace_unavailable()
{
    return strace().unavailable;
}

blackbox::Launch under_strace(blackbox::Launch launch, const std::vector<std::string> &options)
{
    std::vector<std::string> command = {strace_path()};
    command.insert(command.end(), options.begin(), options.end());
    // Ends strace's own options: options {"-e", "trace=write"} and command {"prog", "--help"}
    // become strace -e trace=write -- prog --help.
    command.emplace_back("--");
    launch.command.insert(launch.command.begin(), command.begin(), command.end());
#ifdef LOGICAL_OPERATORS_SANITIZED
    // LeakSanitizer cannot stop the world under ptrace; the other tests look for leaks.
    launch.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
    return launch;
}

void TracedProgramTest::SetUp()
{
    ProgramTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so control still arrives here and
    // has to stop by itself.
    if (IsSkipped()) {
        return;
    }
    if (strace_path().empty()) {
        GTEST_SKIP() << strace_unavailable();
    }
}
