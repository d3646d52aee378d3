// Child processes on POSIX systems: posix_spawn with the standard streams wired to
// /dev/null and two pipes, both pipes drained with poll() until the child closes them.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/process.h"

extern char** environ;

namespace texmint::platform {

namespace {

// A pipe whose two ends close themselves; both are close-on-exec, so only the copies that
// the child's file actions place on its standard streams survive into the child.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read_end = ends[0];
            write_end = ends[1];
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_read();
        close_write();
    }
    bool ok() const { return read_end >= 0; }
    void close_read() { close_end(read_end); }
    void close_write() { close_end(write_end); }

  private:
    static void close_end(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// posix_spawn's file actions, released on every path.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

bool wire_streams(FileActions& file, const Pipe& out, const Pipe& err) {
    return posix_spawn_file_actions_addopen(&file.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&file.actions, out.write_end, 1) == 0 &&
           posix_spawn_file_actions_adddup2(&file.actions, err.write_end, 2) == 0;
}

std::vector<char*> argv_for(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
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

// Reads both pipes until both are closed, whichever the child fills first.
void drain(Pipe& out, Pipe& err, ProcessOutcome& outcome) {
    std::array<pollfd, 2> fds{pollfd{out.read_end, POLLIN, 0}, pollfd{err.read_end, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&outcome.out, &outcome.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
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
                           const std::vector<std::string>& arguments) {
    ProcessOutcome outcome;
    if (program.native().find('\0') != std::string::npos) return outcome;
    Pipe out, err;
    FileActions file;
    if (!out.ok() || !err.ok() || !wire_streams(file, out, err)) return outcome;

    const std::string& path = program.native();
    std::vector<char*> argv = argv_for(path, arguments);
    pid_t child = 0;
    // glibc's posix_spawn reports a failed exec (missing file, no execute right) as its result.
    if (::posix_spawn(&child, path.c_str(), &file.actions, nullptr, argv.data(), environ) != 0) {
        return outcome;
    }
    outcome.started = true;
    out.close_write();
    err.close_write();
    drain(out, err, outcome);
    outcome.exit_code = wait_for(child);
    return outcome;
}

}  // namespace texmint::platform
