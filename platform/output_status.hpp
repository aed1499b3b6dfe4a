#ifndef LOGICAL_OPERATORS_OUTPUT_STATUS_HPP
#define LOGICAL_OPERATORS_OUTPUT_STATUS_HPP

// The exit status that tells the caller whether every line written to
// std::cout arrived: EXIT_SUCCESS if so. It flushes and closes standard
// output; if either fails, it writes one line to standard error that names
// the failure (the manual page's EXIT STATUS shows it) and returns
// EXIT_FAILURE. Nothing may be written to std::cout after this call.
int output_exit_status();

#endif
