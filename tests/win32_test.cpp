// What only the Windows build has: its PE header and imports, and the title
// that Wine's console passes on to the terminal.

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"
#include "terminal_screen.hpp"
#include "tools.hpp"

namespace {

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What `objdump -p` says of a PE file: its header lines, the names of the
// DllCharacteristics flags set, and each imported DLL with the functions
// taken from it.
struct PeDescription {
    std::string text;
    std::set<std::string> dll_characteristics;
    std::map<std::string, std::set<std::string>> imports;
};

PeDescription describe_pe(const std::string &objdump_output)
{
    PeDescription description{objdump_output, {}, {}};
    std::istringstream lines(objdump_output);
    std::string line;
    std::set<std::string> *functions = nullptr;
    bool in_dll_characteristics = false;
    const std::string dll_name = "DLL Name: ";
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(dll_name);
        // "DllCharacteristics	00008140", then one indented line per flag set.
        if (line.rfind("DllCharacteristics", 0) == 0) {
            in_dll_characteristics = true;
        } else if (in_dll_characteristics && line.rfind('\t', 0) == 0) {
            std::istringstream fields(line);
            std::string flag;
            fields >> flag;
            description.dll_characteristics.insert(flag);
        } else {
            in_dll_characteristics = false;
        }
        if (at != std::string::npos) {
            functions = &description.imports[line.substr(at + dll_name.size())];
        } else if (line.empty()) {
            functions = nullptr;
        } else if (functions != nullptr) {
            // "	10679c	 1263  SetConsoleTitleA": address, hint, name.
            std::istringstream fields(line);
            std::string address, hint, name;
            if (fields >> address >> hint >> name) {
                functions->insert(name);
            }
        }
    }
    return description;
}

// Read with MinGW-w64's objdump.
class Win32ExecutableTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!IsSkipped() && !objdump_) {
            GTEST_SKIP() << objdump_.missing;
        }
    }

    const blackbox::Tool &objdump_ = blackbox::tool("i686-w64-mingw32-objdump");
};

TEST_F(Win32ExecutableTest, IsA32BitConsoleProgramThatNeedsOnlySystemDlls)
{
    blackbox::Launch launch;
    launch.command = {objdump_.path, "-p", program_under_test().program};
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    const PeDescription pe = describe_pe(outcome.output);

    EXPECT_NE(pe.text.find("file format pei-i386"), std::string::npos) << pe.text;
    EXPECT_NE(pe.text.find("(PE32)"), std::string::npos) << pe.text;
    EXPECT_NE(pe.text.find("(Windows CUI)"), std::string::npos) << pe.text;

    // Loaded anywhere (ASLR), data never executed (DEP), and no compatibility
    // shims on terminal servers: what MSVC's linker marks every .exe with.
    for (const char *flag : {"DYNAMIC_BASE", "NX_COMPAT", "TERMINAL_SERVICE_AWARE"}) {
        EXPECT_EQ(pe.dll_characteristics.count(flag), 1U)
            << "DllCharacteristics lack " << flag << "\n"
            << pe.text;
    }

    ASSERT_EQ(pe.imports.count("KERNEL32.dll"), 1U) << pe.text;
    EXPECT_EQ(pe.imports.at("KERNEL32.dll").count("SetConsoleTitleA"), 1U) << pe.text;

    // The stack protector's guard is drawn from the system's cryptographic
    // random source when the program starts.
    ASSERT_EQ(pe.imports.count("ADVAPI32.dll"), 1U) << pe.text;
    EXPECT_EQ(pe.imports.at("ADVAPI32.dll").count("CryptGenRandom"), 1U) << pe.text;

    // The compiler's own runtime DLLs (libstdc++, libgcc, winpthread, libssp) are linked in.
    const std::set<std::string> system_dlls = {"advapi32.dll", "kernel32.dll", "msvcrt.dll"};
    for (const auto &import : pe.imports) {
        EXPECT_EQ(system_dlls.count(lower_case(import.first)), 1U)
            << "imports a DLL that Windows does not have of its own: " << import.first;
    }
}

// A function that keeps a buffer on its stack checks on return that nothing
// overran it: compiled with -fstack-protector-strong.
TEST_F(Win32ExecutableTest, ChecksItsStackFramesForOverruns)
{
    blackbox::Launch launch;
    launch.command = {objdump_.path, "--disassemble", "--no-show-raw-insn",
                      program_under_test().program};
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(succeeded(outcome)) << outcome.error;
    std::istringstream lines(outcome.output);
    std::string line;
    bool calls_the_check = false;
    while (std::getline(lines, line)) {
        calls_the_check =
            calls_the_check || (line.find("call") != std::string::npos &&
                                line.find("<___stack_chk_fail>") != std::string::npos);
    }
    EXPECT_TRUE(calls_the_check) << "no function calls ___stack_chk_fail";
}

// A program built as the .exe is, that overruns a buffer on its stack by as
// many bytes as its argument has; with no argument, it overruns nothing.
class StackSmashingTest : public ProgramTest {
  protected:
    blackbox::Outcome run_probe(const std::vector<std::string> &arguments)
    {
        blackbox::Launch launch = launch_program(arguments);
        launch.command.at(program_under_test().launcher.size()) =
            LOGICAL_OPERATORS_WIN32_STACK_SMASHING_PROBE;
        // Wine's debugger would describe the crash at length on standard output.
        launch.environment.emplace_back("WINEDLLOVERRIDES", "winedbg.exe=d");
        return blackbox::run(launch);
    }
};

TEST_F(StackSmashingTest, EndsTheProcessAtOnceWhenTheStackIsOverrun)
{
    const blackbox::Outcome intact = run_probe({});
    ASSERT_TRUE(succeeded(intact)) << intact;
    EXPECT_EQ(intact.output, "returned\r\n") << intact;

    // Eight bytes past the buffer: over the guard, but short of what an
    // unprotected frame would crash on, so that only the protector ends it.
    const blackbox::Outcome smashed = run_probe({std::string(16, 'x')});
    EXPECT_FALSE(smashed.timed_out) << smashed;
    EXPECT_TRUE(smashed.exited) << smashed;
    EXPECT_NE(smashed.exit_status, 0) << smashed;
    EXPECT_EQ(smashed.output, "") << smashed;
}

class WineConsoleTest : public ProgramTest {};

TEST_F(WineConsoleTest, PassesTheTitleToTheTerminalBeforeTheLines)
{
    blackbox::Launch launch = launch_program();
    launch.terminal = blackbox::Terminal{};
    launch.input = blackbox::Input::terminal;
    launch.output = blackbox::Output::terminal;
    launch.environment.emplace_back("TERM", "xterm");
    if (const std::string why = blackbox::cannot_run_here(launch); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const blackbox::Outcome outcome = blackbox::run(launch);
    ASSERT_TRUE(outcome.exited) << outcome;
    EXPECT_EQ(outcome.exit_status, 0) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;

    const blackbox::TerminalScreen screen = blackbox::render(outcome.terminal);
    ASSERT_FALSE(screen.titles.empty()) << outcome;
    EXPECT_EQ(screen.titles.front().text, blackbox::expected_title) << outcome;
    EXPECT_TRUE(screen.titles.front().before_any_text) << outcome;
    const std::vector<std::string> lines(blackbox::expected_lines.begin(),
                                         blackbox::expected_lines.end());
    EXPECT_EQ(screen.rows, lines) << outcome;
}

} // namespace
