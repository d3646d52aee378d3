#include "unit_length.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "block_edit.h"

namespace texmint::engine::bc {
namespace {

constexpr float kShort = 0.98f;  // a block whose mean length falls below this is refitted
constexpr float kNear = 0.01f;   // and brought this near to 1
constexpr int kClimbPasses = 2;

constexpr float kOrigin = 127.5f;  // the stored value of a zero component

std::array<float, 3> vector_of(const Rgb& c) {
    return {c.r / kOrigin - 1.0f, c.g / kOrigin - 1.0f, c.b / kOrigin - 1.0f};
}

float length_of(const std::array<float, 3>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

struct Texels {
    const std::uint8_t* rgba;
    std::uint16_t fit, transparent;
    int count = 0;
    std::array<std::array<float, 3>, 16> direction{};  // unit, or zero for a texel without one
};

// Mean length outside the tolerance first, then the angles to the texels' vectors (as the sum of
// 1 - cosine).
struct Score {
    float excess, angles;
    friend bool operator<(const Score& x, const Score& y) {
        return x.excess != y.excess ? x.excess < y.excess : x.angles < y.angles;
    }
};

struct Entries {
    std::array<float, 4> length{};
    std::array<std::array<float, 3>, 4> direction{};
};

Entries entries_of(const LaidOut& laid) {
    Entries e;
    for (int k = 0; k < laid.entries; ++k) {
        const auto v = vector_of(laid.palette.colour[k]);
        e.length[k] = length_of(v);
        const float inv = e.length[k] > 0 ? 1.0f / e.length[k] : 0.0f;
        for (int c = 0; c < 3; ++c) e.direction[k][c] = v[c] * inv;
    }
    return e;
}

float mean_length(const Texels& px, const Entries& e, const std::uint8_t index[16]) {
    float sum = 0;
    for (int t = 0; t < 16; ++t) {
        if ((px.fit >> t) & 1) sum += e.length[index[t]];
    }
    return sum / float(px.count);
}

Score score(const Texels& px, const EditableBlock& block) {
    const LaidOut laid = lay_out(block);
    std::uint8_t index[16];
    match_texels(laid, px.rgba, px.fit, px.transparent, index);
    const Entries e = entries_of(laid);
    float angles = 0;
    for (int t = 0; t < 16; ++t) {
        if (!((px.fit >> t) & 1)) continue;
        const auto& d = e.direction[index[t]];
        const auto& v = px.direction[t];
        angles += 1.0f - (d[0] * v[0] + d[1] * v[1] + d[2] * v[2]);
    }
    const float off = std::fabs(mean_length(px, e, index) - 1.0f);
    return {std::max(off - kNear, 0.0f), angles};
}

// Both endpoints scaled from the origin by `scale`, within the stored range, snapped.
EditableBlock scaled(const EditableBlock& block, float scale) {
    const auto out_of = [scale](const std::array<int, 3>& levels) {
        const std::array<float, 3> v = endpoint_values(levels);
        std::array<float, 3> s;
        for (int c = 0; c < 3; ++c)
            s[c] = std::clamp(kOrigin + scale * (v[c] - kOrigin), 0.0f, 255.0f);
        return std::array<int, 3>{snap5(s[0]), snap6(s[1]), snap5(s[2])};
    };
    EditableBlock out = block;
    out.ends.a = out_of(block.ends.a);
    out.ends.b = out_of(block.ends.b);
    return out;
}

}  // namespace

void keep_unit_length(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
                      bool four_only, std::uint8_t block[8]) {
    // Every block takes this test: the lengths of the four entries, counted by their texels.
    const int count = std::popcount(fit);
    if (count == 0) return;
    const OpenedBlock opened = open_colour_block(block, four_only);
    Texels px{rgba, fit, transparent, count};
    const float length = mean_length(px, entries_of(lay_out(opened.block)), opened.index.data());
    if (length >= kShort || length <= 0) return;

    for (int t = 0; t < 16; ++t) {
        if (!((fit >> t) & 1)) continue;
        const auto v = vector_of({rgba[4 * t], rgba[4 * t + 1], rgba[4 * t + 2]});
        const float l = length_of(v);
        if (l > 0) {
            for (int c = 0; c < 3; ++c) px.direction[t][c] = v[c] / l;
        }
    }
    Score best = score(px, opened.block);
    EditableBlock start = opened.block;
    const EditableBlock out = scaled(opened.block, 1.0f / length);
    if (const Score s = score(px, out); s < best) best = s, start = out;
    const EditableBlock done = climb_endpoints(
        start, best, [&](const EditableBlock& b) { return score(px, b); }, kClimbPasses);
    if (done == opened.block) return;
    const LaidOut laid = lay_out(done);
    std::uint8_t index[16];
    match_texels(laid, rgba, fit, transparent, index);
    write_colour_block(laid, index, block);
}

}  // namespace texmint::engine::bc
