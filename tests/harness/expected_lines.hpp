#ifndef LOGICAL_OPERATORS_TESTS_EXPECTED_LINES_HPP
#define LOGICAL_OPERATORS_TESTS_EXPECTED_LINES_HPP

// The lines the program writes, in order and without their line ends, and
// the title it gives its terminal, as tests/expected_output.txt gives them:
// tests/CMakeLists.txt writes them as C++ strings into expected_titles.inc
// and expected_lines.inc.

#include <array>
#include <string>
#include <string_view>

namespace blackbox {

inline constexpr std::string_view expected_title =
#include "expected_titles.inc"
    ;

inline constexpr std::array expected_lines = {
#include "expected_lines.inc"
};

// How a terminal is given that title: OSC 0, ESC ] 0 ; title BEL.
inline std::string expected_title_sequence()
{
    return "\x1b]0;" + std::string(expected_title) + "\x07";
}

} // namespace blackbox

#endif
