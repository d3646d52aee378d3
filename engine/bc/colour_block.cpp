#include "colour_block.h"

#include <array>
#include <climits>

#include "color565.h"
#include "colour_fit.h"
#include "single_colour.h"

namespace texmint::engine::bc {
namespace {

// A finished colour block before its bytes are written: endpoints in block order and indices.
struct Block {
    std::uint16_t c0 = 0, c1 = 0;
    std::array<std::uint8_t, 16> index{};
    int error = INT_MAX;
};

std::uint16_t pack(const std::array<int, 3>& q) {
    return pack565(q[0], q[1], q[2]);
}

int distance2(const std::uint8_t* px, const Rgb& c) {
    const int dr = px[0] - c.r, dg = px[1] - c.g, db = px[2] - c.b;
    return dr * dr + dg * dg + db * db;
}

// Gives every fit texel its nearest palette entry (entry 3 only when it is a colour) and
// transparent texels entry 3.
Block assign(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
             std::uint16_t c0, std::uint16_t c1, bool four_colour) {
    const Palette p = make_palette(c0, c1, four_colour);
    const int entries = p.opaque3 ? 4 : 3;
    Block b{c0, c1, {}, 0};
    for (int t = 0; t < 16; ++t) {
        if ((transparent >> t) & 1) {
            b.index[t] = 3;
            continue;
        }
        if (!((fit >> t) & 1)) continue;
        int best = distance2(rgba + 4 * t, p.colour[0]), best_k = 0;
        for (int k = 1; k < entries; ++k) {
            const int d = distance2(rgba + 4 * t, p.colour[k]);
            if (d < best) best = d, best_k = k;
        }
        b.index[t] = static_cast<std::uint8_t>(best_k);
        b.error += best;
    }
    return b;
}

// Orders fitted endpoints for the wanted mode. Four colours need c0 > c1; equal endpoints only
// work when every texel takes c0, which `assign` then chooses by itself (all entries coincide,
// and in the three-colour reading entry 3 is never taken by a fit texel).
Block finish(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
             const QuantEndpoints& q, bool four_colour, bool four_only) {
    std::uint16_t c0 = pack(q.a), c1 = pack(q.b);
    if (four_colour ? c0 < c1 : c0 > c1) std::swap(c0, c1);
    // In BC3 the colour block always has four colours, so equal endpoints still decode that way.
    return assign(rgba, fit, transparent, c0, c1, four_colour && (four_only || c0 != c1));
}

// Moves single endpoint channels one level at a time while that lowers the true error.
Block refine(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
             QuantEndpoints q, bool four_colour, bool four_only, Block best) {
    for (int pass = 0; pass < 4; ++pass) {
        bool improved = false;
        for (int e = 0; e < 6; ++e) {
            auto& ch = e < 3 ? q.a[e] : q.b[e - 3];
            const int top = (e % 3 == 1) ? 63 : 31;
            for (int step : {-1, 1}) {
                const int old = ch;
                if (old + step < 0 || old + step > top) continue;
                ch = old + step;
                const Block b = finish(rgba, fit, transparent, q, four_colour, four_only);
                if (b.error < best.error) {
                    best = b;
                    improved = true;
                    break;
                }
                ch = old;
            }
        }
        if (!improved) break;
    }
    return best;
}

Block fit_mode(const std::uint8_t rgba[64], const ColourSet& set, std::uint16_t fit,
               std::uint16_t transparent, bool four_colour, bool four_only) {
    const auto axis = principal_axis(set);
    const QuantEndpoints q = cluster_fit(set, axis, four_colour);
    const Block b = finish(rgba, fit, transparent, q, four_colour, four_only);
    return refine(rgba, fit, transparent, q, four_colour, four_only, b);
}

Block from_single(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
                  const SingleColourFit& s, bool four_colour, bool four_only) {
    return assign(rgba, fit, transparent, s.c0, s.c1, four_colour && (four_only || s.c0 != s.c1));
}

Block single_colour_block(const std::uint8_t rgba[64], const ColourSet& set, std::uint16_t fit,
                          std::uint16_t transparent, ColourMode mode) {
    const Rgb c{int(set.colour[0][0]), int(set.colour[0][1]), int(set.colour[0][2])};
    const bool four_only = mode == ColourMode::kFourOnly;
    Block best;
    if (!transparent)
        best = from_single(rgba, fit, transparent, fit_single_colour_four(c), true, four_only);
    if (!four_only) {
        const Block b =
            from_single(rgba, fit, transparent, fit_single_colour_three(c), false, false);
        if (b.error < best.error) best = b;
    }
    return best;
}

void write(const Block& b, std::uint8_t out[8]) {
    out[0] = b.c0 & 0xff, out[1] = b.c0 >> 8;
    out[2] = b.c1 & 0xff, out[3] = b.c1 >> 8;
    std::uint32_t bits = 0;
    for (int t = 15; t >= 0; --t) bits = (bits << 2) | b.index[t];
    for (int i = 0; i < 4; ++i) out[4 + i] = (bits >> (8 * i)) & 0xff;
}

}  // namespace

void encode_colour_block(const std::uint8_t rgba[64], std::uint16_t fit_mask,
                         std::uint16_t transparent_mask, ColourMode mode, std::uint8_t out[8]) {
    const ColourSet set = gather_colours(rgba, fit_mask);
    Block best;
    if (set.count == 0) {
        // Nothing to match: black endpoints; transparent texels still read entry 3.
        best = assign(rgba, 0, transparent_mask, 0, 0, mode == ColourMode::kFourOnly);
    } else if (set.count == 1) {
        best = single_colour_block(rgba, set, fit_mask, transparent_mask, mode);
    } else {
        const bool four_only = mode == ColourMode::kFourOnly;
        if (!transparent_mask) best = fit_mode(rgba, set, fit_mask, 0, true, four_only);
        if (!four_only) {
            const Block b = fit_mode(rgba, set, fit_mask, transparent_mask, false, false);
            if (b.error < best.error) best = b;
        }
    }
    write(best, out);
}

}  // namespace texmint::engine::bc
