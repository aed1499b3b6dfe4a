#ifndef LOGICAL_OPERATORS_OUTPUT_STATUS_HPP
#define LOGICAL_OPERATORS_OUTPUT_STATUS_HPP

// The exit status that tells the caller whether every line written to
// std::cout arrived: EXIT_SUCCESS if so. Standard output is flushed and then
// closed, since some file systems (NFS, say) report a failed write only when
// the file is closed. If either fails, it first writes one line to standard
// error, "logical-operators: write error", followed by the system's reason
// where it is known, and returns EXIT_FAILURE. Nothing may be written to
// std::cout after this call.
int output_exit_status();

#endif
