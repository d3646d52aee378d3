#include "alpha_block.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cmath>

#include "alpha_ramp.h"
#include "kernels.h"

namespace texmint::engine::bc {
namespace {

struct AlphaFit {
    int a0 = 0, a1 = 0;
    std::array<std::uint8_t, 16> index{};
    int error = INT_MAX;
};

AlphaFit evaluate(const ChannelSoA& px, int a0, int a1) {
    const auto ramp = unsigned_ramp(a0, a1);
    float values[8];
    for (int k = 0; k < 8; ++k) values[k] = float(ramp[k]);
    AlphaFit f{a0, a1, {}, 0};
    // Squared errors are whole numbers well inside float's exact range.
    f.error = static_cast<int>(match_ramp(px, values, f.index.data()));
    return f;
}

// Position (0 = a0, 1 = a1) of each ramp entry in the interpolated part of the ramp.
float ramp_position(bool eight, int k) {
    if (k < 2) return static_cast<float>(k);
    return eight ? (k - 1) / 7.0f : (k - 1) / 5.0f;
}

// Least-squares endpoints for the texels' current entries (those on the interpolated part).
AlphaFit least_squares(const ChannelSoA& px, const AlphaFit& from, bool eight) {
    float aa = 0, bb = 0, ab = 0, ax = 0, bx = 0;
    for (int i = 0; i < 16; ++i) {
        const int k = from.index[i];
        if (px.weight[i] == 0.0f || (!eight && k >= 6)) continue;
        const float t = ramp_position(eight, k), s = 1.0f - t, x = px.value[i];
        aa += s * s, bb += t * t, ab += s * t, ax += s * x, bx += t * x;
    }
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f) return from;
    const int a0 = std::clamp(int(std::lround((ax * bb - bx * ab) / det)), 0, 255);
    const int a1 = std::clamp(int(std::lround((bx * aa - ax * ab) / det)), 0, 255);
    if (eight ? a0 <= a1 : a0 > a1) return from;
    return evaluate(px, a0, a1);
}

// Tries every endpoint pair within `radius` of the best so far that keeps the mode.
AlphaFit local_search(const ChannelSoA& px, AlphaFit best, bool eight, int radius) {
    const int c0 = best.a0, c1 = best.a1;
    for (int a0 = std::max(0, c0 - radius); a0 <= std::min(255, c0 + radius); ++a0) {
        for (int a1 = std::max(0, c1 - radius); a1 <= std::min(255, c1 + radius); ++a1) {
            if (eight ? a0 <= a1 : a0 > a1) continue;
            const AlphaFit f = evaluate(px, a0, a1);
            if (f.error < best.error) best = f;
        }
    }
    return best;
}

AlphaFit fit_mode(const ChannelSoA& px, bool eight) {
    int lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        if (px.weight[i] == 0.0f) continue;
        const int v = static_cast<int>(px.value[i]);
        if (!eight && (v == 0 || v == 255)) continue;  // served by the exact entries
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    if (lo > hi) lo = hi = eight ? 0 : 128;
    if (eight && lo == hi) return evaluate(px, hi, lo);  // one value: exact at entry 0
    AlphaFit best = eight ? evaluate(px, hi, lo) : evaluate(px, lo, hi);
    for (int iter = 0; iter < 2; ++iter) {
        const AlphaFit f = least_squares(px, best, eight);
        if (f.error >= best.error) break;
        best = f;
    }
    return best.error == 0 ? best : local_search(px, best, eight, 1);
}

}  // namespace

void encode_alpha_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8]) {
    assert(rgba && out);
    ChannelSoA px;
    for (int t = 0; t < 16; ++t) {
        px.value[t] = rgba[4 * t + 3];
        px.weight[t] = static_cast<float>((mask >> t) & 1);
    }
    AlphaFit best = fit_mode(px, true);
    if (best.error > 0) {
        const AlphaFit six = fit_mode(px, false);
        if (six.error < best.error) best = six;
    }
    out[0] = static_cast<std::uint8_t>(best.a0);
    out[1] = static_cast<std::uint8_t>(best.a1);
    std::uint64_t bits = 0;
    for (int t = 15; t >= 0; --t) bits = (bits << 3) | best.index[t];
    for (int i = 0; i < 6; ++i) out[2 + i] = (bits >> (8 * i)) & 0xff;
}

}  // namespace texmint::engine::bc
