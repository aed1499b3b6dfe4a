#ifndef LOGICAL_OPERATORS_TESTS_LESSON_TEXTS_HPP
#define LOGICAL_OPERATORS_TESTS_LESSON_TEXTS_HPP

// The lesson's texts as a learner reads them (README.md, BUILD.txt), and the
// commands they give, run as a learner runs them.

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace blackbox {

// A file's bytes; empty where it cannot be read.
std::string read_file(const std::filesystem::path &path);

// The lines of `text`, each without its line end, LF or CR LF.
std::vector<std::string> lines_of(const std::string &text);

// A command as it is typed, split at its spaces; empty where it holds what
// only a shell would make sense of (quotes, variables, redirections, ...).
std::vector<std::string> command_words(const std::string &command);

// The commands that a text of the packages gives: its lines indented by
// four spaces, without the indent, as BUILD.txt shows them.
std::vector<std::string> indented_lines(const std::string &text);

// The first of `commands` whose first word is `program`; empty if none.
std::string command_of(const std::vector<std::string> &commands, const std::string &program);

// What follows -o in a compiler's command: the program it makes.
std::string output_of(const std::vector<std::string> &words);

// Runs `command` in `folder`, as from a console there.
Outcome run_in(const std::filesystem::path &folder, const std::vector<std::string> &command,
               const std::vector<EnvironmentChange> &environment = {});

} // namespace blackbox

#endif
