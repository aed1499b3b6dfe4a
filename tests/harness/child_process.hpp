#ifndef LOGICAL_OPERATORS_TESTS_CHILD_PROCESS_HPP
#define LOGICAL_OPERATORS_TESTS_CHILD_PROCESS_HPP

// Starts a program as a child process in a world the test sets up (its
// standard streams, its terminal, its environment) and collects everything
// the program leaves behind.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace blackbox {

enum class Input {
    closed,
    null_device, // /dev/null
    silent_pipe, // a pipe that stays open and never carries data
    terminal,    // the controlling terminal
};

enum class Output {
    file,
    full_device, // /dev/full: every write fails with ENOSPC
    closed,
    terminal,    // the controlling terminal
    broken_pipe, // a pipe whose reading end is already closed
};

// A variable to set, or, without a value, to remove.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

enum class Job {
    foreground, // as a shell runs `program`
    background, // as a shell runs `program &`
};

// A new pseudo-terminal that becomes the child's controlling terminal.
struct Terminal {
    // In the background the child runs in a process group of its own, while
    // the process that started it (as a shell would) holds the foreground.
    Job job = Job::foreground;
    // `stty tostop`, which stops a background job that writes to the terminal.
    bool stop_background_writes = false;
    // The terminal's output is suspended (as by Ctrl-S) while the child runs,
    // and resumed once it has ended.
    bool output_suspended = false;
};

// How long a child may run unless a test says otherwise: nine tenths of the
// test's own time limit, which CMake hands each test in the environment
// variable LOGICAL_OPERATORS_TEST_TIMEOUT (seconds) along with the TIMEOUT
// that CTest enforces, so that a child that hangs is reported by the
// harness, naming what it ran, before CTest ends the test; 300 s outside
// CTest.
int default_timeout_seconds();

struct Launch {
    std::vector<std::string> command; // found on PATH unless it holds a '/'
    Input input = Input::null_device;
    Output output = Output::file;
    // For Output::file: the file that standard output goes to, made anew and
    // left in place, so that a tracer can tell it by its name. Without it the
    // file has no name.
    std::string output_path;
    // Standard error goes to this file, made anew and left in place, rather
    // than to a pipe; what it holds is read back all the same.
    std::string error_path;
    // Without a terminal the child runs in a new session with no controlling
    // terminal at all, unless Input::terminal or Output::terminal asks for
    // one: then it gets a terminal with the settings above.
    std::optional<Terminal> terminal;
    std::vector<EnvironmentChange> environment;
    bool ignore_sigpipe = false;
    int timeout_seconds = default_timeout_seconds();
};

struct Outcome {
    bool exited = false; // false: killed by a signal, or timed out
    int exit_status = -1;
    int signal = 0;
    bool timed_out = false;
    std::string output;   // what reached standard output, for Output::file
    std::string error;    // what reached standard error
    std::string terminal; // what the pseudo-terminal received
};

Outcome run(const Launch &launch);

// Why `launch` cannot be run here, or "" where it can: it asks for a
// pseudo-terminal, and none can be opened here at all (no /dev/ptmx, or no
// devpts behind it, as in a chroot without /dev/pts). A test skips itself
// with it; any other failure to make the terminal fails the run.
std::string cannot_run_here(const Launch &launch);

// Whether the child exited by itself with status 0.
bool succeeded(const Outcome &outcome);

// For failure messages: how the child ended and what it wrote.
std::ostream &operator<<(std::ostream &stream, const Outcome &outcome);

// The full path of a command found on PATH, or nothing.
std::optional<std::string> find_on_path(const std::string &command);

} // namespace blackbox

#endif
