// How the logical operators && (AND), || (OR) and ! (NOT) evaluate on
// integers: four conditions over two variables, a and b, in two phases.
//
// The lesson's questions come first, and are best answered before you read
// on: the comments below give the answers away. They are in the lesson's
// README (README.md in the source, README.txt in the Windows zip, lesson.txt
// in the Debian package's documentation): predict what this program writes,
// run it, then read here why.
//
// An integer operand counts as true when it is not zero, and as false
// when it is zero. && and || look at their left operand first and look at
// the right one only when the left one has not already decided the
// result: that is short-circuit evaluation.

// std::cout, standard output, where the lines go. std::endl ends a line
// and sends it on at once.
#include <iostream>

// What the program needs of the system besides std::cout: a title for its
// window, and an exit status that tells whether the lines were written.
// Neither is part of the lesson.
#include "platform/console_title.hpp"
#include "platform/output_status.hpp"

int main()
{
    // Gives the console window, or the terminal, a title. It is not part
    // of the logic: nothing below depends on it, and where no window can
    // take a title, nothing happens.
    set_console_title("logicdemo.test");

    // Phase 1: both operands are not zero, so both count as true.
    int a = 5;
    int b = 20;

    // Condition 1: a is true, so && goes on to look at b, true as well.
    if (a && b) {
        std::cout << "Line 1 - Condition is true" << std::endl;
    }

    // Condition 2: a is true, so || holds at once and never looks at b.
    if (a || b) {
        std::cout << "Line 2 - Condition is true" << std::endl;
    }

    // Phase 2: a is zero, so it counts as false; b is still true.
    a = 0;
    b = 10;

    // Condition 3: a is false, so && fails at once and never looks at b.
    // The condition does not hold, so the else branch runs.
    if (a && b) {
        std::cout << "Line 3 - Condition is true" << std::endl;
    } else {
        std::cout << "Line 4 - Condition is not true" << std::endl;
    }

    // Condition 4: ! turns the false result of a && b into true.
    if (!(a && b)) {
        std::cout << "Line 5 - Condition is true" << std::endl;
    }

    // main's return value is the program's exit status. This call checks
    // that every line above was written: 0 if so; if not (on a full disk,
    // say), it writes why on standard error and gives 1, so that whoever
    // ran the program can tell.
    return output_exit_status();
}
