#ifndef LOGICAL_OPERATORS_CONSOLE_TITLE_HPP
#define LOGICAL_OPERATORS_CONSOLE_TITLE_HPP

// Gives the console window, or the terminal, the title `title`.
// Best effort: where no console or terminal can take a title, nothing happens,
// and no failure is ever reported. errno is left as it was.
void set_console_title(const char *title) noexcept;

#endif
