#include "decode_bc7.h"

#include <array>
#include <cassert>
#include <cstring>
#include <utility>

#include "bc7_tables.h"

namespace texmint::engine::bc {
namespace {

using bc7::ModeInfo;

// Reads a 128-bit block least significant bit first.
class BitReader {
  public:
    explicit BitReader(const std::uint8_t* block) : block_(block) {}
    int read(int count) {
        assert(count >= 0 && count <= 8 && pos_ + count <= 128);
        int v = 0;
        for (int i = 0; i < count; ++i, ++pos_) v |= ((block_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
        return v;
    }

  private:
    const std::uint8_t* block_;
    int pos_ = 0;
};

using Endpoint = std::array<int, 4>;  // R, G, B, A

int subset_of(const ModeInfo& m, int partition, int texel) {
    if (m.subsets == 2) return (bc7::kPartitions2[partition] >> (2 * texel)) & 3;
    if (m.subsets == 3) return (bc7::kPartitions3[partition] >> (2 * texel)) & 3;
    return 0;
}

bool is_anchor(const ModeInfo& m, int partition, int texel) {
    if (texel == 0) return true;
    if (m.subsets == 2) return texel == bc7::kAnchor2[partition];
    if (m.subsets == 3) {
        return texel == bc7::kAnchor3Second[partition] || texel == bc7::kAnchor3Third[partition];
    }
    return false;
}

// Reads the endpoints (channel-major), applies p-bits and widens every channel to 8 bits.
std::array<Endpoint, 6> read_endpoints(const ModeInfo& m, BitReader& bits) {
    const int count = 2 * m.subsets;
    std::array<Endpoint, 6> e{};
    for (int c = 0; c < 4; ++c) {
        const int width = c < 3 ? m.colour_bits : m.alpha_bits;
        for (int i = 0; i < count; ++i) e[i][c] = bits.read(width);
    }
    std::array<int, 6> pbit{};
    const bool has_pbits = m.endpoint_pbits || m.shared_pbits;
    if (m.endpoint_pbits) {
        for (int i = 0; i < count; ++i) pbit[i] = bits.read(1);
    } else if (m.shared_pbits) {
        for (int s = 0; s < m.subsets; ++s) pbit[2 * s] = pbit[2 * s + 1] = bits.read(1);
    }
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            int width = c < 3 ? m.colour_bits : m.alpha_bits;
            if (width == 0) {
                e[i][c] = 255;
                continue;
            }
            int v = e[i][c];
            if (has_pbits) v = (v << 1) | pbit[i], ++width;
            v <<= 8 - width;
            e[i][c] = v | (v >> width);
        }
    }
    return e;
}

// Reads one index per texel; anchor texels store one bit less.
std::array<int, 16> read_indices(const ModeInfo& m, int partition, int width, BitReader& bits,
                                 bool single_anchor) {
    std::array<int, 16> idx{};
    for (int t = 0; t < 16; ++t) {
        const bool anchor = single_anchor ? t == 0 : is_anchor(m, partition, t);
        idx[t] = bits.read(anchor ? width - 1 : width);
    }
    return idx;
}

int weight(int bits_per_index, int index) {
    switch (bits_per_index) {
        case 2:
            return bc7::kWeights2[index];
        case 3:
            return bc7::kWeights3[index];
        default:
            return bc7::kWeights4[index];
    }
}

int interpolate(int a, int b, int w) {
    return (a * (64 - w) + b * w + 32) >> 6;
}

}  // namespace

void decode_bc7(const std::uint8_t* block, std::uint8_t rgba[64]) {
    int mode = 0;
    while (mode < 8 && !((block[0] >> mode) & 1)) ++mode;
    if (mode == 8) {
        std::memset(rgba, 0, 64);
        return;
    }
    const ModeInfo& m = bc7::kModes[mode];
    BitReader bits(block);
    bits.read(mode + 1);
    const int partition = bits.read(m.partition_bits);
    const int rotation = bits.read(m.rotation_bits);
    const int selector = bits.read(m.selector_bits);
    const auto e = read_endpoints(m, bits);
    const auto primary = read_indices(m, partition, m.index_bits, bits, false);
    std::array<int, 16> secondary{};
    if (m.index2_bits) secondary = read_indices(m, partition, m.index2_bits, bits, true);

    for (int t = 0; t < 16; ++t) {
        const int s = subset_of(m, partition, t);
        const Endpoint &a = e[2 * s], &b = e[2 * s + 1];
        int colour_w = weight(m.index_bits, primary[t]);
        int alpha_w = colour_w;
        if (m.index2_bits) {
            const int w2 = weight(m.index2_bits, secondary[t]);
            if (selector) {
                alpha_w = colour_w;
                colour_w = w2;
            } else {
                alpha_w = w2;
            }
        }
        std::array<int, 4> px{interpolate(a[0], b[0], colour_w), interpolate(a[1], b[1], colour_w),
                              interpolate(a[2], b[2], colour_w), interpolate(a[3], b[3], alpha_w)};
        if (rotation) std::swap(px[3], px[rotation - 1]);
        for (int c = 0; c < 4; ++c) rgba[4 * t + c] = static_cast<std::uint8_t>(px[c]);
    }
}

}  // namespace texmint::engine::bc
