#include "console_title.hpp"

// Under WASI the program has no terminal. The web page that runs it gives it
// this function, which makes the title the page's own, shown on its tab; it
// copies the `length` bytes at `title` at once.
extern "C" __attribute__((import_module("lesson"), import_name("set_title"))) void
lesson_set_title(const char *title, std::size_t length) noexcept;

void write_console_title(const char *title, std::size_t length) noexcept
{
    lesson_set_title(title, length);
}
