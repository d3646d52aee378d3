// The application's context, built once at start-up: who the program is, how its window
// looks, the security settings its page runs under, the embedded page and the icon.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/asset_table.h"
#include "platform/result.h"

namespace texmint::app {

struct AppIdentity {
    std::string_view product_name = "Quillmoor Texmint";
    std::string_view version = "0.1.0";
    std::string_view identifier = "com.quillmoor.texmint";
    std::string_view program_name = "quillmoor-texmint";  // the executable and desktop entry
    std::string_view authors = "Quillmoor";
    std::string_view description = "Offline FiveM DDS converter by Quillmoor";
};

struct WindowSettings {
    std::string_view label = "main";
    std::string_view title = "Quillmoor Texmint";
    std::string_view content = "texmint://app/index.html";
    int width = 1440;  // initial inner size, logical pixels
    int height = 900;
    int min_width = 1000;  // minimum inner size, logical pixels
    int min_height = 700;
    bool centred = true;
    bool resizable = true;
    bool decorated = true;
    bool developer_tools = false;
    bool zoom_hot_keys = false;
    bool page_scripts = true;
    bool file_drops = true;
};

struct SecuritySettings {
    std::string_view page_scheme = "texmint";
    std::string_view page_origin = "texmint://app";
    std::string_view asset_scheme = "asset";
    std::string_view asset_prefix = "asset://localhost/";
    // No content security policy is added to the served page.
    std::filesystem::path preview_folder;  // runner::private_temp_area("previews"), in scope
};

// One size of the application icon, as PNG bytes.
struct IconImage {
    int size;
    std::string png;
};

struct AppContext {
    AppIdentity identity;
    WindowSettings window;
    SecuritySettings security;
    std::span<const EmbeddedAsset> assets;
    std::span<const std::string_view> permissions;  // granted to window "main"
    std::vector<IconImage> icons;                   // smallest first; the first is the default
};

// Builds the context from the compiled-in tables. Fails when the embedded page has no
// markup or an embedded file does not decompress.
Result<AppContext> build_context();

}  // namespace texmint::app
