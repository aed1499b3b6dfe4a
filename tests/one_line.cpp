// The yardstick for the program's cost: a C++ program that writes one line
// through std::cout and does nothing else.

#include <iostream>

int main()
{
    std::cout << "Line 1 - Condition is true" << std::endl;
}
