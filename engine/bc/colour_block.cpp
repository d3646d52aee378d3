#include "colour_block.h"

#include <array>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <utility>

#include "color565.h"
#include "colour_fit.h"
#include "kernels.h"
#include "single_colour.h"

namespace texmint::engine::bc {
namespace {

// A finished colour block before its bytes are written: endpoints in block order and indices.
struct Block {
    std::uint16_t c0 = 0, c1 = 0;
    std::array<std::uint8_t, 16> index{};
    int error = INT_MAX;
};

// The block's texels as the palette matcher wants them, and which must decode transparent.
struct Texels {
    TexelsSoA soa;
    std::uint16_t transparent = 0;
};

Texels load_texels(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent) {
    Texels t;
    for (int i = 0; i < 16; ++i) {
        t.soa.r[i] = rgba[4 * i], t.soa.g[i] = rgba[4 * i + 1], t.soa.b[i] = rgba[4 * i + 2];
        t.soa.weight[i] = static_cast<float>((fit >> i) & 1);
    }
    t.transparent = transparent;
    return t;
}

std::uint16_t pack(const std::array<int, 3>& q) {
    return pack565(q[0], q[1], q[2]);
}

PaletteF to_palette_f(std::uint16_t c0, std::uint16_t c1, bool four_colour) {
    const Palette p = make_palette(c0, c1, four_colour);
    PaletteF pal{};
    pal.entries = p.opaque3 ? 4 : 3;
    for (int k = 0; k < 4; ++k) {
        pal.r[k] = float(p.colour[k].r);
        pal.g[k] = float(p.colour[k].g);
        pal.b[k] = float(p.colour[k].b);
    }
    return pal;
}

// Gives every fit texel its nearest palette entry (entry 3 only when it is a colour) and
// transparent texels entry 3.
Block assign(const Texels& px, std::uint16_t c0, std::uint16_t c1, bool four_colour) {
    Block b{c0, c1, {}, 0};
    // Squared errors are whole numbers well inside float's exact range.
    b.error =
        static_cast<int>(match_palette(px.soa, to_palette_f(c0, c1, four_colour), b.index.data()));
    for (int t = 0; t < 16; ++t) {
        if ((px.transparent >> t) & 1) b.index[t] = 3;
    }
    return b;
}

// Endpoints in block order and the palette they give. Four colours need c0 > c1; with equal
// endpoints every entry a fit texel can take has the same colour, and in BC1's three-colour
// reading of such a block the matcher keeps fit texels off entry 3. In BC3 the colour block
// always has four colours, so equal endpoints still decode that way.
struct Ordered {
    std::uint16_t c0, c1;
    bool four_palette;
};

Ordered order(const QuantEndpoints& q, bool four_colour, bool four_only) {
    std::uint16_t c0 = pack(q.a), c1 = pack(q.b);
    if (four_colour ? c0 < c1 : c0 > c1) std::swap(c0, c1);
    return {c0, c1, four_colour && (four_only || c0 != c1)};
}

Block finish(const Texels& px, const QuantEndpoints& q, bool four_colour, bool four_only) {
    const Ordered o = order(q, four_colour, four_only);
    return assign(px, o.c0, o.c1, o.four_palette);
}

// Three colours rarely beat four where four already fits closely (a block error of 1500 is
// about 31 per texel); below that the three-colour search is skipped. Measured on natural
// textures this costs under 0.01 dB and saves about a quarter of the time.
constexpr int kThreeColourWorthTrying = 1500;

// Rounds of single-level endpoint moves; each round tries all six channels both ways.
constexpr int kRefinePasses = 2;

struct Fitted {
    QuantEndpoints q;
    Block block;
};

// Re-solves the endpoints by least squares for the indices the texels actually took and keeps
// the result when it lowers the true error.
Fitted resolve(const Texels& px, Fitted f, bool four_colour, bool four_only) {
    // Share of c0 in each palette entry.
    constexpr float kFour[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    constexpr float kThree[4] = {1.0f, 0.0f, 0.5f, 0.0f};
    const bool four_palette = four_colour && (four_only || f.block.c0 > f.block.c1);
    const float* share = four_palette ? kFour : kThree;
    float aa = 0, bb = 0, ab = 0, ax[3] = {}, bx[3] = {};
    for (int t = 0; t < 16; ++t) {
        const float w = px.soa.weight[t];
        if (w == 0.0f || (!four_palette && f.block.index[t] == 3)) continue;
        const float a = share[f.block.index[t]], b = 1.0f - a;
        aa += w * a * a, bb += w * b * b, ab += w * a * b;
        const float x[3] = {px.soa.r[t], px.soa.g[t], px.soa.b[t]};
        for (int c = 0; c < 3; ++c) ax[c] += w * a * x[c], bx[c] += w * b * x[c];
    }
    const float det = aa * bb - ab * ab;
    if (det < 1e-3f) return f;
    QuantEndpoints q;
    for (int c = 0; c < 3; ++c) {
        const float a = (ax[c] * bb - bx[c] * ab) / det, b = (bx[c] * aa - ax[c] * ab) / det;
        q.a[c] = c == 1 ? snap6(a) : snap5(a);
        q.b[c] = c == 1 ? snap6(b) : snap5(b);
    }
    const Block b = finish(px, q, four_colour, four_only);
    return b.error < f.block.error ? Fitted{q, b} : f;
}

// The palette values of one channel for endpoint levels `a` and `b`. The palette as a set of
// colours does not depend on which endpoint comes first, so neither does the block's error.
[[gnu::always_inline]] inline void channel_values(int a, int b, int ch, bool four_colour,
                                                  float entry[4]) {
    const int ea = ch == 1 ? expand6(a) : expand5(a), eb = ch == 1 ? expand6(b) : expand5(b);
    entry[0] = float(ea), entry[1] = float(eb);
    entry[2] = float(four_colour ? mix_third(ea, eb) : mix_half(ea, eb));
    entry[3] = float(four_colour ? mix_third(eb, ea) : 0);
}

// Moves single endpoint channels one level at a time while that lowers the true error. A move
// changes one channel of the palette, so only that channel's distances are recomputed.
Block refine(const Texels& px, Fitted f, bool four_colour, bool four_only) {
    if (f.block.error > 0) f = resolve(px, f, four_colour, four_only);
    QuantEndpoints q = f.q;
    int error = f.block.error;
    // Equal endpoints in a BC1 four-colour reading fall back to three entries, all the same
    // colour: the same error as four entries of it.
    const int entries = four_colour ? 4 : 3;
    ChannelDistances dist;
    if (error > 0) {
        for (int c = 0; c < 3; ++c) {
            float entry[4];
            channel_values(q.a[c], q.b[c], c, four_colour, entry);
            channel_distances(px.soa, c, entry, dist);
        }
    }
    for (int pass = 0; pass < kRefinePasses && error > 0; ++pass) {
        bool improved = false;
        for (int e = 0; e < 6; ++e) {
            const int c = e % 3;
            int& level = e < 3 ? q.a[c] : q.b[c];
            const int old = level, top = c == 1 ? 63 : 31;
            // One level down, else one level up: both are scored together.
            const bool down = old > 0, up = old < top;
            float entry[2][4], err[2];
            level = down ? old - 1 : old;
            channel_values(q.a[c], q.b[c], c, four_colour, entry[0]);
            level = up ? old + 1 : old;
            channel_values(q.a[c], q.b[c], c, four_colour, entry[1]);
            errors_with_channel(px.soa, dist, c, entry, entries, err);
            const int move = down && static_cast<int>(err[0]) < error ? 0
                             : up && static_cast<int>(err[1]) < error ? 1
                                                                      : -1;
            if (move < 0) {
                level = old;
                continue;
            }
            level = move == 0 ? old - 1 : old + 1;
            error = static_cast<int>(err[move]);
            improved = true;
            channel_distances(px.soa, c, entry[move], dist);
        }
        if (!improved) break;
    }
    return q == f.q ? f.block : finish(px, q, four_colour, four_only);
}

Fitted fit_mode(const Texels& px, const OrderedColours& ordered, bool four_colour, bool four_only) {
    const QuantEndpoints q = cluster_fit(ordered, four_colour);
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
    const OrderedColours ordered = order_colours(set, principal_axis(set));
    if (px.transparent) return refine(px, fit_mode(px, ordered, false, false), false, false);
    const Fitted four = fit_mode(px, ordered, true, four_only);
    if (four_only || four.block.error <= kThreeColourWorthTrying)
        return refine(px, four, true, four_only);
    const Fitted three = fit_mode(px, ordered, false, false);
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
    assert(rgba && out);
    assert((fit_mask & transparent_mask) == 0);  // a texel is fitted or transparent, not both
    assert(mode == ColourMode::kBestOfBoth || transparent_mask == 0);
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
