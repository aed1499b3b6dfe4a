// How the logical operators && (AND), || (OR) and ! (NOT) evaluate on
// integers: four conditions over two variables, a and b, in two phases.
//
// The lesson's questions come first: predict what this program writes
// before you run it. They are in the lesson's README (README.md in the
// source, README.txt in the Windows zip, lesson.txt in the Debian package's
// documentation) and on its web page, above this source, and so are the
// answers, after them. The comments below
// say what each statement does and which rule it follows, never what it
// makes of these values: working that out is the lesson.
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

    // Phase 1: a and b get their first values. Then two conditions, each
    // an if, whose block runs only where its condition holds, and writes
    // its line. Condition 1, a && b, holds where both a and b are true;
    // condition 2, a || b, holds where at least one of them is.
    int a = 5;
    int b = 20;
    if (a && b) {
        std::cout << "Line 1 - Condition is true" << std::endl;
    }
    if (a || b) {
        std::cout << "Line 2 - Condition is true" << std::endl;
    }

    // Phase 2: a and b get new values. Condition 3 asks a && b again; its
    // else branch runs where the condition does not hold, so that it
    // writes line 3 or line 4, never both. Condition 4, !(a && b), holds
    // where a && b does not: ! turns true into false, and false into true.
    a = 0;
    b = 10;
    if (a && b) {
        std::cout << "Line 3 - Condition is true" << std::endl;
    } else {
        std::cout << "Line 4 - Condition is not true" << std::endl;
    }
    if (!(a && b)) {
        std::cout << "Line 5 - Condition is true" << std::endl;
    }

    // main's return value is the program's exit status. This call checks
    // that every line above was written: 0 if so; if not (on a full disk,
    // say), it writes why on standard error and gives 1, so that whoever
    // ran the program can tell.
    return output_exit_status();
}
