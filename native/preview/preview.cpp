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

namespace texmint::preview {

namespace fs = std::filesystem;

namespace {

bool exists_at(const fs::path& path) {
    if (path.native().find(fs::path::value_type{}) != fs::path::string_type::npos) return false;
    std::error_code ec;
    return fs::exists(fs::status(path, ec)) && !ec;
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
    const ThumbnailSize size = thumbnail_size(*facts.width, *facts.height, edge);
    if (size.width == *facts.width && size.height == *facts.height) {
        return std::vector<std::string>{};
    }
    return std::vector<std::string>{"-w", std::to_string(size.width), "-h",
                                    std::to_string(size.height)};
}

}  // namespace

Result<std::string> generate_preview(const std::string& path) {
    return render_cached(path, runner::locate_engine);
}

Result<std::string> generate_thumbnail(const std::string& path) {
    return render_cached(path, runner::locate_engine, kThumbnailEdge);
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
                                  std::optional<std::uint32_t> thumbnail_edge) {
    const fs::path file = platform::path_from_text(path);
    if (!exists_at(file)) return make_error("Texture file was not found.");
    Result<fs::path> engine = locate();
    if (!engine) return engine.failure();
    std::vector<std::string> size;
    if (thumbnail_edge) {
        auto arguments = thumbnail_arguments(path, *thumbnail_edge);
        if (!arguments) return make_error("This texture could not be previewed.");
        size = std::move(*arguments);
    }
    const std::string key = preview_key(path, stamp_of(file), thumbnail_edge);
    Result<fs::path> root = runner::private_temp_area(runner::kPreviewRootName);
    if (!root) return make_error("Could not create preview folder: " + root.error());
    const fs::path folder = *root / key;
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error("Could not create preview folder: " + made.error());
    }
    const fs::path image = folder / platform::path_from_text(expected_image_name(path));
    if (exists_at(image)) return platform::path_text_lossy(image);
    if (Status rendered = render_into(*engine, path, image, size); !rendered) {
        return rendered.failure();
    }
    return platform::path_text_lossy(image);
}

}  // namespace texmint::preview
