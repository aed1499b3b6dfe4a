// The release files as their users meet them: Debian packages, for this
// machine and cross-built for arm64 and armhf, that lintian accepts and that
// install the program, its manual page, its copyright and the lesson's
// source; a source tarball of exactly the committed files, with
// the modes git records, that passes its own tests; a Windows zip whose
// program runs and names its version, with the lesson's source and Windows
// text files beside it; and all of them the same, byte for byte, whoever,
// wherever and whenever made them.

#include <algorithm>
#include <chrono>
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
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "elf_header.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"
#include "text_files.hpp"
#include "tools.hpp"

namespace {

namespace fs = std::filesystem;

// As CMake holds them.
const std::string version = LOGICAL_OPERATORS_VERSION;
const std::string description = LOGICAL_OPERATORS_DESCRIPTION;
const std::string maintainer = LOGICAL_OPERATORS_MAINTAINER;
const std::string copyright_line = LOGICAL_OPERATORS_COPYRIGHT;
const fs::path source_dir = LOGICAL_OPERATORS_SOURCE_DIR;
const std::string cmake = LOGICAL_OPERATORS_CMAKE;
// The languages that a release carries the lesson in beside English.
const std::vector<std::string> release_languages =
    blackbox::comma_separated(LOGICAL_OPERATORS_RELEASE_LANGUAGES);

const std::string tarball_name = "logical-operators-" + version + ".tar.gz";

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

// Whether what `outcome` wrote holds `words`, however CMake's messages break
// their lines: every run of spaces and line ends counts as one space.
bool says(const blackbox::Outcome &outcome, const std::string &words)
{
    const auto squeezed = [](const std::string &text) {
        std::string result;
        for (const char c : text) {
            const bool space = c == ' ' || c == '\n' || c == '\t';
            if (!space) {
                result += c;
            } else if (!result.empty() && result.back() != ' ') {
                result += ' ';
            }
        }
        return result;
    };
    return contains(squeezed(outcome.output + "\n" + outcome.error), squeezed(words));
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

// With the harness's limit, which grows with the test's own.
blackbox::Outcome run_tool(std::vector<std::string> command,
                           std::vector<blackbox::EnvironmentChange> environment = {})
{
    blackbox::Launch launch;
    launch.command = std::move(command);
    launch.environment = std::move(environment);
    return blackbox::run(launch);
}

using blackbox::files_below;
using blackbox::lines_of;
using blackbox::read_file;
using blackbox::ScratchFolder;

// Declares `variable`, the tool `name`, or skips the test, naming what is
// missing.
#define REQUIRE_TOOL(variable, name)                                                               \
    const blackbox::Tool &variable = blackbox::tool(name);                                         \
    if (!(variable)) {                                                                             \
        GTEST_SKIP() << (variable).missing;                                                        \
    }

// A file that a release workflow makes; its name may hold one *, for the
// rest of it (the .deb's architecture, say).
struct ReleaseFile {
    std::string label; // the tests' name for it
    std::string name;
};

// A release workflow, as tests/release/CMakeLists.txt lists them.
struct Workflow {
    std::string name;
    fs::path folder;          // where it leaves its files
    std::string unavailable;  // why it cannot run here, as configure found
    std::string build_preset; // the step that makes its files
    bool every_make;          // or the first make's alone
    std::vector<std::string> tools;
    std::vector<std::string> packages; // Debian's, that bring no tool
    std::vector<ReleaseFile> files;
};

// As tests/release/CMakeLists.txt writes them.
const std::vector<Workflow> &workflows()
{
    static const std::vector<Workflow> listed = {
#include "release_workflows.inc"
    };
    return listed;
}

const Workflow &workflow_named(const std::string &name)
{
    static const Workflow none{"", "", "no release workflow of that name is listed", "", false, {},
                               {}, {}};
    const auto found =
        std::find_if(workflows().begin(), workflows().end(),
                     [&name](const Workflow &workflow) { return workflow.name == name; });
    return found == workflows().end() ? none : *found;
}

const ReleaseFile &file_labelled(const Workflow &workflow, const std::string &label)
{
    static const ReleaseFile none{"", "(no such file listed)"};
    const auto found =
        std::find_if(workflow.files.begin(), workflow.files.end(),
                     [&label](const ReleaseFile &file) { return file.label == label; });
    return found == workflow.files.end() ? none : *found;
}

// lintian leaves files of its own in TMPDIR (mldbm-elf-*) every time it
// runs: here they go with the test's scratch folder.
blackbox::Outcome run_lintian(const blackbox::Tool &lintian, std::vector<std::string> arguments)
{
    const ScratchFolder temporary("lintian");
    arguments.insert(arguments.begin(), lintian.path);
    return run_tool(std::move(arguments), {{"TMPDIR", temporary.path().string()}});
}

// Why the Debian package `package` (libc6:arm64, say) is missing here, or
// nothing where dpkg has it installed, as make_release.cmake asks.
std::string package_missing(const std::string &package)
{
    const blackbox::Tool &dpkg_query = blackbox::tool("dpkg-query");
    if (!dpkg_query) {
        return dpkg_query.missing;
    }
    const blackbox::Outcome status =
        run_tool({dpkg_query.path, "-W", "-f=${db:Status-Status}", package});
    if (succeeded(status) && status.output == "installed") {
        return "";
    }
    std::string why = package + " is not installed (Debian: " + package;
    const auto colon = package.find(':');
    if (colon != std::string::npos) {
        why += ", after dpkg --add-architecture " + package.substr(colon + 1);
    }
    return why + ")";
}

// Why `workflow` cannot make its files here, or nothing where it can. Every
// make commits the sources with git first.
std::string unavailable(const Workflow &workflow)
{
    if (!workflow.unavailable.empty()) {
        return workflow.unavailable;
    }
    std::vector<std::string> needed = {"git"};
    needed.insert(needed.end(), workflow.tools.begin(), workflow.tools.end());
    for (const std::string &name : needed) {
        if (const blackbox::Tool &tool = blackbox::tool(name); !tool) {
            return tool.missing;
        }
    }
    for (const std::string &package : workflow.packages) {
        if (std::string why = package_missing(package); !why.empty()) {
            return why;
        }
    }
    return "";
}

// The makes of the release files (tests/release/CMakeLists.txt), each with a
// folder of its own, whose `files` holds what the workflows made, below the
// workflows' own folders.
const fs::path makes_folder = LOGICAL_OPERATORS_RELEASE_MAKES_FOLDER;

const std::vector<std::string> &makes()
{
    static const std::vector<std::string> listed = {
#include "release_makes.inc"
    };
    return listed;
}

fs::path files_of(const std::string &make)
{
    return makes_folder / make / "files";
}

// The plain make, whose files the tests examine, and its clone and commit.
const fs::path first_release = files_of("First");
const fs::path first_tree = makes_folder / "First" / "tree" / "plain" / "logical-operators";
const fs::path first_origin = makes_folder / "First" / "origin";

// Whether `name` is `pattern`, a * in it standing for the rest of the name.
bool name_matches(const std::string &name, const std::string &pattern)
{
    const auto star = pattern.find('*');
    if (star == std::string::npos) {
        return name == pattern;
    }
    const std::string start = pattern.substr(0, star);
    const std::string end = pattern.substr(star + 1);
    return name.size() >= start.size() + end.size() && name.rfind(start, 0) == 0 &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The one file in `folder` with that name, a * in it standing for the rest;
// for a path, in its folder below `folder` where there is one (a workflow's
// folder), else in `folder` itself (where a make keeps its files).
fs::path find_file(const fs::path &folder, const std::string &path_pattern)
{
    const fs::path relative(path_pattern);
    const std::string pattern = relative.filename().string();
    const fs::path where =
        relative.has_parent_path() && fs::is_directory(folder / relative.parent_path())
            ? folder / relative.parent_path()
            : folder;
    std::vector<fs::path> found;
    std::error_code missing;
    for (const auto &entry : fs::directory_iterator(where, missing)) {
        if (name_matches(entry.path().filename().string(), pattern)) {
            found.push_back(entry.path());
        }
    }
    return found.size() == 1 ? found.front() : where / pattern;
}

// Whether a release workflow would make a file of that name: an archive,
// not the program it holds.
bool is_release_archive(const std::string &name)
{
    return !name_matches(name, "*.exe") &&
           std::any_of(workflows().begin(), workflows().end(), [&name](const Workflow &workflow) {
               return std::any_of(
                   workflow.files.begin(), workflow.files.end(),
                   [&name](const ReleaseFile &file) { return name_matches(name, file.name); });
           });
}

// Where a make keeps one of a workflow's files.
fs::path made_file(const fs::path &files, const Workflow &workflow, const ReleaseFile &file)
{
    return find_file(files / workflow.folder, file.name);
}

fs::path first_made(const Workflow &workflow, const std::string &label)
{
    return made_file(first_release, workflow, file_labelled(workflow, label));
}

// What diffoscope shows of how two files differ, or why it cannot.
std::string differences(const fs::path &first_file, const fs::path &second_file)
{
    const blackbox::Tool &diffoscope = blackbox::tool("diffoscope");
    if (!diffoscope) {
        return "\n(" + diffoscope.missing + ": it would show what differs)";
    }
    const blackbox::Outcome shown = run_tool({diffoscope.path, "--no-progress", "--text", "-",
                                              first_file.string(), second_file.string()});
    return "\ndiffoscope " + first_file.string() + " " + second_file.string() + ":\n" +
           shown.output + shown.error;
}

// That two makes of one file hold the same bytes; else where they part, and
// what differs.
void expect_same_bytes(const fs::path &first_file, const fs::path &second_file)
{
    const std::string first = read_file(first_file);
    const std::string second = read_file(second_file);
    ASSERT_FALSE(first.empty()) << first_file;
    const std::string shown = first == second ? "" : differences(first_file, second_file);
    ASSERT_EQ(first.size(), second.size()) << first_file << " and " << second_file << shown;
    const auto difference = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(difference.first == first.end())
        << first_file << " and " << second_file << " differ first at byte "
        << (difference.first - first.begin()) << shown;
}

// A name for a test row: "package-win32" as "PackageWin32".
std::string row_name(const std::string &text)
{
    std::string name;
    bool word_start = true;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return name;
}

void extract_archive(const fs::path &archive, const fs::path &into)
{
    const blackbox::Outcome outcome =
        run_tool({cmake, "-E", "chdir", into.string(), cmake, "-E", "tar", "xf", archive.string()});
    ASSERT_TRUE(succeeded(outcome)) << outcome;
}

class ManualPageTest : public testing::Test {};

TEST_F(ManualPageTest, LintsCleanWithMandocAndGroff)
{
    REQUIRE_TOOL(mandoc_tool, "mandoc");
    REQUIRE_TOOL(groff_tool, "groff");
    const blackbox::Outcome mandoc =
        run_tool({mandoc_tool.path, "-T", "lint", "-W", "warning", LOGICAL_OPERATORS_MANUAL_PAGE});
    EXPECT_TRUE(succeeded(mandoc)) << mandoc;
    EXPECT_EQ(mandoc.output + mandoc.error, "") << mandoc;

    const blackbox::Outcome groff =
        run_tool({groff_tool.path, "-man", "-ww", "-z", LOGICAL_OPERATORS_MANUAL_PAGE});
    EXPECT_TRUE(succeeded(groff)) << groff;
    EXPECT_EQ(groff.output + groff.error, "") << groff;
}

// A test of one release file; skipped where that file cannot be made here.
class ReleaseFileTest : public testing::Test {
  protected:
    ReleaseFileTest(std::string unavailable, fs::path file)
        : unavailable_(std::move(unavailable)), file_(std::move(file))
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

// The Debian packages: one for the architecture of the machine that makes
// it, and one for each architecture of cmake/architectures.txt, cross-built,
// whose program runs here under the emulator that the table names. Each is
// examined alike.
struct DebianPackage {
    std::string name;
    std::string workflow;
    std::string label;                 // its file's, in the workflow's list
    std::string architecture;          // as its control file names it; "" for the machine's own
    std::vector<std::string> emulator; // what runs its program here, if it does not run by itself
    // What its program must be; for the native one, what the build's own is.
    std::optional<blackbox::ElfHeader> elf_header;

    friend void PrintTo(const DebianPackage &row, std::ostream *stream) { *stream << row.name; }
};

class DebianPackageTest : public testing::WithParamInterface<DebianPackage>,
                          public ReleaseFileTest {
  protected:
    DebianPackageTest()
        : ReleaseFileTest(unavailable(workflow_named(GetParam().workflow)),
                          first_made(workflow_named(GetParam().workflow), GetParam().label))
    {
    }

    std::string field(const std::string &name)
    {
        const blackbox::Outcome outcome =
            run_tool({blackbox::tool("dpkg-deb").path, "--field", file_.string(), name});
        EXPECT_TRUE(succeeded(outcome)) << outcome;
        return outcome.output;
    }

    // Installs the package below `root`, as dpkg would below /.
    void install_into(const ScratchFolder &root)
    {
        const blackbox::Outcome extracted = run_tool(
            {blackbox::tool("dpkg-deb").path, "--extract", file_.string(), root.path().string()});
        ASSERT_TRUE(succeeded(extracted)) << extracted;
    }
};

// The architectures of cmake/architectures.txt, each cross-built into a .deb
// by its package-deb-<architecture> workflow.
struct CrossArchitecture {
    std::string name;                  // as Debian names it
    std::vector<std::string> emulator; // what runs its programs here
    blackbox::ElfHeader elf_header;    // what its programs must be
};

const std::vector<CrossArchitecture> &cross_architectures()
{
    static const std::vector<CrossArchitecture> listed = {
#include "release_architectures.inc"
    };
    return listed;
}

std::vector<DebianPackage> debian_packages()
{
    std::vector<DebianPackage> rows = {
        DebianPackage{"Native", "package-deb", "DebianPackage", "", {}, std::nullopt}};
    std::transform(cross_architectures().begin(), cross_architectures().end(),
                   std::back_inserter(rows), [](const CrossArchitecture &cross) {
                       return DebianPackage{row_name(cross.name),
                                            "package-deb-" + cross.name,
                                            row_name(cross.name) + "DebianPackage",
                                            cross.name,
                                            cross.emulator,
                                            cross.elf_header};
                   });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, DebianPackageTest, testing::ValuesIn(debian_packages()),
                         CaseName());

TEST_P(DebianPackageTest, PassesLintianWithNoErrorOrWarning)
{
    REQUIRE_TOOL(lintian, "lintian");
    const blackbox::Outcome outcome =
        run_lintian(lintian, {"--pedantic", "--fail-on", "error,warning,pedantic", file_.string()});
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    for (const std::string &line : lines_of(outcome.output)) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0 ||
                     line.rfind("P: ", 0) == 0)
            << line;
    }
}

TEST_P(DebianPackageTest, NamesItselfAndWhatItNeeds)
{
    std::string architecture = GetParam().architecture;
    if (architecture.empty()) {
        REQUIRE_TOOL(dpkg, "dpkg");
        const blackbox::Outcome own = run_tool({dpkg.path, "--print-architecture"});
        ASSERT_TRUE(succeeded(own)) << own;
        architecture = own.output.substr(0, own.output.find('\n'));
    }
    EXPECT_EQ(field("Architecture"), architecture + "\n");
    EXPECT_EQ(field("Package"), "logical-operators\n");
    EXPECT_EQ(field("Version"), version + "\n");
    EXPECT_EQ(field("Maintainer"), maintainer + "\n");
    EXPECT_EQ(field("Section"), "education\n");
    EXPECT_EQ(field("Priority"), "optional\n");
    // Computed by dpkg-shlibdeps from what the program links: the packages
    // of the package's own architecture, not the cross compiler's copies.
    const std::string depends = field("Depends");
    EXPECT_TRUE(contains(depends, "libc6 (>= ")) << depends;
    EXPECT_TRUE(contains(depends, "libstdc++6 (>= ")) << depends;
    EXPECT_FALSE(contains(depends, "-cross")) << depends;
    const std::vector<std::string> described = lines_of(field("Description"));
    ASSERT_GE(described.size(), 2U);
    EXPECT_EQ(described[0], description);
}

TEST_P(DebianPackageTest, InstallsTheProgramItsManualPageItsCopyrightAndTheLessonsSource)
{
    ScratchFolder root;
    ASSERT_NO_FATAL_FAILURE(install_into(root));

    std::set<std::string> expected_files = {
        "usr/bin/logical-operators",
        "usr/share/doc/logical-operators/answer-key.txt",
        "usr/share/doc/logical-operators/changelog.gz",
        "usr/share/doc/logical-operators/copyright",
        "usr/share/doc/logical-operators/examples/BUILD.txt",
        "usr/share/doc/logical-operators/examples/main.cpp",
        "usr/share/doc/logical-operators/examples/platform/console_title.hpp",
        "usr/share/doc/logical-operators/examples/platform/console_title_posix.cpp",
        "usr/share/doc/logical-operators/examples/platform/output_status.cpp",
        "usr/share/doc/logical-operators/examples/platform/output_status.hpp",
        "usr/share/doc/logical-operators/lesson.txt",
        "usr/share/doc/logical-operators/teaching.txt",
        "usr/share/doc/logical-operators/worksheet.txt",
        "usr/share/man/man1/logical-operators.1.gz",
    };
    // Each translation beside the English, named as Debian names them.
    for (const std::string &language : release_languages) {
        for (const char *text : {"answer-key", "lesson", "teaching", "worksheet"}) {
            expected_files.insert("usr/share/doc/logical-operators/" + std::string(text) + "." +
                                  language + ".txt");
        }
        expected_files.insert("usr/share/doc/logical-operators/examples/BUILD." + language +
                              ".txt");
        expected_files.insert("usr/share/man/" + language + "/man1/logical-operators.1.gz");
    }
    EXPECT_EQ(files_below(root.path()), expected_files);
    const std::string examples = "usr/share/doc/logical-operators/examples/";
    for (const std::string &file : expected_files) {
        if (file.rfind(examples, 0) == 0 && !name_matches(file, "*.txt")) {
            const std::string source = file.substr(examples.size());
            const std::string expected = read_file(source_dir / source);
            EXPECT_FALSE(expected.empty()) << source;
            EXPECT_EQ(read_file(root.path() / file), expected) << source;
        }
    }

    const blackbox::Tool &gzip = blackbox::tool("gzip");
    const blackbox::Outcome page = run_tool(
        {gzip.path, "-dc", (root.path() / "usr/share/man/man1/logical-operators.1.gz").string()});
    ASSERT_TRUE(succeeded(page)) << page;
    EXPECT_EQ(page.output, read_file(LOGICAL_OPERATORS_MANUAL_PAGE));
    EXPECT_TRUE(contains(page.output, "logical-operators " + version)) << page.output;
    // The page sends its reader to the source where the package put it.
    EXPECT_TRUE(
        contains(page.output, "\n.I /usr/share/doc/logical\\-operators/examples/main.cpp\n"))
        << page.output;

    // Debian's machine-readable format, with the license's own words.
    const std::string copyright =
        read_file(root.path() / "usr/share/doc/logical-operators/copyright");
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0U)
        << copyright;
    EXPECT_TRUE(contains(copyright, "\nLicense: Expat\n")) << copyright;
    for (const std::string &line : lines_of(read_file(source_dir / "LICENSE"))) {
        if (line.empty() || line.rfind("Copyright", 0) == 0 || line == "MIT License") {
            continue;
        }
        EXPECT_TRUE(contains(copyright, "\n " + line + "\n")) << line;
    }
    const std::string years_and_holder = copyright_line.substr(copyright_line.rfind(") ") + 2);
    EXPECT_TRUE(contains(copyright, "\nCopyright: " + years_and_holder + "\n")) << copyright;

    const blackbox::Outcome changelog =
        run_tool({gzip.path, "-dc",
                  (root.path() / "usr/share/doc/logical-operators/changelog.gz").string()});
    ASSERT_TRUE(succeeded(changelog)) << changelog;
    EXPECT_EQ(changelog.output.rfind("logical-operators (" + version + ") ", 0), 0U)
        << changelog.output;
}

// As the system that loads it reads it. Under qemu-user a program for
// another ABI (armel's soft floats) may run, where the emulator finds that
// ABI's loader, and still not start on the system that the package is for.
TEST_P(DebianPackageTest, ItsProgramIsBuiltForTheMachineAndTheAbiOfItsArchitecture)
{
    REQUIRE_TOOL(readelf, "readelf");
    ScratchFolder root;
    ASSERT_NO_FATAL_FAILURE(install_into(root));
    const blackbox::ElfHeader expected =
        GetParam().elf_header ? *GetParam().elf_header
                              : blackbox::read_elf_header(readelf, LOGICAL_OPERATORS_PROGRAM);
    ASSERT_FALSE(expected.machine.empty()) << LOGICAL_OPERATORS_PROGRAM;
    blackbox::expect_elf_header(readelf, (root.path() / "usr/bin/logical-operators").string(),
                                expected);
}

TEST_P(DebianPackageTest, ItsInstalledProgramWritesTheFourLines)
{
    ScratchFolder root;
    ASSERT_NO_FATAL_FAILURE(install_into(root));
    blackbox::Launch program;
    program.command = GetParam().emulator;
    if (!program.command.empty()) {
        REQUIRE_TOOL(emulator, program.command.front());
        program.command.front() = emulator.path;
    }
    program.command.push_back((root.path() / "usr/bin/logical-operators").string());
    const blackbox::Outcome ran = blackbox::run(program);
    EXPECT_TRUE(succeeded(ran)) << ran;
    EXPECT_EQ(ran.output, expected_output()) << ran;
    EXPECT_EQ(ran.error, "") << ran;
}

class SourceTarballTest : public ReleaseFileTest {
  protected:
    SourceTarballTest()
        : ReleaseFileTest(unavailable(workflow_named("package-deb")),
                          first_made(workflow_named("package-deb"), "SourceTarball"))
    {
    }

