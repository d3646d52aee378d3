#include "runner/work_folders.h"

#include <system_error>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/siphash.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::runner {

namespace fs = std::filesystem;

namespace {

constexpr int kFreshFolderAttempts = 64;

bool has_extension(const fs::path::string_type& name, std::string_view lower_ext) {
    const auto ext = platform::name_extension(platform::NativeView(name));
    if (!ext || ext->size() != lower_ext.size()) return false;
    return platform::ascii_lower(platform::native_text_lossy(*ext)) == lower_ext;
}

}  // namespace

Result<fs::path> private_temp_area(std::string_view area) {
    Result<fs::path> temp = platform::temp_directory();
    if (!temp) return temp.failure();
    std::error_code ec;
    fs::path absolute = fs::absolute(*temp, ec);  // answers name these folders in full
    if (ec) return make_error(platform::describe(ec));
    fs::path root = absolute / std::string(kTempRootName);
    if (Status made = platform::ensure_private_folder(root); !made) return made.failure();
    fs::path folder = root / std::string(area);
    if (Status made = platform::ensure_private_folder(folder); !made) return made.failure();
    return folder;
}

std::string work_key(std::string_view source, unsigned __int128 time_ns) {
    platform::SipHasher hasher = platform::folder_key_hasher();
    hasher.write(source);
    hasher.write_u8(0xFF);
    hasher.write_u128_le(time_ns);
    return platform::hex_key(hasher.finish());
}

Result<fs::path> create_fresh_folder(const fs::path& parent, std::string_view source) {
    std::error_code ec = std::make_error_code(std::errc::file_exists);
    const unsigned __int128 now = platform::wall_clock_ns();
    for (int attempt = 0; attempt < kFreshFolderAttempts; ++attempt) {
        std::string key = work_key(source, now);
        if (attempt > 0) {
            platform::SipHasher hasher = platform::folder_key_hasher();
            hasher.write(key);
            hasher.write_u64_le(static_cast<std::uint64_t>(attempt));
            key = platform::hex_key(hasher.finish());
        }
        const fs::path folder = parent / key;
        ec = platform::create_private_folder(folder);
        if (!ec) return folder;
        if (ec != std::errc::file_exists) {
            return make_error(platform::path_text_lossy(folder) + ": " + platform::describe(ec));
        }
    }
    return make_error(platform::path_text_lossy(parent) + ": " + platform::describe(ec));
}

Result<fs::path> create_work_folder(std::string_view source) {
    const std::string prefix = "Could not create temporary folder: ";
    Result<fs::path> root = private_temp_area(kWorkRootName);
    if (!root) return make_error(prefix + root.error());
    Result<fs::path> folder = create_fresh_folder(*root, source);
    if (!folder) return make_error(prefix + folder.error());
    return folder;
}

void remove_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::optional<fs::path> find_first_with_extension(const fs::path& folder, std::string_view ext) {
    std::optional<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder);
    if (!entries) return std::nullopt;
    for (const platform::FolderEntry& entry : *entries) {
        if (has_extension(entry.name, ext)) return folder / entry.name;
    }
    return std::nullopt;
}

}  // namespace texmint::runner
