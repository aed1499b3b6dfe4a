// The release files as their users meet them: a Debian package that lintian
// accepts and that installs the program, its manual page, its copyright and
// the lesson's source; a source tarball of exactly the tracked files that
// passes its own tests; a Windows zip whose program runs and names its
// version, with the lesson's source and Windows text files beside it; and all
// of them the same, byte for byte, whoever, wherever and whenever made them.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// As CMake holds them.
const std::string version = LOGICAL_OPERATORS_VERSION;
const std::string description = LOGICAL_OPERATORS_DESCRIPTION;
const std::string maintainer = LOGICAL_OPERATORS_MAINTAINER;
const std::string copyright_line = LOGICAL_OPERATORS_COPYRIGHT;
const fs::path first_release = LOGICAL_OPERATORS_FIRST_RELEASE;
const fs::path second_release = LOGICAL_OPERATORS_SECOND_RELEASE;
const fs::path source_dir = LOGICAL_OPERATORS_SOURCE_DIR;

// The Debian package is named after the machine it was made on, amd64 say.
const std::string deb_start = "logical-operators_" + version + "_";
const std::string tarball_name = "logical-operators-" + version + ".tar.gz";
const std::string zip_name = "logical-operators-" + version + "-win32.zip";

// The one file in `folder` whose name begins with `start` and ends with `end`.
fs::path find_file(const fs::path &folder, const std::string &start, const std::string &end)
{
    std::vector<fs::path> found;
    std::error_code missing;
    for (const auto &entry : fs::directory_iterator(folder, missing)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= start.size() + end.size() && name.rfind(start, 0) == 0 &&
            name.compare(name.size() - end.size(), end.size(), end) == 0) {
            found.push_back(entry.path());
        }
    }
    return found.size() == 1 ? found.front() : folder / (start + "*" + end);
}

std::string read_bytes(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// That two makes of one file hold the same bytes; else where they part.
void expect_same_bytes(const fs::path &first_file, const fs::path &second_file)
{
    const std::string first = read_bytes(first_file);
    const std::string second = read_bytes(second_file);
    ASSERT_FALSE(first.empty()) << first_file;
    ASSERT_EQ(first.size(), second.size()) << first_file << " and " << second_file;
    const auto difference = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(difference.first == first.end())
        << first_file << " and " << second_file << " differ first at byte "
        << (difference.first - first.begin());
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (auto end = text.find(separator); end != std::string::npos;
         start = end + 1, end = text.find(separator, start)) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A text as Windows keeps it: each line ending in CR LF.
std::string with_crlf(const std::string &text)
{
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

blackbox::Outcome run_tool(std::vector<std::string> command,
                           std::vector<blackbox::EnvironmentChange> environment = {},
                           int timeout_seconds = 300)
{
    blackbox::Launch launch;
    launch.command = std::move(command);
    launch.environment = std::move(environment);
    launch.timeout_seconds = timeout_seconds;
    return blackbox::run(launch);
}

bool succeeded(const blackbox::Outcome &outcome)
{
    return outcome.exited && outcome.exit_status == 0;
}

using blackbox::ScratchFolder;

// Why the Windows zip, or else the native packages, cannot be made here;
// empty where they can.
const char *unavailable_for(bool windows)
{
    static const char *const reasons[] = {LOGICAL_OPERATORS_NATIVE_UNAVAILABLE,
                                          LOGICAL_OPERATORS_ZIP_UNAVAILABLE};
    return reasons[windows ? 1 : 0];
}

// Every file below `folder`, as paths relative to it.
std::set<std::string> files_below(const fs::path &folder)
{
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), folder).generic_string());
        }
    }
    return files;
}

void extract_archive(const fs::path &archive, const fs::path &into)
{
    const blackbox::Outcome outcome =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-E", "chdir", into.string(), LOGICAL_OPERATORS_CMAKE,
                  "-E", "tar", "xf", archive.string()});
    ASSERT_TRUE(succeeded(outcome)) << outcome;
}

#define SKIP_WITHOUT(tool, package)                                                                \
    if (std::string(tool).empty()) {                                                               \
        GTEST_SKIP() << (package) << " is not installed";                                          \
    }

class ManualPageTest : public testing::Test {};

