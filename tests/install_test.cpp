// A source install as the README gives it, made from a plain build of its
// own: what it installs, the lesson it installs building with the command of
// its BUILD.txt, and the uninstall target taking it away again, with
// --prefix and with DESTDIR. cmake --install writes the build's
// install_manifest.txt, so these tests take turns at that build.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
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
using blackbox::ScratchFolder;

const fs::path plain_build = LOGICAL_OPERATORS_PLAIN_BUILD;
const std::string examples = "share/doc/logical-operators/examples";

// The languages that the build made the lesson in beside English.
std::vector<std::string> languages()
{
    return blackbox::comma_separated(LOGICAL_OPERATORS_LANGUAGES);
}

// Why the build made no lesson's texts and no manual page, where it made none.
const std::string lesson_texts_unavailable =
    first_reason({LOGICAL_OPERATORS_LESSON_TEXTS_UNAVAILABLE});

// Below the prefix: the texts and the manual page where the build made them.
const std::set<std::string> installed_files = [] {
    std::set<std::string> files = {
        "bin/logical-operators",
        "share/doc/logical-operators/changelog.gz",
        "share/doc/logical-operators/copyright",
        examples + "/main.cpp",
        examples + "/platform/console_title.hpp",
        examples + "/platform/console_title_posix.cpp",
        examples + "/platform/output_status.cpp",
        examples + "/platform/output_status.hpp",
    };
    if (lesson_texts_unavailable.empty()) {
        files.insert({
            "share/doc/logical-operators/answer-key.txt",
            "share/doc/logical-operators/lesson.txt",
            "share/doc/logical-operators/teaching.txt",
            "share/doc/logical-operators/worksheet.txt",
            examples + "/BUILD.txt",
            "share/man/man1/logical-operators.1.gz",
        });
    }
    // Each translation beside the English, named as Debian names them.
    for (const std::string &language : languages()) {
        for (const char *text : {"answer-key", "lesson", "teaching", "worksheet"}) {
            files.insert("share/doc/logical-operators/" + std::string(text) + "." + language +
                         ".txt");
        }
        std::string build_text = examples;
        build_text += "/BUILD." + language + ".txt";
        files.insert(build_text);
        files.insert("share/man/" + language + "/man1/logical-operators.1.gz");
    }
    return files;
}();

// A test of the lesson's texts as installed; it skips where the build made none.
#define REQUIRE_LESSON_TEXTS()                                                                     \
    if (!lesson_texts_unavailable.empty()) {                                                       \
        GTEST_SKIP() << "no lesson's texts: " << lesson_texts_unavailable;                         \
    }

// What lies below `folder`, relative to it: its files, or its folders.
std::set<std::string> below(const fs::path &folder, bool folders)
{
    std::set<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory() == folders) {
            found.insert(fs::relative(entry.path(), folder).generic_string());
        }
    }
    return found;
}

