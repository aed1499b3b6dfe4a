// What README.md shows a learner: the questions before any line of the
// output; then "What it writes", and each experiment's edits of main.cpp
// with what they write. Each is made as the README says: the edits applied
// to a copy of the sources, built with the README's own command, and run.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "expected_lines.hpp"
#include "lesson_texts.hpp"
#include "program_under_test.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = LOGICAL_OPERATORS_SOURCE_DIR;

const std::string &readme()
{
    static const std::string text = blackbox::read_file(source_dir / "README.md");
    return text;
}

// The part of README.md between "<!-- begin: name -->" and
// "<!-- end: name -->"; empty, with `problem` saying why, where there is none.
std::string marked_part(const std::string &name, std::string &problem)
{
    const std::string begin = "<!-- begin: " + name + " -->\n";
    const std::string end = "<!-- end: " + name + " -->";
    const auto start = readme().find(begin);
    const auto stop = readme().find(end);
    if (start == std::string::npos || stop == std::string::npos || stop < start) {
        problem = "README.md marks no part \"" + name + "\"";
        return {};
    }
    return readme().substr(start + begin.size(), stop - start - begin.size());
}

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

std::string joined_lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\n";
    }
    return text;
}

// One place where README.md shows what the program writes: main.cpp with the
// edits shown there, and the output shown below them.
struct ShownOutput {
    std::string name;
    std::vector<CodeBlock> edits; // diffs without their headers, applied in order
    std::string output;
    std::string problem; // why README.md's text cannot be checked, if it cannot

    friend void PrintTo(const ShownOutput &shown, std::ostream *stream) { *stream << shown.name; }
};

// "### Experiment 2: put `b` first" is Experiment2.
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

std::vector<ShownOutput> outputs_shown_in_readme()
{
    std::vector<ShownOutput> shown;

    ShownOutput unchanged{"WhatItWrites", {}, {}, {}};
    const std::string answers = marked_part("answers", unchanged.problem);
    const std::string heading = "\n### What it writes\n";
    const auto at = answers.find(heading);
    const std::vector<CodeBlock> blocks =
        at == std::string::npos ? std::vector<CodeBlock>{} : code_blocks(answers.substr(at));
    if (blocks.empty() || !blocks.front().language.empty()) {
        unchanged.problem +=
            "README.md's answers show no output block under \"### What it writes\"";
    } else {
        unchanged.output = joined_lines(blocks.front().lines);
    }
    shown.push_back(unchanged);

    std::string problem;
    const std::string experiments = marked_part("experiments", problem);
    const std::string start = "\n### ";
    std::vector<std::pair<std::string, std::string>> sections; // heading, text
    for (auto section = experiments.find(start); section != std::string::npos;) {
        const auto end = experiments.find(start, section + 1);
        const std::string text = experiments.substr(section + 1, end - section - 1);
        sections.emplace_back(text.substr(4, text.find('\n') - 4), text);
        section = end;
    }
    if (sections.empty()) {
        problem += "README.md's experiments have no \"### Experiment N: ...\" section";
        shown.push_back({"Experiments", {}, {}, problem});
    }
    for (const auto &[title, text] : sections) {
        ShownOutput experiment{case_name(title), {}, {}, {}};
        std::vector<CodeBlock> experiment_blocks = code_blocks(text);
        if (experiment_blocks.size() < 2 || !experiment_blocks.back().language.empty()) {
            experiment.problem = "\"" + title + "\" must show its edits, then what it writes";
        } else {
            experiment.output = joined_lines(experiment_blocks.back().lines);
            experiment_blocks.pop_back();
            for (const CodeBlock &block : experiment_blocks) {
                if (block.language != "diff") {
                    experiment.problem = "\"" + title + "\" shows a block that is not a diff";
                }
            }
            experiment.edits = experiment_blocks;
        }
        shown.push_back(experiment);
    }
    return shown;
}

