#include "preview/preview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "intake/file_kind.h"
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

// The stored size of `path` as its header tells it; nothing when it does not.
std::optional<ThumbnailSize> stored_size(const std::string& path) {
    const platform::PathParts parts(path);
    const auto ext = parts.extension();
    const intake::HeaderFacts facts = intake::probe_header(
        platform::path_from_text(path), ext ? platform::ascii_lower(*ext) : std::string());
    if (!facts.width || !facts.height || *facts.width == 0 || *facts.height == 0) {
        return std::nullopt;
    }
    return ThumbnailSize{*facts.width, *facts.height};
}

// Renders the texture `name` of the dictionary at `path` into `image`: the texture is written
// out as a DDS file (every level as the dictionary holds it) into a private work folder, which
// the engine renders from.
Status render_dictionary_texture(const fs::path& engine, const std::string& path,
                                 const std::string& name, const fs::path& image,
                                 std::optional<std::uint32_t> edge,
                                 const platform::CancelSource* cancel) {
    const auto dictionary = ytd::read_dictionary_file(platform::path_from_text(path));
    if (!dictionary) return dictionary.failure();
    const auto texture = std::find_if(
        dictionary->textures.begin(), dictionary->textures.end(),
        [&](const ytd::DictionaryTexture& t) { return platform::utf8_lossy(t.name) == name; });
    if (texture == dictionary->textures.end()) {
        return make_error("The dictionary holds no texture named \"" + name + "\".");
    }
    const auto work = runner::create_work_folder(path);
    if (!work) return work.failure();  // removed with everything in it when done
    const fs::path dds =
        work->path() / platform::path_from_text(ytd::safe_file_name(name) + ".dds");
    const auto placed = ytd::place_file(ytd::dds_file_for(*texture), dds, ExistingMode::kReplace);
    if (!placed) return placed.failure();
    // A preview is at most kPreviewEdge on its longer side, as a file's is.
    const std::uint32_t limit = edge.value_or(kPreviewEdge);
    const std::vector<std::string> size = size_arguments(texture->width, texture->height, limit);
    return render_into(engine, platform::path_text_lossy(dds), image, size, cancel);
}

}  // namespace

Result<std::string> generate_preview(const std::string& path,
                                     const std::optional<std::string>& texture,
                                     const platform::CancelSource* cancel) {
    return render_cached(path, runner::locate_engine, std::nullopt, texture, cancel);
}

Result<std::string> generate_thumbnail(const std::string& path,
                                       const std::optional<std::string>& texture,
                                       const platform::CancelSource* cancel) {
    return render_cached(path, runner::locate_engine, kThumbnailEdge, texture, cancel);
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
                                  const std::optional<std::string>& texture,
                                  const platform::CancelSource* cancel) {
    const fs::path file = platform::path_from_text(path);
    if (!exists_at(file)) return make_error("Texture file was not found.");
    if (auto special = intake::not_a_regular_file(file)) return make_error(*special);
    Result<fs::path> engine = locate();
    if (!engine) return engine.failure();
    // A thumbnail needs the size; a preview is rendered at its stored size unless that is
    // larger than kPreviewEdge (then it is keyed by that edge as a thumbnail is by its own).
    std::optional<std::uint32_t> edge = thumbnail_edge;
    std::vector<std::string> size;
    if (!texture) {
        const std::optional<ThumbnailSize> stored = stored_size(path);
        if (edge) {
            if (!stored) return make_error("This texture could not be previewed.");
            size = size_arguments(stored->width, stored->height, *edge);
        } else if (stored && std::max(stored->width, stored->height) > kPreviewEdge) {
            edge = kPreviewEdge;
            size = size_arguments(stored->width, stored->height, kPreviewEdge);
        }
    }
    const std::string key = preview_key(path, stamp_of(file), edge, texture);
    Result<fs::path> root = runner::private_temp_area(runner::kPreviewRootName);
    if (!root) return make_error("Could not create preview folder: " + root.error());
    const fs::path folder = *root / key;
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error("Could not create preview folder: " + made.error());
    }
    const fs::path image = folder / platform::path_from_text(expected_image_name(path, texture));
    if (exists_at(image)) return platform::path_text_lossy(image);
    Status rendered =
        texture ? render_dictionary_texture(*engine, path, *texture, image, thumbnail_edge, cancel)
                : render_into(*engine, path, image, size, cancel);
    if (!rendered) {
        return rendered.failure();
    }
    return platform::path_text_lossy(image);
}

}  // namespace texmint::preview
