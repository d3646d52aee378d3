// Which local files the page may reach. Served through asset://localhost/: the images below the
// paths the user dropped or picked in a chooser during this run, and the rendered previews
// below the program's preview folder (only while that folder is the user's private folder,
// never through a link). Rendered, inspected or opened in the file manager: the files below
// those paths, and the DDS files this run's conversions wrote. Written into: the folders beside
// those paths' files and the folders the user chose as output folders. Nothing else.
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
    bool from_previews = false;  // it lies below the preview folder (its content never changes)
};

class AssetScope {
  public:
    // `preview_folder` (<temp>/QuillmoorTexmint/previews) is in scope whenever it and its
    // parent pass the private-folder check, whether or not it exists yet at start.
    explicit AssetScope(std::filesystem::path preview_folder);

    // Adds a path the user dropped or picked. Its real path (links resolved) is kept, so a
    // link to a folder admits the folder it points to. Paths that do not exist are ignored.
    void admit(const std::filesystem::path& path);

    // Adds a DDS file that a conversion of this run wrote.
    void admit_output(const std::filesystem::path& path);

    // Adds a folder the user chose in a folder chooser: results may be written into it and
    // into the folders below it.
    void admit_output_folder(const std::filesystem::path& folder);

    // Decides a request path of asset://localhost/ as WebKit reports it (still
    // percent-encoded, with its leading "/"). The file's real path must lie below an
    // admitted path or the preview folder, and both its requested and real names must end in
    // .png, .jpg, .jpeg or .bmp in any letter case.
    ScopeAnswer decide(std::string_view request_path) const;

    // True when the page may have the existing file at `path` rendered or inspected: it lies
    // below an admitted path, or it is an output of this run.
    bool may_read(const std::filesystem::path& path) const;

    // True when a command may take `path` as a texture source or walk it: it lies below an
    // admitted path (or would, were it there: the command then says that it is missing).
    bool may_use_as_source(const std::filesystem::path& path) const;

    // True when results may be written into `folder`: it is a folder the user chose for
    // that, or lies below one (or would, were it there).
    bool may_write_into(const std::filesystem::path& folder) const;

    // The folder the file manager may open for `path` (the folder itself, or the folder that
    // holds a file): one below an admitted path, or one that holds an output of this run.
    // Empty when none.
    std::filesystem::path folder_to_open(const std::filesystem::path& path) const;

    const std::vector<std::filesystem::path>& roots() const { return roots_; }

  private:
    bool below_a_root(const std::filesystem::path& real) const;
    bool in_previews(const std::filesystem::path& real) const;

    std::filesystem::path preview_folder_;
    std::vector<std::filesystem::path> roots_;
    std::vector<std::filesystem::path> outputs_;
    std::vector<std::filesystem::path> output_folders_;
};

// True when `path` is `root` itself or lies below it, compared part by part.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// True for the extensions the page shows itself: png, jpg, jpeg, bmp (any letter case).
bool is_servable_image(const std::filesystem::path& path);

}  // namespace texmint::app
