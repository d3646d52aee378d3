// Running a child process on Windows: CreateProcessW with a quoted command line,
// standard input from NUL, standard output and standard error through pipes that
// two threads read to the end. The child runs in a job object that ends it when the job's
// last handle closes, which is at the latest when this process ends.
#include <windows.h>

#include <cwchar>
#include <mutex>
#include <string_view>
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

// A job that ends every process in it when its handle closes; null when the system
// offers none (the child then runs without one).
Handle kill_on_close_job() {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits))) {
        return Handle();
    }
    return job;
}

// The environment block of this process with `extra` set: "NAME=value" strings, each ended
// by a NUL, the block by one more. Empty when nothing is to be set (the child inherits).
std::wstring environment_block(const RunOptions& options) {
    if (options.environment.empty()) return {};
    std::vector<std::wstring> extra;
    for (const auto& [name, value] : options.environment) {
        extra.push_back(utf8_to_utf16(name) + L"=" + utf8_to_utf16(value));
    }
    std::wstring block;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0';
         entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        bool replaced = false;
        for (const auto& [name, value] : options.environment) {
            const std::wstring wide_name = utf8_to_utf16(name);
            replaced = replaced ||
                       (text.size() > wide_name.size() && text[wide_name.size()] == L'=' &&
                        CompareStringOrdinal(text.data(), static_cast<int>(wide_name.size()),
                                             wide_name.c_str(), static_cast<int>(wide_name.size()),
                                             TRUE) == CSTR_EQUAL);
        }
        if (!replaced) block.append(text).push_back(L'\0');
    }
    if (own != nullptr) FreeEnvironmentStringsW(own);
    for (const std::wstring& text : extra) block.append(text).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// Starts the child suspended, puts it into `job` and lets it run; on return the parent
// holds only the reading ends of its pipes.
Handle start_child(const std::filesystem::path& program, std::wstring line, ChildStreams& streams,
                   const Handle& job, std::wstring& environment) {
    std::lock_guard<std::mutex> guard(child_creation_lock());
    if (!open_streams(streams)) return Handle();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams.input.get();
    startup.hStdOutput = streams.out_write.get();
    startup.hStdError = streams.err_write.get();
    PROCESS_INFORMATION info{};
    DWORD flags = CREATE_SUSPENDED;
    if (!environment.empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                        environment.empty() ? nullptr : environment.data(), nullptr,
                                        &startup, &info);
    streams.input.reset();
    streams.out_write.reset();
    streams.err_write.reset();
    if (!started) return Handle();
    if (job) AssignProcessToJobObject(job.get(), info.hProcess);
    ResumeThread(info.hThread);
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

// Waits for the child's end; ends it first when the cancellation is raised. True when cancelled.
bool wait_or_cancel(HANDLE child, const CancelSource* cancel) {
    if (cancel == nullptr || cancel->wait_handle() == -1) {
        WaitForSingleObject(child, INFINITE);
        return false;
    }
    const HANDLE waits[2] = {child, reinterpret_cast<HANDLE>(cancel->wait_handle())};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) return false;
    TerminateProcess(child, 1);
    WaitForSingleObject(child, INFINITE);
    return true;
}

}  // namespace

ProcessOutcome run_process(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const RunOptions& options) {
    std::vector<std::wstring> wide;
    wide.reserve(arguments.size());
    for (const auto& argument : arguments) wide.push_back(utf8_to_utf16(argument));

    ProcessOutcome outcome;
    if (program.native().find(L'"') != std::wstring::npos) return outcome;  // no such file
    if (options.cancel != nullptr && options.cancel->cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    const Handle job = kill_on_close_job();
    std::wstring environment = environment_block(options);
    ChildStreams streams;
    const Handle child =
        start_child(program, command_line(program.native(), wide), streams, job, environment);
    if (!child) return outcome;
    outcome.started = true;

    std::thread out_reader([&] { outcome.out = drain(streams.out_read.get()); });
    std::thread err_reader([&] { outcome.err = drain(streams.err_read.get()); });
    outcome.cancelled = wait_or_cancel(child.get(), options.cancel);
    out_reader.join();
    err_reader.join();

    DWORD exit_code = 0;
    if (!outcome.cancelled && GetExitCodeProcess(child.get(), &exit_code)) {
        outcome.exit_code = static_cast<int>(exit_code);
    }
    return outcome;
}

}  // namespace texmint::platform
