#include "mean_light.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "block_edit.h"

namespace texmint::engine::bc {
namespace {

// A block is refitted once its light is this share of its texels' off, and brought within the
// second share. Below the floor (mean linear luminance per texel) a change is too dark to see:
// about the light of stored value 1.
constexpr float kStray = 0.02f;
constexpr float kKeep = 0.01f;
constexpr float kDarkFloor = 0.0003f;
// Least-squares steps towards the missing light before snapping (the light is not linear in the
// stored values, so one step falls short), and rounds of single-level moves after it.
constexpr int kNudgeSteps = 3;
constexpr int kClimbPasses = 2;

constexpr std::array<float, 3> kLuminance = {0.2126f, 0.7152f, 0.0722f};

// Linear light of every stored value, by the sRGB transfer function.
const std::array<float, 256>& linear_light() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int v = 0; v < 256; ++v) {
            const double s = v / 255.0;
            t[v] =
                static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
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

float luminance(const std::array<float, 256>& lin, const Rgb& c) {
    return kLuminance[0] * lin[c.r] + kLuminance[1] * lin[c.g] + kLuminance[2] * lin[c.b];
}

struct Texels {
    const std::uint8_t* rgba;
    std::uint16_t fit, transparent;
    std::array<float, 16> light_weight{};  // 0 for texels whose light does not count
    float target = 0;                      // the texels' light, weighted
    float tolerance = 0;                   // how far from it a block may end
};

// Light outside the tolerance first, then the squared error of the stored values.
struct Score {
    float excess;
    int error;
    friend bool operator<(const Score& x, const Score& y) {
        return x.excess != y.excess ? x.excess < y.excess : x.error < y.error;
    }
};

float light_of(const Texels& px, const LaidOut& laid, const std::uint8_t index[16]) {
    const auto& lin = linear_light();
    std::array<float, 4> entry{};
    for (int k = 0; k < laid.entries; ++k) entry[k] = luminance(lin, laid.palette.colour[k]);
    float light = 0;
    for (int t = 0; t < 16; ++t) {
        if (px.light_weight[t] > 0) light += px.light_weight[t] * entry[index[t]];
    }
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
    const auto& lin = linear_light();
    const std::array<float, 4> share = shares_of_a(block, laid);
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
            const float w = px.light_weight[t];
            if (w <= 0) continue;
            const float s = share[index[t]];
            for (int c = 0; c < 3; ++c) {
                const Sloped l = linear_at(lin, s * a[c] + (1 - s) * b[c]);
                light += w * kLuminance[c] * l.value;
                ga[c] += w * s * kLuminance[c] * l.slope;
                gb[c] += w * (1 - s) * kLuminance[c] * l.slope;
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

}  // namespace

void keep_mean_light(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
                     bool four_only, bool alpha_weighted, std::uint8_t block[8]) {
    const auto& lin = linear_light();
    Texels px{rgba, fit, transparent};
    float weight = 0;
    for (int t = 0; t < 16; ++t) {
        if (!((fit >> t) & 1)) continue;
        const std::uint8_t* p = rgba + 4 * t;
        px.light_weight[t] = alpha_weighted ? p[3] / 255.0f : 1.0f;
        px.target += px.light_weight[t] * luminance(lin, {p[0], p[1], p[2]});
        weight += px.light_weight[t];
    }
    if (weight <= 0) return;
    const OpenedBlock opened = open_colour_block(block, four_only);
    const LaidOut laid = lay_out(opened.block);
    const float miss = std::fabs(light_of(px, laid, opened.index.data()) - px.target);
    if (miss <= std::max(kStray * px.target, kDarkFloor * weight)) return;
    px.tolerance = std::max(kKeep * px.target, kDarkFloor * weight);

    Score best = score(px, opened.block);
    EditableBlock start = opened.block;
    const EditableBlock moved = nudged(px, opened.block, laid, opened.index.data());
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
