// Joining raw deflate streams into one, so that parts of a buffer can be compressed side by
// side: every part but the last ends with a non-final block and zlib's sync-flush marker (an
// empty stored block, byte-aligned), and the next part's blocks follow it. A part compressed
// on its own refers to nothing before it, so the joined stream inflates to the parts' bytes
// back to back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/result.h"
#include "ytd/byte_buffer.h"

namespace texmint::ytd {

// Where a whole raw deflate stream's final block begins and where the stream ends, in bits
// from its first byte (bits are taken from each byte's lowest first).
struct FinalBlock {
    std::uint64_t header_bit = 0;
    std::uint64_t end_bit = 0;
};

// The final block of `stream`, found by inflating it once (through a small buffer); nothing
// when it is not one whole valid stream.
std::optional<FinalBlock> find_final_block(std::span<const std::uint8_t> stream);

// Appends the whole stream `part` to `out` as a leading part: its final block made non-final,
// then the sync-flush marker. More blocks must follow (the last part appended as it is).
Status append_leading_part(std::span<const std::uint8_t> part, ByteBuffer& out);

}  // namespace texmint::ytd
