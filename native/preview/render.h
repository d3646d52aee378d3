// One engine run that renders a file to PNG in a work folder of its own (under "convert",
// where an abandoned one is cleaned up as a conversion's is), and the move of that PNG into
// the cache; and the same for a picture this program has decoded itself.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/pixel_stats.h"
#include "platform/cancel.h"
#include "platform/result.h"

namespace texmint::preview {

// -ft png [-w W -h H] -y -o FOLDER PATH: the engine renders at the stored size with its
// defaults, or at the size given.
std::vector<std::string> preview_arguments(const std::filesystem::path& folder,
                                           std::string_view path,
                                           const std::vector<std::string>& size = {});

// The first entry of `folder` with the extension "png" in any letter case.
std::optional<std::filesystem::path> find_png(const std::filesystem::path& folder);

// Renders `path` with `engine` inside a fresh work folder and moves the PNG to `image` in one
// step; the work folder is removed either way. A full volume is said so, naming the folder.
// `cancel`, when raised, ends the engine's run (the rendering then fails).
Status render_into(const std::filesystem::path& engine, std::string_view path,
                   const std::filesystem::path& image, const std::vector<std::string>& size = {},
                   const platform::CancelSource* cancel = nullptr);

// Writes `picture` as a PNG inside a fresh work folder (made for `path`, the file it shows) and
// moves it to `image` in one step, as render_into does with the engine's PNG.
Status store_picture(const intake::DecodedImage& picture, std::string_view path,
                     const std::filesystem::path& image);

}  // namespace texmint::preview