void write_file(const fs::path &path, const std::string &content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

blackbox::Outcome run_cmake(const std::vector<std::string> &arguments, const fs::path &destdir)
{
    blackbox::Launch launch;
    launch.command = {LOGICAL_OPERATORS_CMAKE};
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    if (!destdir.empty()) {
        launch.environment.emplace_back("DESTDIR", destdir.string());
    }
    return blackbox::run(launch);
}

// `cmake --install` into `prefix`, below `destdir` unless that is empty.
void install(const fs::path &prefix, const fs::path &destdir = {})
{
    const blackbox::Outcome outcome =
        run_cmake({"--install", plain_build.string(), "--prefix", prefix.string()}, destdir);
    ASSERT_TRUE(succeeded(outcome)) << outcome;
}

blackbox::Outcome uninstall(const fs::path &destdir = {})
{
    return run_cmake({"--build", plain_build.string(), "--target", "uninstall"}, destdir);
}

struct Compiler {
    const char *name;
    std::string program; // in place of the c++ of BUILD.txt, as it allows

    friend void PrintTo(const Compiler &compiler, std::ostream *stream)
    {
        *stream << compiler.name;
    }
};

class InstalledLessonTest : public testing::TestWithParam<Compiler> {};

// The commands of BUILD.txt before the one that builds, which copy the
// lesson to a folder of one's own, run by the shell with HOME at `home`.
blackbox::Outcome copy_as_build_txt_says(const std::vector<std::string> &commands,
                                         const fs::path &home)
{
    std::string script = "set -e\n";
    for (const std::string &command : commands) {
        if (command.rfind("c++ ", 0) == 0) {
            break;
        }
        script += command + "\n";
    }
    blackbox::Launch launch;
    launch.command = {"/bin/sh", "-c", script};
    launch.environment.emplace_back("HOME", home.string());
    return blackbox::run(launch);
}

TEST_P(InstalledLessonTest, BuildsWithTheCommandOfItsBuildTxtAndWritesTheFourLines)
{
    REQUIRE_LESSON_TEXTS();
    const blackbox::Tool &compiler = blackbox::tool(GetParam().program);
    if (!compiler) {
        GTEST_SKIP() << compiler.missing;
    }
    ScratchFolder scratch;
    // A prefix that the shell must be given quoted.
    const fs::path prefix = scratch.path() / "a prefix's folder";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    EXPECT_EQ(below(prefix, false), installed_files);

    // Copied to a folder of one's own, as BUILD.txt says, and built there.
    const std::string build_text = blackbox::read_file(prefix / examples / "BUILD.txt");
    const std::vector<std::string> commands = blackbox::indented_lines(build_text);
    const fs::path home = scratch.path() / "home";
    fs::create_directory(home);
    const blackbox::Outcome copied = copy_as_build_txt_says(commands, home);
    ASSERT_TRUE(succeeded(copied)) << copied << build_text;
    const fs::path lesson = home / "lesson";
    EXPECT_EQ(blackbox::files_below(lesson), blackbox::files_below(prefix / examples))
        << build_text;

    // Copied again after an edit, it starts again from the lesson as it came.
    const std::string main_as_installed = blackbox::read_file(prefix / examples / "main.cpp");
    write_file(lesson / "main.cpp", "an experiment\n");
    const blackbox::Outcome copied_again = copy_as_build_txt_says(commands, home);
    ASSERT_TRUE(succeeded(copied_again)) << copied_again << build_text;
    EXPECT_EQ(blackbox::read_file(lesson / "main.cpp"), main_as_installed);
    EXPECT_EQ(blackbox::files_below(lesson), blackbox::files_below(prefix / examples))
        << build_text;

    std::vector<std::string> build = blackbox::command_words(blackbox::command_of(commands, "c++"));
    ASSERT_FALSE(build.empty()) << "no c++ command of words alone in BUILD.txt:\n" << build_text;
    build.front() = compiler.path;
    const std::string program = blackbox::output_of(build);
    ASSERT_FALSE(program.empty()) << build_text;
    EXPECT_NE(std::find(commands.begin(), commands.end(), "./" + program), commands.end())
        << "BUILD.txt does not run what it builds:\n"
        << build_text;

    // With the warnings on, the lesson as it came builds without one.
    const blackbox::Outcome built = blackbox::run_in(lesson, build);
    ASSERT_TRUE(succeeded(built)) << built;
    EXPECT_EQ(built.error, "") << built;
    blackbox::Launch launch;
    launch.command = {(lesson / program).string()};
    const blackbox::Outcome ran = blackbox::run(launch);
    EXPECT_TRUE(succeeded(ran)) << ran;
    EXPECT_EQ(ran.output, expected_output("\n")) << ran;
    EXPECT_EQ(ran.error, "") << ran;
}

INSTANTIATE_TEST_SUITE_P(Table, InstalledLessonTest,
                         testing::Values(Compiler{"Gcc", "g++"}, Compiler{"Clang", "clang++"}),
                         CaseName());

// What each experiment writes, as the README's answers show it, indented as
// the plain texts show code.
std::vector<std::string> experiment_outputs_as_shown()
{
    std::vector<std::string> outputs;
    const fs::path experiments = plain_build / "texts/lesson/parts/experiments";
    for (const auto &entry : fs::directory_iterator(experiments)) {
        std::string shown;
        for (const std::string &line :
             blackbox::lines_of(blackbox::read_file(entry.path() / "output.txt"))) {
            shown += "    " + line + "\n";
        }
        if (!shown.empty()) {
            outputs.push_back(shown);
        }
    }
    return outputs;
}

// A document's name in `language`: lesson.txt, lesson.de.txt.
std::string named(const std::string &name, const std::string &language)
{
    if (language == "en") {
        return name;
    }
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + "." + language + name.substr(dot);
}

// The first heading of a part of the lesson in `language`, as the plain
// texts write it.
std::string first_heading(const std::string &language, const fs::path &part)
{
    const fs::path folder =
        plain_build / (language == "en" ? "texts/lesson" : "texts/lesson-" + language);
    const std::vector<std::string> lines =
        blackbox::lines_of(blackbox::read_file(folder / "parts" / part));
    const auto found = std::find_if(lines.begin(), lines.end(), [](const std::string &line) {
        return line.rfind("## ", 0) == 0;
    });
    if (found == lines.end()) {
        return "(no heading in " + (folder / "parts" / part).string() + ")";
    }
    std::string heading = found->substr(3);
    heading.erase(std::remove(heading.begin(), heading.end(), '`'), heading.end());
    return heading;
}

std::vector<std::string> english_and_translations()
{
    std::vector<std::string> all = {"en"};
    const std::vector<std::string> made = languages();
    all.insert(all.end(), made.begin(), made.end());
    return all;
}

const auto language_name = [](const testing::TestParamInfo<std::string> &row) { return row.param; };

// The lesson as plain text asks before it answers; the worksheet, for a
// class to fill in, gives no answer; its key gives them all; in each
// language, each line at most 80 characters wide.
class InstalledTextsTest : public testing::TestWithParam<std::string> {};

TEST_P(InstalledTextsTest, AskFirstAndOnlyTheAnswerKeyAndTheLessonsEndAnswer)
{
    REQUIRE_LESSON_TEXTS();
    const std::string &language = GetParam();
    ScratchFolder scratch;
    const fs::path prefix = scratch.path() / "prefix";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    const fs::path doc = prefix / "share/doc/logical-operators";
    const std::string lesson = blackbox::read_file(doc / named("lesson.txt", language));
    const std::string worksheet = blackbox::read_file(doc / named("worksheet.txt", language));
    const std::string key = blackbox::read_file(doc / named("answer-key.txt", language));
    const std::vector<std::string> outputs = experiment_outputs_as_shown();
    ASSERT_GE(outputs.size(), 10U);

    // The questions' heading ("The lesson: predict what it writes"), and the
    // answers', underlined ("Answers", "=======").
    const std::string questions = first_heading(language, "questions.md");
    const std::string answers_heading = first_heading(language, "answers.md");
    const auto asked = lesson.find(questions);
    const auto answered =
        lesson.find("\n" + answers_heading + "\n" +
                    std::string(blackbox::characters(answers_heading), '=') + "\n");
    ASSERT_NE(asked, std::string::npos) << questions << "\n" << lesson;
    ASSERT_NE(answered, std::string::npos) << answers_heading << "\n" << lesson;
    EXPECT_LT(asked, answered) << lesson;
    std::vector<std::string> answers = outputs;
    answers.insert(answers.end(), blackbox::expected_lines.begin(), blackbox::expected_lines.end());
    answers.emplace_back("Line 3 - Condition is true");
    for (const std::string &answer : answers) {
        const auto shown = lesson.find(answer);
        EXPECT_NE(shown, std::string::npos) << answer;
        EXPECT_GT(shown, answered) << "the lesson answers before its questions end:\n" << answer;
        EXPECT_EQ(worksheet.find(answer), std::string::npos) << "the worksheet answers:\n"
                                                             << answer;
        EXPECT_NE(key.find(answer), std::string::npos) << "the answer key lacks:\n" << answer;
    }
    EXPECT_NE(worksheet.find(questions), std::string::npos) << worksheet;
    EXPECT_NE(worksheet.find("______"), std::string::npos) << "no room for a prediction";

    for (const char *text : {"lesson.txt", "teaching.txt", "worksheet.txt", "answer-key.txt"}) {
        const std::string name = named(text, language);
        const std::vector<std::string> lines = blackbox::lines_of(blackbox::read_file(doc / name));
        ASSERT_GT(lines.size(), 20U) << name;
        for (std::size_t number = 0; number < lines.size(); ++number) {
            EXPECT_LE(blackbox::characters(lines[number]), 80U) << name << ", line " << number + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Language, InstalledTextsTest,
                         testing::ValuesIn(english_and_translations()), language_name);

// The manual page as man shows it in a terminal of 80 columns, with every
// warning of groff's on: a line it cannot fill, a macro it does not know; in
// each language, where man looks for that language's.
class InstalledManualPageTest : public testing::TestWithParam<std::string> {};

TEST_P(InstalledManualPageTest, RendersWithoutAWarning)
{
    REQUIRE_LESSON_TEXTS();
    const std::string folder =
        GetParam() == "en" ? "share/man/man1" : "share/man/" + GetParam() + "/man1";
    const blackbox::Tool &man = blackbox::tool("man");
    if (!man) {
        GTEST_SKIP() << man.missing;
    }
    ScratchFolder scratch;
    const fs::path prefix = scratch.path() / "prefix";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    blackbox::Launch launch;
    launch.command = {man.path, "--warnings", "-l",
                      (prefix / folder / "logical-operators.1.gz").string()};
    launch.environment = {
        {"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
    const blackbox::Outcome shown = blackbox::run(launch);
    EXPECT_TRUE(succeeded(shown)) << shown;
    EXPECT_EQ(shown.error, "") << shown;
    EXPECT_NE(shown.output.find("logical-operators"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Language, InstalledManualPageTest,
                         testing::ValuesIn(english_and_translations()), language_name);

struct InstallPlace {
    const char *name;
    bool destdir;       // staged below DESTDIR, as a packager installs
    std::string prefix; // the prefix's folder, in the scratch folder

    friend void PrintTo(const InstallPlace &place, std::ostream *stream) { *stream << place.name; }
};

class UninstallTest : public testing::TestWithParam<InstallPlace> {
  protected:
    UninstallTest()
        : destdir_(GetParam().destdir ? scratch_.path() / "staging" : fs::path()),
          prefix_(scratch_.path() / GetParam().prefix),
          // Where the files are: the prefix, below DESTDIR where that is set.
          root_(destdir_.empty() ? prefix_ : destdir_ / prefix_.relative_path())
    {
    }

    ScratchFolder scratch_;
    const fs::path destdir_;
    const fs::path prefix_;
    const fs::path root_;
};

TEST_P(UninstallTest, RemovesEveryFileItInstalledAndThePackagesOwnFolders)
{
    // Another package's files, in the folders that the two share.
    const std::set<std::string> others = {"bin/other-program", "share/doc/other/copyright",
                                          "share/man/man1/other-program.1.gz"};
    for (const std::string &file : others) {
        write_file(root_ / file, "another package's\n");
    }
    ASSERT_NO_FATAL_FAILURE(install(prefix_, destdir_));
    std::set<std::string> everything = others;
    everything.insert(installed_files.begin(), installed_files.end());
    ASSERT_EQ(below(root_, false), everything);

    const blackbox::Outcome outcome = uninstall(destdir_);
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    for (const std::string &file : installed_files) {
        EXPECT_NE(outcome.output.find("Removed " + (root_ / file).string() + "\n"),
                  std::string::npos)
            << file << " in:\n"
            << outcome.output;
    }
    EXPECT_NE(outcome.output.find("Removed " + (root_ / examples).string() + "\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(below(root_, false), others);
    // Each language's manual pages' folders are every package's, as man1 is.
    std::set<std::string> shared_folders = {
        "bin", "share", "share/doc", "share/doc/other", "share/man", "share/man/man1"};
    for (const std::string &language : languages()) {
        shared_folders.insert({"share/man/" + language, "share/man/" + language + "/man1"});
    }
    EXPECT_EQ(below(root_, true), shared_folders);
}

// A learner who built the lesson where it was installed keeps the program
// made, and the folder that holds it.
TEST_P(UninstallTest, LeavesTheFilesOfYoursInThePackagesFolders)
{
    ASSERT_NO_FATAL_FAILURE(install(prefix_, destdir_));
    const std::string own = examples + "/lesson";
    write_file(root_ / own, "built by a learner\n");

    const blackbox::Outcome outcome = uninstall(destdir_);
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_EQ(below(root_, false), std::set<std::string>{own});
    EXPECT_FALSE(fs::exists(root_ / examples / "platform"));
    EXPECT_NE(outcome.output.find("Left " + (root_ / "share/doc/logical-operators").string()),
              std::string::npos)
        << outcome.output;
}

// A file that cannot be removed (here a folder has taken its name) fails
// the uninstall, which still removes all the rest.
TEST_P(UninstallTest, FailsWhereAFileCannotBeRemoved)
{
    ASSERT_NO_FATAL_FAILURE(install(prefix_, destdir_));
    const fs::path stuck = root_ / "bin/logical-operators";
    fs::remove(stuck);
    write_file(stuck / "inside", "in the way\n");

    const blackbox::Outcome outcome = uninstall(destdir_);
    EXPECT_FALSE(succeeded(outcome)) << outcome;
    const std::string said = outcome.output + outcome.error;
    const auto failure = said.find("Could not remove:");
    ASSERT_NE(failure, std::string::npos) << outcome;
    EXPECT_NE(said.find(stuck.string() + "\n", failure), std::string::npos) << outcome;
    EXPECT_EQ(below(root_, false), std::set<std::string>{"bin/logical-operators/inside"});
}

// Uninstalled with DESTDIR other than the install's (here forgotten, or
// set where there was none), it finds none of the files: that is no success.
TEST_P(UninstallTest, FailsAndRemovesNothingWhereItFindsNoneOfTheFiles)
{
    ASSERT_NO_FATAL_FAILURE(install(prefix_, destdir_));
    const fs::path elsewhere = destdir_.empty() ? scratch_.path() / "elsewhere" : fs::path();

    const blackbox::Outcome astray = uninstall(elsewhere);
    EXPECT_FALSE(succeeded(astray)) << astray;
    EXPECT_NE((astray.output + astray.error).find("None of the files"), std::string::npos)
        << astray;
    EXPECT_EQ(below(root_, false), installed_files);

    const blackbox::Outcome outcome = uninstall(destdir_);
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_EQ(below(root_, false), std::set<std::string>{});
}

// Whatever else ran in the build folder since: here cpack, which would install
// into a staging folder of its own, and rewrite the manifest with that.
TEST_P(UninstallTest, RemovesWhatTheLastInstallWroteAfterCpackRanInTheBuildFolder)
{
    ASSERT_NO_FATAL_FAILURE(install(prefix_, destdir_));
    blackbox::Launch cpack;
    cpack.command = {LOGICAL_OPERATORS_CMAKE, "-E", "chdir", plain_build.string(),
                     (fs::path(LOGICAL_OPERATORS_CMAKE).parent_path() / "cpack").string()};
    blackbox::run(cpack);

    const blackbox::Outcome outcome = uninstall(destdir_);
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_EQ(below(root_, false), std::set<std::string>{}) << outcome;
}

// A file that dpkg lists as a package's (an install over a package's own
// files, say) is left for dpkg, and the uninstall fails, naming the package.
// Here a dpkg-query of the test's own lists every file as a package's.
TEST_P(UninstallTest, LeavesTheFilesThatDpkgListsAsAPackages)
{
    ASSERT_NO_FATAL_FAILURE(install(prefix_, destdir_));
    const fs::path tools = scratch_.path() / "tools";
    write_file(tools / "dpkg-query",
               "#!/bin/sh\n[ \"$1\" = --search ] || exit 2\necho \"some-package: $2\"\n");
    fs::permissions(tools / "dpkg-query", fs::perms::owner_all);
    const char *path = std::getenv("PATH");
    const std::string search_path = tools.string() + ":" + (path == nullptr ? "" : path);

    blackbox::Launch launch;
    launch.command = {LOGICAL_OPERATORS_CMAKE, "--build", plain_build.string(), "--target",
                      "uninstall"};
    if (!destdir_.empty()) {
        launch.environment.emplace_back("DESTDIR", destdir_.string());
    }
    launch.environment.emplace_back("PATH", search_path);
    const blackbox::Outcome outcome = blackbox::run(launch);
    EXPECT_FALSE(succeeded(outcome)) << outcome;
    const std::string said = outcome.output + outcome.error;
    EXPECT_NE(said.find("as dpkg lists them as a package's"), std::string::npos) << outcome;
    EXPECT_NE(said.find((root_ / "bin/logical-operators").string() + " (some-package)"),
              std::string::npos)
        << outcome;
    EXPECT_EQ(below(root_, false), installed_files) << outcome;
}

INSTANTIATE_TEST_SUITE_P(Table, UninstallTest,
                         testing::Values(InstallPlace{"Prefix", false, "prefix"},
                                         InstallPlace{"Destdir", true, "prefix"},
                                         // Characters that a pattern would read as its own.
                                         InstallPlace{"PrefixOfPatternCharacters", false,
                                                      "wëird [v1.0]+ (copy) a*b?c"}),
                         CaseName());

} // namespace
