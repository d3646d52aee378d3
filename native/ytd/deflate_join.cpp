#include "ytd/deflate_join.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace texmint::ytd {

std::optional<FinalBlock> find_final_block(std::span<const std::uint8_t> stream) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    std::array<std::uint8_t, 1 << 16> scratch;  // zlib keeps the window itself
    z.next_in = const_cast<Bytef*>(stream.data());
    std::size_t in_left = stream.size();
    std::uint64_t consumed = 0;
    std::uint64_t boundary = 0;        // where the block being decoded began
    std::optional<std::uint64_t> end;  // where the final block's end code ends
    std::optional<FinalBlock> found;
    for (;;) {
        const uInt in_now =
            static_cast<uInt>(std::min<std::size_t>(in_left, std::numeric_limits<uInt>::max()));
        z.avail_in = in_now;
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int status = inflate(&z, Z_BLOCK);
        in_left -= in_now - z.avail_in;
        consumed += in_now - z.avail_in;
        // The bits zlib took from the input but has not used (its low bits: it may hold more
        // than one byte's worth, though its documentation speaks of the last byte's).
        const std::uint64_t bit = consumed * 8 - static_cast<unsigned>(z.data_type & 63);
        if (status == Z_STREAM_END) {
            // At the stream's end zlib counts whole bytes; the final block's end said where
            // its last bit is.
            if (end) found = FinalBlock{boundary, *end};
            break;
        }
        if (status != Z_OK && !(status == Z_BUF_ERROR && in_left > 0)) break;
        // Stopped right after a block's end code (128): after a block that is not the last
        // one (64 unset) the next block's header begins here; after the last, the stream ends.
        if (z.data_type & 128) {
            if (z.data_type & 64) {
                end = bit;
            } else {
                boundary = bit;
            }
        }
    }
    inflateEnd(&z);
    return found;
}

Status append_leading_part(std::span<const std::uint8_t> part, ByteBuffer& out) {
    const auto final_block = find_final_block(part);
    if (!final_block) return make_error("a compressed part is not a whole deflate stream");
    const std::size_t bytes = static_cast<std::size_t>((final_block->end_bit + 7) / 8);
    const std::size_t start = out.size();
    out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(bytes));
    // BFINAL is the first bit of the block's header.
    const std::uint64_t header = final_block->header_bit;
    out[start + header / 8] &= static_cast<std::uint8_t>(~(1u << (header % 8)));
    // After the last block's end: the empty stored block's three header bits (all zero), the
    // bits up to the next byte, then its length 0 and that length's complement.
    const unsigned used = static_cast<unsigned>(final_block->end_bit % 8);
    if (used != 0) out.back() &= static_cast<std::uint8_t>((1u << used) - 1);
    if (used == 0 || used > 5) out.push_back(0);
    out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
    return Done{};
}

}  // namespace texmint::ytd
