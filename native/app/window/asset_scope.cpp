#include "app/window/asset_scope.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "app/window/percent.h"
#include "platform/text.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kImageExtensions{".png", ".jpg", ".jpeg", ".bmp"};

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
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    if (error) return;
    if (std::find(roots_.begin(), roots_.end(), real) == roots_.end()) {
        roots_.push_back(std::move(real));
    }
}

bool AssetScope::below_a_root(const fs::path& real) const {
    std::error_code error;
    const fs::path previews = fs::weakly_canonical(preview_folder_, error);
    if (!error && path_is_within(real, previews)) return true;
    return std::any_of(roots_.begin(), roots_.end(),
                       [&](const fs::path& root) { return path_is_within(real, root); });
}

ScopeAnswer AssetScope::decide(std::string_view request_path) const {
    const auto path = requested_path(request_path);
    if (!path || !is_servable_image(*path)) return {ScopeDecision::kRefused, {}};
    std::error_code error;
    const fs::path real = fs::canonical(*path, error);
    if (error) {
        // Only a path that would be in scope learns that the file is missing.
        const bool absent = error == std::errc::no_such_file_or_directory &&
                            below_a_root(fs::weakly_canonical(*path, error));
        return {absent ? ScopeDecision::kMissing : ScopeDecision::kRefused, {}};
    }
    if (!is_servable_image(real) || !below_a_root(real) || !fs::is_regular_file(real, error)) {
        return {ScopeDecision::kRefused, {}};
    }
    return {ScopeDecision::kAllowed, real};
}

}  // namespace texmint::app
