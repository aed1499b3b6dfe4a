#include "child_process.hpp"
#include "scratch_folder.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// unistd.h declares it only where _GNU_SOURCE is defined, as g++ does.
extern char **environ; // NOLINT(readability-redundant-declaration)

namespace blackbox {
namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A descriptor that closes itself.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

Descriptor open_or_fail(const char *path, int flags)
{
    const int fd = ::open(path, flags | O_CLOEXEC, 0600); // the mode, should it create the file
    if (fd < 0) {
        fail(std::string("open ") + path);
    }
    return Descriptor(fd);
}

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

Pipe make_pipe()
{
    int ends[2];
    if (::pipe(ends) != 0) {
        fail("pipe");
    }
    Pipe result{Descriptor(ends[0]), Descriptor(ends[1])};
    for (int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return result;
}

// An unnamed file for the child's standard output, read back afterwards.
Descriptor make_anonymous_file()
{
    std::string path = (temporary_directory() / "blackbox.XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        fail("mkstemp " + path);
    }
    ::unlink(path.c_str());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return Descriptor(fd);
}

// The file `path`, made anew, for a standard stream: written by the child
// through a descriptor of its own, read back afterwards through this one.
Descriptor make_named_file(const std::string &path)
{
    return open_or_fail(path.c_str(), O_RDWR | O_CREAT | O_TRUNC);
}

// A descriptor for the child's end of a standard stream, above 2.
Descriptor child_end_of(const Descriptor &file)
{
    return Descriptor(::fcntl(file.get(), F_DUPFD_CLOEXEC, 3));
}

std::string read_file(int fd)
{
    std::string contents;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return contents;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
}

bool asks_for_terminal(const Launch &launch)
{
    return launch.terminal || launch.input == Input::terminal || launch.output == Output::terminal;
}

// Why no pseudo-terminal can be opened here, or "": the multiplexer is not
// there (ENOENT), has no driver (ENXIO), or has no devpts file system beside
// it (ENODEV). Any other error is left to make_pseudo_terminal() to report.
const std::string &no_pseudo_terminal()
{
    static const std::string why = [] {
        const Descriptor controller(::posix_openpt(O_RDWR | O_NOCTTY));
        const int error = errno;
        if (controller || (error != ENOENT && error != ENXIO && error != ENODEV)) {
            return std::string();
        }
        return "no pseudo-terminal can be opened here: posix_openpt: " +
               std::string(std::strerror(error));
    }();
    return why;
}

struct PseudoTerminal {
    Descriptor controller;
    Descriptor terminal; // held open by the parent until the child has ended
    std::string terminal_path;
};

PseudoTerminal make_pseudo_terminal(bool stop_background_writes)
{
    PseudoTerminal pty;
    pty.controller = Descriptor(::posix_openpt(O_RDWR | O_NOCTTY));
    if (!pty.controller || ::grantpt(pty.controller.get()) != 0 ||
        ::unlockpt(pty.controller.get()) != 0) {
        fail("posix_openpt");
    }
    ::fcntl(pty.controller.get(), F_SETFD, FD_CLOEXEC);
    const char *name = ::ptsname(pty.controller.get());
    if (name == nullptr) {
        fail("ptsname");
    }
    pty.terminal_path = name;
    pty.terminal = open_or_fail(name, O_RDWR | O_NOCTTY);

    // The tests compare the bytes the program wrote, so the terminal passes
    // them on as they are (no line feed to CR LF translation). With `stty
    // tostop` it stops a background job that writes to it.
    termios settings{};
    if (::tcgetattr(pty.terminal.get(), &settings) == 0) {
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        if (stop_background_writes) {
            settings.c_lflag |= TOSTOP;
        }
        ::tcsetattr(pty.terminal.get(), TCSANOW, &settings);
    }
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ::ioctl(pty.terminal.get(), TIOCSWINSZ, &size);
    return pty;
}

std::vector<std::string> environment_with(const std::vector<EnvironmentChange> &changes)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool changed = false;
        for (const auto &change : changes) {
            changed = changed || change.first == name;
        }
        if (!changed) {
            result.push_back(variable);
        }
    }
    for (const auto &[name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

std::vector<char *> pointers_to(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(pointers),
                   [](std::string &text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// Each run starts with descriptors 0, 1 and 2 alone, whatever the test
// process had open without close-on-exec (a shell's, say).
void close_inherited_descriptors(int open_max)
{
#ifdef __GLIBC__
#if __GLIBC_PREREQ(2, 34)
    if (::close_range(3, ~0U, 0) == 0) {
        return;
    }
#endif
#endif
    for (int fd = 3; fd < open_max; ++fd) {
        ::close(fd);
    }
}

[[noreturn]] void start_program(char *const argv[], char *const envp[], int open_max)
{
    close_inherited_descriptors(open_max);
    ::execve(argv[0], argv, envp);
    static const char message[] = "blackbox: cannot start the program\n";
    [[maybe_unused]] const ssize_t ignored = ::write(2, message, sizeof message - 1);
    ::_exit(127);
}

// As a shell runs `program &`: the program goes into a process group of its
// own, in the background, and this process, in the foreground, waits for it
// and ends as it ended. The program's process ID goes to `job_report`.
// Descriptors and counts are ints, as POSIX passes them.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
[[noreturn]] void run_as_background_job(char *const argv[], char *const envp[], int open_max,
                                        int job_report)
{
    const pid_t job = ::fork();
    if (job < 0) {
        ::_exit(127);
    }
    if (job == 0) {
        ::setpgid(0, 0);
        start_program(argv, envp, open_max);
    }
    ::setpgid(job, job); // whichever of the two runs first
    [[maybe_unused]] const ssize_t reported = ::write(job_report, &job, sizeof job);
    close_inherited_descriptors(open_max);

    int status = 0;
    while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}
// NOLINTEND(bugprone-easily-swappable-parameters)

// NOLINTBEGIN(bugprone-easily-swappable-parameters)
// Only async-signal-safe calls from here to exec.
[[noreturn]] void become_child(bool ignore_sigpipe, bool background_job, char *const argv[],
                               char *const envp[], int input, int output, int error, int terminal,
                               int open_max, int job_report)
{
    ::setsid();
    if (terminal >= 0) {
        ::ioctl(terminal, TIOCSCTTY, 0);
    }
    if (input >= 0) {
        ::dup2(input, 0);
    } else {
        ::close(0);
    }
    if (output >= 0) {
        ::dup2(output, 1);
    } else {
        ::close(1);
    }
    ::dup2(error, 2);

    ::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (background_job) {
        run_as_background_job(argv, envp, open_max, job_report);
    }
    start_program(argv, envp, open_max);
}
// NOLINTEND(bugprone-easily-swappable-parameters)

// The descriptors the child gets must not collide with 0, 1 and 2, so those
// are taken, by /dev/null, if the test itself was started without them.
void ensure_standard_descriptors_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            ::open("/dev/null", O_RDWR); // lands on fd, the lowest free descriptor
        }
    }
}

void append_available(int fd, std::string &to, bool &open)
{
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
        to.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false; // end of file, or EIO from a terminal nobody holds any more
    }
}

} // namespace

