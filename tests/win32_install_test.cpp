// The Windows build installed as its zip holds it: every text with Windows'
// line ends; a README.txt that is plain text for Windows users; the lesson
// building with the MinGW-w64 command of its BUILD.txt and running under
// Wine; and the uninstall target taking it all away again. cmake --install
// writes the build's install_manifest.txt, so these tests take turns.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "expected_lines.hpp"
#include "learner_commands.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"
#include "text_files.hpp"
#include "tools.hpp"

namespace {

namespace fs = std::filesystem;
using blackbox::files_below;

struct WindowsBuild {
    fs::path folder;
    std::string unavailable; // why it was not made here, if it was not
};
// The zip's texts come from the lesson's texts, which the build makes where it can.
const WindowsBuild win32_build{LOGICAL_OPERATORS_WIN32_BUILD_DIR,
                               first_reason({LOGICAL_OPERATORS_WIN32_UNAVAILABLE,
                                             LOGICAL_OPERATORS_LESSON_TEXTS_UNAVAILABLE})};

// What the zip holds: each translation's texts beside the English ones,
// README.de.txt beside README.txt.
const std::set<std::string> zip_files = [] {
    std::set<std::string> files = {
        "BUILD.txt",
        "LICENSE.txt",
        "README.txt",
        "answer-key.txt",
        "logical-operators.exe",
        "main.cpp",
        "platform/console_title.hpp",
        "platform/console_title_windows.cpp",
        "platform/output_status.cpp",
        "platform/output_status.hpp",
        "teaching.txt",
        "worksheet.txt",
    };
    for (const std::string &language : blackbox::comma_separated(LOGICAL_OPERATORS_LANGUAGES)) {
        for (const char *text : {"BUILD", "README", "answer-key", "teaching", "worksheet"}) {
            files.insert(std::string(text) + "." + language + ".txt");
        }
    }
    return files;
}();

blackbox::Outcome run_cmake(const std::vector<std::string> &arguments)
{
    blackbox::Launch launch;
    launch.command = {LOGICAL_OPERATORS_CMAKE};
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    return blackbox::run(launch);
}

// Installed into a folder of its own, as the zip unpacks.
class WindowsInstallTest : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!win32_build.unavailable.empty()) {
            GTEST_SKIP() << win32_build.unavailable;
        }
        const blackbox::Outcome installed = run_cmake(
            {"--install", win32_build.folder.string(), "--prefix", folder_.path().string()});
        ASSERT_TRUE(succeeded(installed)) << installed;
    }

    std::string text(const std::string &name) const
    {
        return blackbox::read_file(folder_.path() / name);
    }

    blackbox::ScratchFolder folder_;
};