    const std::string folder_ = "logical-operators-" + version;
};

TEST_F(SourceTarballTest, HoldsTheTrackedFilesInOneFolder)
{
    if (!fs::exists(source_dir / ".git")) {
        GTEST_SKIP() << "the sources are not a git checkout, so what is tracked is unknown";
    }
    const blackbox::Tool &git_tool = blackbox::tool("git");
    const blackbox::Outcome tracked = run_tool(
        {git_tool.path, "-C", source_dir.string(), "-c", "core.quotePath=false", "ls-files"});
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

// As git archive writes them: root's, 0644, or 0755 for a folder and for
// what git records as executable, whatever the file system showed.
TEST_F(SourceTarballTest, ItsMembersAreRootsWithTheModesGitRecords)
{
    REQUIRE_TOOL(tar, "tar");
    const blackbox::Tool &git_tool = blackbox::tool("git");
    const blackbox::Outcome tree =
        run_tool({git_tool.path, "-C", first_origin.string(), "-c", "core.quotePath=false",
                  "ls-tree", "-r", "-t", "HEAD"});
    ASSERT_TRUE(succeeded(tree)) << tree;
    std::map<std::string, std::string> expected = {{folder_ + "/", "drwxr-xr-x"}};
    for (const std::string &line : lines_of(tree.output)) {
        const std::string mode = line.substr(0, line.find(' '));
        const std::string name = folder_ + "/" + line.substr(line.find('\t') + 1);
        expected[mode == "040000" ? name + "/" : name] = mode == "040000"   ? "drwxr-xr-x"
                                                         : mode == "100755" ? "-rwxr-xr-x"
                                                                            : "-rw-r--r--";
    }
    ASSERT_GT(expected.size(), 10U) << tree;

    const blackbox::Outcome listed =
        run_tool({tar.path, "--list", "--verbose", "--numeric-owner", "--file", file_.string()});
    ASSERT_TRUE(succeeded(listed)) << listed;
    std::map<std::string, std::string> modes;
    for (const std::string &line : lines_of(listed.output)) {
        std::istringstream fields(line);
        std::string mode;
        std::string owner;
        std::string size;
        std::string date;
        std::string time;
        std::string name;
        fields >> mode >> owner >> size >> date >> time >> name;
        EXPECT_EQ(owner, "0/0") << line;
        modes[name] = mode;
    }
    EXPECT_EQ(modes, expected);
}

// How a verifier checks a tarball without CMake: it names its commit, and is
// git archive of that commit, gzipped, byte for byte.
TEST_F(SourceTarballTest, IsGitArchiveOfTheCommitItNames)
{
    REQUIRE_TOOL(git_tool, "git");
    REQUIRE_TOOL(gzip, "gzip");
    ScratchFolder scratch;
    const fs::path named = scratch.path() / "commit";
    const blackbox::Outcome read =
        run_tool({"sh", "-c", R"("$1" -dc "$2" | "$3" get-tar-commit-id > "$4")", "sh", gzip.path,
                  file_.string(), git_tool.path, named.string()});
    ASSERT_TRUE(succeeded(read)) << read;
    const blackbox::Outcome head =
        run_tool({git_tool.path, "-C", first_origin.string(), "rev-parse", "HEAD"});
    ASSERT_TRUE(succeeded(head)) << head;
    EXPECT_EQ(read_file(named), head.output);

    const fs::path archived = scratch.path() / tarball_name;
    const std::string commit = head.output.substr(0, head.output.find('\n'));
    const blackbox::Outcome made = run_tool(
        {"sh", "-c",
         R"("$1" -C "$2" -c tar.umask=0022 archive --format=tar "--prefix=$3/" "$4" | "$5" -9n > "$6")",
         "sh", git_tool.path, first_origin.string(), folder_, commit, gzip.path,
         archived.string()});
    ASSERT_TRUE(succeeded(made)) << made;
    expect_same_bytes(file_, archived);
}

// As GNU's `make distcheck` does: the release builds and passes its tests on
// its own, with nothing from the tree it was made from, the Windows tests
// twice over. The README's test command makes no release file, and stays
// below 1 GiB. CI runs it here alone, in the tarball of its clone's commit.
TEST_F(SourceTarballTest, PassesTheReadmesTestCommand)
{
    ScratchFolder unpacked;
    extract_archive(file_, unpacked.path());
    const fs::path tree = unpacked.path() / folder_;
    const blackbox::Outcome outcome =
        run_tool({cmake, "-E", "chdir", tree.string(), cmake, "--workflow", "--preset", "default"});
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_TRUE(contains(outcome.output, "100% tests passed")) << outcome;
    // The Windows tests twice over, so that their Wine session can start again.
    const blackbox::Outcome again =
        run_tool({cmake, "-E", "chdir", tree.string(), "ctest", "--preset", "default", "-R",
                  "^win32\\.", "--repeat", "until-fail:2"});
    EXPECT_TRUE(succeeded(again)) << again;
    EXPECT_TRUE(contains(again.output, "100% tests passed")) << again;

    // Symbolic links are not followed: the Wine prefix links to /.
    for (const auto &entry : fs::recursive_directory_iterator(tree / "build")) {
        EXPECT_FALSE(entry.is_regular_file() &&
                     is_release_archive(entry.path().filename().string()))
            << entry.path();
    }
    REQUIRE_TOOL(du, "du");
    const blackbox::Outcome size =
        run_tool({du.path, "--summarize", "--block-size=1", (tree / "build").string()});
    ASSERT_TRUE(succeeded(size)) << size;
    EXPECT_LT(std::stoull(size.output), 1ULL << 30U) << size;
}

// An unpacked source tarball is no git checkout, even inside one of another
// project: it makes no source tarball, and says why.
TEST_F(SourceTarballTest, IsNotMadeAgainOutsideACheckout)
{
    REQUIRE_TOOL(git_tool, "git");
    ScratchFolder scratch;
    const blackbox::Outcome init =
        run_tool({git_tool.path, "-C", scratch.path().string(), "init", "-q"});
    ASSERT_TRUE(succeeded(init)) << init;
    extract_archive(file_, scratch.path());
    const fs::path tree = scratch.path() / folder_;
    const blackbox::Outcome configured =
        run_tool({cmake, "-E", "chdir", tree.string(), cmake, "--preset", "package"});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome made = run_tool(
        {cmake, "-E", "chdir", tree.string(), cmake, "--build", "--preset", "source-tarball"});
    EXPECT_TRUE(succeeded(made)) << made;
    EXPECT_TRUE(contains(made.output + made.error, "No source tarball: " + tree.string() +
                                                       " is not a git checkout of its own"))
        << made;
    EXPECT_FALSE(fs::exists(tree / "build/package" / tarball_name));
}

// How a user checks a release: made again from its own source tarball, the
// .deb and the zip come out the same, byte for byte; the tarball, which comes
// from a commit, is not made there, and the workflow says why. One row for
// each release workflow, skipped where that workflow cannot run here.
class SourceTarballWorkflowTest : public testing::TestWithParam<Workflow> {};

TEST_P(SourceTarballWorkflowTest, MakesTheSameReleaseFilesAgain)
{
    for (const std::string &why :
         {unavailable(workflow_named("package-deb")), unavailable(GetParam())}) {
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    const fs::path tarball = first_made(workflow_named("package-deb"), "SourceTarball");
    ASSERT_TRUE(fs::exists(tarball)) << tarball;
    ScratchFolder unpacked;
    extract_archive(tarball, unpacked.path());
    const fs::path tree = unpacked.path() / ("logical-operators-" + version);
    // Without the tests, which leave the package as it is.
    const blackbox::Outcome outcome = run_tool(
        {cmake, "-E", "chdir", tree.string(), cmake, "--workflow", "--preset", GetParam().name},
        {{"DEB_BUILD_OPTIONS", "nocheck"}});
    ASSERT_TRUE(succeeded(outcome)) << outcome;
    for (const ReleaseFile &file : GetParam().files) {
        if (file.name == tarball_name) {
            EXPECT_FALSE(fs::exists(tree / GetParam().folder / tarball_name));
            EXPECT_TRUE(contains(outcome.output + outcome.error,
                                 "No source tarball: " + tree.string() + " is not a git checkout"))
                << outcome;
            continue;
        }
        expect_same_bytes(made_file(tree, GetParam(), file),
                          made_file(first_release, GetParam(), file));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SourceTarballWorkflowTest, testing::ValuesIn(workflows()),
                         [](const testing::TestParamInfo<Workflow> &row) {
                             return row_name(row.param.name);
                         });

// As a Debian developer builds the package: dpkg-buildpackage at the top of
// the tree (here the unpacked source tarball, the files of a fresh clone),
// natively and cross-built, without the tests, makes the workflows' .debs,
// byte for byte, beside the tree.
struct DeveloperBuild {
    std::string name;
    std::string workflow;
    std::string label; // the workflow's .deb
    std::vector<std::string> options;

    friend void PrintTo(const DeveloperBuild &row, std::ostream *stream) { *stream << row.name; }
};

class DpkgBuildpackageTest : public testing::TestWithParam<DeveloperBuild> {};

TEST_P(DpkgBuildpackageTest, MakesTheWorkflowsDebAtTheTopOfTheTree)
{
    for (const std::string &why : {unavailable(workflow_named("package-deb")),
                                   unavailable(workflow_named(GetParam().workflow))}) {
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    REQUIRE_TOOL(dpkg_buildpackage, "dpkg-buildpackage");
    const fs::path released = first_made(workflow_named(GetParam().workflow), GetParam().label);
    ASSERT_TRUE(fs::exists(released)) << released;
    ScratchFolder unpacked;
    extract_archive(first_made(workflow_named("package-deb"), "SourceTarball"), unpacked.path());
    const fs::path tree = unpacked.path() / ("logical-operators-" + version);
    std::vector<std::string> command = {
        cmake, "-E", "chdir", tree.string(), dpkg_buildpackage.path, "-us", "-uc", "-b"};
    command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
    const blackbox::Outcome built = run_tool(command, {{"DEB_BUILD_OPTIONS", "nocheck"}});
    ASSERT_TRUE(succeeded(built)) << built;
    expect_same_bytes(unpacked.path() / released.filename(), released);
}

std::vector<DeveloperBuild> developer_builds()
{
    std::vector<DeveloperBuild> rows = {
        DeveloperBuild{"Native", "package-deb", "DebianPackage", {}}};
    std::transform(cross_architectures().begin(), cross_architectures().end(),
                   std::back_inserter(rows), [](const CrossArchitecture &cross) {
                       return DeveloperBuild{row_name(cross.name),
                                             "package-deb-" + cross.name,
                                             row_name(cross.name) + "DebianPackage",
                                             {"--host-arch", cross.name, "-Pcross,nocheck"}};
                   });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, DpkgBuildpackageTest, testing::ValuesIn(developer_builds()),
                         CaseName());

// As Debian's build machines build it: in a minimal chroot of this machine's
// Debian release that holds build-essential and nothing else until apt
// installs debian/control's Build-Depends, so that one missing there fails
// the build; the tests run, in a mount and PID namespace of the test's own
// (so that nothing mounted there outlives it), and the .deb is the release's.
// It needs root, debootstrap and Debian's package archive.
TEST(MinimalChrootTest, MakesTheReleasesDebWithOnlyBuildEssentialAndTheBuildDepends)
{
    const std::string why = unavailable(workflow_named("package-deb"));
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    REQUIRE_TOOL(debootstrap, "debootstrap");
    REQUIRE_TOOL(unshare, "unshare");
    const blackbox::Outcome user = run_tool({"id", "-u"});
    if (user.output != "0\n") {
        GTEST_SKIP() << "debootstrap and chroot need root";
    }
    const std::string os_release = read_file("/etc/os-release");
    std::smatch codename;
    if (!std::regex_search(os_release, codename, std::regex("\nVERSION_CODENAME=([a-z]+)\n"))) {
        GTEST_SKIP() << "/etc/os-release names no Debian release to bootstrap";
    }
    const fs::path released = first_made(workflow_named("package-deb"), "DebianPackage");
    ASSERT_TRUE(fs::exists(released)) << released;

    ScratchFolder scratch("chroot");
    const fs::path root = scratch.path() / "root";
    const blackbox::Outcome bootstrapped =
        run_tool({debootstrap.path, "--variant=minbase", "--include=build-essential",
                  codename[1].str(), root.string()});
    if (!succeeded(bootstrapped)) {
        GTEST_SKIP() << "debootstrap could not make the chroot: " << bootstrapped;
    }
    fs::create_directories(root / "build");
    extract_archive(first_made(workflow_named("package-deb"), "SourceTarball"), root / "build");

    const blackbox::Outcome built =
        run_tool({unshare.path, "--mount", "--pid", "--fork", "sh", "-c",
                  R"(set -e
mount -t proc proc "$1/proc"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
chroot "$1" sh -ec 'cd "/build/$1"
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get build-dep -q -y --no-install-recommends ./
dpkg-buildpackage -us -uc -b' sh "$2")",
                  "sh", root.string(), "logical-operators-" + version});
    ASSERT_TRUE(succeeded(built)) << built;
    EXPECT_TRUE(says(built, "100% tests passed")) << built;
    expect_same_bytes(root / "build" / released.filename(), released);
}

// Whatever else a checkout of the release's commit holds, and whichever kind
// of checkout it is, its source tarball holds what git tracks there, and the
// same bytes. Only a change to a tracked file that is not committed draws a
// warning, which names it.
struct Checkout {
    const char *name;
    // Turns the clone `repository` of the release's commit into the checkout
    // to package; returns that checkout's folder.
    fs::path (*prepare)(const fs::path &repository, const ScratchFolder &scratch);
    const char *warned_about; // the file the warning names, or none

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
    std::vector<std::string> command = {blackbox::tool("git").path,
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

// A clone whose main.cpp holds an edit that git is told not to look at:
// `flag` is git update-index's --skip-worktree or --assume-unchanged.
fs::path with_an_edit_git_is_told_to_skip(const fs::path &repository, const std::string &flag)
{
    run_git(repository, {"update-index", flag, "main.cpp"});
    std::ofstream(repository / "main.cpp", std::ios::app) << "// an edit\n";
    EXPECT_EQ(git_output(repository, {"status", "--porcelain"}), "");
    return repository;
}

const Checkout skip_worktree_checkout{"WithAnEditGitSkips",
                                      [](const fs::path &repository, const ScratchFolder &) {
                                          return with_an_edit_git_is_told_to_skip(
                                              repository, "--skip-worktree");
                                      },
                                      "main.cpp"};
const Checkout assume_unchanged_checkout{"WithAnEditGitAssumesUnchanged",
                                         [](const fs::path &repository, const ScratchFolder &) {
                                             return with_an_edit_git_is_told_to_skip(
                                                 repository, "--assume-unchanged");
                                         },
                                         "main.cpp"};

class SourceTarballCheckoutTest : public testing::TestWithParam<Checkout> {};

TEST_P(SourceTarballCheckoutTest, HoldsExactlyTheTrackedFilesAndTheSameBytes)
{
    const std::string why = unavailable(workflow_named("package-deb"));
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const fs::path released = first_made(workflow_named("package-deb"), "SourceTarball");
    ASSERT_TRUE(fs::exists(released)) << released;

    // A clone of the commit the release was made from.
    ScratchFolder scratch;
    const fs::path repository = scratch.path() / "clone";
    run_git(scratch.path(), {"clone", "-q", first_origin.string(), repository.string()});
    const fs::path checkout = GetParam().prepare(repository, scratch);
    ASSERT_FALSE(HasFatalFailure());

    const blackbox::Outcome configured =
        run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset", "package"});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome packaged = run_tool(
        {cmake, "-E", "chdir", checkout.string(), cmake, "--build", "--preset", "source-tarball"});
    ASSERT_TRUE(succeeded(packaged)) << packaged;
    const fs::path tarball = checkout / "build/package" / tarball_name;
    const std::string said = packaged.output + packaged.error;
    const std::string warning = "changes to tracked files are not in it";
    if (GetParam().warned_about == nullptr) {
        EXPECT_FALSE(contains(said, warning)) << packaged;
    } else {
        EXPECT_TRUE(contains(said, warning)) << packaged;
        EXPECT_TRUE(contains(said, std::string(" ") + GetParam().warned_about + "\n")) << packaged;
    }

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
                 },
                 nullptr},
        Checkout{"WithAnUntrackedFile",
                 [](const fs::path &repository, const ScratchFolder &) {
                     write_file(repository / "notes.txt", "not for the release\n");
                     EXPECT_EQ(git_output(repository, {"status", "--porcelain"}), "?? notes.txt\n");
                     return repository;
                 },
                 nullptr},
        // Its .git is a file that names the clone's folder.
        Checkout{"AWorktree",
                 [](const fs::path &repository, const ScratchFolder &scratch) {
                     fs::path worktree = scratch.path() / "worktree";
                     run_git(repository, {"worktree", "add", "-q", "--detach", worktree.string()});
                     EXPECT_TRUE(fs::is_regular_file(worktree / ".git")) << worktree;
                     return worktree;
                 },
                 nullptr},
        // The tarball holds the commit; the edit is named, and left out.
        Checkout{"WithAnUncommittedChange",
                 [](const fs::path &repository, const ScratchFolder &) {
                     std::ofstream(repository / "main.cpp", std::ios::app) << "// an edit\n";
                     EXPECT_EQ(git_output(repository, {"status", "--porcelain"}), " M main.cpp\n");
                     return repository;
                 },
                 "main.cpp"},
        // `git replace` has the release's commit read as another, whose
        // main.cpp differs: the tarball still names the release's commit,
        // and holds it, and the work tree's main.cpp is a change.
        Checkout{
            "WithTheCommitReplaced",
            [](const fs::path &repository, const ScratchFolder &) {
                const std::string released = git_output(repository, {"rev-parse", "HEAD"});
                std::ofstream(repository / "main.cpp", std::ios::app) << "// an edit\n";
                run_git(repository, {"commit", "-q", "-a", "-m", "Another"});
                run_git(repository, {"replace", released.substr(0, released.find('\n')), "HEAD"});
                run_git(repository, {"checkout", "-q", released.substr(0, released.find('\n'))});
                return repository;
            },
            "main.cpp"},
        skip_worktree_checkout, assume_unchanged_checkout),
    CaseName());

// A package step that fails leaves no package of that name in the build
// folder: not an earlier make's, which a user would take for this one's; and
// it leaves the packages of other architectures alone.
TEST(FailedPackageStepTest, LeavesNoPackageInTheBuildFolder)
{
    const std::string why = unavailable(workflow_named("package-deb"));
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = scratch.path() / "clone";
    run_git(scratch.path(), {"clone", "-q", first_origin.string(), checkout.string()});
    ASSERT_FALSE(HasFatalFailure());
    const auto in_checkout = [&](std::vector<std::string> command) {
        command.insert(command.begin(), {cmake, "-E", "chdir", checkout.string()});
        return command;
    };
    const auto debs = [&] {
        std::set<std::string> found;
        for (const auto &entry : fs::directory_iterator(checkout / "build/package")) {
            if (name_matches(entry.path().filename().string(), "*.deb")) {
                found.insert(entry.path().filename().string());
            }
        }
        return found;
    };

    // Without the tests, which leave the package as it is.
    for (const std::vector<std::string> &step :
         {std::vector<std::string>{cmake, "--preset", "package"},
          std::vector<std::string>{cmake, "--build", "--preset", "package-deb"}}) {
        const blackbox::Outcome done =
            run_tool(in_checkout(step), {{"DEB_BUILD_OPTIONS", "nocheck"}});
        ASSERT_TRUE(succeeded(done)) << done;
    }
    ASSERT_EQ(debs().size(), 1U);
    // Another architecture's, made in the same folder, is not this one's.
    const std::string other = "logical-operators_" + version + "_mips64el.deb";
    write_file(checkout / "build/package" / other, "another make's\n");

    const blackbox::Outcome failed =
        run_tool(in_checkout({cmake, "--build", "--preset", "package-deb"}),
                 {{"SOURCE_DATE_EPOCH", "soon"}});
    EXPECT_FALSE(succeeded(failed)) << failed;
    EXPECT_TRUE(contains(failed.output + failed.error, "SOURCE_DATE_EPOCH must be a number"))
        << failed;
    EXPECT_EQ(debs(), std::set<std::string>{other}) << failed;
}

// A clone of the release's commit, in `scratch`.
fs::path clone_of_release(const ScratchFolder &scratch)
{
    fs::path checkout = scratch.path() / "clone";
    run_git(scratch.path(), {"clone", "-q", first_origin.string(), checkout.string()});
    return checkout;
}

// The files in `folder` named as release files are, of any version and
// architecture, and the parts of one.
std::set<std::string> release_named_files(const fs::path &folder)
{
    static const std::regex release_name(
        R"(logical-operators[-_][^/]*\.(deb|tar\.gz|zip)(\.part)?)");
    std::set<std::string> found;
    std::error_code missing;
    for (const auto &entry : fs::directory_iterator(folder, missing)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && std::regex_match(name, release_name)) {
            found.insert(name);
        }
    }
    return found;
}

blackbox::Outcome run_workflow(const fs::path &checkout, const std::string &workflow,
                               std::vector<blackbox::EnvironmentChange> environment = {})
{
    return run_tool(
        {cmake, "-E", "chdir", checkout.string(), cmake, "--workflow", "--preset", workflow},
        std::move(environment));
}

// A release make that fails, before it builds (where NEWS.md and
// debian/changelog disagree, say), in the build or in the tests that
// dpkg-buildpackage runs, leaves no file of a release's name in its
// folder: not the files of an earlier make (another version's, another
// architecture's, a part of one), which a user would take for this one's.
struct FailedMake {
    const char *name;
    const char *file; // changed, and committed, so that the release holds it
    std::string (*change)(const std::string &text);
    const char *said; // what the workflow says of why it failed
    // What it leaves in the build folder for the release maker, as the
    // message names it: the file and how it begins; or nothing.
    const char *left = nullptr;
    const char *left_begins = nullptr;

    friend void PrintTo(const FailedMake &row, std::ostream *stream) { *stream << row.name; }
};

class FailedMakeTest : public testing::TestWithParam<FailedMake> {};

TEST_P(FailedMakeTest, LeavesNoFileOfAReleasesName)
{
    const std::string why = unavailable(workflow_named("package-deb"));
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = checkout / GetParam().file;
    write_file(file, GetParam().change(read_file(file)));
    run_git(checkout, {"commit", "-q", "-a", "-m", "Broken"});
    const fs::path folder = checkout / "build/package";
    const std::set<std::string> earlier = {
        "logical-operators_0.9.0_amd64.deb", "logical-operators_" + version + "_amd64.deb",
        "logical-operators_" + version + "_mips64el.deb", tarball_name, tarball_name + ".part"};
    for (const std::string &name : earlier) {
        write_file(folder / name, "an earlier make's\n");
    }
    ASSERT_EQ(release_named_files(folder), earlier);
    // An everyday configure reads nothing of the release's agreement.
    const blackbox::Outcome plain =
        run_tool({cmake, "-S", checkout.string(), "-B", (checkout / "build/plain").string()});
    EXPECT_TRUE(succeeded(plain)) << plain;

    const blackbox::Outcome made = run_workflow(checkout, "package-deb");
    EXPECT_FALSE(succeeded(made)) << made;
    EXPECT_TRUE(says(made, GetParam().said)) << made;
    EXPECT_EQ(release_named_files(folder), std::set<std::string>{}) << made;
    if (GetParam().left != nullptr) {
        EXPECT_TRUE(says(made, (folder / GetParam().left).string())) << made;
        EXPECT_EQ(read_file(folder / GetParam().left).rfind(GetParam().left_begins, 0), 0U) << made;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedMakeTest,
    testing::Values(FailedMake{"WhereTheNewsIsNotThisVersions", "NEWS.md",
                               [](const std::string &text) {
                                   return std::string(text).replace(text.find("\n## "), 4,
                                                                    "\n## 0.");
                               },
                               "NEWS.md's newest section is headed"},
                    // NEWS.md changed, and debian/changelog not with it.
                    FailedMake{"WhereTheDebianChangelogDisagreesWithTheNews", "NEWS.md",
                               [](const std::string &text) {
                                   const std::string item = "- First release.";
                                   return std::string(text).replace(text.find(item), item.size(),
                                                                    "- The first release.");
                               },
                               "debian/changelog's newest entry is not NEWS.md's newest section",
                               "debian-changelog-entry",
                               "logical-operators (" LOGICAL_OPERATORS_VERSION
                               ") unstable; urgency=medium\n\n  * The first release.\n"},
                    FailedMake{
                        "InTheBuild", "main.cpp",
                        [](const std::string &text) { return text + "#error broken on purpose\n"; },
                        "broken on purpose"},
                    FailedMake{"InTheTests", "main.cpp",
                               [](const std::string &text) {
                                   const std::string line = "Line 1 - Condition is true";
                                   return std::string(text).replace(text.find(line), line.size(),
                                                                    "Line 1 - Condition holds");
                               },
                               "tests failed"}),
    CaseName());

// A release step that would make a file that is not what HACKING.md promises
// stops, saying why, and leaves none: a program without the hardening (here
// the packager's flags take the stack protector away), or a time that the
// archive's format cannot hold, which it would write as another.
struct RefusedRelease {
    const char *name;
    const char *workflow;
    std::vector<blackbox::EnvironmentChange> environment;
    const char *said;

    friend void PrintTo(const RefusedRelease &row, std::ostream *stream) { *stream << row.name; }
};

class RefusedReleaseTest : public testing::TestWithParam<RefusedRelease> {};

// Configured plainly, and then made in an environment that the make alone is
// given: what it reads, it reads as it makes the file, not at configure.
TEST_P(RefusedReleaseTest, StopsSayingWhyAndLeavesNoReleaseFile)
{
    const Workflow &workflow = workflow_named(GetParam().workflow);
    const std::string why = unavailable(workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const blackbox::Outcome configured =
        run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset",
                  workflow.folder.filename().string()});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome made = run_tool({cmake, "-E", "chdir", checkout.string(), cmake,
                                             "--build", "--preset", workflow.build_preset},
                                            GetParam().environment);
    EXPECT_FALSE(succeeded(made)) << made;
    EXPECT_TRUE(says(made, GetParam().said)) << made;
    EXPECT_EQ(release_named_files(checkout / workflow.folder), std::set<std::string>{}) << made;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedReleaseTest,
    testing::Values(RefusedRelease{"UnprotectedProgram",
                                   "package-deb",
                                   {{"DEB_CXXFLAGS_APPEND", "-fno-stack-protector"},
                                    {"DEB_BUILD_OPTIONS", "nocheck"}},
                                   "lacks the hardening HACKING.md promises:\n  Stack protected\n"},
                    RefusedRelease{"DebAfter2446",
                                   "package-deb",
                                   {{"SOURCE_DATE_EPOCH", "99999999999"}},
                                   "dpkg-deb dates a .deb's files no later than 15032385535"},
                    RefusedRelease{"ZipAfter2106",
                                   "package-win32",
                                   {{"SOURCE_DATE_EPOCH", "4294967296"}},
                                   "holds the time in 32 bits, up to 4294967295"},
                    RefusedRelease{"ZipBefore1980",
                                   "package-win32",
                                   {{"SOURCE_DATE_EPOCH", "315532799"}},
                                   "a zip's dates begin at 315532800"},
                    // 0 would be written as 1980-01-01 12:01, and a time after
                    // 2107 as 1980-01-01 00:00.
                    RefusedRelease{"WebZipBefore1980",
                                   "package-web",
                                   {{"SOURCE_DATE_EPOCH", "0"}},
                                   "a zip's dates begin at 315532800"},
                    RefusedRelease{"WebZipAfter2107",
                                   "package-web",
                                   {{"SOURCE_DATE_EPOCH", "4354819200"}},
                                   "and end at 4354819198 (2107-12-31 23:59:58 UTC)"}),
    CaseName());

// A release step that fails once it holds its build folder's lock (here
// refusing a SOURCE_DATE_EPOCH) lets go of it: the make right after it in
// that folder runs, and makes its file.
TEST(FailedStepTest, LeavesTheBuildFolderToTheNextMake)
{
    const Workflow &workflow = workflow_named("package-deb");
    const std::string why = unavailable(workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const blackbox::Outcome configured =
        run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset", "package"});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome failed = run_tool(
        {cmake, "-E", "chdir", checkout.string(), cmake, "--build", "--preset", "package-deb"},
        {{"SOURCE_DATE_EPOCH", "soon"}});
    EXPECT_FALSE(succeeded(failed)) << failed;
    EXPECT_TRUE(says(failed, "SOURCE_DATE_EPOCH must be a number")) << failed;

    const blackbox::Outcome next = run_tool(
        {cmake, "-E", "chdir", checkout.string(), cmake, "--build", "--preset", "source-tarball"});
    EXPECT_TRUE(succeeded(next)) << next;
    EXPECT_FALSE(says(next, "is busy")) << next;
    expect_same_bytes(checkout / "build/package" / tarball_name,
                      first_made(workflow, "SourceTarball"));
}

// The tools that a release step runs are the ones configure found: made
// with a PATH that holds none of them, the step makes the same file; and
// where those that configure was given are not there, the step names each,
// with its Debian package, before it starts.
TEST(ReleaseToolsTest, AreTheOnesConfigureFoundWhateverTheMakesPath)
{
    const Workflow &workflow = workflow_named("package-deb");
    const std::string why = unavailable(workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const blackbox::Outcome configured =
        run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset", "package"});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome made = run_tool(
        {cmake, "-E", "chdir", checkout.string(), cmake, "--build", "--preset", "source-tarball"},
        {{"PATH", (scratch.path() / "no-tools").string()}});
    ASSERT_TRUE(succeeded(made)) << made;
    expect_same_bytes(checkout / "build/package" / tarball_name,
                      first_made(workflow, "SourceTarball"));
}

// Here the Windows zip's zip and strip-nondeterminism, which would be run
// only once the zip's program is built.
TEST(ReleaseToolsTest, MissingOnesAreNamedBeforeTheStepStarts)
{
    const Workflow &workflow = workflow_named("package-win32");
    const std::string why = unavailable(workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path gone = scratch.path() / "uninstalled";
    const blackbox::Outcome configured =
        run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset", "win32",
                  "-DLOGICAL_OPERATORS_TOOL_ZIP=" + (gone / "zip").string(),
                  "-DLOGICAL_OPERATORS_TOOL_STRIP_NONDETERMINISM=" +
                      (gone / "strip-nondeterminism").string()});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome made = run_tool(
        {cmake, "-E", "chdir", checkout.string(), cmake, "--build", "--preset", "package-win32"});
    EXPECT_FALSE(succeeded(made)) << made;
    EXPECT_TRUE(says(made, "This release step needs zip (Debian: zip), which is not at " +
                               (gone / "zip").string() +
                               ", where configure found it; and strip-nondeterminism (Debian: "
                               "strip-nondeterminism), which is not at " +
                               (gone / "strip-nondeterminism").string() +
                               ", where configure found it"))
        << made;
    EXPECT_FALSE(says(made, "Built from")) << made;
    EXPECT_EQ(release_named_files(checkout / workflow.folder), std::set<std::string>{}) << made;
}

// Made from a checkout whose work tree holds what its commit does not, the
// .deb is the release's all the same, since it is built from the source
// tarball of the commit; where git would give the tarball other bytes than
// the commit's (line ends that a repository's own attributes ask for), its
// check refuses it, no .deb is made, and the step says why.
struct DebianPackageCheckout {
    Checkout checkout;
    const char *refused; // what the step says where it makes no .deb, or none

