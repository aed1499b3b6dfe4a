// What README.md shows a learner: the questions before any line of the
// output; then "What it writes", and each experiment's edits of main.cpp
// with what they write and the compiler's warning, where it gives one. Each
// is made as the README says: the lesson's sources with the edits applied
// (by the build, which reads README.md's parts into the folder parts/),
// built with the README's own command, and run.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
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

const fs::path source_dir = LOGICAL_OPERATORS_SOURCE_DIR;
const fs::path parts = LOGICAL_OPERATORS_LESSON_PARTS;
// Why the build made no lesson's texts, where it made none.
const std::string lesson_texts_unavailable =
    first_reason({LOGICAL_OPERATORS_LESSON_TEXTS_UNAVAILABLE});

// A test of what the build made of README.md and TEACHING.md; it skips where
// the build could make nothing of them.
class LessonTextsTest : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!lesson_texts_unavailable.empty()) {
            GTEST_SKIP() << "no lesson's texts: " << lesson_texts_unavailable;
        }
    }
};

struct CodeBlock {
    std::string language; // what follows the opening ```
    std::vector<std::string> lines;
};

// The fenced code blocks of `markdown`, in order.
std::vector<CodeBlock> code_blocks(const std::string &markdown)
{
    std::vector<CodeBlock> blocks;
    bool inside = false;
    for (const std::string &line : blackbox::lines_of(markdown)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) {
                inside = false;
            } else {
                blocks.push_back({line.substr(3), {}});
                inside = true;
            }
        } else if (inside) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

// A compiler that README.md's command allows in place of c++, and the name
// that its answers give its warnings under (```text gcc).
struct Compiler {
    const char *name;
    const char *program;
    const char *warnings;
};

const std::vector<Compiler> compilers = {{"Gcc", "g++", "gcc"}, {"Clang", "clang++", "clang"}};

// One place where README.md shows what the program writes, built by one
// compiler: main.cpp with the edits shown there, the output shown below
// them, and the lines of that compiler's warning about it, if any.
struct ShownOutput {
    std::string name;
    fs::path main;
    std::string output;
    std::vector<std::string> warning;
    std::string problem;  // why README.md's text cannot be checked, if it cannot
    std::string compiler; // the program, in place of the README's c++

    friend void PrintTo(const ShownOutput &shown, std::ostream *stream) { *stream << shown.name; }
};

// "Experiment 2: put `b` first" is Experiment2.
std::string case_name(const std::string &heading)
{
    std::string name;
    for (const char c : heading.substr(0, heading.find(':'))) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        }
    }
    return name;
}

std::vector<ShownOutput> outputs_shown_in_readme(const Compiler &compiler)
{
    std::vector<ShownOutput> shown;
    shown.push_back({"WhatItWrites",
                     source_dir / "main.cpp",
                     blackbox::read_file(parts / "output.txt"),
                     {},
                     {},
                     {}});
    if (shown.back().output.empty()) {
        shown.back().problem = "the build read no output of the program in the answers";
    }

    std::vector<fs::path> experiments;
    if (fs::is_directory(parts / "experiments")) {
        experiments.assign(fs::directory_iterator(parts / "experiments"), fs::directory_iterator());
    }
    std::sort(experiments.begin(), experiments.end());
    for (const fs::path &experiment : experiments) {
        const std::vector<std::string> title =
            blackbox::lines_of(blackbox::read_file(experiment / "title.txt"));
        if (!fs::exists(experiment / "main.cpp")) {
            continue; // the learner's own, with nothing to run
        }
        shown.push_back({title.empty() ? experiment.filename().string() : case_name(title.front()),
                         experiment / "main.cpp",
                         blackbox::read_file(experiment / "output.txt"),
                         blackbox::lines_of(blackbox::read_file(
                             experiment / "warnings" / (std::string(compiler.warnings) + ".txt"))),
                         {},
                         {}});
    }
    if (shown.size() == 1) {
        shown.push_back({"Experiments", {}, {}, {}, "the build read no experiment to run", {}});
    }
    for (ShownOutput &output : shown) {
        output.name += std::string("_") + compiler.name;
        output.compiler = compiler.program;
    }
    return shown;
}

std::vector<ShownOutput> outputs_shown_in_readme()
{
    // One case, which skips, where the build made no lesson's texts.
    if (!lesson_texts_unavailable.empty()) {
        return {{"WhatItWrites", {}, {}, {}, {}, {}}};
    }
    std::vector<ShownOutput> shown;
    for (const Compiler &compiler : compilers) {
        const std::vector<ShownOutput> by_it = outputs_shown_in_readme(compiler);
        shown.insert(shown.end(), by_it.begin(), by_it.end());
    }
    return shown;
}