TEST_F(ManualPageTest, LintsCleanWithMandocAndGroff)
{
    SKIP_WITHOUT(LOGICAL_OPERATORS_MANDOC, "mandoc");
    SKIP_WITHOUT(LOGICAL_OPERATORS_GROFF, "groff");
    const blackbox::Outcome mandoc = run_tool(
        {LOGICAL_OPERATORS_MANDOC, "-T", "lint", "-W", "warning", LOGICAL_OPERATORS_MANUAL_PAGE});
    EXPECT_TRUE(succeeded(mandoc)) << mandoc;
    EXPECT_EQ(mandoc.output + mandoc.error, "") << mandoc;

    const blackbox::Outcome groff =
        run_tool({LOGICAL_OPERATORS_GROFF, "-man", "-ww", "-z", LOGICAL_OPERATORS_MANUAL_PAGE});
    EXPECT_TRUE(succeeded(groff)) << groff;
    EXPECT_EQ(groff.output + groff.error, "") << groff;
}

// A test of one release file; skipped where that file cannot be made here.
class ReleaseFileTest : public testing::Test {
  protected:
    ReleaseFileTest(const char *unavailable, fs::path file)
        : unavailable_(unavailable), file_(std::move(file))
    {
    }

    void SetUp() override
    {
        if (!unavailable_.empty()) {
            GTEST_SKIP() << unavailable_;
        }
        ASSERT_TRUE(fs::exists(file_)) << file_;
    }

    const std::string unavailable_;
    const fs::path file_;
};

class DebianPackageTest : public ReleaseFileTest {
  protected:
    DebianPackageTest()
        : ReleaseFileTest(LOGICAL_OPERATORS_NATIVE_UNAVAILABLE,
                          find_file(first_release, deb_start, ".deb"))
    {
    }

    std::string field(const std::string &name)
    {
        const blackbox::Outcome outcome =
            run_tool({LOGICAL_OPERATORS_DPKG_DEB, "--field", file_.string(), name});
        EXPECT_TRUE(succeeded(outcome)) << outcome;
        return outcome.output;
    }

    // Installs the package below `root`, as dpkg would below /.
    void install_into(const ScratchFolder &root)
    {
        const blackbox::Outcome extracted = run_tool(
            {LOGICAL_OPERATORS_DPKG_DEB, "--extract", file_.string(), root.path().string()});
        ASSERT_TRUE(succeeded(extracted)) << extracted;
    }
};

TEST_F(DebianPackageTest, PassesLintianWithNoErrorOrWarning)
{
    SKIP_WITHOUT(LOGICAL_OPERATORS_LINTIAN, "lintian");
    const blackbox::Outcome outcome =
        run_tool({LOGICAL_OPERATORS_LINTIAN, "--fail-on", "error,warning", file_.string()});
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    for (const std::string &line : lines_of(outcome.output)) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    }
}

TEST_F(DebianPackageTest, NamesItselfAndWhatItNeeds)
{
    EXPECT_EQ(field("Package"), "logical-operators\n");
    EXPECT_EQ(field("Version"), version + "\n");
    EXPECT_EQ(field("Maintainer"), maintainer + "\n");
    EXPECT_EQ(field("Section"), "education\n");
    EXPECT_EQ(field("Priority"), "optional\n");
    // Computed by dpkg-shlibdeps from what the program links.
    EXPECT_TRUE(contains(field("Depends"), "libc6 (>= ")) << field("Depends");
    const std::vector<std::string> described = lines_of(field("Description"));
    ASSERT_GE(described.size(), 2U);
    EXPECT_EQ(described[0], description);
}

