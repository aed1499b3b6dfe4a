#include "output_status.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int output_exit_status()
{
    if (std::cout.flush()) {
        return EXIT_SUCCESS;
    }

    // Once a write fails the stream stays failed and writes nothing more, so
    // errno still holds the reason of that failed write.
    const int reason = errno;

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
