// Moves on Windows: MoveFileExW replaces in one step with MOVEFILE_REPLACE_EXISTING, and
// without it refuses a taken name in one step; CopyFileExW copies across volumes.
#include <windows.h>

#include "platform/moves.h"
#include "platform/moves_internal.h"

namespace texmint::platform {

namespace fs = std::filesystem;

std::error_code move_once(const fs::path& from, const fs::path& to, MoveMode mode) {
    const DWORD flags = mode == MoveMode::kReplace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (code == ERROR_NOT_SAME_DEVICE) return std::make_error_code(std::errc::cross_device_link);
    return {static_cast<int>(code), std::system_category()};
}

std::error_code copy_to_new_file(const fs::path& from, const fs::path& to) {
    if (CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr,
                    COPY_FILE_FAIL_IF_EXISTS)) {
        return {};
    }
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    DeleteFileW(to.c_str());  // whatever part of it was written
    return {static_cast<int>(code), std::system_category()};
}

void remove_quietly(const fs::path& file) {
    DeleteFileW(file.c_str());
}

}  // namespace texmint::platform
