#ifndef LOGICAL_OPERATORS_CONSOLE_TITLE_HPP
#define LOGICAL_OPERATORS_CONSOLE_TITLE_HPP

#include <cstddef>

// The longest title a terminal is given; the escape sequence that carries it
// is built in a buffer of fixed size.
constexpr std::size_t longest_console_title = 200;

// Gives the console window, or the terminal, the title `title` of `length`
// characters, at most longest_console_title, where it can take one now; which
// can is the manual page's to say. Best effort: it reports no failure, returns
// within about a second whatever the terminal does, and leaves errno as it was.
void write_console_title(const char *title, std::size_t length) noexcept;

// The same for a title fixed in the program, whose length is checked when
// the program is compiled.
template <std::size_t Size> void set_console_title(const char (&title)[Size]) noexcept
{
    static_assert(Size - 1 <= longest_console_title, "the title is too long for the terminal");
    write_console_title(title, Size - 1);
}

#endif
