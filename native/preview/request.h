// A rendering request with the engine's location handed in, so that the whole request can be
// exercised with an engine of the caller's choosing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/cancel.h"
#include "platform/result.h"

namespace texmint::preview {

using EngineLocator = std::function<Result<std::filesystem::path>()>;

// The steps of generate_preview (no edge) and generate_thumbnail (an edge): the file must
// exist, the engine is located (only then), the cache folder is made private, a cached PNG is
// answered at once, else one render. With `texture`, the file is a dictionary and that
// texture of it is rendered (written out as a DDS file into a private work folder first).
Result<std::string> render_cached(const std::string& path, const EngineLocator& locate,
                                  std::optional<std::uint32_t> thumbnail_edge = std::nullopt,
                                  const std::optional<std::string>& texture = std::nullopt,
                                  const platform::CancelSource* cancel = nullptr);

// The size of a thumbnail of a width × height image: the longer side at most `edge`, the
// aspect kept (each side at least 1), never enlarged.
struct ThumbnailSize {
    std::uint32_t width;
    std::uint32_t height;
};
ThumbnailSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t edge);

}  // namespace texmint::preview
