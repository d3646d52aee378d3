// Child processes on POSIX systems: vfork and execve with the standard streams wired to
// /dev/null and two pipes, both pipes drained with poll() until the child closes them. The
// child asks for SIGKILL when its parent dies (Linux), so no engine outlives the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/process.h"

extern char** environ;

namespace texmint::platform {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// A pipe whose ends are close-on-exec: only the copies that the child places on its
// standard streams survive into it.
struct Pipe {
    Fd read_end, write_end;
    bool open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read_end = Fd(ends[0]);
        write_end = Fd(ends[1]);
        return true;
    }
};

std::vector<char*> argv_for(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// This process's environment with the given variables set; `storage` keeps the new texts.
std::vector<char*> environment_for(const RunOptions& options, std::vector<std::string>& storage) {
    for (const auto& [name, value] : options.environment) storage.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : options.environment) {
            replaced = replaced || (text.starts_with(name) && text.size() > name.size() &&
                                    text[name.size()] == '=');
        }
        if (!replaced) envp.push_back(*entry);
    }
    for (std::string& text : storage) envp.push_back(text.data());
    envp.push_back(nullptr);
    return envp;
}

// Everything the child needs, prepared before the fork: it may only make system calls.
struct ChildPlan {
    const char* path;
    char* const* argv;
    char* const* envp;
    int input, output, error;
    pid_t parent;
};

// Runs in the child between vfork and execve; stores errno in `failure` when it cannot run.
[[noreturn]] void become_child(const ChildPlan& plan, volatile int* failure) {
    // A group of its own: the terminal's Ctrl-C reaches the program, which ends its children
    // itself, and ending the group ends whatever the child started too.
    ::setpgid(0, 0);
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != plan.parent) ::_exit(127);  // the parent is already gone
#endif
    if (::dup2(plan.input, 0) < 0 || ::dup2(plan.output, 1) < 0 || ::dup2(plan.error, 2) < 0) {
        *failure = errno;
        ::_exit(127);
    }
    ::execve(plan.path, plan.argv, plan.envp);
    *failure = errno;
    ::_exit(127);
}

// Starts the child; -1 when it could not be started (the exec failed included).
pid_t start_child(const ChildPlan& plan) {
    volatile int failure = 0;
    const pid_t child = ::vfork();
    if (child == 0) become_child(plan, &failure);
    if (child < 0) return -1;
    if (failure != 0) {  // vfork: the child's write is seen here once it has exec'd or left
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return child;
}

// Reads what is there on `fd` into `sink`; false once the writer has closed its end.
bool drain_once(int fd, std::string& sink) {
    std::array<char, 65536> chunk;
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got > 0) {
        sink.append(chunk.data(), static_cast<std::size_t>(got));
        return true;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// Reads both pipes until both are closed; ends the child when the cancellation is raised.
void drain(int out, int err, pid_t child, const CancelSource* cancel, ProcessOutcome& outcome) {
    const int cancel_fd = cancel != nullptr ? static_cast<int>(cancel->wait_handle()) : -1;
    std::array<pollfd, 3> fds{pollfd{out, POLLIN, 0}, pollfd{err, POLLIN, 0},
                              pollfd{cancel_fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&outcome.out, &outcome.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            outcome.cancelled = true;
            fds[2].fd = -1;  // the pipes close as the child goes
        }
        for (std::size_t i = 0; i < sinks.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            if (!drain_once(fds[i].fd, *sinks[i])) fds[i].fd = -1;
        }
    }
}

int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessOutcome run_process(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const RunOptions& options) {
    ProcessOutcome outcome;
    if (program.native().find('\0') != std::string::npos) return outcome;
    if (options.cancel != nullptr && options.cancel->cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    Pipe out, err;
    Fd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (input.get() < 0 || !out.open() || !err.open()) return outcome;

    const std::string& path = program.native();
    std::vector<char*> argv = argv_for(path, arguments);
    std::vector<std::string> storage;
    std::vector<char*> envp = environment_for(options, storage);
    const ChildPlan plan{path.c_str(),        argv.data(),         envp.data(), input.get(),
                         out.write_end.get(), err.write_end.get(), ::getpid()};
    const pid_t child = start_child(plan);
    if (child < 0) return outcome;
    outcome.started = true;
    out.write_end.reset();
    err.write_end.reset();
    drain(out.read_end.get(), err.read_end.get(), child, options.cancel, outcome);
    outcome.exit_code = wait_for(child);
    if (outcome.cancelled) outcome.exit_code = -1;
    return outcome;
}

}  // namespace texmint::platform
