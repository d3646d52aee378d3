// System facts on POSIX systems: /proc/self/exe, errno texts, private folders by mode and owner,
// and where they may go when the temporary directory is shared.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/system.h"
#include "platform/text.h"

namespace texmint::platform {

namespace {

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Creates `folder` with mode 0700 unless something exists there already.
Status make_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return Done{};
    return make_error(path_text_lossy(folder) + ": " + describe(last_error()));
}

// Creates every missing folder down to `folder`, each with mode 0700.
Status make_folders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (component.empty() || component == partial.root_path()) continue;
        if (Status made = make_folder(partial); !made) return made;
    }
    return Done{};
}

// Checks that `folder` is a real folder (not a link), owned by this user, closed to others.
Status check_private(const std::filesystem::path& folder) {
    const std::string shown = path_text_lossy(folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return make_error(shown + ": " + describe(last_error()));
    if (S_ISLNK(info.st_mode)) return make_error(shown + " is a link, not a folder");
    if (!S_ISDIR(info.st_mode)) return make_error(shown + " is not a folder");
    if (info.st_uid != ::geteuid()) return make_error(shown + " belongs to another user");
    if ((info.st_mode & 077) != 0) {
        return make_error(shown + " is open to other users (mode " + octal_mode(info.st_mode) +
                          ")");
    }
    return Done{};
}

// True when someone other than this user and the administrator may add, remove or rename
// entries of the folder: it is open to group or others for writing, or another user owns it.
bool is_shared(const struct stat& info) {
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
    return info.st_uid != ::geteuid() && info.st_uid != 0;
}

// The folder an environment variable names, when it is an absolute path to a folder of this
// user's own that nobody else may change.
std::optional<std::filesystem::path> own_folder_from(const char* variable,
                                                     std::string_view below = {}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    std::filesystem::path folder = value;
    if (!below.empty()) folder /= std::string(below);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if (info.st_uid != ::geteuid() || is_shared(info)) return std::nullopt;
    return folder;
}

}  // namespace

Result<std::vector<std::filesystem::path>> private_folder_places(std::string_view name) {
    Result<std::filesystem::path> temp = temp_directory();
    if (!temp) return temp.failure();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*temp, error);
    if (error) return make_error(describe(error));
    // A temporary directory that does not exist yet is made as the user's own.
    struct stat info {};
    if (::stat(absolute.c_str(), &info) != 0 || !is_shared(info)) {
        return std::vector<std::filesystem::path>{absolute / std::string(name)};
    }
    std::vector<std::filesystem::path> places{
        absolute / (std::string(name) + "-" + std::to_string(::geteuid()))};
    if (auto runtime = own_folder_from("XDG_RUNTIME_DIR")) {
        places.push_back(*runtime / std::string(name));
    }
    auto cache = own_folder_from("XDG_CACHE_HOME");
    if (!cache) cache = own_folder_from("HOME", ".cache");
    if (cache) places.push_back(*cache / std::string(name));
    return places;
}

bool is_disk_full(const std::error_code& error) {
    return error == std::errc::no_space_on_device;
}

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return make_error(describe(error));
    return path;
}

std::uint64_t physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::string describe(const std::error_code& error) {
    return error.message();
}

Status ensure_private_folder(const std::filesystem::path& folder) {
    if (folder.native().find('\0') != std::string::npos || folder.empty()) {
        return make_error("the folder name \"" + path_text_lossy(folder) + "\" is not usable");
    }
    if (Status made = make_folders(folder); !made) return made;
    return check_private(folder);
}

std::error_code create_private_folder(const std::filesystem::path& folder) {
    if (folder.native().find('\0') != std::string::npos || folder.empty()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (::mkdir(folder.c_str(), 0700) == 0) return {};
    return last_error();
}

Status check_private_folder(const std::filesystem::path& folder) {
    if (folder.native().find('\0') != std::string::npos || folder.empty()) {
        return make_error("the folder name \"" + path_text_lossy(folder) + "\" is not usable");
    }
    return check_private(folder);
}

}  // namespace texmint::platform
