#include "app/window/context.h"

#include <algorithm>
#include <charconv>

#include "app/window/assets.h"
#include "app/window/permissions.h"
#include "platform/system.h"
#include "runner/work_folders.h"

namespace texmint::app {
namespace {

// Every embedded page file must decompress; the markup must be among them.
Status check_page(std::span<const EmbeddedAsset> assets) {
    for (const EmbeddedAsset& entry : assets) {
        auto bytes = decompress_asset({entry.data, entry.size}, entry.original_size);
        if (!bytes) return make_error(std::string(entry.key) + ": " + bytes.error());
    }
    if (find_asset(assets, "/index.html") == nullptr ||
        find_asset(assets, "/index.html")->key != "/index.html") {
        return make_error("the embedded page has no /index.html");
    }
    return Done{};
}

// "/48.png" → 48.
int icon_size(std::string_view key) {
    int size = 0;
    std::from_chars(key.data() + 1, key.data() + key.size(), size);
    return size;
}

Result<std::vector<IconImage>> load_icons(std::span<const EmbeddedAsset> table) {
    std::vector<IconImage> icons;
    for (const EmbeddedAsset& entry : table) {
        auto png = decompress_asset({entry.data, entry.size}, entry.original_size);
        if (!png) return make_error(std::string(entry.key) + ": " + png.error());
        icons.push_back({icon_size(entry.key), std::move(png).value()});
    }
    if (icons.empty()) return make_error("the application icon is missing");
    std::sort(icons.begin(), icons.end(),
              [](const IconImage& a, const IconImage& b) { return a.size < b.size; });
    return icons;
}

}  // namespace

Result<AppContext> build_context() {
    AppContext context;
    // The folder previews are rendered into. When it cannot be made now, the place it would
    // take first: the scope checks at each request that it is the user's private folder.
    if (auto previews = runner::private_temp_area(runner::kPreviewRootName)) {
        context.security.preview_folder = *previews;
    } else {
        const auto places = platform::private_folder_places(runner::kTempRootName);
        if (!places) return places.failure();
        context.security.preview_folder = places->front() / std::string(runner::kPreviewRootName);
    }
    context.assets = embedded_assets();
    if (auto page = check_page(context.assets); !page) return page.failure();
    context.permissions = granted_operations();
    auto icons = load_icons(embedded_icons());
    if (!icons) return icons.failure();
    context.icons = std::move(icons).value();
    return context;
}

}  // namespace texmint::app