TEST_F(DebianPackageTest, InstallsTheProgramItsManualPageItsCopyrightAndTheLessonsSource)
{
    ScratchFolder root;
    ASSERT_NO_FATAL_FAILURE(install_into(root));

    const std::set<std::string> expected_files = {
        "usr/bin/logical-operators",
        "usr/share/doc/logical-operators/changelog.gz",
        "usr/share/doc/logical-operators/copyright",
        "usr/share/doc/logical-operators/examples/BUILD.txt",
        "usr/share/doc/logical-operators/examples/main.cpp",
        "usr/share/doc/logical-operators/examples/platform/console_title.hpp",
        "usr/share/doc/logical-operators/examples/platform/console_title_posix.cpp",
        "usr/share/doc/logical-operators/examples/platform/output_status.cpp",
        "usr/share/doc/logical-operators/examples/platform/output_status.hpp",
        "usr/share/man/man1/logical-operators.1.gz",
    };
    EXPECT_EQ(files_below(root.path()), expected_files);
    EXPECT_EQ(read_bytes(root.path() / "usr/share/doc/logical-operators/examples/main.cpp"),
              read_bytes(source_dir / "main.cpp"));

    blackbox::Launch program;
    program.command = {(root.path() / "usr/bin/logical-operators").string()};
    const blackbox::Outcome ran = blackbox::run(program);
    EXPECT_TRUE(succeeded(ran)) << ran;
    EXPECT_EQ(ran.output, expected_output()) << ran;
    EXPECT_EQ(ran.error, "") << ran;

    const blackbox::Outcome page =
        run_tool({LOGICAL_OPERATORS_GZIP, "-dc",
                  (root.path() / "usr/share/man/man1/logical-operators.1.gz").string()});
    ASSERT_TRUE(succeeded(page)) << page;
    EXPECT_EQ(page.output, read_bytes(LOGICAL_OPERATORS_MANUAL_PAGE));
    EXPECT_TRUE(contains(page.output, "logical-operators " + version)) << page.output;
    // The page sends its reader to the source where the package put it.
    EXPECT_TRUE(
        contains(page.output, "\n.I /usr/share/doc/logical\\-operators/examples/main.cpp\n"))
        << page.output;

    // Debian's machine-readable format, with the license's own words.
    const std::string copyright =
        read_bytes(root.path() / "usr/share/doc/logical-operators/copyright");
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0U)
        << copyright;
    EXPECT_TRUE(contains(copyright, "\nLicense: Expat\n")) << copyright;
    for (const std::string &line : lines_of(read_bytes(source_dir / "LICENSE"))) {
        if (line.empty() || line.rfind("Copyright", 0) == 0 || line == "MIT License") {
            continue;
        }
        EXPECT_TRUE(contains(copyright, "\n " + line + "\n")) << line;
    }
    const std::string years_and_holder = copyright_line.substr(copyright_line.rfind(") ") + 2);
    EXPECT_TRUE(contains(copyright, "\nCopyright: " + years_and_holder + "\n")) << copyright;

    const blackbox::Outcome changelog =
        run_tool({LOGICAL_OPERATORS_GZIP, "-dc",
                  (root.path() / "usr/share/doc/logical-operators/changelog.gz").string()});
    ASSERT_TRUE(succeeded(changelog)) << changelog;
    EXPECT_EQ(changelog.output.rfind("logical-operators (" + version + ") ", 0), 0U)
        << changelog.output;
}

class SourceTarballTest : public ReleaseFileTest {
  protected:
    SourceTarballTest()
        : ReleaseFileTest(LOGICAL_OPERATORS_NATIVE_UNAVAILABLE, first_release / tarball_name)
    {
    }

    const std::string folder_ = "logical-operators-" + version;
};

TEST_F(SourceTarballTest, HoldsTheTrackedFilesInOneFolder)
{
    if (std::string(LOGICAL_OPERATORS_GIT).empty() || !fs::exists(source_dir / ".git")) {
        GTEST_SKIP() << "the sources are not a git checkout, so what is tracked is unknown";
    }
    const blackbox::Outcome tracked = run_tool({LOGICAL_OPERATORS_GIT, "-C", source_dir.string(),
                                                "-c", "core.quotePath=false", "ls-files"});
    ASSERT_TRUE(succeeded(tracked)) << tracked;
    std::set<std::string> expected;
    for (const std::string &file : lines_of(tracked.output)) {
        if (fs::exists(source_dir / file)) {
            expected.insert(folder_ + "/" + file);
        }
    }

    ScratchFolder unpacked;
    extract_archive(file_, unpacked.path());
    EXPECT_EQ(files_below(unpacked.path()), expected);
}

// As GNU's `make distcheck` does: the release builds and passes its tests on
// its own, with nothing from the tree it was made from.
TEST_F(SourceTarballTest, PassesTheReadmesTestCommand)
{
    // Inside, the same test would unpack the tarball's own tarball, and so on.
    if (std::getenv("LOGICAL_OPERATORS_RELEASE_UNDER_TEST") != nullptr) {
        GTEST_SKIP() << "this is the test command of a source tarball under test already";
    }
    ScratchFolder unpacked;
    // Open to the other user that the release tests inside make a release as.
    fs::permissions(unpacked.path(), fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    extract_archive(file_, unpacked.path());
    const blackbox::Outcome outcome =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-E", "chdir", (unpacked.path() / folder_).string(),
                  LOGICAL_OPERATORS_CMAKE, "--workflow", "--preset", "default"},
                 {{"LOGICAL_OPERATORS_RELEASE_UNDER_TEST", "1"}}, 1700);
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_TRUE(contains(outcome.output, "100% tests passed")) << outcome;
}

// How a user checks a release: made again from its own source tarball, each
// release file comes out the same, byte for byte. One row for each release
// workflow, skipped where that workflow cannot run here.
struct RemakingWorkflow {
    const char *name;
    std::string preset;
    std::string folder; // where it makes its files, in the unpacked tree
    std::vector<std::pair<std::string, std::string>> files; // start and end of each name
    bool windows;

    friend void PrintTo(const RemakingWorkflow &workflow, std::ostream *stream)
    {
        *stream << workflow.name;
    }
};