// The command that builds the lesson and the one that runs it, as README.md
// gives them for Linux.
struct LessonCommands {
    std::vector<std::string> build;
    std::string run;
};

LessonCommands readme_commands()
{
    const std::vector<CodeBlock> blocks =
        code_blocks(blackbox::read_file(parts / "build-posix.md"));
    EXPECT_FALSE(blocks.empty()) << "README.md's part build-posix gives no command";
    const auto build = std::find_if(blocks.begin(), blocks.end(), [](const CodeBlock &block) {
        return block.language == "sh" && !block.lines.empty() &&
               block.lines.front().rfind("c++ ", 0) == 0;
    });
    if (build == blocks.end() || build->lines.size() != 2) {
        ADD_FAILURE() << "README.md's sh block for Linux that begins with c++ must hold two "
                         "commands: the one that builds the lesson and the one that runs it";
        return {};
    }
    return {blackbox::command_words(build->lines[0]), build->lines[1]};
}

class ReadmeOutputTest : public LessonTextsTest, public testing::WithParamInterface<ShownOutput> {};

TEST_P(ReadmeOutputTest, IsWhatTheLessonWritesBuiltAsTheReadmeSays)
{
    const ShownOutput &shown = GetParam();
    ASSERT_EQ(shown.problem, "");
    LessonCommands commands = readme_commands();
    ASSERT_FALSE(commands.build.empty()) << "the command must be words separated by spaces";
    const blackbox::Tool &compiler = blackbox::tool(shown.compiler);
    if (!compiler) {
        GTEST_SKIP() << compiler.missing;
    }
    commands.build.front() = compiler.path;
    const std::string program = blackbox::output_of(commands.build);
    ASSERT_EQ(commands.run, "./" + program) << "the second command runs what the first made";

    // A copy of the top of the source tree, as far as the command reads it,
    // with main.cpp as the README's edits make it.
    blackbox::ScratchFolder tree;
    fs::copy(shown.main, tree.path() / "main.cpp");
    fs::copy(source_dir / "platform", tree.path() / "platform");

    // The warnings are on: a lesson without a mistake in it builds without
    // one, and one with a mistake that the compiler can see builds with it.
    const blackbox::Outcome built = blackbox::run_in(tree.path(), commands.build);
    ASSERT_TRUE(succeeded(built)) << built;
    if (shown.warning.empty()) {
        EXPECT_EQ(built.error, "") << built;
    }
    for (const std::string &warning : shown.warning) {
        EXPECT_NE(built.error.find(warning), std::string::npos)
            << "README.md shows a warning that the compiler does not give: " << warning << "\n"
            << built;
    }

    blackbox::Launch launch;
    launch.command = {(tree.path() / program).string()};
    const blackbox::Outcome ran = blackbox::run(launch);
    EXPECT_TRUE(ran.exited) << ran;
    EXPECT_EQ(ran.exit_status, 0) << ran;
    EXPECT_EQ(ran.output, shown.output) << "README.md shows another output than the lesson's";
    EXPECT_EQ(ran.error, "") << ran;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeOutputTest, testing::ValuesIn(outputs_shown_in_readme()),
                         CaseName());

// A teacher hands the README out as an exercise: none of the lines may be
// read before the question.
class ReadmeQuestionTest : public LessonTextsTest {};

TEST_F(ReadmeQuestionTest, AsksForAPredictionBeforeItShowsAnyLine)
{
    const std::string readme = blackbox::read_file(source_dir / "README.md");
    const std::string questions = blackbox::read_file(parts / "questions.md");
    ASSERT_NE(questions, "");
    EXPECT_NE(questions.find("predict"), std::string::npos) << questions;
    const auto asked = readme.find(questions) + questions.size();
    for (const std::string_view line : blackbox::expected_lines) {
        const auto shown = readme.find(line);
        ASSERT_NE(shown, std::string::npos) << line;
        EXPECT_GT(shown, asked) << "README.md shows \"" << line << "\" before its questions end";
    }
}

// The answer key's truth tables, as TEACHING.md fills them in, are what the
// operators give: every row of each table, 1 for true and 0 for false.
class TruthTableTest : public LessonTextsTest {};