    friend void PrintTo(const DebianPackageCheckout &row, std::ostream *stream)
    {
        *stream << row.checkout.name;
    }
};

class DebianPackageCheckoutTest : public testing::TestWithParam<DebianPackageCheckout> {};

TEST_P(DebianPackageCheckoutTest, IsTheReleasesOrNoneAtAll)
{
    const std::string why = unavailable(workflow_named("package-deb"));
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const fs::path released = first_made(workflow_named("package-deb"), "DebianPackage");
    ASSERT_TRUE(fs::exists(released)) << released;
    ScratchFolder scratch;
    const fs::path checkout = GetParam().checkout.prepare(clone_of_release(scratch), scratch);
    ASSERT_FALSE(HasFatalFailure());

    // Without the tests, which leave the package as it is.
    const blackbox::Outcome made =
        run_workflow(checkout, "package-deb", {{"DEB_BUILD_OPTIONS", "nocheck"}});
    const fs::path folder = checkout / "build/package";
    if (GetParam().refused != nullptr) {
        EXPECT_FALSE(succeeded(made)) << made;
        EXPECT_TRUE(says(made, GetParam().refused)) << made;
        EXPECT_EQ(release_named_files(folder), std::set<std::string>{}) << made;
        return;
    }
    ASSERT_TRUE(succeeded(made)) << made;
    expect_same_bytes(find_file(folder, released.filename().string()), released);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebianPackageCheckoutTest,
    testing::Values(DebianPackageCheckout{skip_worktree_checkout, nullptr},
                    DebianPackageCheckout{assume_unchanged_checkout, nullptr},
                    DebianPackageCheckout{
                        Checkout{"WithCrLfAttributes",
                                 [](const fs::path &repository, const ScratchFolder &) {
                                     write_file(repository / ".git/info/attributes",
                                                "* text eol=crlf\n");
                                     fs::remove(repository / "main.cpp");
                                     run_git(repository, {"checkout", "--", "main.cpp"});
                                     return repository;
                                 },
                                 nullptr},
                        "No source tarball to build from"}),
    [](const testing::TestParamInfo<DebianPackageCheckout> &row) {
        return std::string(row.param.checkout.name);
    });

// A disk that fills as a release file is written (here a file system of the
// test's own, in a mount namespace, with less room than the file needs, as
// the build folder): the step fails, saying so, and leaves nothing of the
// file, of its parts or of its work there.
struct DiskFull {
    const char *name;
    const char *workflow;
    std::vector<std::string> step; // release.py's, but for its folders
    const char *file;              // the file's label in the workflow's list

