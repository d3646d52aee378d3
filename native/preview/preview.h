// generate_preview and generate_thumbnail: cached PNG renderings of texture files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cancel.h"
#include "platform/result.h"

namespace texmint::preview {

// The longest side of a thumbnail, in pixels.
inline constexpr std::uint32_t kThumbnailEdge = 96;

// The longest side of a preview: larger textures are shown downscaled to it (a full 16384 x
// 16384 rendering would leave a PNG of some 300 MiB in the cache, for a window that shows a
// fraction of it).
inline constexpr std::uint32_t kPreviewEdge = 4096;

// Answers with the absolute path of a PNG showing `path` at its stored size (at most
// kPreviewEdge on its longer side), rendered by the engine into the preview cache, or with
// the user's words for why there is none.
// With `texture`, `path` is a texture dictionary (.ytd) and the rendering shows that texture
// of it, from its data as the dictionary holds it.
// `cancel`, when raised, ends a rendering under way (closing the window does).
Result<std::string> generate_preview(const std::string& path,
                                     const std::optional<std::string>& texture = std::nullopt,
                                     const platform::CancelSource* cancel = nullptr);

// The same at most kThumbnailEdge pixels on its longer side (the aspect kept, never enlarged).
Result<std::string> generate_thumbnail(const std::string& path,
                                       const std::optional<std::string>& texture = std::nullopt,
                                       const platform::CancelSource* cancel = nullptr);

}  // namespace texmint::preview
