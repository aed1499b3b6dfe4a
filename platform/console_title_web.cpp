#include "console_title.hpp"

// <emscripten.h>, not <emscripten/em_js.h>, which does not compile alone in
// emscripten 3.1.6.
#include <emscripten.h>

// The page's title, which its tab shows, is the console window's title here.
// Where the program runs without a page (under node), there is none to set.
// The body is JavaScript, which clang-format would spoil.
// clang-format off
EM_JS(void, set_page_title, (const char *title, std::size_t length), {
    if (typeof document !== "undefined") {
        document.title = UTF8ToString(title, length);
    }
});
// clang-format on

void write_console_title(const char *title, std::size_t length) noexcept
{
    set_page_title(title, length);
}
