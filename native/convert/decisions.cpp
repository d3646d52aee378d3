#include "convert/decisions.h"

#include <optional>
#include <utility>

#include "intake/pixel_alpha.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "runner/engine.h"

namespace texmint::convert {
namespace {

// The extension handed to the header probe: lower case, empty when absent or not text.
std::string probe_extension(std::string_view path) {
    const platform::PathParts parts{std::string(path)};
    const std::optional<std::string_view> ext = parts.extension();
    if (!ext || !platform::is_valid_utf8(*ext)) return "";
    return platform::ascii_lower(*ext);
}

CompressionChoice by_alpha(AlphaKnowledge alpha) {
    if (!alpha) return kAlphaUnknown;
    return *alpha ? kTransparent : kOpaque;
}

}  // namespace

CompressionChoice choose_compression(const TextureInput& texture) {
    if (texture.compression == Compression::kBc1) return kOpaque;
    if (texture.compression == Compression::kBc3) return kTransparent;
    return by_alpha(texture_alpha(texture));
}

AlphaKnowledge texture_alpha(const TextureInput& texture) {
    if (texture.has_alpha) return texture.has_alpha;
    return intake::resolved_alpha(platform::path_from_text(texture.path),
                                  probe_extension(texture.path));
}

CompressionChoice choose_compression(const TextureInput& texture, AlphaKnowledge alpha) {
    if (texture.compression == Compression::kBc1) return kOpaque;
    if (texture.compression == Compression::kBc3) return kTransparent;
    return by_alpha(alpha);
}

std::vector<std::string> size_arguments(const TextureInput& texture,
                                        std::optional<budget::Size> source) {
    if (const std::optional<std::uint32_t> edge = preset_edge(texture.resolution)) {
        const std::string text = std::to_string(*edge);
        return {"-w", text, "-h", text};
    }
    if (const std::optional<std::uint32_t> limit = shrink_limit(texture.resolution)) {
        if (!source) return {};
        const budget::Size size = budget::shrunk_to(*source, *limit);
        if (size == *source) return {};
        return {"-w", std::to_string(size.width), "-h", std::to_string(size.height)};
    }
    if (texture.resolution == Resolution::kCustom) {
        return {"-w", std::to_string(texture.custom_width), "-h",
                std::to_string(texture.custom_height)};
    }
    if (texture.resolution == Resolution::kPow2) return {"-pow2"};
    return {};
}

std::vector<std::string> engine_arguments(const TextureInput& texture,
                                          const CompressionChoice& choice,
                                          const std::filesystem::path& work_folder,
                                          const std::vector<std::string>& mip_options,
                                          std::optional<budget::Size> source) {
    std::vector<std::string> arguments = {"-ft", "dds",   "-f", std::string(choice.format),
                                          "-if", "CUBIC", "-m", "0"};
    for (std::string& size : size_arguments(texture, source)) arguments.push_back(std::move(size));
    arguments.insert(arguments.end(), mip_options.begin(), mip_options.end());
    arguments.insert(arguments.end(), {"-y", "-o", platform::path_text_lossy(work_folder)});
    arguments.push_back(runner::engine_source_argument(texture.path));
    return arguments;
}

}  // namespace texmint::convert
