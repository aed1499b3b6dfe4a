/*
 * Turns the build that program_under_test() describes into launches, expected text and skipped
 * tests. The launch, the default line end and the write error text all come from that one
 * description, so the same tests can serve different builds. ProgramTest::SetUp reads it before a
 * test's body runs.
 */
#include "program_under_test.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

blackbox::Launch launch_program(const std::vector<std::string> &arguments)
{
    const ProgramUnderTest &under_test = program_under_test();
    blackbox::Launch launch;
    // The launcher's words go first, so that the program and its arguments become arguments of the
    // launcher; where the launcher is empty, the program itself is the command's first word.
    launch.command = under_test.launcher;
    launch.command.push_back(under_test.program);
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    launch.environment = under_test.environment;
    return launch;
}

std::string expected_output()
{
    return expected_output(program_under_test().line_end);
}

std::string expected_output(const std::string &end)
{
    std::string output;
    for (const std::string_view line : blackbox::expected_lines) {
        output.append(line).append(end);
    }
    return output;
}

std::vector<blackbox::EnvironmentChange> wine_environment(const std::string &prefix)
{
    return {{"WINEPREFIX", prefix},
            {"WINEARCH", "win32"},
            {"WINEDEBUG", "-all"},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

std::string first_reason(std::initializer_list<std::string> reasons)
{
    // The iterator is a plain pointer into the list, so the chosen string is copied out before the
    // list goes.
    const auto *const reason = std::find_if(
        reasons.begin(), reasons.end(), [](const std::string &given) { return !given.empty(); });
    return reason == reasons.end() ? std::string() : *reason;
}

std::string expected_write_error(int reason)
{
    return std::string("logical-operators: write error: ") + std::strerror(reason) +
           program_under_test().line_end;
}

void ProgramTest::SetUp()
{
    const std::string &unavailable = program_under_test().unavailable;
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
}