TEST_F(TruthTableTest, AnswerKeyGivesWhatTheOperatorsGive)
{
    const std::string tables = blackbox::read_file(parts / "truth-tables-filled.md");
    static const std::regex two_operands(R"(^ +([01]) +([01]) +\| +([01]) +\| +([01])\b.*)");
    static const std::regex one_operand(R"(^ +([01]) +\| +([01])\b.*)");
    std::set<std::string> rows;
    for (const std::string &line : blackbox::lines_of(tables)) {
        std::smatch row;
        if (std::regex_match(line, row, two_operands)) {
            const int a = std::stoi(row[1]);
            const int b = std::stoi(row[2]);
            EXPECT_EQ(std::stoi(row[3]), (a && b) ? 1 : 0) << line;
            EXPECT_EQ(std::stoi(row[4]), (a || b) ? 1 : 0) << line;
            rows.insert(row[1].str() + row[2].str());
        } else if (std::regex_match(line, row, one_operand)) {
            EXPECT_EQ(std::stoi(row[2]), !std::stoi(row[1]) ? 1 : 0) << line;
            rows.insert(row[1].str());
        }
    }
    EXPECT_EQ(rows, (std::set<std::string>{"00", "01", "10", "11", "0", "1"})) << tables;
}

// The exit ticket's answers, as TEACHING.md fills them in, are what the
// operators give and what they look at, for the values the ticket asks about.
TEST_F(TruthTableTest, ExitTicketsKeyGivesWhatTheOperatorsGiveAndLookAt)
{
    static const std::regex row(R"(^ +(-?[0-9]+) +(-?[0-9]+) +\| +([01]) +\| +([01]) +\| +([01]) +)"
                                R"(\| +(a, b|a) +\| +(a, b|a) *$)");
    static const std::regex asked(R"(^ +(-?[0-9]+) +(-?[0-9]+) +\|[ |]*$)");
    std::vector<std::string> answered;
    for (const std::string &line :
         blackbox::lines_of(blackbox::read_file(parts / "exit-ticket-filled.md"))) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) {
            continue;
        }
        const int a = std::stoi(match[1]);
        const int b = std::stoi(match[2]);
        EXPECT_EQ(std::stoi(match[3]), (a && b) ? 1 : 0) << line;
        EXPECT_EQ(std::stoi(match[4]), (a || b) ? 1 : 0) << line;
        EXPECT_EQ(std::stoi(match[5]), !(a && b) ? 1 : 0) << line;
        // The right operand is looked at only where the left one does not decide.
        EXPECT_EQ(match[6].str(), a != 0 ? "a, b" : "a") << line;
        EXPECT_EQ(match[7].str(), a != 0 ? "a" : "a, b") << line;
        answered.push_back(match[1].str() + " " + match[2].str());
    }
    std::vector<std::string> questions;
    for (const std::string &line :
         blackbox::lines_of(blackbox::read_file(parts / "exit-ticket.md"))) {
        std::smatch match;
        if (std::regex_match(line, match, asked)) {
            questions.push_back(match[1].str() + " " + match[2].str());
        }
    }
    EXPECT_EQ(answered.size(), 3U);
    EXPECT_EQ(answered, questions);
}

// The languages that the build made the lesson in beside English, each
// made from the English parts' code: the same experiments, the same lines.
std::vector<std::string> languages()
{
    return blackbox::comma_separated(LOGICAL_OPERATORS_LANGUAGES);
}

class TranslationTest : public LessonTextsTest, public testing::WithParamInterface<std::string> {};

TEST_P(TranslationTest, HasTheEnglishExperimentsAndTheirLines)
{
    const fs::path translated = std::string(LOGICAL_OPERATORS_LESSON_TEXTS) + "-" + GetParam();
    ASSERT_TRUE(fs::is_directory(translated / "parts")) << translated;
    EXPECT_EQ(blackbox::read_file(translated / "parts/output.txt"),
              blackbox::read_file(parts / "output.txt"));
    std::size_t compared = 0;
    for (const auto &experiment : fs::directory_iterator(parts / "experiments")) {
        const fs::path other = translated / "parts/experiments" / experiment.path().filename();
        for (const char *file : {"main.cpp", "output.txt"}) {
            if (fs::exists(experiment.path() / file)) {
                EXPECT_EQ(blackbox::read_file(other / file),
                          blackbox::read_file(experiment.path() / file))
                    << other / file;
                ++compared;
            }
        }
        // The question, its title and the answer are the language's own.
        EXPECT_TRUE(fs::exists(other / "question.md")) << other;
    }
    EXPECT_GE(compared, 20U);
}

INSTANTIATE_TEST_SUITE_P(Language, TranslationTest, testing::ValuesIn(languages()),
                         [](const testing::TestParamInfo<std::string> &row) { return row.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TranslationTest);

} // namespace
