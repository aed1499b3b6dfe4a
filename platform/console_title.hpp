#ifndef LOGICAL_OPERATORS_CONSOLE_TITLE_HPP
#define LOGICAL_OPERATORS_CONSOLE_TITLE_HPP

#include <cstddef>

// The longest title a terminal is given; the escape sequence that carries it
// is built in a buffer of fixed size.
constexpr std::size_t longest_console_title = 200;

// Gives the console window, or the terminal, the title `title` of `length`
// characters, at most longest_console_title. Best effort: where no console or terminal can take a
// title now, nothing happens, and no failure is ever reported. It leaves the title of a terminal
// that the program is a background job of alone. A terminal that takes only the start of the
// title's sequence is given up to a second to take the rest; one that takes nothing more in that
// time is left inside the unfinished sequence. errno is left as it was.
void write_console_title(const char *title, std::size_t length) noexcept;

// The same for a title fixed in the program, whose length is checked when
// the program is compiled.
template <std::size_t Size> void set_console_title(const char (&title)[Size]) noexcept
{
    static_assert(Size - 1 <= longest_console_title, "the title is too long for the terminal");
    write_console_title(title, Size - 1);
}

#endif
