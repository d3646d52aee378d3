#include "preview/preview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "intake/probe.h"
#include "platform/path_parts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "preview/cache.h"
#include "preview/render.h"
#include "preview/request.h"
#include "runner/engine.h"
#include "runner/work_folders.h"
#include "ytd/dds_file.h"
#include "ytd/place_file.h"
#include "ytd/read_dictionary.h"
#include "ytd/safe_name.h"

namespace texmint::preview {

namespace fs = std::filesystem;

namespace {

bool exists_at(const fs::path& path) {
    if (path.native().find(fs::path::value_type{}) != fs::path::string_type::npos) return false;
    std::error_code ec;
    return fs::exists(fs::status(path, ec)) && !ec;
}

// The size arguments for a thumbnail of a width × height image.
std::vector<std::string> size_arguments(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t edge) {
    const ThumbnailSize size = thumbnail_size(width, height, edge);
    if (size.width == width && size.height == height) return {};
    return {"-w", std::to_string(size.width), "-h", std::to_string(size.height)};
}

// The engine's size arguments for a thumbnail of `path`; nothing when its size is not known.
std::optional<std::vector<std::string>> thumbnail_arguments(const std::string& path,
                                                            std::uint32_t edge) {
    const platform::PathParts parts(path);
    const auto ext = parts.extension();
    const intake::HeaderFacts facts = intake::probe_header(
        platform::path_from_text(path), ext ? platform::ascii_lower(*ext) : std::string());
    if (!facts.width || !facts.height || *facts.width == 0 || *facts.height == 0) {
        return std::nullopt;
    }
    return size_arguments(*facts.width, *facts.height, edge);
}

struct RemovedWhenDone {
    fs::path folder;
    ~RemovedWhenDone() {
        if (!folder.empty()) runner::remove_folder(folder);
    }
};

// Renders the texture `name` of the dictionary at `path` into `image`: the texture is written
// out as a DDS file (every level as the dictionary holds it) into a private work folder, which
// the engine renders from.
Status render_dictionary_texture(const fs::path& engine, const std::string& path,
                                 const std::string& name, const fs::path& folder,
                                 const fs::path& image, std::optional<std::uint32_t> edge) {
    const auto dictionary = ytd::read_dictionary_file(platform::path_from_text(path));
    if (!dictionary) return dictionary.failure();
    const auto texture = std::find_if(
        dictionary->textures.begin(), dictionary->textures.end(),
        [&](const ytd::DictionaryTexture& t) { return platform::utf8_lossy(t.name) == name; });
    if (texture == dictionary->textures.end()) {
        return make_error("The dictionary holds no texture named \"" + name + "\".");
    }
    const auto work = runner::create_work_folder(path);
    if (!work) return work.failure();
    const RemovedWhenDone removed{*work};
    const fs::path dds = *work / platform::path_from_text(ytd::safe_file_name(name) + ".dds");
    const auto placed = ytd::place_file(ytd::dds_file_for(*texture), dds, ExistingMode::kReplace);
    if (!placed) return placed.failure();
    const std::vector<std::string> size =
        edge ? size_arguments(texture->width, texture->height, *edge) : std::vector<std::string>{};
    return render_into(engine, platform::path_text_lossy(dds), folder, image, size);
}

}  // namespace

Result<std::string> generate_preview(const std::string& path,
                                     const std::optional<std::string>& texture) {
    return render_cached(path, runner::locate_engine, std::nullopt, texture);
}

Result<std::string> generate_thumbnail(const std::string& path,
                                       const std::optional<std::string>& texture) {
    return render_cached(path, runner::locate_engine, kThumbnailEdge, texture);
}

ThumbnailSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t edge) {
    const std::uint32_t longer = std::max(width, height);
    if (longer <= edge) return {width, height};
    const double scale = double(edge) / double(longer);
    auto side = [scale](std::uint32_t value) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(value * scale)));
    };
    return {side(width), side(height)};
}

Result<std::string> render_cached(const std::string& path, const EngineLocator& locate,
                                  std::optional<std::uint32_t> thumbnail_edge,
                                  const std::optional<std::string>& texture) {
    const fs::path file = platform::path_from_text(path);
    if (!exists_at(file)) return make_error("Texture file was not found.");
    Result<fs::path> engine = locate();
    if (!engine) return engine.failure();
    std::vector<std::string> size;
    if (thumbnail_edge && !texture) {
        auto arguments = thumbnail_arguments(path, *thumbnail_edge);
        if (!arguments) return make_error("This texture could not be previewed.");
        size = std::move(*arguments);
    }
    const std::string key = preview_key(path, stamp_of(file), thumbnail_edge, texture);
    Result<fs::path> root = runner::private_temp_area(runner::kPreviewRootName);
    if (!root) return make_error("Could not create preview folder: " + root.error());
    const fs::path folder = *root / key;
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error("Could not create preview folder: " + made.error());
    }
    const fs::path image = folder / platform::path_from_text(expected_image_name(path, texture));
    if (exists_at(image)) return platform::path_text_lossy(image);
    Status rendered =
        texture ? render_dictionary_texture(*engine, path, *texture, folder, image, thumbnail_edge)
                : render_into(*engine, path, folder, image, size);
    if (!rendered) {
        return rendered.failure();
    }
    return platform::path_text_lossy(image);
}

}  // namespace texmint::preview