class SourceTarballWorkflowTest : public testing::TestWithParam<RemakingWorkflow> {};

TEST_P(SourceTarballWorkflowTest, MakesTheSameReleaseFilesAgain)
{
    for (const char *unavailable :
         {LOGICAL_OPERATORS_NATIVE_UNAVAILABLE, unavailable_for(GetParam().windows)}) {
        if (!std::string(unavailable).empty()) {
            GTEST_SKIP() << unavailable;
        }
    }
    const fs::path tarball = first_release / tarball_name;
    ASSERT_TRUE(fs::exists(tarball)) << tarball;
    ScratchFolder unpacked;
    extract_archive(tarball, unpacked.path());
    const fs::path tree = unpacked.path() / ("logical-operators-" + version);
    const blackbox::Outcome outcome =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-E", "chdir", tree.string(), LOGICAL_OPERATORS_CMAKE,
                  "--workflow", "--preset", GetParam().preset},
                 {}, 1700);
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    for (const auto &[start, end] : GetParam().files) {
        expect_same_bytes(find_file(tree / GetParam().folder, start, end),
                          find_file(first_release, start, end));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SourceTarballWorkflowTest,
    testing::Values(RemakingWorkflow{"Package",
                                     "package",
                                     "build/package",
                                     {{tarball_name, ""}, {deb_start, ".deb"}},
                                     false},
                    RemakingWorkflow{
                        "Win32Package", "win32-package", "build/win32", {{zip_name, ""}}, true}),
    CaseName());

// Whatever else a checkout holds, and whichever kind of checkout it is, its
// source tarball holds what git tracks there, and the same bytes.
struct Checkout {
    const char *name;
    // Turns the committed clone `repository` into the checkout to package;
    // returns that checkout's folder.
    fs::path (*prepare)(const fs::path &repository, const ScratchFolder &scratch);

    friend void PrintTo(const Checkout &checkout, std::ostream *stream)
    {
        *stream << checkout.name;
    }
};

void write_file(const fs::path &path, const std::string &content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// git in `folder`, as a user who has named themselves runs it.
blackbox::Outcome git(const fs::path &folder, const std::vector<std::string> &arguments)
{
    std::vector<std::string> command = {LOGICAL_OPERATORS_GIT,
                                        "-C",
                                        folder.string(),
                                        "-c",
                                        "user.name=Release Test",
                                        "-c",
                                        "user.email=release-test@logicdemo.test",
                                        "-c",
                                        "core.quotePath=false"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_tool(command);
}

void run_git(const fs::path &folder, const std::vector<std::string> &arguments)
{
    const blackbox::Outcome outcome = git(folder, arguments);
    ASSERT_TRUE(succeeded(outcome)) << outcome;
}

std::string git_output(const fs::path &folder, const std::vector<std::string> &arguments)
{
    const blackbox::Outcome outcome = git(folder, arguments);
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    return outcome.output;
}

class SourceTarballCheckoutTest : public testing::TestWithParam<Checkout> {};

TEST_P(SourceTarballCheckoutTest, HoldsExactlyTheTrackedFilesAndTheSameBytes)
{
    if (!std::string(LOGICAL_OPERATORS_NATIVE_UNAVAILABLE).empty()) {
        GTEST_SKIP() << LOGICAL_OPERATORS_NATIVE_UNAVAILABLE;
    }
    SKIP_WITHOUT(LOGICAL_OPERATORS_GIT, "git");
    const fs::path released = first_release / tarball_name;
    ASSERT_TRUE(fs::exists(released)) << released;

    // A clone of the released files: they are the tracked files.
    ScratchFolder scratch;
    extract_archive(released, scratch.path());
    const fs::path repository = scratch.path() / "clone";
    fs::rename(scratch.path() / ("logical-operators-" + version), repository);
    run_git(repository, {"init", "-q"});
    run_git(repository, {"add", "-A"});
    run_git(repository, {"commit", "-q", "-m", "The release"});
    const fs::path checkout = GetParam().prepare(repository, scratch);
    ASSERT_FALSE(HasFatalFailure());

    const blackbox::Outcome configured =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-E", "chdir", checkout.string(),
                  LOGICAL_OPERATORS_CMAKE, "--preset", "package"});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome packaged =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-E", "chdir", checkout.string(),
                  LOGICAL_OPERATORS_CPACK, "--preset", "source"});
    ASSERT_TRUE(succeeded(packaged)) << packaged;
    const fs::path tarball = checkout / "build/package" / tarball_name;

    std::set<std::string> tracked;
    const std::string folder = "logical-operators-" + version + "/";
    for (const std::string &file : lines_of(git_output(checkout, {"ls-files"}))) {
        tracked.insert(folder + file);
    }
    ASSERT_FALSE(tracked.empty());
    ScratchFolder unpacked;
    extract_archive(tarball, unpacked.path());
    EXPECT_EQ(files_below(unpacked.path()), tracked);
    expect_same_bytes(tarball, released);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SourceTarballCheckoutTest,
    testing::Values(
        // As a developer's excludes leave them: backups and an editor's folder.
        Checkout{"WithIgnoredFiles",
                 [](const fs::path &repository, const ScratchFolder &) {
                     write_file(repository / ".git/info/exclude", "*.orig\n.vscode/\n");
                     write_file(repository / "main.cpp.orig", "int main() {}\n");
                     write_file(repository / ".vscode/settings.json", "{}\n");
                     EXPECT_EQ(git_output(repository, {"status", "--porcelain", "--ignored"}),
                               "!! .vscode/\n!! main.cpp.orig\n");
                     return repository;
                 }},
        Checkout{"WithAnUntrackedFile",
                 [](const fs::path &repository, const ScratchFolder &) {
                     write_file(repository / "notes.txt", "not for the release\n");
                     EXPECT_EQ(git_output(repository, {"status", "--porcelain"}), "?? notes.txt\n");
                     return repository;
                 }},
        // Its .git is a file that names the clone's folder.
        Checkout{"AWorktree",
                 [](const fs::path &repository, const ScratchFolder &scratch) {
                     fs::path worktree = scratch.path() / "worktree";
                     run_git(repository, {"worktree", "add", "-q", "--detach", worktree.string()});
                     EXPECT_TRUE(fs::is_regular_file(worktree / ".git")) << worktree;
                     return worktree;
                 }}),
    CaseName());

