/*
 * Handles commands as plain strings: picked from a text by their indent, chosen by their first
 * word, split, then started in a folder. A search that finds nothing gives an empty string or
 * vector, not an error, so check for that before run_in(): with no command the shell's exec does
 * nothing and the run counts as a success.
 */
#include "learner_commands.hpp"

#include <algorithm>
#include <sstream>

#include "text_files.hpp"

namespace blackbox {

std::vector<std::string> command_words(const std::string &command)
{
    if (command.find_first_of("\"'`$&|;<>()*?~") != std::string::npos) {
        return {};
    }
    std::vector<std::string> words;
    std::istringstream stream(command);
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> indented_lines(const std::string &text)
{
    const std::string indent = "    ";
    std::vector<std::string> commands;
    for (const std::string &line : lines_of(text)) {
        // Exactly four spaces: a line indented deeper is left out.
        if (line.rfind(indent, 0) == 0 && line.size() > indent.size() &&
            line[indent.size()] != ' ') {
            commands.push_back(line.substr(indent.size()));
        }
    }
    return commands;
}

std::string command_of(const std::vector<std::string> &commands, const std::string &program)
{
    const auto found =
        std::find_if(commands.begin(), commands.end(), [&program](const std::string &command) {
            // The space keeps "gcc" from matching "gcc-12 a.c"; a command without arguments is not
            // found either.
            return command.rfind(program + " ", 0) == 0;
        });
    return found == commands.end() ? std::string() : *found;
}

std::string output_of(const std::vector<std::string> &words)
{
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "-o") {
            return words[i + 1];
        }
    }
    return {};
}

Outcome run_in(const std::filesystem::path &folder, const std::vector<std::string> &command,
               const std::vector<EnvironmentChange> &environment)
{
    // "sh" becomes $0 and the folder $1; after the shift "$@" is the command alone, and exec makes
    // its exit status the child's.
    Launch launch;
    // The folder and the command are the shell's arguments, never its code.
    launch.command = {"/bin/sh", "-c", R"(cd "$1" && shift && exec "$@")", "sh", folder.string()};
    launch.command.insert(launch.command.end(), command.begin(), command.end());
    launch.environment = environment;
    launch.timeout_seconds = 120;
    return run(launch);
}

} // namespace blackbox
