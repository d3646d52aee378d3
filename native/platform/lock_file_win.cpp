// Lock files on Windows: the file is held open without sharing and with
// FILE_FLAG_DELETE_ON_CLOSE, so nobody else can open it while its process lives and the
// system deletes it when the handle closes (when the process ends, too). The handle is not
// inheritable, so no engine holds it.
#include <windows.h>

#include "platform/lock_file.h"

namespace texmint::platform {

namespace {

bool is_nameable(const std::filesystem::path& file) {
    return !file.empty() && file.native().find(L'\0') == std::wstring::npos;
}

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t as_integer(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

std::optional<LockFile> LockFile::create(const std::filesystem::path& file,
                                         std::error_code& error) {
    error.clear();
    if (!is_nameable(file)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            error = std::make_error_code(std::errc::file_exists);
        } else {
            error = {static_cast<int>(code), std::system_category()};
        }
        return std::nullopt;
    }
    return LockFile(as_integer(handle));
}

TakenLock LockFile::take_abandoned(const std::filesystem::path& file) {
    if (!is_nameable(file)) return {LockProbe::kHeld, std::nullopt};
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return {LockProbe::kMissing, std::nullopt};
        }
        return {LockProbe::kHeld, std::nullopt};  // a sharing violation: its owner lives
    }
    return {LockProbe::kTaken, LockFile(as_integer(handle))};
}

// Nobody can remove or replace a file held without sharing.
bool LockFile::is_at(const std::filesystem::path&) const {
    return handle_ != kClosed;
}

LockFile::LockFile(LockFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kClosed;
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = kClosed;
    }
    return *this;
}

LockFile::~LockFile() {
    release();
}

void LockFile::release() {
    if (handle_ != kClosed) CloseHandle(as_handle(handle_));  // the file goes with it
    handle_ = kClosed;
}

}  // namespace texmint::platform
