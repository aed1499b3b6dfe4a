// The yardstick for the program's cost: a C++ program that writes one line
// of the program's through std::cout and does nothing else.

#include <iostream>

#include "expected_lines.hpp"

int main()
{
    std::cout << blackbox::expected_lines.front() << std::endl;
}
