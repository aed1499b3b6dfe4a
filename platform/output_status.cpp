#ifdef _MSC_VER
// strerror is standard C++; MSVC would steer towards its own strerror_s.
#define _CRT_SECURE_NO_WARNINGS
#endif

#include "output_status.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Why the failed write or close of standard output failed, as an errno value.
int write_failure_reason()
{
    // Once a write fails the stream stays failed and writes nothing more, so
    // errno still holds the reason of that failed write, or of the close.
    const int reason = errno;
#ifdef _WIN32
    // The C runtime reports a pipe whose reader has gone as EINVAL; the
    // system's own last error, also left by that write, tells what it was.
    switch (GetLastError()) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    default:
        break;
    }
#endif
    return reason;
}

// Closes the descriptor under std::cout, whose buffer is empty by now, so
// that the C and C++ runtimes have nothing left to write to it at exit.
bool close_standard_output()
{
#ifdef _WIN32
    return _close(1) == 0;
#elif defined(__wasi__)
    // WASI has neither dup2 nor /dev/null, and a program there opens no
    // file that could take the place of standard output.
    return close(STDOUT_FILENO) == 0;
#else
    const bool closed = close(STDOUT_FILENO) == 0;
    // Descriptor 1 stays taken, by /dev/null, so that no file opened later
    // (by the runtime at exit, say) takes the place of standard output.
    const int reason = errno;
    const int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0 && null_device != STDOUT_FILENO) {
        dup2(null_device, STDOUT_FILENO);
        close(null_device);
    }
    errno = reason;
    return closed;
#endif
}

} // namespace

int output_exit_status()
{
    if (std::cout.flush() && close_standard_output()) {
        return EXIT_SUCCESS;
    }

    const int reason = write_failure_reason();

    std::string message = "logical-operators: write error";
    if (reason != 0) {
        message += ": ";
        message += std::strerror(reason);
    }
    message += '\n';
    // One write, so that the line stays whole on a shared standard error.
    std::cerr << message;
    return EXIT_FAILURE;
}
