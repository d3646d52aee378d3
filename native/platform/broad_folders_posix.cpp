#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/broad_folders.h"

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;

// The system's own folders, and the large shared ones below /usr and /var.
constexpr std::array<std::string_view, 25> kSystemFolders{
    "/bin",       "/boot",      "/dev", "/etc",     "/lib",  "/lib32", "/lib64",
    "/libx32",    "/media",     "/mnt", "/opt",     "/proc", "/root",  "/run",
    "/sbin",      "/snap",      "/srv", "/sys",     "/tmp",  "/usr",   "/usr/lib",
    "/usr/local", "/usr/share", "/var", "/var/lib",
};

fs::path real_or_given(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? path : real;
}

fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

}  // namespace

SystemFolders system_folders() {
    SystemFolders known;
    if (const fs::path home = home_folder(); !home.empty()) {
        const fs::path real = real_or_given(home);
        known.homes.push_back(real);
        if (real.has_relative_path() && real.parent_path() != real.root_path()) {
            known.homes.push_back(real.parent_path());
        }
    }
    for (const std::string_view folder : kSystemFolders) {
        known.system.push_back(real_or_given(fs::path(folder)));
    }
    return known;
}

}  // namespace texmint::platform
