// Whole-buffer inflate and deflate through zlib, where libdeflate is not at hand (Windows).
#include <zlib.h>

#include "ytd/deflate.h"
#include "ytd/deflate_zlib_stream.h"

namespace texmint::ytd {

Result<Done> inflate_exactly(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                             InflateFault* fault) {
    return zlib_inflate_exactly(compressed, out, fault);
}

int writing_level() {
    return 6;
}

Status deflate(std::span<const std::uint8_t> data, int level, ByteBuffer& out) {
    z_stream stream{};
    // The negative window size asks zlib for raw deflate, with no header or checksum, over a 32
    // KiB window (2 to the 15th). The inflating side passes the same -15.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return make_error("out of memory");
    }
    const std::size_t start = out.size();
    // With room for the worst case, a single Z_FINISH call can write the whole stream. The resize
    // comes before `next_out` is set, since growing may move the buffer.
    out.resize(start + deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data() + start;
    stream.avail_out = static_cast<uInt>(out.size() - start);
    const int status = ::deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    // Z_OK here would mean the output ran out before the stream was finished, so only Z_STREAM_END
    // counts.
    if (status != Z_STREAM_END) return make_error("could not compress the data");
    out.resize(start + written);
    return Done{};
}

}  // namespace texmint::ytd
