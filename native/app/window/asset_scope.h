// Which local files the page may read through asset://localhost/: the images below the
// paths the user dropped or picked in a chooser during this run, and the rendered
// previews below the program's preview folder. Nothing else.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace texmint::app {

enum class ScopeDecision {
    kAllowed,  // serve the file
    kRefused,  // 403: outside the scope, not an image, not a regular file, malformed
    kMissing,  // 404: would be in scope, but there is no such file
};

struct ScopeAnswer {
    ScopeDecision decision;
    std::filesystem::path file;  // the real path to serve when allowed
};

class AssetScope {
  public:
    // `preview_folder` is always in scope, whether or not it exists yet.
    explicit AssetScope(std::filesystem::path preview_folder);

    // Adds a path the user dropped or picked. Its real path (links resolved) is kept, so a
    // link to a folder admits the folder it points to. Paths that do not exist are ignored.
    void admit(const std::filesystem::path& path);

    // Decides a request path of asset://localhost/ as WebKit reports it (still
    // percent-encoded, with its leading "/"). The file's real path must lie below an
    // admitted path and both its requested and real names must end in .png, .jpg,
    // .jpeg or .bmp in any letter case.
    ScopeAnswer decide(std::string_view request_path) const;

    const std::vector<std::filesystem::path>& roots() const { return roots_; }

  private:
    bool below_a_root(const std::filesystem::path& real) const;

    std::filesystem::path preview_folder_;
    std::vector<std::filesystem::path> roots_;
};

// True when `path` is `root` itself or lies below it, compared part by part.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// True for the extensions the page shows itself: png, jpg, jpeg, bmp (any letter case).
bool is_servable_image(const std::filesystem::path& path);

}  // namespace texmint::app
