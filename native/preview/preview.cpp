#include "preview/preview.h"

#include <filesystem>
#include <optional>

#include "convert/engine.h"
#include "convert/placement.h"
#include "platform/system.h"
#include "platform/text.h"
#include "preview/cache.h"
#include "preview/render.h"
#include "preview/request.h"

namespace texmint::preview {

namespace fs = std::filesystem;

Result<std::string> generate_preview(const std::string& path) {
    return generate_preview_with(path, convert::locate_engine);
}

Result<std::string> generate_preview_with(const std::string& path, const EngineLocator& locate) {
    fs::path file = platform::path_from_text(path);
    if (!convert::exists_at(file)) return make_error("Texture file was not found.");
    Result<fs::path> engine = locate();
    if (!engine) return make_error(engine.error());
    std::string key = preview_key(path, stamp_of(file));
    Result<fs::path> root = convert::private_temp_area(kPreviewRootName);
    if (!root) return make_error("Could not create preview folder: " + root.error());
    fs::path folder = *root / key;
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error("Could not create preview folder: " + made.error());
    }
    fs::path image = folder / platform::path_from_text(expected_image_name(path));
    if (convert::exists_at(image)) return platform::path_text_lossy(image);
    if (Status rendered = render_into(*engine, path, folder, image); !rendered) {
        return make_error(rendered.error());
    }
    return platform::path_text_lossy(image);
}

}  // namespace texmint::preview
