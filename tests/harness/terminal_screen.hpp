#ifndef LOGICAL_OPERATORS_TESTS_TERMINAL_SCREEN_HPP
#define LOGICAL_OPERATORS_TESTS_TERMINAL_SCREEN_HPP

// What a person would see on a terminal that received these bytes: the rows
// of text it shows and the window titles it was given. Wine's console draws
// a program's output with cursor movements (a blank, for one, is "erase to
// the end of the line, then one column right"), so the bytes alone say little.

#include <string>
#include <vector>

namespace blackbox {

struct WindowTitle {
    std::string text;
    bool before_any_text; // given before anything was drawn on the screen
};

struct TerminalScreen {
    std::vector<std::string> rows; // without trailing blanks
    std::vector<WindowTitle> titles;
};

// Understands what Wine's console sends: printable text, CR, LF, OSC 0 and 2
// (titles), CSI C (cursor right) and CSI K (erase to the end of the line).
// Every other escape sequence is passed over.
TerminalScreen render(const std::string &bytes);

} // namespace blackbox

#endif
