// zlib's streaming inflate on every system (libdeflate inflates whole buffers only).
#include "ytd/deflate_zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace texmint::ytd {

// Decoding stops as soon as `out` is full, so damage further on in the stream goes unnoticed. An
// empty `out` succeeds without decoding anything.
Result<Done> inflate_prefix(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                            InflateFault* fault) {
    auto fail = [&](InflateFault why, const char* message) -> Result<Done> {
        if (fault) *fault = why;
        return make_error(message);
    };
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return fail(InflateFault::kNoMemory, "out of memory");
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.next_out = out.data();
    std::size_t in_left = compressed.size(), out_left = out.size();
    int status = Z_OK;
    while (out_left > 0 && status == Z_OK) {
        // zlib counts in uInt, which can be narrower than size_t, so each turn offers at most the
        // largest uInt. zlib moves `next_in` and `next_out` on by itself; only the counts are set
        // again.
        const uInt in_now =
            static_cast<uInt>(std::min<std::size_t>(in_left, std::numeric_limits<uInt>::max()));
        const uInt out_now =
            static_cast<uInt>(std::min<std::size_t>(out_left, std::numeric_limits<uInt>::max()));
        stream.avail_in = in_now;
        stream.avail_out = out_now;
        status = inflate(&stream, Z_SYNC_FLUSH);
        in_left -= in_now - stream.avail_in;
        out_left -= out_now - stream.avail_out;
        // Z_BUF_ERROR means only that this call could not go on with what it was offered. With
        // input and room both left, another turn can.
        if (status == Z_BUF_ERROR && in_left > 0 && out_left > 0) status = Z_OK;
        // Room left in the output with no input left means nothing more can come. If 1000 bytes
        // are wanted and the stream is cut after 600, this ends the loop with `out_left` at 400,
        // reported as kShort.
        if (status == Z_OK && in_left == 0 && stream.avail_out > 0) status = Z_BUF_ERROR;
    }
    inflateEnd(&stream);
    // A full output is a success whatever the last status was, so this test comes before the
    // status is looked at.
    if (out_left == 0) return Done{};
    if (status == Z_STREAM_END || status == Z_BUF_ERROR) {
        return fail(InflateFault::kShort, "the compressed data ends early");
    }
    if (status == Z_MEM_ERROR) return fail(InflateFault::kNoMemory, "out of memory");
    return fail(InflateFault::kCorrupt, "the compressed data is damaged");
}

// Unlike inflate_prefix, this runs on until the stream itself ends, even once `out` is full; that
// is how a stream that is too long is told from one that fits.
Result<Done> zlib_inflate_exactly(std::span<const std::uint8_t> compressed,
                                  std::span<std::uint8_t> out, InflateFault* fault) {
    auto fail = [&](InflateFault why, const char* message) -> Result<Done> {
        if (fault) *fault = why;
        return make_error(message);
    };
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return fail(InflateFault::kNoMemory, "out of memory");
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.next_out = out.data();
    std::size_t in_left = compressed.size(), out_left = out.size();
    std::uint8_t spare = 0;  // one byte past the end: written only by a stream that is too long
    int status = Z_OK;
    while (status == Z_OK) {
        const uInt in_now =
            static_cast<uInt>(std::min<std::size_t>(in_left, std::numeric_limits<uInt>::max()));
        stream.avail_in = in_now;
        uInt out_now = 1;
        if (out_left > 0) {
            out_now = static_cast<uInt>(
                std::min<std::size_t>(out_left, std::numeric_limits<uInt>::max()));
        } else {
            // With `out` full, zlib still needs room to go on to the end mark. A stream that fits
            // ends without touching the spare byte; one that holds 8193 bytes for an output of
            // 8192 writes its last byte here and is kLong.
            stream.next_out = &spare;
        }
        stream.avail_out = out_now;
        status = inflate(&stream, Z_NO_FLUSH);
        in_left -= in_now - stream.avail_in;
        const std::size_t produced = out_now - stream.avail_out;
        if (out_left == 0 && produced > 0) {
            inflateEnd(&stream);
            return fail(InflateFault::kLong, "the compressed data holds more than its pages");
        }
        out_left -= produced;
        // Goes on only while there is input to offer. Once the input is used up, the next call
        // makes no progress and its Z_BUF_ERROR ends the loop.
        if (status == Z_BUF_ERROR && in_left > 0 && stream.avail_out > 0) status = Z_OK;
    }
    inflateEnd(&stream);
    if (status == Z_STREAM_END && out_left == 0) return Done{};
    // Running out of input before the end mark is kShort too, even when every byte of `out` has
    // been filled.
    if (status == Z_STREAM_END || (status == Z_BUF_ERROR && in_left == 0)) {
        return fail(InflateFault::kShort, "the compressed data ends early");
    }
    if (status == Z_MEM_ERROR) return fail(InflateFault::kNoMemory, "out of memory");
    return fail(InflateFault::kCorrupt, "the compressed data is damaged");
}

}  // namespace texmint::ytd
