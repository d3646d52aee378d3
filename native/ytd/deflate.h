// Raw deflate (RFC 1951, no zlib header), the compression of a resource's pages: libdeflate
// where the system has it (it inflates and deflates whole buffers two to four times as fast as
// zlib), zlib elsewhere, behind these few functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "ytd/byte_buffer.h"

namespace texmint::ytd {

// How an inflate ended when it did not fill its output exactly.
enum class InflateFault {
    kCorrupt,   // the stream is not valid deflate data
    kShort,     // the stream ends before the output is full
    kLong,      // the stream holds more than the output
    kNoMemory,  // the inflater could not be set up
};

// Inflates `compressed` into exactly `out.size()` bytes. Bytes after the end of the stream
// are not looked at.
Result<Done> inflate_exactly(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                             InflateFault* fault = nullptr);

// Inflates only the first `out.size()` bytes of the stream (the rest is never decoded).
Result<Done> inflate_prefix(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                            InflateFault* fault = nullptr);

// The compression level resources are written with: with libdeflate 7, the fastest of its
// levels whose files on texture data are no larger than zlib's default gives (its 6 is 1%
// larger); with zlib its default, 6.
int writing_level();

// Deflates `data` into a raw deflate stream (appended to `out`).
Status deflate(std::span<const std::uint8_t> data, int level, ByteBuffer& out);

}  // namespace texmint::ytd
