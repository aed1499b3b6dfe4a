#ifndef LOGICAL_OPERATORS_TESTS_TEXT_FILES_HPP
#define LOGICAL_OPERATORS_TESTS_TEXT_FILES_HPP

// Files as their readers take them: their bytes, their lines, and how wide a
// line is on the screen.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace blackbox {

// A file's bytes; empty where it cannot be read.
std::string read_file(const std::filesystem::path &path);

// The lines of `text`, each without its line end, LF or CR LF.
std::vector<std::string> lines_of(const std::string &text);

// How many characters a line of UTF-8 text shows: its code points, as a
// terminal of 80 columns counts the letters of "Übung".
std::size_t characters(const std::string &line);

// The items of a list separated by commas, such as "de,es"; none for "".
std::vector<std::string> comma_separated(const std::string &list);

} // namespace blackbox

#endif
