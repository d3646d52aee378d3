#include "colour_block.h"

#include <array>
#include <climits>
#include <utility>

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

// The block's texels, one array per channel so the distance loops vectorise. Texels that are not
// fitted have weight 0.
struct Texels {
    std::array<int, 16> r{}, g{}, b{}, weight{};
    std::uint16_t transparent = 0;
};

Texels load_texels(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent) {
    Texels t;
    for (int i = 0; i < 16; ++i) {
        t.r[i] = rgba[4 * i], t.g[i] = rgba[4 * i + 1], t.b[i] = rgba[4 * i + 2];
        t.weight[i] = (fit >> i) & 1;
    }
    t.transparent = transparent;
    return t;
}

std::uint16_t pack(const std::array<int, 3>& q) {
    return pack565(q[0], q[1], q[2]);
}

// Gives every fit texel its nearest palette entry (entry 3 only when it is a colour) and
// transparent texels entry 3.
Block assign(const Texels& px, std::uint16_t c0, std::uint16_t c1, bool four_colour) {
    const Palette p = make_palette(c0, c1, four_colour);
    const int entries = p.opaque3 ? 4 : 3;
    std::array<int, 16> best, best_k{};
    best.fill(INT_MAX);
    for (int k = 0; k < entries; ++k) {
        const Rgb c = p.colour[k];
        for (int t = 0; t < 16; ++t) {
            const int dr = px.r[t] - c.r, dg = px.g[t] - c.g, db = px.b[t] - c.b;
            const int d = (dr * dr + dg * dg + db * db) * px.weight[t];
            best_k[t] = d < best[t] ? k : best_k[t];
            best[t] = d < best[t] ? d : best[t];
        }
    }
    Block b{c0, c1, {}, 0};
    for (int t = 0; t < 16; ++t) {
        b.error += best[t];
        b.index[t] = static_cast<std::uint8_t>(((px.transparent >> t) & 1) ? 3 : best_k[t]);
    }
    return b;
}

// Orders fitted endpoints for the wanted mode. Four colours need c0 > c1; with equal endpoints
// every entry a fit texel can take has the same colour, and in BC1's three-colour reading of
// such a block `assign` keeps fit texels off entry 3.
Block finish(const Texels& px, const QuantEndpoints& q, bool four_colour, bool four_only) {
    std::uint16_t c0 = pack(q.a), c1 = pack(q.b);
    if (four_colour ? c0 < c1 : c0 > c1) std::swap(c0, c1);
    // In BC3 the colour block always has four colours, so equal endpoints still decode that way.
    return assign(px, c0, c1, four_colour && (four_only || c0 != c1));
}

// Rounds of single-level endpoint moves; each round tries all six channels both ways.
constexpr int kRefinePasses = 4;

struct Fitted {
    QuantEndpoints q;
    Block block;
};

// Moves single endpoint channels one level at a time while that lowers the true error.
Block refine(const Texels& px, Fitted f, bool four_colour, bool four_only) {
    for (int pass = 0; pass < kRefinePasses && f.block.error > 0; ++pass) {
        bool improved = false;
        for (int e = 0; e < 6; ++e) {
            int& ch = e < 3 ? f.q.a[e] : f.q.b[e - 3];
            const int top = (e % 3 == 1) ? 63 : 31;
            for (int step : {-1, 1}) {
                const int old = ch;
                if (old + step < 0 || old + step > top) continue;
                ch = old + step;
                const Block b = finish(px, f.q, four_colour, four_only);
                if (b.error < f.block.error) {
                    f.block = b;
                    improved = true;
                    break;
                }
                ch = old;
            }
        }
        if (!improved) break;
    }
    return f.block;
}

Fitted fit_mode(const Texels& px, const ColourSet& set, const std::array<float, 3>& axis,
                bool four_colour, bool four_only) {
    const QuantEndpoints q = cluster_fit(set, axis, four_colour);
    return {q, finish(px, q, four_colour, four_only)};
}

Block single_colour_block(const Texels& px, const ColourSet& set, ColourMode mode) {
    const Rgb c{int(set.colour[0][0]), int(set.colour[0][1]), int(set.colour[0][2])};
    const bool four_only = mode == ColourMode::kFourOnly;
    Block best;
    if (!px.transparent) {
        const SingleColourFit s = fit_single_colour_four(c);
        best = assign(px, s.c0, s.c1, four_only || s.c0 != s.c1);
    }
    if (!four_only) {
        const SingleColourFit s = fit_single_colour_three(c);
        const Block b = assign(px, s.c0, s.c1, false);
        if (b.error < best.error) best = b;
    }
    return best;
}

// Fits the modes the block allows and refines the better one.
Block fit_block(const Texels& px, const ColourSet& set, ColourMode mode) {
    const bool four_only = mode == ColourMode::kFourOnly;
    const auto axis = principal_axis(set);
    if (px.transparent) return refine(px, fit_mode(px, set, axis, false, false), false, false);
    const Fitted four = fit_mode(px, set, axis, true, four_only);
    if (four_only) return refine(px, four, true, true);
    const Fitted three = fit_mode(px, set, axis, false, false);
    return three.block.error < four.block.error ? refine(px, three, false, false)
                                                : refine(px, four, true, false);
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
    const Texels px = load_texels(rgba, fit_mask, transparent_mask);
    Block best;
    if (set.count == 0) {
        // Nothing to match: black endpoints; transparent texels still read entry 3.
        best = assign(px, 0, 0, mode == ColourMode::kFourOnly);
    } else if (set.count == 1) {
        best = single_colour_block(px, set, mode);
    } else {
        best = fit_block(px, set, mode);
    }
    write(best, out);
}

}  // namespace texmint::engine::bc