class WindowsZipTest : public ReleaseFileTest {
  protected:
    WindowsZipTest() : ReleaseFileTest(LOGICAL_OPERATORS_ZIP_UNAVAILABLE, first_release / zip_name)
    {
    }

    void SetUp() override
    {
        ReleaseFileTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        extract_archive(file_, unpacked_.path());
    }

    fs::path program() const { return unpacked_.path() / folder_ / "logical-operators.exe"; }

    const std::string folder_ = "logical-operators-" + version + "-win32";
    ScratchFolder unpacked_;
};

TEST_F(WindowsZipTest, HoldsTheStrippedProgramTheLessonsSourceTheReadmeAndTheLicense)
{
    const std::vector<std::string> lesson_sources = {
        "main.cpp",
        "platform/console_title.hpp",
        "platform/console_title_windows.cpp",
        "platform/output_status.cpp",
        "platform/output_status.hpp",
    };
    std::set<std::string> expected = {
        folder_ + "/BUILD.txt",
        folder_ + "/LICENSE.txt",
        folder_ + "/README.txt",
        folder_ + "/logical-operators.exe",
    };
    for (const std::string &source : lesson_sources) {
        expected.insert(folder_ + "/" + source);
    }
    EXPECT_EQ(files_below(unpacked_.path()), expected);

    // README.txt and BUILD.txt as the build makes them from README.md.
    ScratchFolder made;
    std::string platform_files;
    for (std::size_t i = 1; i < lesson_sources.size(); ++i) {
        platform_files += (i > 1 ? ";" : "") + lesson_sources[i];
    }
    const blackbox::Outcome making = run_tool(
        {LOGICAL_OPERATORS_CMAKE, "-DPLATFORM=windows", "-DSOURCE_DIR=" + source_dir.string(),
         "-DOUTPUT_DIR=" + made.path().string(), "-DPLATFORM_FILES=" + platform_files,
         "-DVERSION=" + version, "-DCOPYRIGHT=" + copyright_line, "-P",
         (source_dir / "packaging/LessonTexts.cmake").string()});
    ASSERT_TRUE(succeeded(making)) << making;

    // The source as it is, and each text, as Windows' own programs show them.
    std::vector<std::pair<std::string, std::string>> texts = {
        {"README.txt", read_bytes(made.path() / "README.txt")},
        {"BUILD.txt", read_bytes(made.path() / "BUILD.txt")},
        {"LICENSE.txt", with_crlf(read_bytes(source_dir / "LICENSE"))},
    };
    std::transform(lesson_sources.begin(), lesson_sources.end(), std::back_inserter(texts),
                   [](const std::string &source) {
                       return std::make_pair(source, with_crlf(read_bytes(source_dir / source)));
                   });
    for (const auto &[text, expected_text] : texts) {
        const std::string unpacked = read_bytes(unpacked_.path() / folder_ / text);
        EXPECT_EQ(unpacked, expected_text) << text;
        for (std::string::size_type at = unpacked.find('\n'); at != std::string::npos;
             at = unpacked.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && unpacked[at - 1] == '\r') << text << ": a bare LF at byte " << at;
        }
        EXPECT_EQ(unpacked.substr(unpacked.size() - 2), "\r\n") << text;
    }

    const blackbox::Outcome sections =
        run_tool({LOGICAL_OPERATORS_OBJDUMP, "-h", program().string()});
    ASSERT_TRUE(succeeded(sections)) << sections;
    EXPECT_TRUE(contains(sections.output, ".text")) << sections.output;
    EXPECT_FALSE(contains(sections.output, ".debug_")) << sections.output;
}

