#include "budget/fit.h"

#include <algorithm>

namespace texmint::budget {
namespace {

std::uint32_t longer_side(Size size) {
    return std::max(size.width, size.height);
}

Size halved(Size size) {
    return {std::max(1u, size.width / 2), std::max(1u, size.height / 2)};
}

// The texture with the most data among those whose longer side is at least `from`, or nothing.
std::optional<std::size_t> largest_from(const std::vector<std::uint64_t>& bytes,
                                        const std::vector<SizedTexture>& textures,
                                        std::uint32_t from) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        if (longer_side(textures[i].size) < from) continue;
        if (!best || bytes[i] > bytes[*best]) best = i;
    }
    return best;
}

}  // namespace

std::optional<std::vector<Size>> fit_under_limit(std::span<const SizedTexture> given,
                                                 std::uint64_t limit) {
    std::vector<SizedTexture> textures(given.begin(), given.end());
    std::vector<std::uint64_t> bytes;
    for (const SizedTexture& texture : textures) {
        bytes.push_back(texture_bytes(texture.size, texture.format));
    }
    while (graphics_bytes(bytes) > limit) {
        std::optional<std::size_t> next = largest_from(bytes, textures, 2 * kSmallestPreferredSide);
        if (!next) next = largest_from(bytes, textures, 2);
        if (!next) return std::nullopt;
        SizedTexture& texture = textures[*next];
        texture.size = halved(texture.size);
        bytes[*next] = texture_bytes(texture.size, texture.format);
    }
    std::vector<Size> sizes;
    for (const SizedTexture& texture : textures) sizes.push_back(texture.size);
    return sizes;
}

}  // namespace texmint::budget
