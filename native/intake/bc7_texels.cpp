#include "intake/bc7_texels.h"

#include <utility>

#include "intake/bc7_bits.h"
#include "intake/bc7_tables.h"

namespace texmint::intake {
namespace {

using bc7::Bits;
using Texels = std::array<std::array<std::uint8_t, 4>, 16>;

// How each mode lays out its bits.
struct Mode {
    int subsets;
    int partition_bits;
    int rotation_bits;
    int selector_bits;   // mode 4's choice of which index set serves colour
    int colour_bits;     // per endpoint channel, before its p-bit
    int alpha_bits;      // 0: opaque
    bool endpoint_pbit;  // one p-bit per endpoint
    bool shared_pbit;    // one p-bit per subset, shared by its two endpoints
    int index_bits;
    int second_index_bits;  // 0: one set of indices for colour and alpha
};

constexpr std::array<Mode, 8> kModes = {{
    {3, 4, 0, 0, 4, 0, true, false, 3, 0},
    {2, 6, 0, 0, 6, 0, false, true, 3, 0},
    {3, 6, 0, 0, 5, 0, false, false, 2, 0},
    {2, 6, 0, 0, 7, 0, true, false, 2, 0},
    {1, 0, 2, 1, 5, 6, false, false, 2, 3},
    {1, 0, 2, 0, 7, 8, false, false, 2, 2},
    {1, 0, 0, 0, 7, 7, true, false, 4, 0},
    {2, 6, 0, 0, 5, 5, true, false, 2, 0},
}};

int subset_of(const Mode& mode, unsigned partition, int texel) {
    if (mode.subsets == 1) return 0;
    const std::uint32_t shape =
        mode.subsets == 2 ? bc7::kTwoSubsets[partition] : bc7::kThreeSubsets[partition];
    return static_cast<int>(shape >> (2 * texel) & 3);
}

bool is_anchor(const Mode& mode, unsigned partition, int texel) {
    if (texel == 0) return true;
    if (mode.subsets == 2) return texel == bc7::kTwoSubsetAnchors[partition];
    if (mode.subsets == 3) {
        return texel == bc7::kThreeSubsetSecondAnchors[partition] ||
               texel == bc7::kThreeSubsetThirdAnchors[partition];
    }
    return false;
}

std::array<unsigned, 16> read_indices(Bits& bits, const Mode& mode, unsigned partition, int width) {
    std::array<unsigned, 16> out{};
    for (int i = 0; i < 16; ++i)
        out[i] = bits.read(is_anchor(mode, partition, i) ? width - 1 : width);
    return out;
}

}  // namespace

Texels decode_bc7_block(const std::uint8_t* block) {
    Bits bits(block);
    int number = 0;
    while (number < 8 && bits.read(1) == 0) ++number;
    Texels out{};
    if (number == 8) return out;  // reserved: transparent black
    const Mode& mode = kModes[static_cast<std::size_t>(number)];
    const unsigned partition = bits.read(mode.partition_bits);
    const unsigned rotation = bits.read(mode.rotation_bits);
    const bool colour_from_second = bits.read(mode.selector_bits) == 1;

    // Endpoints: channel by channel, subset by subset, two each.
    std::array<std::array<std::array<unsigned, 4>, 2>, 3> ends{};  // [subset][endpoint][channel]
    const int channels = mode.alpha_bits > 0 ? 4 : 3;
    for (int c = 0; c < channels; ++c) {
        const int width = c < 3 ? mode.colour_bits : mode.alpha_bits;
        for (int s = 0; s < mode.subsets; ++s) {
            for (int e = 0; e < 2; ++e) ends[s][e][c] = bits.read(width);
        }
    }
    int precision[4] = {mode.colour_bits, mode.colour_bits, mode.colour_bits, mode.alpha_bits};
    if (mode.endpoint_pbit || mode.shared_pbit) {
        for (int s = 0; s < mode.subsets; ++s) {
            const unsigned shared = mode.shared_pbit ? bits.read(1) : 0;
            for (int e = 0; e < 2; ++e) {
                const unsigned p = mode.endpoint_pbit ? bits.read(1) : shared;
                for (int c = 0; c < channels; ++c) ends[s][e][c] = ends[s][e][c] << 1 | p;
            }
        }
        for (int& p : precision) ++p;
    }
    std::array<std::array<std::array<int, 4>, 2>, 3> colour{};
    for (int s = 0; s < mode.subsets; ++s) {
        for (int e = 0; e < 2; ++e) {
            for (int c = 0; c < 4; ++c) {
                colour[s][e][c] = c < channels ? bc7::widen(ends[s][e][c], precision[c]) : 255;
            }
        }
    }

    const std::array<unsigned, 16> first = read_indices(bits, mode, partition, mode.index_bits);
    std::array<unsigned, 16> second = first;
    if (mode.second_index_bits > 0) {
        second = read_indices(bits, mode, partition, mode.second_index_bits);
    }
    // With two sets, the first serves colour and the second alpha, unless mode 4 swaps them.
    const auto& colour_index = colour_from_second ? second : first;
    const auto& alpha_index = colour_from_second ? first : second;
    const int colour_width = colour_from_second ? mode.second_index_bits : mode.index_bits;
    const int alpha_width = mode.second_index_bits == 0 ? mode.index_bits
                            : colour_from_second        ? mode.index_bits
                                                        : mode.second_index_bits;
    const int* colour_weights = bc7::weights_for(colour_width);
    const int* alpha_weights = bc7::weights_for(alpha_width);

    for (int t = 0; t < 16; ++t) {
        const auto& ends_of = colour[static_cast<std::size_t>(subset_of(mode, partition, t))];
        auto& texel = out[static_cast<std::size_t>(t)];
        for (int c = 0; c < 3; ++c) {
            texel[c] = static_cast<std::uint8_t>(
                bc7::interpolate(ends_of[0][c], ends_of[1][c], colour_weights[colour_index[t]]));
        }
        texel[3] = static_cast<std::uint8_t>(
            bc7::interpolate(ends_of[0][3], ends_of[1][3], alpha_weights[alpha_index[t]]));
        if (rotation != 0) std::swap(texel[3], texel[rotation - 1]);
    }
    return out;
}

}  // namespace texmint::intake