TEST_F(WindowsZipTest, ItsProgramRunsUnderWineAsBuilt)
{
    const blackbox::Outcome outcome = run_tool({LOGICAL_OPERATORS_WINE, program().string()},
                                               wine_environment(LOGICAL_OPERATORS_WINEPREFIX));
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_EQ(outcome.output, expected_output("\r\n")) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
}

TEST_F(WindowsZipTest, ItsProgramCarriesTheVersionResource)
{
    const blackbox::Outcome outcome = run_tool(
        {LOGICAL_OPERATORS_WINDRES, "--input", program().string(), "--output-format", "rc"});
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    // MAJOR.MINOR.PATCH, each as many digits as it has, as Windows' four numbers.
    const std::vector<std::string> numbers = split(version, '.');
    ASSERT_EQ(numbers.size(), 3U) << version;
    const std::string dotted = numbers[0] + ", " + numbers[1] + ", " + numbers[2] + ", 0";
    const std::vector<std::string> expected = {
        " FILEVERSION " + dotted,
        " PRODUCTVERSION " + dotted,
        R"(VALUE "FileDescription", ")" + description + R"(")",
        R"(VALUE "FileVersion", ")" + version + R"(")",
        R"(VALUE "LegalCopyright", ")" + copyright_line + R"(")",
        R"(VALUE "OriginalFilename", "logical-operators.exe")",
        R"(VALUE "ProductName", "logical-operators")",
        R"(VALUE "ProductVersion", ")" + version + R"(")",
    };
    for (const std::string &line : expected) {
        EXPECT_TRUE(contains(outcome.output, line)) << line << "\nin:\n" << outcome.output;
    }
}

// A packager's build: CMake and a compiler, and no GoogleTest.
class PlainBuildTest : public testing::Test {};

TEST_F(PlainBuildTest, BuildsAndInstallsWithoutGoogleTest)
{
    ScratchFolder work;
    const std::string build = (work.path() / "build").string();
    const std::string no_gtest = "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON";

    const blackbox::Outcome configured =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-S", source_dir.string(), "-B", build, no_gtest});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome built = run_tool({LOGICAL_OPERATORS_CMAKE, "--build", build});
    ASSERT_TRUE(succeeded(built)) << built;
    const fs::path prefix = work.path() / "prefix";
    const blackbox::Outcome installed =
        run_tool({LOGICAL_OPERATORS_CMAKE, "--install", build, "--prefix", prefix.string()});
    ASSERT_TRUE(succeeded(installed)) << installed;

    EXPECT_TRUE(fs::exists(prefix / "share/man/man1/logical-operators.1.gz"));
    blackbox::Launch program;
    program.command = {(prefix / "bin/logical-operators").string()};
    const blackbox::Outcome ran = blackbox::run(program);
    EXPECT_TRUE(succeeded(ran)) << ran;
    EXPECT_EQ(ran.output, expected_output()) << ran;

    // Asked for the tests without GoogleTest, configure says what is missing.
    const blackbox::Outcome with_tests =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-S", source_dir.string(), "-B",
                  (work.path() / "with-tests").string(), no_gtest, "-DBUILD_TESTING=ON"});
    EXPECT_FALSE(succeeded(with_tests)) << with_tests;
    EXPECT_TRUE(contains(with_tests.error, "The tests need GoogleTest (Debian: libgtest-dev)"))
        << with_tests;
}

// The protections a distribution builds its packages with. Fortification
// leaves no trace in a program that calls no function with a checked form,
// so the compile commands of the build show it instead.

