#include "block_edit.h"

#include <climits>
#include <utility>

namespace texmint::engine::bc {
namespace {

std::uint16_t pack(const std::array<int, 3>& q) {
    return pack565(q[0], q[1], q[2]);
}

std::array<int, 3> unpack(std::uint16_t c) {
    return {c >> 11, (c >> 5) & 63, c & 31};
}

}  // namespace

OpenedBlock open_colour_block(const std::uint8_t bytes[8], bool four_only) {
    const std::uint16_t c0 = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    const std::uint16_t c1 = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
    OpenedBlock opened;
    opened.block = {{unpack(c0), unpack(c1)}, four_only || c0 > c1, four_only};
    std::uint32_t bits =
        bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (std::uint32_t{bytes[7]} << 24);
    for (int t = 0; t < 16; ++t, bits >>= 2) opened.index[t] = static_cast<std::uint8_t>(bits & 3);
    return opened;
}

LaidOut lay_out(const EditableBlock& block) {
    LaidOut laid;
    laid.c0 = pack(block.ends.a), laid.c1 = pack(block.ends.b);
    if (!block.four_only && (block.four_colour ? laid.c0 < laid.c1 : laid.c0 > laid.c1)) {
        std::swap(laid.c0, laid.c1);
        laid.swapped = true;
    }
    const bool four = block.four_only || (block.four_colour && laid.c0 != laid.c1);
    laid.palette = make_palette(laid.c0, laid.c1, four);
    laid.entries = four ? 4 : 3;
    return laid;
}

std::array<float, 4> shares_of_a(const LaidOut& laid) {
    // Equal endpoints in BC1 read as three colours (all of one colour: any share gives it).
    std::array<float, 4> share = laid.entries == 4
                                     ? std::array<float, 4>{1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f}
                                     : std::array<float, 4>{1.0f, 0.0f, 0.5f, 0.0f};
    if (laid.swapped) {
        for (int k = 0; k < laid.entries; ++k) share[k] = 1.0f - share[k];
    }
    return share;
}

int match_texels(const LaidOut& laid, const std::uint8_t rgba[64], std::uint16_t fit,
                 std::uint16_t transparent, std::uint8_t index[16]) {
    int total = 0;
    for (int t = 0; t < 16; ++t) {
        if ((transparent >> t) & 1) {
            index[t] = 3;
            continue;
        }
        int best = INT_MAX, best_k = 0;
        for (int k = 0; k < laid.entries; ++k) {
            const Rgb& p = laid.palette.colour[k];
            const int dr = rgba[4 * t] - p.r, dg = rgba[4 * t + 1] - p.g,
                      db = rgba[4 * t + 2] - p.b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) best = d, best_k = k;
        }
        index[t] = static_cast<std::uint8_t>(best_k);
        if ((fit >> t) & 1) total += best;
    }
    return total;
}

void write_colour_block(const LaidOut& laid, const std::uint8_t index[16], std::uint8_t out[8]) {
    out[0] = laid.c0 & 0xff, out[1] = laid.c0 >> 8;
    out[2] = laid.c1 & 0xff, out[3] = laid.c1 >> 8;
    std::uint32_t bits = 0;
    for (int t = 15; t >= 0; --t) bits = (bits << 2) | index[t];
    for (int i = 0; i < 4; ++i) out[4 + i] = (bits >> (8 * i)) & 0xff;
}

std::array<float, 3> endpoint_values(const std::array<int, 3>& levels) {
    return {float(expand5(levels[0])), float(expand6(levels[1])), float(expand5(levels[2]))};
}

}  // namespace texmint::engine::bc