    friend void PrintTo(const DiskFull &row, std::ostream *stream) { *stream << row.name; }
};

class DiskFullTest : public testing::TestWithParam<DiskFull> {};

TEST_P(DiskFullTest, LeavesNothingOfTheFile)
{
    const Workflow &workflow = workflow_named(GetParam().workflow);
    const std::string why = unavailable(workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    REQUIRE_TOOL(unshare, "unshare");
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path disk = scratch.path() / "disk";
    fs::create_directories(disk);
    std::vector<std::string> command = {unshare.path,
                                        "--map-root-user",
                                        "--mount",
                                        "sh",
                                        "-c",
                                        R"(mount -t tmpfs -o size=64k tmpfs "$0" || exit 1
left=$1
shift
"$@"
status=$?
ls -A "$0" > "$left"
exit $status)",
                                        disk.string(),
                                        (scratch.path() / "left").string(),
                                        LOGICAL_OPERATORS_PYTHON,
                                        "-B",
                                        (checkout / "packaging/release.py").string()};
    command.insert(command.end(), GetParam().step.begin(), GetParam().step.end());
    command.insert(command.end(), {"--source", checkout.string(), "--output-dir", disk.string()});
    if (GetParam().step.front() != "tarball") {
        command.insert(command.end(), {"--work", (scratch.path() / "work").string()});
    }
    const blackbox::Outcome made = run_tool(command);
    // Where no namespace or file system could be made, the command never ran.
    if (!fs::exists(scratch.path() / "left")) {
        GTEST_SKIP() << "no file system of the test's own (a user and mount namespace): " << made;
    }
    const fs::path released = first_made(workflow, GetParam().file);
    if (fs::exists(released)) {
        EXPECT_GT(fs::file_size(released), 64U * 1024U) << released << " fits on the disk";
    }
    EXPECT_FALSE(succeeded(made)) << made;
    EXPECT_TRUE(says(made, "No space left on device")) << made;
    EXPECT_EQ(read_file(scratch.path() / "left"), "") << made;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiskFullTest,
    testing::Values(DiskFull{"SourceTarball", "package-deb", {"tarball"}, "SourceTarball"},
                    DiskFull{"WebZip", "package-web", {"web-zip"}, "WebZip"}),
    CaseName());

// A folder whose path CMake misreads stops configure, naming what in it is
// wrong, before anything is built there: under Ninja a '|', with which every
// check of the compiler fails, so that each hardening flag would seem
// refused and the program be built without them; a [ or ] without its
// other half, with which CMake's own lists split wrongly.
struct OddFolder {
    const char *name;
    const char *folder;
    const char *said;

