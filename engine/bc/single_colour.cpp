#include "single_colour.h"

#include <array>
#include <cassert>
#include <cstdlib>
#include <utility>

namespace texmint::engine::bc {
namespace {

struct Entry {
    std::uint8_t e0 = 0, e1 = 0;  // e0 is the near endpoint of the 2:1 mix
    std::uint8_t error = 255;
};

using Table = std::array<Entry, 256>;

// Every endpoint pair is tried; each value then takes the pair whose mix lands nearest. Among
// equal errors the closest pair wins, which keeps the result stable under decoders that round
// the mix slightly differently.
constexpr Table make_table(int bits, bool midpoint) {
    const int levels = 1 << bits;
    std::array<int, 256> spread{};  // of the best pair whose mix is exactly the value
    Table hit{};
    spread.fill(1 << 30);
    for (int e0 = 0; e0 < levels; ++e0) {
        const int x0 = bits == 5 ? expand5(e0) : expand6(e0);
        for (int e1 = 0; e1 < levels; ++e1) {
            const int x1 = bits == 5 ? expand5(e1) : expand6(e1);
            const int mixed = midpoint ? mix_half(x0, x1) : mix_third(x0, x1);
            const int s = e0 > e1 ? e0 - e1 : e1 - e0;
            if (s < spread[mixed]) {
                spread[mixed] = s;
                hit[mixed] = {static_cast<std::uint8_t>(e0), static_cast<std::uint8_t>(e1), 0};
            }
        }
    }
    Table t{};
    for (int v = 0; v < 256; ++v) {
        for (int d = 0; d < 256; ++d) {
            const int below = v - d, above = v + d;
            const bool has_below = below >= 0 && spread[below] < (1 << 30);
            const bool has_above = above < 256 && spread[above] < (1 << 30);
            if (!has_below && !has_above) continue;
            const int from =
                !has_above || (has_below && spread[below] <= spread[above]) ? below : above;
            t[v] = {hit[from].e0, hit[from].e1, static_cast<std::uint8_t>(d)};
            break;
        }
    }
    return t;
}

constexpr Table kThird5 = make_table(5, false);
constexpr Table kThird6 = make_table(6, false);
constexpr Table kHalf5 = make_table(5, true);
constexpr Table kHalf6 = make_table(6, true);

struct Pair {
    std::uint16_t near, far;
    int error;
};

Pair lookup(Rgb c, const Table& t5, const Table& t6) {
    const Entry &r = t5[c.r], &g = t6[c.g], &b = t5[c.b];
    return {pack565(r.e0, g.e0, b.e0), pack565(r.e1, g.e1, b.e1),
            r.error * r.error + g.error * g.error + b.error * b.error};
}

[[maybe_unused]] bool is_byte_colour(Rgb c) {
    return c.r >= 0 && c.r < 256 && c.g >= 0 && c.g < 256 && c.b >= 0 && c.b < 256;
}

}  // namespace

SingleColourFit fit_single_colour_four(Rgb colour) {
    assert(is_byte_colour(colour));
    const Pair p = lookup(colour, kThird5, kThird6);
    if (p.near == p.far) return {p.near, p.far, 0, p.error};
    // Entry 2 is the 2:1 mix towards c0, entry 3 the mix towards c1.
    if (p.near > p.far) return {p.near, p.far, 2, p.error};
    return {p.far, p.near, 3, p.error};
}

SingleColourFit fit_single_colour_three(Rgb colour) {
    assert(is_byte_colour(colour));
    const Pair p = lookup(colour, kHalf5, kHalf6);
    if (p.near == p.far) return {p.near, p.far, 0, p.error};
    return {std::min(p.near, p.far), std::max(p.near, p.far), 2, p.error};
}

}  // namespace texmint::engine::bc