// What `hardening-check` says of a program: each property with its verdict,
// "yes" or "no, ..." say.
std::map<std::string, std::string> hardening_of(const fs::path &program)
{
    // It exits with 1 when any property is missing: here control flow
    // integrity, whose marking the linker drops, since Debian 12's start-up
    // files carry none.
    const blackbox::Outcome outcome =
        run_tool({LOGICAL_OPERATORS_HARDENING_CHECK, program.string()});
    EXPECT_TRUE(outcome.exited) << outcome;
    std::map<std::string, std::string> verdicts;
    for (const std::string &line : lines_of(outcome.output)) {
        const std::size_t colon = line.find(": ");
        if (line.rfind(' ', 0) == 0 && colon != std::string::npos) {
            verdicts[line.substr(1, colon - 1)] = line.substr(colon + 2);
        }
    }
    EXPECT_FALSE(verdicts.empty()) << outcome;
    return verdicts;
}

// How the program's own sources were compiled, from a build's
// compile_commands.json: the level of _FORTIFY_SOURCE that the compiler was
// left with (0 for none), whether it optimised, which fortification needs,
// and its -f options.
struct CompiledSource {
    std::string object;
    int fortify_level;
    bool optimised;
    std::set<std::string> options;
};

std::vector<CompiledSource> program_sources_compiled_in(const fs::path &build)
{
    const std::string commands = read_bytes(build / "compile_commands.json");
    EXPECT_FALSE(commands.empty()) << build / "compile_commands.json";
    static const std::regex command(R"re("command": "((?:[^"\\]|\\.)*)")re");
    std::vector<CompiledSource> compiled;
    for (std::sregex_iterator match(commands.begin(), commands.end(), command), end; match != end;
         ++match) {
        CompiledSource source{"", 0, false, {}};
        std::istringstream arguments((*match)[1]);
        std::string argument;
        std::string previous;
        const std::string define = "-D_FORTIFY_SOURCE=";
        while (arguments >> argument) {
            if (argument == "-U_FORTIFY_SOURCE") {
                source.fortify_level = 0;
            } else if (argument.rfind(define, 0) == 0) {
                source.fortify_level = std::stoi(argument.substr(define.size()));
            } else if (argument.rfind("-O", 0) == 0) {
                source.optimised = argument != "-O0";
            } else if (argument.rfind("-f", 0) == 0) {
                source.options.insert(argument);
            } else if (previous == "-o") {
                source.object = argument;
            }
            previous = argument;
        }
        if (source.object.rfind("CMakeFiles/logical-operators.dir/", 0) == 0) {
            compiled.push_back(source);
        }
    }
    EXPECT_FALSE(compiled.empty()) << "no source of the program in " << build;
    return compiled;
}

TEST_F(DebianPackageTest, ItsProgramIsHardenedAsDebianBuildsPackages)
{
    SKIP_WITHOUT(LOGICAL_OPERATORS_HARDENING_CHECK, "hardening-check (Debian: devscripts)");
    ScratchFolder root;
    ASSERT_NO_FATAL_FAILURE(install_into(root));
    const std::map<std::string, std::string> verdicts =
        hardening_of(root.path() / "usr/bin/logical-operators");
    for (const char *property : {"Position Independent Executable", "Stack protected",
                                 "Read-only relocations", "Immediate binding"}) {
        const auto verdict = verdicts.find(property);
        ASSERT_NE(verdict, verdicts.end()) << property;
        EXPECT_EQ(verdict->second, "yes") << property;
    }

    for (const CompiledSource &source :
         program_sources_compiled_in(LOGICAL_OPERATORS_FIRST_RELEASE_BUILD)) {
        EXPECT_GE(source.fortify_level, 2) << source.object;
        EXPECT_TRUE(source.optimised) << source.object;
        // hardening-check finds no stack clash probes where no frame is large
        // enough to need them, so the options show these two.
        EXPECT_EQ(source.options.count("-fstack-clash-protection"), 1U) << source.object;
#if defined(__x86_64__) || defined(__i386__)
        EXPECT_EQ(source.options.count("-fcf-protection"), 1U) << source.object;
#endif
    }
}

TEST_F(DebianPackageTest, LintianFindsNoLazyBinding)
{
    SKIP_WITHOUT(LOGICAL_OPERATORS_LINTIAN, "lintian");
    const blackbox::Outcome outcome =
        run_tool({LOGICAL_OPERATORS_LINTIAN, "--display-info", file_.string()});
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_FALSE(contains(outcome.output, "hardening-no-bindnow")) << outcome.output;
}

// A packager's build, with the packager's own flags, which come last and win.
struct PackagerFlags {
    const char *name;
    std::vector<blackbox::EnvironmentChange> environment;
    int fortify_level; // at least, or 2 exactly where the packager's flags chose 2
    bool stack_protected;
    bool immediate_binding;

    friend void PrintTo(const PackagerFlags &test_case, std::ostream *stream)
    {
        *stream << test_case.name;
    }
};

class PlainBuildHardeningTest : public testing::TestWithParam<PackagerFlags> {};

TEST_P(PlainBuildHardeningTest, HardensUnlessThePackagersFlagsSayOtherwise)
{
    SKIP_WITHOUT(LOGICAL_OPERATORS_HARDENING_CHECK, "hardening-check (Debian: devscripts)");
    ScratchFolder work;
    const std::string build = (work.path() / "build").string();
    // As warnings are errors, a second definition of _FORTIFY_SOURCE would fail the build.
    const blackbox::Outcome configured =
        run_tool({LOGICAL_OPERATORS_CMAKE, "-S", source_dir.string(), "-B", build,
                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"},
                 GetParam().environment);
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome built = run_tool({LOGICAL_OPERATORS_CMAKE, "--build", build});
    ASSERT_TRUE(succeeded(built)) << built;

    const std::map<std::string, std::string> verdicts =
        hardening_of(fs::path(build) / "logical-operators");
    const auto verdict_of = [&verdicts](const std::string &property) {
        const auto verdict = verdicts.find(property);
        return verdict == verdicts.end() ? "missing" : verdict->second;
    };
    EXPECT_EQ(verdict_of("Stack protected") == "yes", GetParam().stack_protected)
        << verdict_of("Stack protected");
    EXPECT_EQ(verdict_of("Immediate binding") == "yes", GetParam().immediate_binding)
        << verdict_of("Immediate binding");
    EXPECT_EQ(verdict_of("Position Independent Executable"), "yes");
    for (const CompiledSource &source : program_sources_compiled_in(build)) {
        EXPECT_GE(source.fortify_level, GetParam().fortify_level) << source.object;
        if (GetParam().fortify_level == 2) {
            EXPECT_EQ(source.fortify_level, 2) << source.object;
        }
        EXPECT_TRUE(source.optimised) << source.object;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlainBuildHardeningTest,
    testing::Values(
        // The Quick start's build, which names no build type.
        PackagerFlags{
            "NoFlags", {{"CXXFLAGS", std::nullopt}, {"LDFLAGS", std::nullopt}}, 3, true, true},
        PackagerFlags{"WithoutStackProtectorAndLazy",
                      {{"CXXFLAGS", "-fno-stack-protector"}, {"LDFLAGS", "-Wl,-z,lazy"}},
                      3,
                      false,
                      false},
        // As Debian's dpkg-buildflags give them.
        PackagerFlags{"OwnFortification",
                      {{"CXXFLAGS", "-g -O2 -D_FORTIFY_SOURCE=2"}, {"LDFLAGS", std::nullopt}},
                      2,
                      true,
                      true}),
    CaseName());

// Two builds of one commit: the second in another folder, from files of other
// dates and modes, on a file system that shuffles folders, by another user,
// under another umask, locale and time zone.
struct ReleaseFile {
    const char *name;
    std::string start; // of the file's name
    std::string end;
    bool windows;

    friend void PrintTo(const ReleaseFile &release_file, std::ostream *stream)
    {
        *stream << release_file.name;
    }
};

class ReproducibleTest : public testing::TestWithParam<ReleaseFile> {};

TEST_P(ReproducibleTest, IsTheSameByteForByteWhoeverWhereverAndWheneverMakesIt)
{
    const char *unavailable = unavailable_for(GetParam().windows);
    if (!std::string(unavailable).empty()) {
        GTEST_SKIP() << unavailable;
    }
    const fs::path first_file = find_file(first_release, GetParam().start, GetParam().end);
    const fs::path second_file = find_file(second_release, GetParam().start, GetParam().end);
    EXPECT_EQ(first_file.filename(), second_file.filename());
    expect_same_bytes(first_file, second_file);

    // The second make could not change all that another machine changes:
    // then the comparison proves less, and says so.
    const fs::path not_applied = LOGICAL_OPERATORS_SECOND_NOT_APPLIED;
    ASSERT_TRUE(fs::exists(not_applied)) << not_applied;
    const std::vector<std::string> reasons = lines_of(read_bytes(not_applied));
    if (!reasons.empty() && !HasFailure()) {
        std::string joined;
        for (const std::string &reason : reasons) {
            joined += (joined.empty() ? "" : "; ") + reason;
        }
        GTEST_SKIP() << "the same bytes, but " << joined;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReproducibleTest,
                         testing::Values(ReleaseFile{"DebianPackage", deb_start, ".deb", false},
                                         ReleaseFile{"SourceTarball", tarball_name, "", false},
                                         ReleaseFile{"WindowsZip", zip_name, "", true},
                                         ReleaseFile{"WindowsProgramAsLinked",
                                                     "logical-operators.exe", "", true}),
                         CaseName());

} // namespace
