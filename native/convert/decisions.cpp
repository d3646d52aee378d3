#include "convert/decisions.h"

#include <array>
#include <optional>
#include <utility>

#include "convert/path_rules.h"
#include "intake/pixel_alpha.h"
#include "platform/text.h"

namespace texmint::convert {
namespace {

// The extension handed to the header probe: lower case, empty when absent or not text.
std::string probe_extension(std::string_view path) {
    std::optional<std::string> ext = extension_of(path, kNativeStyle);
    if (!ext || !platform::is_valid_utf8(*ext)) return "";
    return platform::ascii_lower(*ext);
}

CompressionChoice by_alpha(AlphaKnowledge alpha) {
    if (!alpha) return kAlphaUnknown;
    return *alpha ? kTransparent : kOpaque;
}

// Resolution texts that ask the engine for a square of that edge.
constexpr std::array<std::string_view, 4> kSquarePresets = {"512", "1024", "2048", "4096"};

}  // namespace

CompressionChoice choose_compression(const TextureInput& texture) {
    if (texture.compression == "bc1") return kOpaque;
    if (texture.compression == "bc3") return kTransparent;
    if (texture.has_alpha) return by_alpha(texture.has_alpha);
    return by_alpha(intake::resolved_alpha(platform::path_from_text(texture.path),
                                           probe_extension(texture.path)));
}

std::vector<std::string> size_arguments(const TextureInput& texture) {
    const std::string& resolution = texture.resolution;
    for (std::string_view preset : kSquarePresets) {
        if (resolution == preset) return {"-w", resolution, "-h", resolution};
    }
    if (resolution == "custom") {
        return {"-w", std::to_string(texture.custom_width), "-h",
                std::to_string(texture.custom_height)};
    }
    if (resolution == "pow2") return {"-pow2"};
    return {};
}

std::vector<std::string> engine_arguments(const TextureInput& texture,
                                          const CompressionChoice& choice,
                                          const std::filesystem::path& work_folder) {
    std::vector<std::string> arguments = {"-ft", "dds",   "-f", std::string(choice.format),
                                          "-if", "CUBIC", "-m", "0"};
    for (std::string& size : size_arguments(texture)) arguments.push_back(std::move(size));
    arguments.insert(arguments.end(), {"-y", "-o", platform::path_text_lossy(work_folder)});
    arguments.push_back(texture.path);
    return arguments;
}

}  // namespace texmint::convert
