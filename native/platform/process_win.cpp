// Running a child process on Windows: CreateProcessW with a quoted command line,
// standard input from NUL, standard output and standard error through pipes that
// two threads read to the end.
#include <windows.h>

#include <mutex>
#include <thread>
#include <utility>

#include "platform/command_line_win.h"
#include "platform/process.h"
#include "platform/utf16_win.h"

namespace texmint::platform {
namespace {

// A handle closed when it goes out of scope.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_) CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

// The three standard handles of a child: the child's ends are inheritable, the
// parent's reading ends are not.
struct ChildStreams {
    Handle input;  // NUL
    Handle out_read, out_write;
    Handle err_read, err_write;
};

SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.bInheritHandle = TRUE;
    return attributes;
}

bool open_pipe(Handle& read_end, Handle& write_end) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &attributes, 0)) return false;
    read_end = Handle(read);
    write_end = Handle(write);
    return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
}

bool open_streams(ChildStreams& streams) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    streams.input = Handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &attributes, OPEN_EXISTING, 0, nullptr));
    return streams.input && open_pipe(streams.out_read, streams.out_write) &&
           open_pipe(streams.err_read, streams.err_write);
}

// Every inheritable handle that exists while CreateProcessW runs goes to that child,
// including another thread's pipe ends, which would then stay open until that other
// child ends and hold back the end of our output. So the child's handles are made,
// handed over and closed again while no other thread of this process does the same.
std::mutex& child_creation_lock() {
    static std::mutex lock;
    return lock;
}

// Starts the child; on return the parent holds only the reading ends of its pipes.
Handle start_child(const std::filesystem::path& program, std::wstring line, ChildStreams& streams) {
    std::lock_guard<std::mutex> guard(child_creation_lock());
    if (!open_streams(streams)) return Handle();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams.input.get();
    startup.hStdOutput = streams.out_write.get();
    startup.hStdError = streams.err_write.get();
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    streams.input.reset();
    streams.out_write.reset();
    streams.err_write.reset();
    if (!started) return Handle();
    CloseHandle(info.hThread);
    return Handle(info.hProcess);
}

// Reads a pipe until the child's end of it is closed.
std::string drain(HANDLE pipe) {
    std::string text;
    char chunk[65536];
    DWORD count = 0;
    while (ReadFile(pipe, chunk, sizeof(chunk), &count, nullptr) && count > 0) {
        text.append(chunk, count);
    }
    return text;
}

}  // namespace

ProcessOutcome run_process(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
    std::vector<std::wstring> wide;
    wide.reserve(arguments.size());
    for (const auto& argument : arguments) wide.push_back(utf8_to_utf16(argument));

    ProcessOutcome outcome;
    if (program.native().find(L'"') != std::wstring::npos) return outcome;  // no such file
    ChildStreams streams;
    const Handle child = start_child(program, command_line(program.native(), wide), streams);
    if (!child) return outcome;
    outcome.started = true;

    std::thread err_reader([&] { outcome.err = drain(streams.err_read.get()); });
    outcome.out = drain(streams.out_read.get());
    err_reader.join();

    DWORD exit_code = 0;
    WaitForSingleObject(child.get(), INFINITE);
    if (GetExitCodeProcess(child.get(), &exit_code))
        outcome.exit_code = static_cast<int>(exit_code);
    return outcome;
}

}  // namespace texmint::platform