    friend void PrintTo(const OddFolder &row, std::ostream *stream) { *stream << row.name; }
};

class OddFolderTest : public testing::TestWithParam<OddFolder> {};

TEST_P(OddFolderTest, StopsConfigureNamingWhatIsWrong)
{
    REQUIRE_TOOL(ninja, "ninja");
    ScratchFolder scratch;
    const fs::path build = scratch.path() / GetParam().folder / "build";
    const blackbox::Outcome configured =
        run_tool({cmake, "-S", source_dir.string(), "-B", build.string(), "-G", "Ninja"});
    EXPECT_FALSE(succeeded(configured)) << configured;
    EXPECT_TRUE(says(configured, GetParam().said)) << configured;
}

// And so does each configure preset's, in a clone whose path holds it: the
// web preset's, which tries no hardening flag, as any other.
TEST_P(OddFolderTest, StopsEveryPresetsConfigureNamingWhatIsWrong)
{
    ScratchFolder scratch;
    const fs::path checkout = scratch.path() / GetParam().folder / "clone";
    fs::create_directories(checkout.parent_path());
    run_git(checkout.parent_path(), {"clone", "-q", first_origin.string(), checkout.string()});
    ASSERT_FALSE(HasFatalFailure());
    const blackbox::Outcome listed =
        run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--list-presets=configure"});
    ASSERT_TRUE(succeeded(listed)) << listed;
    static const std::regex preset_line(R"re(^\s+"([^"]+)".*)re");
    std::vector<std::string> presets;
    for (const std::string &line : lines_of(listed.output)) {
        std::smatch found;
        if (std::regex_match(line, found, preset_line)) {
            presets.push_back(found[1]);
        }
    }
    ASSERT_GT(presets.size(), 5U) << listed;
    for (const std::string &preset : presets) {
        const blackbox::Outcome configured =
            run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset", preset});
        EXPECT_FALSE(succeeded(configured)) << preset << ": " << configured;
        EXPECT_TRUE(says(configured, GetParam().said)) << preset << ": " << configured;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddFolderTest,
    testing::Values(OddFolder{"Pipe", "a|b",
                              "cannot build with Ninja in a folder whose path holds"},
                    OddFolder{"OpenBracket", "a[b", "holds a '[' without its other"},
                    OddFolder{"CloseBracket", "a]b", "holds a ']' without its other"}),
    CaseName());

class WindowsZipTest : public ReleaseFileTest {
  protected:
    WindowsZipTest()
        : ReleaseFileTest(unavailable(workflow_named("package-win32")),
                          first_made(workflow_named("package-win32"), "WindowsZip"))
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
        folder_ + "/BUILD.txt",      folder_ + "/LICENSE.txt",           folder_ + "/README.txt",
        folder_ + "/answer-key.txt", folder_ + "/logical-operators.exe", folder_ + "/teaching.txt",
        folder_ + "/worksheet.txt",
    };
    for (const std::string &source : lesson_sources) {
        expected.insert(folder_ + "/" + source);
    }
    // Each translation beside the English.
    for (const std::string &language : release_languages) {
        for (const char *text : {"BUILD", "README", "answer-key", "teaching", "worksheet"}) {
            expected.insert(folder_ + "/" + text + "." + language + ".txt");
        }
    }
    EXPECT_EQ(files_below(unpacked_.path()), expected);

    // README.txt and BUILD.txt as the build makes them from README.md.
    ScratchFolder made;
    std::vector<std::string> making = {LOGICAL_OPERATORS_PYTHON,
                                       "-B",
                                       (source_dir / "texts/lesson.py").string(),
                                       "--readme",
                                       (source_dir / "README.md").string(),
                                       "--teaching",
                                       (source_dir / "TEACHING.md").string(),
                                       "--lesson-source",
                                       (source_dir / "main.cpp").string(),
                                       "--templates",
                                       (source_dir / "texts/templates").string(),
                                       "--words",
                                       (source_dir / "texts/words.ini").string(),
                                       "--platform",
                                       "windows",
                                       "--version",
                                       version,
                                       "--copyright",
                                       copyright_line,
                                       "--release-date",
                                       LOGICAL_OPERATORS_RELEASE_DATE,
                                       "--license",
                                       (source_dir / "LICENSE").string(),
                                       "--out",
                                       (made.path() / "texts").string()};
    for (std::size_t i = 1; i < lesson_sources.size(); ++i) {
        making.insert(making.end(), {"--platform-file", lesson_sources[i]});
    }
    const blackbox::Outcome texts_made = run_tool(making);
    ASSERT_TRUE(succeeded(texts_made)) << texts_made;

    // The source as it is, and each text, as Windows' own programs show them.
    std::vector<std::pair<std::string, std::string>> texts = {
        {"README.txt", read_file(made.path() / "texts/README.txt")},
        {"BUILD.txt", read_file(made.path() / "texts/BUILD.txt")},
        {"LICENSE.txt", with_crlf(read_file(source_dir / "LICENSE"))},
    };
    std::transform(lesson_sources.begin(), lesson_sources.end(), std::back_inserter(texts),
                   [](const std::string &source) {
                       return std::make_pair(source, with_crlf(read_file(source_dir / source)));
                   });
    for (const auto &[text, expected_text] : texts) {
        const std::string unpacked = read_file(unpacked_.path() / folder_ / text);
        EXPECT_EQ(unpacked, expected_text) << text;
        for (std::string::size_type at = unpacked.find('\n'); at != std::string::npos;
             at = unpacked.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && unpacked[at - 1] == '\r') << text << ": a bare LF at byte " << at;
        }
        EXPECT_EQ(unpacked.substr(unpacked.size() - 2), "\r\n") << text;
    }

    REQUIRE_TOOL(objdump, "i686-w64-mingw32-objdump");
    const blackbox::Outcome sections = run_tool({objdump.path, "-h", program().string()});
    ASSERT_TRUE(succeeded(sections)) << sections;
    EXPECT_TRUE(contains(sections.output, ".text")) << sections.output;
    EXPECT_FALSE(contains(sections.output, ".debug_")) << sections.output;
}

TEST_F(WindowsZipTest, ItsProgramRunsUnderWineAsBuilt)
{
    REQUIRE_TOOL(wine, "wine");
    const blackbox::Outcome outcome =
        run_tool({wine.path, program().string()}, wine_environment(LOGICAL_OPERATORS_WINEPREFIX));
    EXPECT_TRUE(succeeded(outcome)) << outcome;
    EXPECT_EQ(outcome.output, expected_output("\r\n")) << outcome;
    EXPECT_EQ(outcome.error, "") << outcome;
}

TEST_F(WindowsZipTest, ItsProgramCarriesTheVersionResource)
{
    const blackbox::Outcome outcome =
        run_tool({blackbox::tool("i686-w64-mingw32-windres").path, "--input", program().string(),
                  "--output-format", "rc"});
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
        run_tool({cmake, "-S", source_dir.string(), "-B", build, no_gtest});
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome built = run_tool({cmake, "--build", build});
    ASSERT_TRUE(succeeded(built)) << built;
    const fs::path prefix = work.path() / "prefix";
    const blackbox::Outcome installed =
        run_tool({cmake, "--install", build, "--prefix", prefix.string()});
    ASSERT_TRUE(succeeded(installed)) << installed;

    EXPECT_TRUE(fs::exists(prefix / "share/man/man1/logical-operators.1.gz"));
    blackbox::Launch program;
    program.command = {(prefix / "bin/logical-operators").string()};
    const blackbox::Outcome ran = blackbox::run(program);
    EXPECT_TRUE(succeeded(ran)) << ran;
    EXPECT_EQ(ran.output, expected_output()) << ran;

    // Asked for the tests without GoogleTest, installed or as sources,
    // configure says what is missing.
    const blackbox::Outcome with_tests = run_tool(
        {cmake, "-S", source_dir.string(), "-B", (work.path() / "with-tests").string(), no_gtest,
         "-DLOGICAL_OPERATORS_GOOGLETEST_SOURCES=" + (work.path() / "no-googletest").string(),
         "-DBUILD_TESTING=ON"});
    EXPECT_FALSE(succeeded(with_tests)) << with_tests;
    EXPECT_TRUE(contains(with_tests.error,
                         "The tests need GoogleTest (Debian: libgtest-dev, or googletest"))
        << with_tests;
}

// The protections a distribution builds its packages with. Fortification
// leaves no trace in a program that calls no function with a checked form,
// so the compile commands of the build show it instead.

// What `hardening-check` says of a program: each property with its verdict,
// "yes" or "no, ..." say.
std::map<std::string, std::string> hardening_of(const blackbox::Tool &hardening_check,
                                                const fs::path &program)
{
    // It exits with 1 when any property is missing: here control flow
    // integrity, whose marking the linker drops, since Debian 12's start-up
    // files carry none.
    const blackbox::Outcome outcome = run_tool({hardening_check.path, program.string()});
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
// and its -f and -m options.
struct CompiledSource {
    std::string object;
    int fortify_level;
    bool optimised;
    std::set<std::string> options;
};

std::vector<CompiledSource> program_sources_compiled_in(const fs::path &build)
{
    const std::string commands = read_file(build / "compile_commands.json");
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
            } else if (argument.rfind("-f", 0) == 0 || argument.rfind("-m", 0) == 0) {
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

// Where dpkg-buildpackage built a workflow's .deb: debhelper's build folder,
// obj-<triplet>, in the unpacked source tarball below the workflow's folder.
fs::path debhelper_build_of(const fs::path &workflow_folder)
{
    const fs::path tree = workflow_folder / "debian-package" / ("logical-operators-" + version);
    std::error_code missing;
    const fs::directory_iterator entries(tree, missing);
    const auto found = std::find_if(begin(entries), end(entries), [](const auto &entry) {
        return entry.is_directory() && entry.path().filename().string().rfind("obj-", 0) == 0;
    });
    return found == end(entries) ? tree / "obj-" : found->path();
}

TEST_P(DebianPackageTest, ItsProgramIsHardenedAsDebianBuildsPackages)
{
    REQUIRE_TOOL(hardening_check, "hardening-check");
    ScratchFolder root;
    ASSERT_NO_FATAL_FAILURE(install_into(root));
    const std::map<std::string, std::string> verdicts =
        hardening_of(hardening_check, root.path() / "usr/bin/logical-operators");
    for (const char *property :
         {"Position Independent Executable", "Stack protected", "Fortify Source functions",
          "Read-only relocations", "Immediate binding"}) {
        const auto verdict = verdicts.find(property);
        ASSERT_NE(verdict, verdicts.end()) << property;
        // "yes (some protected functions found)", of fortification.
        EXPECT_TRUE(verdict->second == "yes" || verdict->second.rfind("yes (", 0) == 0)
            << property << ": " << verdict->second;
    }

    // Each architecture's own protections, as the package names its
    // architecture, whatever the machine that runs the tests.
    const std::string architecture = field("Architecture");
    const bool x86 = architecture == "amd64\n" || architecture == "i386\n";
    const bool arm64 = architecture == "arm64\n";
    for (const CompiledSource &source : program_sources_compiled_in(
             debhelper_build_of(first_tree / workflow_named(GetParam().workflow).folder))) {
        EXPECT_GE(source.fortify_level, 2) << source.object;
        EXPECT_TRUE(source.optimised) << source.object;
        // hardening-check finds no stack clash probes where no frame is large
        // enough to need them, and knows control flow protection only as x86
        // marks it, so the options show these.
        EXPECT_EQ(source.options.count("-fstack-clash-protection"), 1U) << source.object;
        EXPECT_EQ(source.options.count("-fcf-protection"), x86 ? 1U : 0U)
            << source.object << " for " << architecture;
        EXPECT_EQ(source.options.count("-mbranch-protection=standard"), arm64 ? 1U : 0U)
            << source.object << " for " << architecture;
    }
}

TEST_P(DebianPackageTest, LintianFindsNoLazyBinding)
{
    REQUIRE_TOOL(lintian, "lintian");
    const blackbox::Outcome outcome = run_lintian(lintian, {"--display-info", file_.string()});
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
    REQUIRE_TOOL(hardening_check, "hardening-check");
    ScratchFolder work;
    const std::string build = (work.path() / "build").string();
    // As warnings are errors, a second definition of _FORTIFY_SOURCE would fail the build.
    const blackbox::Outcome configured =
        run_tool({cmake, "-S", source_dir.string(), "-B", build,
                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"},
                 GetParam().environment);
    ASSERT_TRUE(succeeded(configured)) << configured;
    const blackbox::Outcome built = run_tool({cmake, "--build", build});
    ASSERT_TRUE(succeeded(built)) << built;

    const std::map<std::string, std::string> verdicts =
        hardening_of(hardening_check, fs::path(build) / "logical-operators");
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

// Each make of one commit against the first: in other folders, from files of
// other dates and modes, by another user, under other umasks, locales and
// time zones, on a file system that shuffles folders (tests/release/
// CMakeLists.txt lists the makes). One row for each make and file.
struct Reproduction {
    std::string name;
    std::string make;
    Workflow workflow;
    ReleaseFile file;

    friend void PrintTo(const Reproduction &row, std::ostream *stream) { *stream << row.name; }
};

std::vector<Reproduction> reproductions()
{
    std::vector<Reproduction> rows;
    for (const std::string &make : makes()) {
        if (make == "First") {
            continue;
        }
        for (const Workflow &workflow : workflows()) {
            if (!workflow.every_make) {
                continue;
            }
            std::transform(workflow.files.begin(), workflow.files.end(), std::back_inserter(rows),
                           [&](const ReleaseFile &file) {
                               return Reproduction{make + "_" + file.label, make, workflow, file};
                           });
        }
    }
    return rows;
}

class ReproducibleTest : public testing::TestWithParam<Reproduction> {};

TEST_P(ReproducibleTest, IsTheSameByteForByteWhoeverWhereverAndWheneverMakesIt)
{
    const std::string why = unavailable(GetParam().workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const fs::path first_file = made_file(first_release, GetParam().workflow, GetParam().file);
    const fs::path second_file =
        made_file(files_of(GetParam().make), GetParam().workflow, GetParam().file);
    EXPECT_EQ(first_file.filename(), second_file.filename());
    expect_same_bytes(first_file, second_file);

    // The make could not change all it was meant to: then the comparison
    // proves less, and says so.
    const fs::path not_applied = makes_folder / GetParam().make / "not-applied.txt";
    ASSERT_TRUE(fs::exists(not_applied)) << not_applied;
    const std::vector<std::string> reasons = lines_of(read_file(not_applied));
    if (!reasons.empty() && !HasFailure()) {
        std::string joined;
        for (const std::string &reason : reasons) {
            joined += (joined.empty() ? "" : "; ") + reason;
        }
        GTEST_SKIP() << "the same bytes, but " << joined;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReproducibleTest, testing::ValuesIn(reproductions()), CaseName());

// The web zip is made from the commit, as the other release files are: a
// checkout whose main.cpp holds an edit that git is told not to see makes
// the release's zip all the same.
TEST(WebZipCheckoutTest, IsTheCommitsWhateverTheWorkTreeHolds)
{
    const Workflow &workflow = workflow_named("package-web");
    const std::string why = unavailable(workflow);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const fs::path released = first_made(workflow, "WebZip");
    ASSERT_TRUE(fs::exists(released)) << released;
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    run_git(checkout, {"update-index", "--skip-worktree", "main.cpp"});
    const std::string line = "Line 2 - Condition is true";
    std::string main = read_file(checkout / "main.cpp");
    ASSERT_NE(main.find(line), std::string::npos) << "main.cpp no longer writes " << line;
    write_file(checkout / "main.cpp",
               main.replace(main.find(line), line.size(), "Line 2 - edited"));
    ASSERT_EQ(git_output(checkout, {"status", "--porcelain"}), "");

    const blackbox::Outcome made = run_workflow(checkout, "package-web");
    ASSERT_TRUE(succeeded(made)) << made;
    expect_same_bytes(checkout / workflow.folder / released.filename(), released);
}

// A version bumped in the work tree and not committed: every release file is
// named from the version it holds, the commit's, and none from the work tree's.
TEST(UncommittedVersionTest, NamesEachFileFromTheVersionItHolds)
{
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> numbers = split(version, '.');
    ASSERT_EQ(numbers.size(), 3U) << version;
    const std::string bumped =
        numbers[0] + "." + std::to_string(std::stoi(numbers[1]) + 1) + "." + numbers[2];
    for (const auto &[file, from, to] :
         {std::tuple<std::string, std::string, std::string>{"CMakeLists.txt", "VERSION " + version,
                                                            "VERSION " + bumped},
          {"NEWS.md", "## " + version + " (", "## " + bumped + " ("},
          {"debian/changelog", "logical-operators (" + version + ")",
           "logical-operators (" + bumped + ")"}}) {
        std::string text = read_file(checkout / file);
        ASSERT_NE(text.find(from), std::string::npos) << file << " holds no " << from;
        write_file(checkout / file, text.replace(text.find(from), from.size(), to));
    }

    for (const auto &[workflow_name, label, build_preset] :
         {std::tuple<std::string, std::string, std::string>{"package-deb", "SourceTarball",
                                                            "source-tarball"},
          {"package-win32", "WindowsZip", "package-win32"}}) {
        const Workflow &workflow = workflow_named(workflow_name);
        if (!unavailable(workflow).empty()) {
            continue;
        }
        const fs::path released = first_made(workflow, label);
        const blackbox::Outcome configured =
            run_tool({cmake, "-E", "chdir", checkout.string(), cmake, "--preset",
                      workflow.folder.filename().string()});
        ASSERT_TRUE(succeeded(configured)) << configured;
        const blackbox::Outcome made = run_tool(
            {cmake, "-E", "chdir", checkout.string(), cmake, "--build", "--preset", build_preset});
        ASSERT_TRUE(succeeded(made)) << made;
        EXPECT_EQ(release_named_files(checkout / workflow.folder),
                  std::set<std::string>{released.filename().string()})
            << made;
        expect_same_bytes(checkout / workflow.folder / released.filename(), released);
    }
}

// dpkg-buildpackage -S in a clone that has been used: the source package
// holds the tracked files (but git's own .gitignore and .gitattributes,
// which dpkg-source leaves out), and nothing of the build folders beside
// them.
TEST(DebianSourcePackageTest, HoldsTheTrackedFilesAndNoBuildFolder)
{
    REQUIRE_TOOL(dpkg_buildpackage, "dpkg-buildpackage");
    REQUIRE_TOOL(tar, "tar");
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    std::set<std::string> tracked;
    for (const std::string &file : lines_of(git_output(checkout, {"ls-files"}))) {
        if (file.rfind(".git", 0) != 0) {
            tracked.insert(file);
        }
    }
    write_file(checkout / "build/package" / tarball_name, "an earlier make's\n");
    write_file(checkout / "build/web/web/page/index.html", "an earlier build's\n");
    write_file(checkout / "obj-x86_64-linux-gnu/CMakeCache.txt", "debhelper's\n");

    const blackbox::Outcome built = run_tool({cmake, "-E", "chdir", checkout.string(),
                                              dpkg_buildpackage.path, "-S", "-us", "-uc", "-d"});
    ASSERT_TRUE(succeeded(built)) << built;
    const fs::path source_tarball = scratch.path() / ("logical-operators_" + version + ".tar.xz");
    const blackbox::Outcome listed = run_tool({tar.path, "-tJf", source_tarball.string()});
    ASSERT_TRUE(succeeded(listed)) << listed;
    std::set<std::string> held;
    for (const std::string &entry : lines_of(listed.output)) {
        const auto slash = entry.find('/');
        if (!entry.empty() && entry.back() != '/' && slash != std::string::npos) {
            held.insert(entry.substr(slash + 1));
        }
    }
    EXPECT_EQ(held, tracked);
}

// Every release file, made under any umask, is readable by all, as a .deb is.
TEST_P(ReproducibleTest, IsReadableByAll)
{
    if (!unavailable(GetParam().workflow).empty() || !is_release_archive(GetParam().file.name)) {
        GTEST_SKIP() << "not a release file made here";
    }
    const fs::path made =
        made_file(files_of(GetParam().make), GetParam().workflow, GetParam().file);
    ASSERT_TRUE(fs::exists(made)) << made;
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read)
        << made;
}

// A release make in the background of a test, from `checkout`, with the
// shell `then` run once its release step has begun (the source tarball of
// the commit unpacked, dpkg-buildpackage to come), `$make` the workflow's
// process; what it wrote goes to `log`.
blackbox::Outcome with_a_make_under_way(const fs::path &checkout, const fs::path &log,
                                        const std::string &then)
{
    return run_tool({"sh", "-c",
                     R"(cd "$1" || exit 2
"$4" --workflow --preset package-deb > "$2" 2>&1 &
make=$!
until [ -d "build/package/debian-package/$3/debian" ]; do
    kill -0 $make 2>/dev/null || exit 3
    sleep 0.2
done
)" + then,
                     "sh", checkout.string(), log.string(), "logical-operators-" + version, cmake});
}

// The processes that run in `folder` (their working folder is in it),
// waited for for up to `seconds` to end; those still running then, which
// are killed.
std::vector<std::string> processes_left_in(const fs::path &folder, int seconds)
{
    std::vector<std::string> left;
    for (int tenths = 0; tenths <= seconds * 10; ++tenths) {
        left.clear();
        std::error_code error;
        for (const auto &entry : fs::directory_iterator("/proc", error)) {
            const std::string pid = entry.path().filename().string();
            std::error_code unreadable;
            const fs::path cwd = fs::read_symlink(entry.path() / "cwd", unreadable);
            if (!unreadable && cwd.string().rfind(folder.string(), 0) == 0 &&
                pid.find_first_not_of("0123456789") == std::string::npos) {
                std::string command = read_file(entry.path() / "cmdline");
                std::replace(command.begin(), command.end(), '\0', ' ');
                std::string process = pid + ": ";
                process += command;
                left.push_back(process);
            }
        }
        if (left.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const std::string &process : left) {
        run_tool({"kill", "-KILL", process.substr(0, process.find(':'))});
    }
    return left;
}

// SIGTERM to the workflow that makes a release ends every step it started,
// there and then: nothing goes on to leave a release file afterwards.
// A clone of the release's commit, in which a make is to run.
class MakeUnderWayTest : public testing::Test {
  protected:
    void SetUp() override
    {
        const std::string why = unavailable(workflow_named("package-deb"));
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        checkout_ = clone_of_release(scratch_);
    }

    ScratchFolder scratch_;
    fs::path checkout_;
};

class InterruptedMakeTest : public MakeUnderWayTest {};

TEST_F(InterruptedMakeTest, EndsEveryStepAndLeavesNoReleaseFile)
{
    const fs::path &checkout = checkout_;
    const ScratchFolder &scratch = scratch_;
    const blackbox::Outcome made =
        with_a_make_under_way(checkout, scratch.path() / "make.log", R"(kill -TERM $make
wait $make
echo $?)");
    ASSERT_TRUE(succeeded(made)) << made << read_file(scratch.path() / "make.log");
    EXPECT_NE(made.output, "0\n") << made;
    EXPECT_EQ(processes_left_in(checkout, 20), std::vector<std::string>{})
        << read_file(scratch.path() / "make.log");
    EXPECT_EQ(release_named_files(checkout / "build/package"), std::set<std::string>{});
}

// SIGTERM to the release step itself, packaging/release.py, not to the
// workflow above it, while the step builds: it ends its children's process
// groups (dpkg-buildpackage's, the web zip's own preset build, and all they
// started), and leaves no process, no work folder and no release file.
struct StoppedStep {
    const char *name;
    const char *workflow;
    const char *folder; // the workflow's build folder
    const char *work;   // the step's work folder there
    // Where the unpacked tree's build shows it is under way (a pattern).
    const char *under_way;

    friend void PrintTo(const StoppedStep &row, std::ostream *stream) { *stream << row.name; }
};

class StoppedStepTest : public testing::TestWithParam<StoppedStep> {};

TEST_P(StoppedStepTest, EndsItsChildrenAndLeavesNothing)
{
    const std::string why = unavailable(workflow_named(GetParam().workflow));
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder scratch;
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path log = scratch.path() / "make.log";
    const fs::path work = fs::path(GetParam().folder) / GetParam().work;
    const std::string under_way =
        (work / ("logical-operators-" + version) / GetParam().under_way).string();
    const blackbox::Outcome stopped =
        run_tool({"sh", "-c", R"sh(cd "$1" || exit 2
"$3" --workflow --preset "$4" > "$2" 2>&1 &
make=$!
until [ -n "$(ls -d $5 2>/dev/null)" ]; do
    kill -0 $make 2>/dev/null || exit 3
    sleep 0.2
done
# The step's own process: release.py, working in this clone.
for process in /proc/[0-9]*; do
    case "$(tr '\0' ' ' 2>/dev/null < "$process/cmdline")" in
    *"/packaging/release.py "*" --work $1/"*) step=${process#/proc/} ;;
    esac
done
[ -n "$step" ] || exit 4
kill -TERM "$step"
wait $make
echo $?)sh",
                  "sh", checkout.string(), log.string(), cmake, GetParam().workflow, under_way});
    ASSERT_TRUE(succeeded(stopped)) << stopped << read_file(log);
    EXPECT_NE(stopped.output, "0\n") << stopped;
    EXPECT_EQ(processes_left_in(checkout, 20), std::vector<std::string>{}) << read_file(log);
    EXPECT_FALSE(fs::exists(checkout / work)) << read_file(log);
    EXPECT_EQ(release_named_files(checkout / GetParam().folder), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedStepTest,
                         testing::Values(StoppedStep{"Deb", "package-deb", "build/package",
                                                     "debian-package", "obj-*"},
                                         StoppedStep{"WebZip", "package-web", "build/web",
                                                     "web-zip", "build/web/build.ninja"}),
                         CaseName());

// A second make in a build folder where one is under way stops at once,
// saying that the folder is busy, and leaves the first to go on.
class SecondMakeTest : public MakeUnderWayTest {};

TEST_F(SecondMakeTest, SaysTheBuildFolderIsBusy)
{
    const fs::path &checkout = checkout_;
    const ScratchFolder &scratch = scratch_;
    const blackbox::Outcome made =
        with_a_make_under_way(checkout, scratch.path() / "first.log",
                              R"("$4" --workflow --preset package-deb > "$2.second" 2>&1
echo "second: $?"
kill -0 $make && echo "first: running"
kill -TERM $make
wait $make)");
    const blackbox::Outcome second{
        true, 1, 0, false, read_file(scratch.path() / "first.log.second"), "", ""};
    EXPECT_TRUE(contains(made.output, "second: ")) << made;
    EXPECT_FALSE(contains(made.output, "second: 0\n")) << made;
    EXPECT_TRUE(contains(made.output, "first: running\n")) << made;
    EXPECT_TRUE(says(second, "The build folder " + (checkout / "build/package").string() +
                                 " is busy: another release make is running in it"))
        << second.output;
    processes_left_in(checkout, 20);
}

// A make whose starting shell ends while it runs, as under nohup or in an
// ssh session that is closed, goes on to its end and leaves its files.
class LeftMakeTest : public MakeUnderWayTest {};

TEST_F(LeftMakeTest, GoesOnWhereTheShellThatStartedItEnds)
{
    const fs::path &checkout = checkout_;
    const ScratchFolder &scratch = scratch_;
    const fs::path log = scratch.path() / "make.log";
    const blackbox::Outcome started = with_a_make_under_way(checkout, log, "exit 0");
    ASSERT_TRUE(succeeded(started)) << started << read_file(log);
    // Nine tenths of the test's limit for the make, left alone, to end.
    EXPECT_EQ(processes_left_in(checkout, blackbox::default_timeout_seconds()),
              std::vector<std::string>{})
        << read_file(log);
    const std::set<std::string> made = release_named_files(checkout / "build/package");
    EXPECT_EQ(made.count(tarball_name), 1U) << read_file(log);
    EXPECT_EQ(std::count_if(made.begin(), made.end(),
                            [](const std::string &name) { return name_matches(name, "*.deb"); }),
              1)
        << read_file(log);
    EXPECT_FALSE(contains(read_file(log), "The make that started this step has ended"))
        << read_file(log);
}

// .ci/fresh-debian killed with SIGKILL, its whole process group, while its
// chroot is mounted and in use: nothing of it is left, no mount and no file
// of the chroot in its temporary folder. It needs root and debootstrap.
TEST(FreshDebianTest, KilledLeavesNoMountAndNoFileBehind)
{
    REQUIRE_TOOL(debootstrap, "debootstrap");
    REQUIRE_TOOL(setsid, "setsid");
    REQUIRE_TOOL(pgrep, "pgrep");
    const blackbox::Outcome user = run_tool({"id", "-u"});
    if (user.output != "0\n") {
        GTEST_SKIP() << "debootstrap and chroot need root";
    }
    ScratchFolder scratch("fresh-debian");
    const fs::path checkout = clone_of_release(scratch);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path temporary = scratch.path() / "tmp";
    fs::create_directories(temporary);
    const blackbox::Outcome killed =
        run_tool({"sh", "-c", R"sh(cd "$1" || exit 2
TMPDIR="$2" "$4" bash .ci/fresh-debian > "$3" 2>&1 &
check=$!
pgrep=$5
# Until apt-get runs in the chroot, which is mounted by then.
in_chroot() {
    for process in $("$pgrep" -s $check -x apt-get); do
        [ "$(readlink "/proc/$process/root")" != / ] && return 0
    done
    return 1
}
until in_chroot; do
    kill -0 $check 2>/dev/null || exit 3
    sleep 0.5
done
kill -s KILL -- -$check
while "$pgrep" -s $check > /dev/null; do sleep 0.2; done)sh",
                  "sh", checkout.string(), temporary.string(), (scratch.path() / "log").string(),
                  setsid.path, pgrep.path});
    ASSERT_TRUE(succeeded(killed)) << killed << read_file(scratch.path() / "log");
    const std::vector<std::string> mounts = lines_of(read_file("/proc/self/mounts"));
    std::vector<std::string> mounted;
    std::copy_if(mounts.begin(), mounts.end(), std::back_inserter(mounted),
                 [&temporary](const std::string &line) {
                     return contains(line, " " + temporary.string() + "/");
                 });
    EXPECT_EQ(mounted, std::vector<std::string>{});
    EXPECT_EQ(files_below(temporary), std::set<std::string>{});
    // What a failure left, so that the scratch folder can go.
    for (auto line = mounted.rbegin(); line != mounted.rend(); ++line) {
        const std::vector<std::string> fields = split(*line, ' ');
        run_tool({"umount", "--lazy", fields[1]});
    }
}

} // namespace
