#include "console_title.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

void write_console_title(const char *title, std::size_t /*length*/) noexcept
{
    // The title ends in a zero, as SetConsoleTitleA needs it.
    // Without a console (a detached process) the call fails; that changes nothing for the run.
    static_cast<void>(SetConsoleTitleA(title));
}
