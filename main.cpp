// How the logical operators && (AND), || (OR) and ! (NOT) evaluate on integers.
//
// An integer operand counts as true when it is not zero, and as false when it
// is zero. && and || look at their left operand first and look at the right
// one only when the left one has not already decided the result: that is
// short-circuit evaluation.

#include <iostream>

#include "platform/console_title.hpp"
#include "platform/output_status.hpp"

int main()
{
    set_console_title("logicdemo.test");

    // Phase 1: both operands are not zero, so both count as true.
    int a = 5;
    int b = 20;

    // a is true, so && goes on to look at b, which is true as well.
    if (a && b) {
        std::cout << "Line 1 - Condition is true" << std::endl;
    }

    // a is true, so || holds at once and never looks at b.
    if (a || b) {
        std::cout << "Line 2 - Condition is true" << std::endl;
    }

    // Phase 2: a is zero, so it counts as false; b is still true.
    a = 0;
    b = 10;

    // a is false, so && fails at once and never looks at b.
    if (a && b) {
        std::cout << "Line 3 - Condition is true" << std::endl;
    } else {
        std::cout << "Line 4 - Condition is not true" << std::endl;
    }

    // ! turns the false result of a && b into true.
    if (!(a && b)) {
        std::cout << "Line 5 - Condition is true" << std::endl;
    }

    return output_exit_status();
}
