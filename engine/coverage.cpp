#include "coverage.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "mip_settings.h"

namespace texmint::engine {

std::uint8_t coverage_threshold(float reference) {
    // A little slack keeps references such as 0.2 (51 / 255 in decimal) on their own byte.
    const double byte = std::ceil(double(reference) * 255.0 - 1e-4);
    return static_cast<std::uint8_t>(std::clamp(byte, 0.0, 255.0));
}

double coverage_of(const Image& level, std::uint8_t threshold) {
    if (level.texel_count() == 0) return 0.0;
    std::size_t covered = 0;
    for (std::size_t i = 3; i < level.rgba.size(); i += 4) covered += level.rgba[i] >= threshold;
    return double(covered) / double(level.texel_count());
}

std::vector<std::uint8_t> coverage_alpha_table(const WideImage& level, int alpha, double share,
                                               std::uint8_t threshold) {
    assert(alpha < level.channels);
    std::vector<std::uint8_t> table(65536);
    const auto plain = [](std::uint32_t v) {
        return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
    };
    if (threshold == 0) {  // every texel passes whatever its alpha
        for (std::uint32_t v = 0; v < 65536; ++v) table[v] = plain(v);
        return table;
    }
    std::vector<std::uint32_t> histogram(65536);
    for (std::size_t i = alpha; i < level.values.size(); i += level.channels) {
        ++histogram[level.values[i]];
    }
    // The texels to cover, and the cut: the least alpha that is covered (65536: none is).
    const double texels = double(level.texel_count());
    const std::size_t with_alpha = level.texel_count() - histogram[0];
    std::size_t wanted = static_cast<std::size_t>(std::llround(share * texels));
    if (share > 0.0) wanted = std::max<std::size_t>(wanted, 1);
    wanted = std::min(wanted, with_alpha);
    std::uint32_t cut = 65536;
    std::size_t above = 0;  // texels at or above the cut
    while (cut > 1 && above < wanted) {
        --cut;
        const std::size_t with_cut = above + histogram[cut];
        // Texels of one value go together: take them when that comes nearer the wanted count.
        if (with_cut >= wanted && above > 0 && with_cut - wanted > wanted - above) {
            ++cut;
            break;
        }
        above = with_cut;
    }
    if (cut == 65536) {  // nothing to cover: every texel under the threshold
        for (std::uint32_t v = 0; v < 65536; ++v)
            table[v] = std::min<std::uint8_t>(plain(v), threshold - 1);
        return table;
    }
    // The factors that cover exactly the values from the cut up run from the one that puts the
    // cut where the threshold's rounding begins to the one that would put the next value below
    // it there; of them, the one nearest 1 changes alpha least (none at all where the level
    // already has the coverage, as an opaque level does).
    std::uint32_t below = cut - 1;
    while (below > 0 && histogram[below] == 0) --below;
    const double start = (threshold - 0.5) / 255.0;
    const double lowest = start / (cut / 65535.0);
    const double scale =
        std::max(lowest, below > 0 ? std::min(1.0, start / (below / 65535.0)) : 1.0);
    for (std::uint32_t v = 0; v < 65536; ++v) {
        const double scaled = std::min(1.0, scale * (v / 65535.0));
        const auto byte = static_cast<std::uint8_t>(std::lround(scaled * 255.0));
        table[v] =
            v >= cut ? std::max(byte, threshold) : std::min<std::uint8_t>(byte, threshold - 1);
    }
    return table;
}

}  // namespace texmint::engine
