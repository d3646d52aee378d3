#include <windows.h>

#include <array>
#include <system_error>

#include "platform/broad_folders.h"

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;

// The environment's value of `name`, or nothing.
fs::path environment_folder(const wchar_t* name) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return {};
    std::error_code error;
    fs::path real = fs::canonical(fs::path(std::wstring(buffer, length)), error);
    return error ? fs::path(std::wstring(buffer, length)) : real;
}

constexpr std::array<const wchar_t*, 6> kSystemVariables{
    L"SystemRoot",   L"ProgramFiles", L"ProgramFiles(x86)",
    L"ProgramW6432", L"ProgramData",  L"windir",
};

}  // namespace

SystemFolders system_folders() {
    SystemFolders known;
    if (fs::path home = environment_folder(L"USERPROFILE"); !home.empty()) {
        known.homes.push_back(home);
        known.homes.push_back(home.parent_path());
    }
    for (const wchar_t* name : kSystemVariables) {
        if (fs::path folder = environment_folder(name); !folder.empty()) {
            known.system.push_back(std::move(folder));
        }
    }
    return known;
}

}  // namespace texmint::platform
