// What Windows tells about this process and its user. The temporary directory
// (GetTempPathW) and the clock come from the standard library, in system.cpp.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/text.h"
#include "platform/utf16_win.h"

namespace texmint::platform {
namespace {

// Longest path the wide API can return, "\\?\" names included.
constexpr DWORD kLongestPath = 32768;

std::error_code last_error() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// The system's wording of a Windows error code, without the line break it ends with.
std::string windows_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length =
        FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    if (text.empty()) return "Windows error " + std::to_string(code);
    return utf16_to_utf8_lossy(text);
}

}  // namespace

Result<std::filesystem::path> executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), buffer.size());
        if (length == 0) return make_error(describe(last_error()));
        const bool truncated = length == buffer.size();
        if (!truncated) return std::filesystem::path(std::wstring(buffer.data(), length));
        if (buffer.size() >= kLongestPath) return make_error(describe(last_error()));
        buffer.resize(buffer.size() * 2);
    }
}

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPhys;
}

Result<std::vector<std::filesystem::path>> private_folder_places(std::string_view name) {
    Result<std::filesystem::path> temp = temp_directory();
    if (!temp) return temp.failure();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*temp, error);
    if (error) return make_error(describe(error));
    return std::vector<std::filesystem::path>{absolute / path_from_text(name)};
}

bool is_disk_full(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        const auto code = static_cast<DWORD>(error.value());
        return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
    }
    return error == std::errc::no_space_on_device;
}

std::string describe(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        return windows_message(static_cast<DWORD>(error.value()));
    }
    return error.message();
}

// Windows gives every user a temporary directory that only they (and administrators)
// can reach, and a folder created in it inherits that access list, so the access
// rights need no check of their own. What is checked is the folder itself: it must be
// a folder and not a reparse point (a symbolic link or junction that could lead the
// program's files somewhere else).
namespace {

// The folder itself must be a folder and not a reparse point (a symbolic link or junction
// that could lead the program's files somewhere else).
Status check_folder_itself(const std::filesystem::path& folder) {
    const std::string shown = path_text_lossy(folder);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return make_error(shown + ": " + describe(last_error()));
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return make_error(shown + " is a link, not a folder");
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return make_error(shown + " is not a folder");
    return Done{};
}

bool is_usable(const std::filesystem::path& folder) {
    return !folder.empty() && folder.native().find(L'\0') == std::wstring::npos;
}

}  // namespace

// Windows gives every user a temporary directory that only they (and administrators)
// can reach, and a folder created in it inherits that access list, so the access
// rights need no check of their own. What is checked is the folder itself.
Status ensure_private_folder(const std::filesystem::path& folder) {
    const std::string shown = path_text_lossy(folder);
    if (!is_usable(folder)) return make_error("the folder name \"" + shown + "\" is not usable");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return make_error(shown + ": " + describe(error));
    return check_folder_itself(folder);
}

std::error_code create_private_folder(const std::filesystem::path& folder) {
    if (!is_usable(folder)) return std::make_error_code(std::errc::invalid_argument);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) return std::make_error_code(std::errc::file_exists);
    return {static_cast<int>(code), std::system_category()};
}

Status check_private_folder(const std::filesystem::path& folder) {
    if (!is_usable(folder)) {
        return make_error("the folder name \"" + path_text_lossy(folder) + "\" is not usable");
    }
    return check_folder_itself(folder);
}

}  // namespace texmint::platform
