#ifndef LOGICAL_OPERATORS_TESTS_LEARNER_COMMANDS_HPP
#define LOGICAL_OPERATORS_TESTS_LEARNER_COMMANDS_HPP

// The commands that the lesson's texts give a learner (README.md, BUILD.txt),
// read from those texts and run as a learner runs them.

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace blackbox {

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
