#include "convert/placement.h"

#include <system_error>

#include "platform/files.h"
#include "platform/siphash.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::convert {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNumberedCopy = 9999;

fs::path disk(std::string_view text) {
    return platform::path_from_text(text);
}

// True when both paths exist and are the same file-system object.
// (By file identity: MinGW's fs::equivalent says false for a folder written with a
// trailing separator.)
std::optional<bool> same_object(const fs::path& a, const fs::path& b) {
    std::optional<platform::FileFacts> facts_a = platform::file_facts(a);
    std::optional<platform::FileFacts> facts_b = platform::file_facts(b);
    if (!facts_a || !facts_b) return std::nullopt;
    return facts_a->identity == facts_b->identity;
}

// A name beside `target` for the copy that is then renamed over it.
fs::path temporary_beside(const fs::path& target, int attempt) {
    platform::SipHasher hasher = platform::folder_key_hasher();
    hasher.write(platform::path_text_lossy(target));
    hasher.write_u8(0xFF);
    hasher.write_u128_le(platform::wall_clock_ns());
    hasher.write_u64_le(static_cast<std::uint64_t>(attempt));
    std::string name = "." + platform::path_text_lossy(target.filename()) + "." +
                       platform::hex_key(hasher.finish()) + ".part";
    return target.parent_path() / platform::path_from_text(name);
}

// Copies `produced` to a fresh temporary beside `target`; the temporary's path on success.
Result<fs::path> copy_beside(const fs::path& produced, const fs::path& target) {
    std::error_code ec;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path temporary = temporary_beside(target, attempt);
        if (fs::copy_file(produced, temporary, fs::copy_options::none, ec)) return temporary;
        if (ec == std::errc::file_exists) continue;
        std::error_code ignored;
        fs::remove(temporary, ignored);  // a partial copy of ours
        break;
    }
    return make_error(platform::describe(ec));
}

bool is_folder_entry(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

}  // namespace

bool exists_at(const fs::path& path) {
    // The system would see only the text before a NUL, which names some other entry.
    if (path.native().find(fs::path::value_type{}) != fs::path::string_type::npos) return false;
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

std::string output_folder_for(std::string_view source, const ConvertOptions& options,
                              PathStyle style) {
    if (options.output_mode == "custom" && options.custom_output_dir &&
        !options.custom_output_dir->empty()) {
        return *options.custom_output_dir;
    }
    std::string parent = parent_or_dot(source, style);
    if (options.output_mode == "same") return parent;
    return join_path(parent, kOutputFolderName, style);
}

std::string target_name_for(std::string_view source, bool keep_apart, PathStyle style) {
    return stem_of(source, style) + (keep_apart ? "_converted.dds" : ".dds");
}

bool same_folder(std::string_view a, std::string_view b) {
    if (std::optional<bool> same = same_object(disk(a), disk(b))) return *same;
    return same_folder_text(a, b, kNativeStyle);
}

std::string target_path_for(std::string_view source, std::string_view output_folder) {
    std::optional<std::string> parent = parent_of(source, kNativeStyle);
    bool own_folder = parent && same_folder(parent_or_dot(source, kNativeStyle), output_folder);
    bool keep_apart = has_extension(source, "dds", kNativeStyle) && own_folder;
    std::string plain = join_path(output_folder, target_name_for(source, false), kNativeStyle);
    if (!keep_apart && same_object(disk(plain), disk(source)).value_or(false)) keep_apart = true;
    if (!keep_apart) return plain;
    return join_path(output_folder, target_name_for(source, true), kNativeStyle);
}

std::optional<std::string> numbered_copy_path(std::string_view target) {
    if (!exists_at(disk(target))) return std::string(target);
    std::string parent = parent_or_dot(target, kNativeStyle);
    std::string stem = stem_of(target, kNativeStyle);
    for (int n = 1; n <= kMaxNumberedCopy; ++n) {
        std::string candidate =
            join_path(parent, stem + "_" + std::to_string(n) + ".dds", kNativeStyle);
        if (!exists_at(disk(candidate))) return candidate;
    }
    std::string last = join_path(parent, stem + "_copy.dds", kNativeStyle);
    if (exists_at(disk(last))) return std::nullopt;
    return last;
}

std::optional<fs::path> find_first_with_extension(const fs::path& folder, std::string_view ext) {
    std::optional<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder);
    if (!entries) return std::nullopt;
    for (const platform::FolderEntry& entry : *entries) {
        fs::path name(entry.name);
        if (has_extension(platform::path_text_lossy(name), ext, kNativeStyle)) return folder / name;
    }
    return std::nullopt;
}

std::optional<fs::path> find_engine_output(const fs::path& work_folder) {
    return find_first_with_extension(work_folder, "dds");
}

Status place_output(const fs::path& produced, const fs::path& target) {
    const std::string replace_error = "Could not replace existing DDS: ";
    std::error_code ec;
    fs::rename(produced, target, ec);
    if (!ec) return Done{};
    if (is_folder_entry(target)) return make_error(replace_error + platform::describe(ec));
    std::error_code probe;
    bool had_target = fs::exists(fs::symlink_status(target, probe));
    Result<fs::path> temporary = copy_beside(produced, target);
    if (!temporary) return make_error("Could not save DDS: " + temporary.error());
    fs::rename(*temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(*temporary, ignored);
        std::string prefix = had_target ? replace_error : "Could not save DDS: ";
        return make_error(prefix + platform::describe(ec));
    }
    std::error_code ignored;
    fs::remove(produced, ignored);
    return Done{};
}

}  // namespace texmint::convert
