#include "app/window/asset_scope.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "app/window/percent.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kImageExtensions{".png", ".jpg", ".jpeg", ".bmp"};

// Admits the real path of `path` to `list` once.
void admit_to(std::vector<fs::path>& list, const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    if (error) return;
    if (std::find(list.begin(), list.end(), real) == list.end()) list.push_back(std::move(real));
}

bool within_any(const std::vector<fs::path>& roots, const fs::path& real) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](const fs::path& root) { return path_is_within(real, root); });
}

// Whether `path`, existing or not, lies within one of `roots` once links are resolved.
bool reaches_within(const std::vector<fs::path>& roots, const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (!error) return within_any(roots, real);
    const fs::path near = fs::weakly_canonical(path, error);
    return !error && near.is_absolute() && within_any(roots, near);
}

// The absolute path a request names, or nothing when it is malformed or relative.
std::optional<fs::path> requested_path(std::string_view request_path) {
    if (request_path.empty() || request_path.front() != '/') return std::nullopt;
    const auto decoded = percent_decode(request_path.substr(1));
    if (!decoded) return std::nullopt;
    fs::path path = platform::path_from_text(*decoded);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

bool path_is_within(const fs::path& path, const fs::path& root) {
    const auto [root_end, path_end] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (root_end == root.end()) return true;
    // "/a/b/" has an empty last part; "/a/b/c" is still within it.
    return std::next(root_end) == root.end() && root_end->empty();
}

bool is_servable_image(const fs::path& path) {
    const std::string extension = platform::ascii_lower(path.extension().string());
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) !=
           kImageExtensions.end();
}

AssetScope::AssetScope(fs::path preview_folder) : preview_folder_(std::move(preview_folder)) {}

void AssetScope::admit(const fs::path& path) {
    admit_to(roots_, path);
}

void AssetScope::admit_output(const fs::path& path) {
    admit_to(outputs_, path);
}

void AssetScope::admit_output_folder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return;
    admit_to(output_folders_, folder);
}

bool AssetScope::in_previews(const fs::path& real) const {
    // The folder is taken only as the program made it: planted as a link, or open to others,
    // it is no part of the scope (conversion and preview refuse it alike).
    if (!platform::check_private_folder(preview_folder_.parent_path()) ||
        !platform::check_private_folder(preview_folder_)) {
        return false;
    }
    std::error_code error;
    const fs::path previews = fs::canonical(preview_folder_, error);
    return !error && path_is_within(real, previews);
}

bool AssetScope::below_a_root(const fs::path& real) const {
    return within_any(roots_, real);
}

ScopeAnswer AssetScope::decide(std::string_view request_path) const {
    const auto path = requested_path(request_path);
    if (!path || !is_servable_image(*path)) return {ScopeDecision::kRefused, {}};
    std::error_code error;
    const fs::path real = fs::canonical(*path, error);
    if (error) {
        // Only a path that would be in scope learns that the file is missing.
        const fs::path near = fs::weakly_canonical(*path, error);
        const bool absent = !error && (below_a_root(near) || in_previews(near));
        return {absent ? ScopeDecision::kMissing : ScopeDecision::kRefused, {}};
    }
    if (!is_servable_image(real) || !fs::is_regular_file(real, error)) {
        return {ScopeDecision::kRefused, {}};
    }
    if (in_previews(real)) return {ScopeDecision::kAllowed, real, true};
    if (below_a_root(real)) return {ScopeDecision::kAllowed, real, false};
    return {ScopeDecision::kRefused, {}};
}

bool AssetScope::may_read(const fs::path& path) const {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return false;
    return below_a_root(real) ||
           std::find(outputs_.begin(), outputs_.end(), real) != outputs_.end();
}

bool AssetScope::may_use_as_source(const fs::path& path) const {
    return path.is_absolute() && reaches_within(roots_, path);
}

bool AssetScope::may_write_into(const fs::path& folder) const {
    return folder.is_absolute() && reaches_within(output_folders_, folder);
}

fs::path AssetScope::folder_to_open(const fs::path& path) const {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return {};
    const fs::path folder = fs::is_directory(real, error) ? real : real.parent_path();
    if (below_a_root(folder)) return folder;
    // A dropped file, or an output, lets its own folder be opened.
    const auto holds = [&](const fs::path& file) { return file.parent_path() == folder; };
    const bool holds_one = std::any_of(roots_.begin(), roots_.end(), holds) ||
                           std::any_of(outputs_.begin(), outputs_.end(), holds);
    return holds_one ? folder : fs::path();
}

}  // namespace texmint::app
