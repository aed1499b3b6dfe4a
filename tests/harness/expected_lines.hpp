#ifndef LOGICAL_OPERATORS_TESTS_EXPECTED_LINES_HPP
#define LOGICAL_OPERATORS_TESTS_EXPECTED_LINES_HPP

// The lines the program writes, in order and without their line ends, and
// the title it gives its terminal: the one place the tests spell them out.

#include <array>
#include <string>
#include <string_view>

namespace blackbox {

inline constexpr std::array<std::string_view, 4> expected_lines = {
    "Line 1 - Condition is true",
    "Line 2 - Condition is true",
    "Line 4 - Condition is not true",
    "Line 5 - Condition is true",
};

inline constexpr std::string_view expected_title = "logicdemo.test";

// How a terminal is given that title: OSC 0, ESC ] 0 ; title BEL.
inline std::string expected_title_sequence()
{
    return "\x1b]0;" + std::string(expected_title) + "\x07";
}

} // namespace blackbox

#endif
