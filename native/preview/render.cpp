#include "preview/render.h"

#include <cstdint>
#include <system_error>

#include "convert/engine.h"
#include "convert/path_rules.h"
#include "convert/placement.h"
#include "platform/siphash.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::preview {

namespace fs = std::filesystem;

namespace {

constexpr int kRenderFolderAttempts = 64;

// Creates a folder of this request's own (never one another request is using).
Result<fs::path> fresh_render_folder(const fs::path& preview_folder, std::string_view path) {
    std::error_code ec;
    for (int attempt = 0; attempt < kRenderFolderAttempts; ++attempt) {
        platform::SipHasher hasher = platform::folder_key_hasher();
        hasher.write(path);
        hasher.write_u8(0xFF);
        hasher.write_u128_le(platform::wall_clock_ns());
        hasher.write_u64_le(static_cast<std::uint64_t>(attempt));
        fs::path folder = preview_folder / (".render-" + platform::hex_key(hasher.finish()));
        if (fs::create_directory(folder, ec)) return folder;
        if (ec) break;
    }
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    return make_error("Could not create preview folder: " + platform::describe(ec));
}

}  // namespace

std::vector<std::string> preview_arguments(const fs::path& folder, std::string_view path) {
    return {"-ft", "png", "-y", "-o", platform::path_text_lossy(folder), std::string(path)};
}

std::optional<fs::path> find_png(const fs::path& folder) {
    return convert::find_first_with_extension(folder, "png");
}

Status render_into(const fs::path& engine, std::string_view path, const fs::path& preview_folder,
                   const fs::path& image) {
    Result<fs::path> folder = fresh_render_folder(preview_folder, path);
    if (!folder) return make_error(folder.error());
    Status outcome = Done{};
    if (!convert::run_engine(engine, preview_arguments(*folder, path))) {
        outcome = make_error("This texture could not be previewed.");
    } else if (std::optional<fs::path> png = find_png(*folder)) {
        std::error_code ec;
        fs::rename(*png, image, ec);
        if (ec) outcome = make_error("Preview image was not created.");
    } else {
        outcome = make_error("Preview image was not created.");
    }
    convert::remove_work_folder(*folder);
    return outcome;
}

}  // namespace texmint::preview
