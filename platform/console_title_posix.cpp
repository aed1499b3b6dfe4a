#include "console_title.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A terminal that declares itself dumb would print the escape sequence as text.
bool terminal_takes_escape_sequences() noexcept
{
    const char *type = std::getenv("TERM");
    return type == nullptr || std::strcmp(type, "dumb") != 0;
}

// The title belongs to whoever the terminal is working for now. A background
// job that wrote to it would be stopped with SIGTTOU under `stty tostop`.
bool in_foreground_of(int terminal) noexcept
{
    return tcgetpgrp(terminal) == getpgrp();
}

// Writes what the terminal takes now, without waiting: the number of bytes
// written, 0 if it takes none.
std::size_t write_now(int terminal, const char *bytes, std::size_t size) noexcept
{
    for (;;) {
        const ssize_t written = write(terminal, bytes, size);
        if (written >= 0) {
            return static_cast<std::size_t>(written);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

// Once a terminal has taken the start of an escape sequence it treats what
// follows as part of it, so the rest must follow, or the next line written to
// the terminal would vanish into the title. That is worth a short wait.
void finish_sequence(int terminal, const char *rest, std::size_t size) noexcept
{
    constexpr int patience_ms = 1000;
    constexpr int step_ms = 50;
    for (int waited = 0; size > 0 && waited < patience_ms; waited += step_ms) {
        pollfd writable = {terminal, POLLOUT, 0};
        poll(&writable, 1, step_ms);
        const std::size_t written = write_now(terminal, rest, size);
        rest += written;
        size -= written;
    }
}

void write_title_sequence(int terminal, const char *title, std::size_t title_size) noexcept
{
    // OSC 0: ESC ] 0 ; title BEL, in one buffer so that one write can carry it whole.
    static const char start[] = "\033]0;";
    static const char end[] = "\a";
    char sequence[sizeof start - 1 + longest_console_title + sizeof end - 1];
    const std::size_t size = sizeof start - 1 + title_size + sizeof end - 1;
    std::memcpy(sequence, start, sizeof start - 1);
    std::memcpy(sequence + sizeof start - 1, title, title_size);
    std::memcpy(sequence + size - (sizeof end - 1), end, sizeof end - 1);

    const std::size_t written = write_now(terminal, sequence, size);
    if (written > 0) {
        finish_sequence(terminal, sequence + written, size - written);
    }
}

} // namespace

void write_console_title(const char *title, std::size_t length) noexcept
{
    if (!terminal_takes_escape_sequences()) {
        return;
    }

    const int saved_errno = errno;

    // The controlling terminal, not standard output: the title reaches the
    // terminal even when the output is redirected, and the output never
    // carries the escape sequence. With no controlling terminal this fails.
    // Non-blocking, so that a terminal whose output is stopped (Ctrl-S) gets
    // no title rather than holding up the run.
    // When descriptor 1 is closed the terminal may open as descriptor 1, so it
    // is closed again before any line is written.
    const int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (terminal >= 0) {
        if (in_foreground_of(terminal)) {
            // Should the job be moved to the background right after the check,
            // a blocked SIGTTOU lets the write through instead of stopping it.
            sigset_t stop_signal;
            sigset_t previous;
            sigemptyset(&stop_signal);
            sigaddset(&stop_signal, SIGTTOU);
            sigprocmask(SIG_BLOCK, &stop_signal, &previous);
            write_title_sequence(terminal, title, length);
            sigprocmask(SIG_SETMASK, &previous, nullptr);
        }
        close(terminal);
    }

    errno = saved_errno;
}
