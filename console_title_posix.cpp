#include "console_title.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A terminal that declares itself dumb would print the escape sequence as text.
bool terminal_takes_escape_sequences() noexcept
{
    const char *type = std::getenv("TERM");
    return type == nullptr || std::strcmp(type, "dumb") != 0;
}

} // namespace

void set_console_title(const char *title) noexcept
{
    if (!terminal_takes_escape_sequences()) {
        return;
    }

    const int saved_errno = errno;

    // The controlling terminal, not standard output: the title reaches the
    // terminal even when the output is redirected, and the output never
    // carries the escape sequence. With no controlling terminal this fails.
    // When descriptor 1 is closed the terminal may open as descriptor 1, so it
    // is closed again before any line is written.
    const int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        // OSC 0: ESC ] 0 ; title BEL, written in one piece so that no other
        // output can land in the middle of the sequence.
        char start[] = "\033]0;";
        char end[] = "\a";
        const iovec sequence[] = {
            {start, std::strlen(start)},
            {const_cast<char *>(title), std::strlen(title)},
            {end, std::strlen(end)},
        };
        while (writev(terminal, sequence, 3) < 0 && errno == EINTR) {
        }
        close(terminal);
    }

    errno = saved_errno;
}
