// What Windows tells about this process and its user.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "platform/system.h"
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

// Drops the trailing separator of a folder path unless it is a root ("C:\").
std::wstring without_trailing_separator(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder;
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

Result<std::filesystem::path> temp_directory() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetTempPathW(buffer.size(), buffer.data());
    if (length > buffer.size()) {
        buffer.resize(length);
        length = GetTempPathW(buffer.size(), buffer.data());
    }
    if (length == 0 || length > buffer.size()) return make_error(describe(last_error()));
    return std::filesystem::path(without_trailing_separator(std::wstring(buffer.data(), length)));
}

std::string describe(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        return windows_message(static_cast<DWORD>(error.value()));
    }
    return error.message();
}

unsigned __int128 wall_clock_ns() {
    // FILETIME counts 100 ns steps since 1601-01-01 UTC.
    constexpr std::uint64_t kStepsFrom1601To1970 = 116444736000000000ULL;
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t steps =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    if (steps < kStepsFrom1601To1970) return 0;
    return static_cast<unsigned __int128>(steps - kStepsFrom1601To1970) * 100;
}

// Windows gives every user a temporary directory that only they (and administrators)
// can reach, and a folder created in it inherits that access list, so the access
// rights need no check of their own. What is checked is the folder itself: it must be
// a folder and not a reparse point (a symbolic link or junction that could lead the
// program's files somewhere else).
Status ensure_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return make_error(describe(error));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return make_error(describe(last_error()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return make_error(describe(std::make_error_code(std::errc::not_a_directory)));
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return make_error(describe(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    }
    return Done{};
}

}  // namespace texmint::platform