// Applies a diff without its header, as a learner makes the edit: the lines
// that begin with a space or with '-' must stand together in `source`
// exactly once, and become those that begin with a space or with '+'.
// Without the header no tool applies it (patch and git apply need the line
// numbers), so this does. An empty line is an empty line of context.
void apply_edit(std::string &source, const CodeBlock &diff)
{
    std::string before;
    std::string after;
    for (const std::string &line : diff.lines) {
        const char mark = line.empty() ? ' ' : line.front();
        const std::string text = (line.empty() ? "" : line.substr(1)) + "\n";
        ASSERT_TRUE(mark == ' ' || mark == '-' || mark == '+') << "not a line of a diff: " << line;
        if (mark != '+') {
            before += text;
        }
        if (mark != '-') {
            after += text;
        }
    }
    const auto at = source.find(before);
    ASSERT_NE(at, std::string::npos) << "the edit no longer applies to main.cpp:\n" << before;
    ASSERT_EQ(source.find(before, at + 1), std::string::npos)
        << "main.cpp holds the edit's place more than once:\n"
        << before;
    source.replace(at, before.size(), after);
}

// The command that builds the lesson and the one that runs it, as README.md
// gives them for Linux.
struct LessonCommands {
    std::vector<std::string> build;
    std::string run;
};

LessonCommands readme_commands()
{
    std::string problem;
    const std::vector<CodeBlock> blocks = code_blocks(marked_part("build-posix", problem));
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(blocks.empty()) << "README.md's part build-posix gives no command";
    const auto build = std::find_if(blocks.begin(), blocks.end(), [](const CodeBlock &block) {
        return !block.lines.empty() && block.lines.front().rfind("c++ ", 0) == 0;
    });
    if (build == blocks.end() || build->lines.size() != 2) {
        ADD_FAILURE() << "README.md's block for Linux that begins with c++ must hold two "
                         "commands: the one that builds the lesson and the one that runs it";
        return {};
    }
    return {blackbox::command_words(build->lines[0]), build->lines[1]};
}

class ReadmeOutputTest : public testing::TestWithParam<ShownOutput> {};

TEST_P(ReadmeOutputTest, IsWhatTheLessonWritesBuiltAsTheReadmeSays)
{
    const ShownOutput &shown = GetParam();
    ASSERT_EQ(shown.problem, "");
    const LessonCommands commands = readme_commands();
    ASSERT_FALSE(commands.build.empty()) << "the command must be words separated by spaces";
    const std::string program = blackbox::output_of(commands.build);
    ASSERT_EQ(commands.run, "./" + program) << "the second command runs what the first made";

    // A copy of the top of the source tree, as far as the command reads it.
    blackbox::ScratchFolder tree;
    fs::copy(source_dir / "main.cpp", tree.path() / "main.cpp");
    fs::copy(source_dir / "platform", tree.path() / "platform");
    std::string source = blackbox::read_file(tree.path() / "main.cpp");
    for (const CodeBlock &edit : shown.edits) {
        ASSERT_NO_FATAL_FAILURE(apply_edit(source, edit));
    }
    std::ofstream(tree.path() / "main.cpp", std::ios::binary | std::ios::trunc) << source;

    const blackbox::Outcome built = blackbox::run_in(tree.path(), commands.build);
    ASSERT_TRUE(succeeded(built)) << built;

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
TEST(ReadmeQuestionTest, AsksForAPredictionBeforeItShowsAnyLine)
{
    std::string problem;
    const std::string questions = marked_part("questions", problem);
    ASSERT_EQ(problem, "");
    EXPECT_NE(questions.find("predict"), std::string::npos) << questions;
    const auto asked = readme().find(questions) + questions.size();
    for (const std::string_view line : blackbox::expected_lines) {
        const auto shown = readme().find(line);
        ASSERT_NE(shown, std::string::npos) << line;
        EXPECT_GT(shown, asked) << "README.md shows \"" << line << "\" before its questions end";
    }
}

} // namespace