TEST_F(WindowsInstallTest, HoldsWhatTheZipHoldsEachTextWithCrLf)
{
    ASSERT_EQ(files_below(folder_.path()), zip_files);
    for (const std::string &name : zip_files) {
        if (name == "logical-operators.exe") {
            continue;
        }
        const std::string content = text(name);
        ASSERT_GE(content.size(), 2U) << name;
        for (auto at = content.find('\n'); at != std::string::npos;
             at = content.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && content[at - 1] == '\r') << name << ": a bare LF at byte " << at;
        }
        for (auto at = content.find('\r'); at != std::string::npos;
             at = content.find('\r', at + 1)) {
            ASSERT_TRUE(at + 1 < content.size() && content[at + 1] == '\n')
                << name << ": a bare CR at byte " << at;
        }
        EXPECT_EQ(content.substr(content.size() - 2), "\r\n") << name;
    }
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST_F(WindowsInstallTest, ItsReadmeIsPlainTextForWindowsThatAsksBeforeItAnswers)
{
    const std::string readme = text("README.txt");
    const std::vector<std::string> lines = blackbox::lines_of(readme);
    ASSERT_FALSE(lines.empty());
    for (std::size_t number = 0; number < lines.size(); ++number) {
        const std::string &line = lines[number];
        EXPECT_LE(line.size(), 80U) << "line " << number + 1 << ": " << line;
        EXPECT_FALSE(line.rfind('#', 0) == 0 || line.rfind('|', 0) == 0)
            << "line " << number + 1 << " is Markdown: " << line;
    }
    for (const std::string &name : {std::string("README.txt"), std::string("BUILD.txt")}) {
        for (const char *markdown : {"`", "**", "](", "\\|", "<!--"}) {
            EXPECT_EQ(text(name).find(markdown), std::string::npos)
                << name << " holds the Markdown " << markdown;
        }
    }

    // Nothing of other systems.
    for (const char *word : {"linux", "terminal", "/dev/", "macos", "debian", "$ "}) {
        EXPECT_EQ(lower_case(readme).find(word), std::string::npos) << "README.txt names " << word;
    }
    // No file that the zip does not hold.
    std::set<std::string> names;
    for (const std::string &file : zip_files) {
        names.insert(fs::path(file).filename().string());
    }
    static const std::regex file_name(R"([A-Za-z0-9_.-]+\.(txt|md|cpp|hpp|exe|dll|zip|deb|gz))");
    for (std::sregex_iterator match(readme.begin(), readme.end(), file_name), end; match != end;
         ++match) {
        EXPECT_EQ(names.count(match->str()), 1U) << "README.txt names " << match->str();
    }

    // The questions first, and not one line of the output before the answers.
    const auto asked = readme.find("predict what it writes");
    const auto answered = readme.find("\r\nAnswers\r\n=======\r\n");
    ASSERT_NE(answered, std::string::npos) << readme;
    EXPECT_LT(asked, answered) << readme;
    for (const std::string_view line : blackbox::expected_lines) {
        const auto shown = readme.find(line);
        ASSERT_NE(shown, std::string::npos) << line;
        EXPECT_GT(shown, answered) << "README.txt shows \"" << line << "\" before its answers";
    }
}

TEST_F(WindowsInstallTest, ItsLessonBuildsWithTheMinGwCommandOfItsBuildTxtAndRunsUnderWine)
{
    const std::string &wine_unavailable = program_under_test().unavailable;
    if (!wine_unavailable.empty()) {
        GTEST_SKIP() << wine_unavailable;
    }
    const blackbox::Tool &compiler = blackbox::tool("i686-w64-mingw32-g++-posix");
    if (!compiler) {
        GTEST_SKIP() << compiler.missing;
    }
    const std::string build_text = text("BUILD.txt");
    const std::vector<std::string> commands = blackbox::indented_lines(build_text);
    std::vector<std::string> build = blackbox::command_words(blackbox::command_of(commands, "g++"));
    ASSERT_FALSE(build.empty()) << "no g++ command of words alone in BUILD.txt:\n" << build_text;
    EXPECT_FALSE(blackbox::command_of(commands, "cl").empty()) << build_text;
    build.front() = compiler.path;
    const std::string program = blackbox::output_of(build);
    ASSERT_EQ(fs::path(program).extension(), ".exe") << build_text;
    EXPECT_NE(std::find(commands.begin(), commands.end(), fs::path(program).stem().string()),
              commands.end())
        << "BUILD.txt does not run what it builds:\n"
        << build_text;

    // Built where it was installed, as from a console in the unzipped folder,
    // with the warnings on and none given; and run where no MinGW-w64 DLL is
    // to be found, as from any console of Windows.
    const blackbox::Outcome built = blackbox::run_in(folder_.path(), build);
    ASSERT_TRUE(succeeded(built)) << built;
    EXPECT_EQ(built.error, "") << built;
    blackbox::Launch launch = launch_program();
    launch.command.at(program_under_test().launcher.size()) = (folder_.path() / program).string();
    const blackbox::Outcome ran = blackbox::run(launch);
    EXPECT_TRUE(succeeded(ran)) << ran;
    EXPECT_EQ(ran.output, expected_output()) << ran;
    EXPECT_EQ(ran.error, "") << ran;
}

TEST_F(WindowsInstallTest, UninstallLeavesNothingOfIt)
{
    const blackbox::Outcome outcome =
        run_cmake({"--build", win32_build.folder.string(), "--target", "uninstall"});
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_TRUE(fs::is_empty(folder_.path())) << outcome;
}

} // namespace
