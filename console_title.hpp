#ifndef LOGICAL_OPERATORS_CONSOLE_TITLE_HPP
#define LOGICAL_OPERATORS_CONSOLE_TITLE_HPP

// Gives the console window, or the terminal, the title `title`.
// Best effort: where no console or terminal can take a title now, nothing
// happens, and no failure is ever reported. It never waits for a terminal,
// and leaves the title of a terminal that the program is a background job of
// alone. errno is left as it was.
void set_console_title(const char *title) noexcept;

#endif
