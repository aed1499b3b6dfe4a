#ifndef LOGICAL_OPERATORS_TESTS_EXPECTED_LINES_HPP
#define LOGICAL_OPERATORS_TESTS_EXPECTED_LINES_HPP

// The lines the program writes, in order and without their line ends: the
// one place the tests spell them out.

#include <array>
#include <string_view>

namespace blackbox {

inline constexpr std::array<std::string_view, 4> expected_lines = {
    "Line 1 - Condition is true",
    "Line 2 - Condition is true",
    "Line 4 - Condition is not true",
    "Line 5 - Condition is true",
};

} // namespace blackbox

#endif
