// How the levels below the top are made. With everything off, each level is the previous 8-bit
// level filtered as it is stored (the plain chain); any of the three makes every level from the
// level above it kept at 16 bits per channel, and shapes it for what the texture holds.
#pragma once

#include <cstdint>
#include <optional>

namespace texmint::engine {

struct MipSettings {
    // -srgb: colour is filtered in linear light (the stored values are sRGB-encoded), so bright
    // detail keeps its brightness at a distance. The written format stays the same.
    bool linear_light = false;
    // -nmap-mips: RGB holds tangent-space vectors; each level's vectors are averaged and
    // renormalised to unit length.
    bool normal_map = false;
    // -keepcoverage <ref>: each level's alpha is scaled so that the share of texels with alpha
    // at or above ref (0 to 1) is the top level's.
    std::optional<float> coverage_reference;

    bool plain() const { return !linear_light && !normal_map && !coverage_reference; }
};

// The 8-bit alpha value from which a texel counts as covered for a reference of 0 to 1: the
// smallest byte b with b / 255 >= reference.
std::uint8_t coverage_threshold(float reference);

}  // namespace texmint::engine
