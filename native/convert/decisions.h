// What the engine is asked for, per texture: the block format with its reported label, the
// size options, and the complete ordered argument list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "budget/target_size.h"
#include "records/records.h"

namespace texmint::convert {

// The engine's output format and the label the report carries for it.
struct CompressionChoice {
    std::string_view format;
    std::string_view label;

    friend bool operator==(const CompressionChoice&, const CompressionChoice&) = default;
};

inline constexpr CompressionChoice kOpaque{"BC1_UNORM", "DXT1 / BC1"};
inline constexpr CompressionChoice kTransparent{"BC3_UNORM", "DXT5 / BC3"};
inline constexpr CompressionChoice kAlphaUnknown{"BC3_UNORM", "DXT5 / BC3 (safe)"};

// A forced "bc1" or "bc3" wins; otherwise the page's alpha verdict decides, and when that is
// not known, the file's pixels where they can be read, else its header (BC3 "(safe)" when
// even that is silent).
CompressionChoice choose_compression(const TextureInput& texture);

// The texture's transparency as choose_compression reads it: the page's verdict, else the file's
// pixels where they can be read, else its header.
AlphaKnowledge texture_alpha(const TextureInput& texture);

// choose_compression with the transparency already known (texture_alpha).
CompressionChoice choose_compression(const TextureInput& texture, AlphaKnowledge alpha);

// None, "-pow2", or "-w" W "-h" H, by the resolution choice. The "Up to" choices alone look at
// the source's size (`source`, from its header): "-w" and "-h" of the source halved until it
// fits, none when it fits already or its size is not known.
std::vector<std::string> size_arguments(const TextureInput& texture,
                                        std::optional<budget::Size> source = std::nullopt);

// -ft dds -f FORMAT -if CUBIC -m 0 [size] [mip options] -y -o WORK_FOLDER SOURCE; the mip
// options (mip_arguments) only for an engine that knows them.
std::vector<std::string> engine_arguments(const TextureInput& texture,
                                          const CompressionChoice& choice,
                                          const std::filesystem::path& work_folder,
                                          const std::vector<std::string>& mip_options = {},
                                          std::optional<budget::Size> source = std::nullopt);

}  // namespace texmint::convert
