#include "mean_light.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "block_edit.h"

namespace texmint::engine::bc {
namespace {

// A block is refitted once its light is this share of its texels' off, and brought within the
// second share. Both give way to what a change of every texel by `kSteps` stored steps would
// move: a block's light is only that exact on the 5:6:5 grid, and below it the change is noise
// (on photographs as often brighter as darker), not a block gone darker.
constexpr float kStray = 0.02f;
constexpr float kKeep = 0.01f;
constexpr float kSteps = 1.5f;
// Least-squares steps towards the missing light before snapping (the light is not linear in the
// stored values, so one step falls short), and rounds of single-level moves after it.
constexpr int kNudgeSteps = 3;
constexpr int kClimbPasses = 2;

constexpr std::array<double, 3> kLuminance = {0.2126, 0.7152, 0.0722};

// One channel's part of a colour's luminance in linear light at a stored value, and what one
// stored step more adds to it.
struct ChannelLight {
    float light, step;
};
struct Transfer {
    std::array<float, 256> linear;  // by the sRGB transfer function
    std::array<std::array<ChannelLight, 256>, 3> channel;
};
const Transfer& transfer() {
    static const Transfer table = [] {
        Transfer t{};
        for (int v = 0; v < 256; ++v) {
            const double s = v / 255.0;
            const bool low = s <= 0.04045;
            const double light = low ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            const double slope =
                low ? 1 / (12.92 * 255) : 2.4 / (1.055 * 255) * std::pow((s + 0.055) / 1.055, 1.4);
            t.linear[v] = static_cast<float>(light);
            for (int c = 0; c < 3; ++c) {
                t.channel[c][v] = {static_cast<float>(kLuminance[c] * light),
                                   static_cast<float>(kLuminance[c] * slope)};
            }
        }
        return t;
    }();
    return table;
}

float luminance(const Transfer& t, const Rgb& c) {
    return t.channel[0][c.r].light + t.channel[1][c.g].light + t.channel[2][c.b].light;
}

// Linear light and its slope between stored values, read off the table.
struct Sloped {
    float value, slope;
};
Sloped linear_at(const std::array<float, 256>& lin, float stored) {
    const int i = std::clamp(static_cast<int>(stored), 0, 254);
    const float slope = lin[i + 1] - lin[i];
    return {lin[i] + (stored - float(i)) * slope, slope};
}

struct Texels {
    const std::uint8_t* rgba;
    std::uint16_t fit, transparent;
    std::array<float, 16> weight{};  // 1 for the fitted texels, 0 for the others
    float target = 0;                // the texels' light, weighted
    float tolerance = 0;             // how far from it a block may end
};

// Light outside the tolerance first, then the squared error of the stored values.
struct Score {
    float excess;
    int error;
    friend bool operator<(const Score& x, const Score& y) {
        return x.excess != y.excess ? x.excess < y.excess : x.error < y.error;
    }
};

// Texels outside the fit weigh nothing, and entry 3 of three colours has no light.
float light_of(const Texels& px, const LaidOut& laid, const std::uint8_t index[16]) {
    const Transfer& curve = transfer();
    std::array<float, 4> entry{};
    for (int k = 0; k < laid.entries; ++k) entry[k] = luminance(curve, laid.palette.colour[k]);
    float light = 0;
    for (int t = 0; t < 16; ++t) light += px.weight[t] * entry[index[t]];
    return light;
}

Score score(const Texels& px, const EditableBlock& block) {
    const LaidOut laid = lay_out(block);
    std::uint8_t index[16];
    const int error = match_texels(laid, px.rgba, px.fit, px.transparent, index);
    const float miss = std::fabs(light_of(px, laid, index) - px.target);
    return {std::max(miss - px.tolerance, 0.0f), error};
}

// The endpoints that buy the missing light for the least added squared error, the texels keeping
// their entries: steps along the gradient of the light in the metric of the least-squares fit,
// then snapped to the grid.
EditableBlock nudged(const Texels& px, const EditableBlock& block, const LaidOut& laid,
                     const std::uint8_t index[16]) {
    const std::array<float, 256>& lin = transfer().linear;
    const std::array<float, 4> share = shares_of_a(laid);
    float aa = 0, ab = 0, bb = 0;
    for (int t = 0; t < 16; ++t) {
        if (!((px.fit >> t) & 1)) continue;
        const float s = share[index[t]];
        aa += s * s, ab += s * (1 - s), bb += (1 - s) * (1 - s);
    }
    // A little ridge keeps the system solvable when every texel takes one entry.
    const float ridge = 1e-3f * (aa + bb) + 1e-6f;
    aa += ridge, bb += ridge;
    const float det = aa * bb - ab * ab;
    std::array<float, 3> a = endpoint_values(block.ends.a), b = endpoint_values(block.ends.b);
    for (int step = 0; step < kNudgeSteps; ++step) {
        float light = 0;
        std::array<float, 3> ga{}, gb{};
        for (int t = 0; t < 16; ++t) {
            const float w = px.weight[t];
            if (w <= 0) continue;
            const float s = share[index[t]];
            for (int c = 0; c < 3; ++c) {
                const Sloped l = linear_at(lin, s * a[c] + (1 - s) * b[c]);
                const float k = static_cast<float>(kLuminance[c]);
                light += w * k * l.value;
                ga[c] += w * s * k * l.slope;
                gb[c] += w * (1 - s) * k * l.slope;
            }
        }
        const float miss = px.target - light;
        if (std::fabs(miss) <= 0.5f * px.tolerance) break;
        std::array<float, 3> ua{}, ub{};
        float gain = 0;  // light per unit of step
        for (int c = 0; c < 3; ++c) {
            ua[c] = (bb * ga[c] - ab * gb[c]) / det;
            ub[c] = (aa * gb[c] - ab * ga[c]) / det;
            gain += ga[c] * ua[c] + gb[c] * ub[c];
        }
        if (!(gain > 1e-12f)) break;
        const float length = miss / gain;
        for (int c = 0; c < 3; ++c) {
            a[c] = std::clamp(a[c] + length * ua[c], 0.0f, 255.0f);
            b[c] = std::clamp(b[c] + length * ub[c], 0.0f, 255.0f);
        }
    }
    EditableBlock out = block;
    out.ends.a = {snap5(a[0]), snap6(a[1]), snap5(a[2])};
    out.ends.b = {snap5(b[0]), snap6(b[1]), snap5(b[2])};
    return out;
}

// The block's light against its texels': the test every block takes, so it reads the block's
// bytes straight and keeps its sums apart (two chains of additions instead of one). What one
// stored step of every texel would move (`step`) is counted only for blocks that stray by more
// than kStray.
struct Stray {
    float target = 0, miss = 0, step = 0;
};

Stray stray_of(const std::uint8_t rgba[64], std::uint16_t fit, const std::uint8_t block[8],
               bool four_only) {
    const Transfer& curve = transfer();
    const std::uint16_t c0 = static_cast<std::uint16_t>(block[0] | (block[1] << 8));
    const std::uint16_t c1 = static_cast<std::uint16_t>(block[2] | (block[3] << 8));
    const bool four = four_only || c0 > c1;
    const Palette palette = make_palette(c0, c1, four);
    std::array<float, 4> entry{};
    for (int k = 0; k < (four ? 4 : 3); ++k) entry[k] = luminance(curve, palette.colour[k]);
    const std::uint32_t bits =
        block[4] | (block[5] << 8) | (block[6] << 16) | (std::uint32_t{block[7]} << 24);
    // Texel t's light, and the light of the entry it takes.
    const auto add = [&](int t, float& target, float& light) {
        const float w = float((fit >> t) & 1);
        const std::uint8_t* p = rgba + 4 * t;
        target += w * (curve.channel[0][p[0]].light + curve.channel[1][p[1]].light +
                       curve.channel[2][p[2]].light);
        light += w * entry[(bits >> (2 * t)) & 3];
    };
    float target0 = 0, target1 = 0, light0 = 0, light1 = 0;
    for (int t = 0; t < 16; t += 2) {
        add(t, target0, light0);
        add(t + 1, target1, light1);
    }
    Stray stray;
    stray.target = target0 + target1;
    stray.miss = std::fabs(light0 + light1 - stray.target);
    if (stray.miss <= kStray * stray.target) return stray;
    for (int t = 0; t < 16; ++t) {
        const std::uint8_t* p = rgba + 4 * t;
        stray.step +=
            float((fit >> t) & 1) * (curve.channel[0][p[0]].step + curve.channel[1][p[1]].step +
                                     curve.channel[2][p[2]].step);
    }
    return stray;
}

}  // namespace

void keep_mean_light(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
                     bool four_only, std::uint8_t block[8]) {
    const Stray stray = stray_of(rgba, fit, block, four_only);
    if (stray.miss <= std::max(kStray * stray.target, kSteps * stray.step)) return;

    Texels px{rgba, fit, transparent};
    for (int t = 0; t < 16; ++t) px.weight[t] = float((fit >> t) & 1);
    px.target = stray.target;
    px.tolerance = std::max(kKeep * stray.target, 0.5f * kSteps * stray.step);
    const OpenedBlock opened = open_colour_block(block, four_only);
    Score best = score(px, opened.block);
    EditableBlock start = opened.block;
    const EditableBlock moved =
        nudged(px, opened.block, lay_out(opened.block), opened.index.data());
    if (const Score s = score(px, moved); s < best) best = s, start = moved;
    const EditableBlock done = climb_endpoints(
        start, best, [&](const EditableBlock& b) { return score(px, b); }, kClimbPasses);
    if (done == opened.block) return;
    const LaidOut out = lay_out(done);
    std::uint8_t index[16];
    match_texels(out, rgba, fit, transparent, index);
    write_colour_block(out, index, block);
}

}  // namespace texmint::engine::bc