int default_timeout_seconds()
{
    const char *test_timeout = std::getenv("LOGICAL_OPERATORS_TEST_TIMEOUT");
    if (test_timeout == nullptr || *test_timeout == '\0') {
        return 300;
    }
    const long seconds = std::strtol(test_timeout, nullptr, 10);
    return static_cast<int>(std::max(1L, seconds * 9 / 10));
}

std::optional<std::string> find_on_path(const std::string &command)
{
    if (command.find('/') != std::string::npos) {
        return command;
    }
    const char *path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + command;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

Outcome run(const Launch &launch)
{
    if (launch.command.empty()) {
        throw std::invalid_argument("no command to run");
    }
    ensure_standard_descriptors_open();
    std::vector<std::string> arguments = launch.command;
    arguments.front() = find_on_path(arguments.front()).value_or(arguments.front());
    std::vector<std::string> environment = environment_with(launch.environment);
    const std::vector<char *> argv = pointers_to(arguments);
    const std::vector<char *> envp = pointers_to(environment);

    std::optional<Terminal> terminal = launch.terminal;
    if (!terminal && asks_for_terminal(launch)) {
        terminal = Terminal{};
    }
    std::optional<PseudoTerminal> pty;
    if (terminal) {
        pty = make_pseudo_terminal(terminal->stop_background_writes);
        if (terminal->output_suspended) {
            ::tcflow(pty->terminal.get(), TCOOFF);
        }
    }
    const bool background_job = terminal && terminal->job == Job::background;
    const auto resume_terminal_output = [&pty, &terminal]() {
        if (pty && terminal->output_suspended) {
            ::tcflow(pty->terminal.get(), TCOON);
        }
    };

    const auto open_terminal = [&pty]() {
        return open_or_fail(pty->terminal_path.c_str(), O_RDWR | O_NOCTTY);
    };

    Descriptor input;
    Descriptor silent_pipe_writer;
    switch (launch.input) {
    case Input::terminal:
        input = open_terminal();
        break;
    case Input::closed:
        break;
    case Input::null_device:
        input = open_or_fail("/dev/null", O_RDONLY);
        break;
    case Input::silent_pipe: {
        Pipe silent = make_pipe();
        input = std::move(silent.read_end);
        silent_pipe_writer = std::move(silent.write_end);
        break;
    }
    }

    Descriptor output;
    Descriptor output_file;
    switch (launch.output) {
    case Output::file:
        output_file = launch.output_path.empty() ? make_anonymous_file()
                                                 : make_named_file(launch.output_path);
        output = child_end_of(output_file);
        break;
    case Output::full_device:
        output = open_or_fail("/dev/full", O_WRONLY);
        break;
    case Output::closed:
        break;
    case Output::terminal:
        output = open_terminal();
        break;
    case Output::broken_pipe:
        output = make_pipe().write_end; // the reading end closes right here
        break;
    }

    Pipe error;
    Descriptor error_file;
    if (launch.error_path.empty()) {
        error = make_pipe();
    } else {
        error_file = make_named_file(launch.error_path);
        error.write_end = child_end_of(error_file);
    }
    Pipe job_report = make_pipe();
    const long open_max = ::sysconf(_SC_OPEN_MAX);

    const pid_t child = ::fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        become_child(launch.ignore_sigpipe, background_job, argv.data(), envp.data(), input.get(),
                     output.get(), error.write_end.get(), pty ? pty->terminal.get() : -1,
                     open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536,
                     job_report.write_end.get());
    }

    input.reset();
    output.reset();
    error.write_end.reset();
    job_report.write_end.reset();
    // A background job is a grandchild; it is killed too should the run time out.
    pid_t job = 0;
    if (background_job &&
        ::read(job_report.read_end.get(), &job, sizeof job) != static_cast<ssize_t>(sizeof job)) {
        job = 0;
    }

    Outcome outcome;
    bool error_open = static_cast<bool>(error.read_end);
    bool terminal_open = pty.has_value();
    bool child_running = true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(launch.timeout_seconds);
    // A process the child left behind may hold standard error or the terminal
    // open; what it has not written shortly after the child ended is not waited for.
    auto drained_by = Clock::time_point::max();

    while (child_running || error_open || terminal_open) {
        pollfd watched[2];
        nfds_t count = 0;
        if (error_open) {
            watched[count++] = {error.read_end.get(), POLLIN, 0};
        }
        if (terminal_open) {
            watched[count++] = {pty->controller.get(), POLLIN, 0};
        }
        ::poll(watched, count, 20);
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            if (watched[i].fd == error.read_end.get()) {
                append_available(watched[i].fd, outcome.error, error_open);
            } else {
                append_available(watched[i].fd, outcome.terminal, terminal_open);
            }
        }

        if (child_running) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                child_running = false;
                outcome.exited = WIFEXITED(status);
                outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                drained_by = Clock::now() + std::chrono::seconds(2);
                silent_pipe_writer.reset();
                resume_terminal_output();
                if (pty) {
                    // Now the terminal reports EIO once whatever was written has been read.
                    pty->terminal.reset();
                }
            }
        }

        if (!child_running && Clock::now() > drained_by) {
            break;
        }
        if (child_running && Clock::now() > deadline) {
            outcome.timed_out = true;
            if (job > 0) {
                ::kill(-job, SIGKILL);
            }
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            resume_terminal_output();
            outcome.signal = SIGKILL;
            break;
        }
    }

    if (output_file) {
        outcome.output = read_file(output_file.get());
    }
    if (error_file) {
        outcome.error = read_file(error_file.get());
    }
    return outcome;
}

std::string cannot_run_here(const Launch &launch)
{
    return asks_for_terminal(launch) ? no_pseudo_terminal() : std::string();
}

namespace {

std::string printable(const std::string &bytes)
{
    std::ostringstream text;
    text << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text << "\\n";
        } else if (c == '\r') {
            text << "\\r";
        } else if (c == '"' || c == '\\') {
            text << '\\' << c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            text << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned{byte}
                 << std::dec;
        } else {
            text << c;
        }
    }
    text << '"';
    return text.str();
}

} // namespace

bool succeeded(const Outcome &outcome)
{
    return outcome.exited && outcome.exit_status == 0;
}

std::ostream &operator<<(std::ostream &stream, const Outcome &outcome)
{
    if (outcome.timed_out) {
        stream << "timed out; ";
    }
    if (outcome.exited) {
        stream << "exited with status " << outcome.exit_status;
    } else {
        stream << "killed by signal " << outcome.signal;
    }
    return stream << "\n  standard output: " << printable(outcome.output)
                  << "\n  standard error:  " << printable(outcome.error)
                  << "\n  terminal:        " << printable(outcome.terminal);
}

} // namespace blackbox
