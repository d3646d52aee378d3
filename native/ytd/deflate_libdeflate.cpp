// Whole-buffer inflate and deflate through libdeflate.
#include <libdeflate.h>

#include <memory>
#include <thread>

#include "ytd/deflate.h"
#include "ytd/deflate_join.h"
#include "ytd/deflate_zlib_stream.h"

namespace texmint::ytd {
namespace {

// The deleters let a unique_ptr give the libdeflate state back on each return path, early errors
// included.
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

// `fault` is written only on failure, so a caller reads it only after an error.
Result<Done> inflate_exactly(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                             InflateFault* fault) {
    auto fail = [&](InflateFault why, const char* message) -> Result<Done> {
        if (fault) *fault = why;
        return make_error(message);
    };
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(
        libdeflate_alloc_decompressor());
    if (!inflater) return fail(InflateFault::kNoMemory, "out of memory");
    std::size_t in_used = 0, written = 0;
    // Because `written` is asked for, libdeflate reports success even when the stream ends before
    // the output is full. The size check below turns that into kShort: a stream of 100 bytes
    // inflated into 128 succeeds here with `written` at 100.
    switch (libdeflate_deflate_decompress_ex(inflater.get(), compressed.data(), compressed.size(),
                                             out.data(), out.size(), &in_used, &written)) {
        case LIBDEFLATE_SUCCESS:
            if (written == out.size()) return Done{};
            return fail(InflateFault::kShort, "the compressed data ends early");
        case LIBDEFLATE_SHORT_OUTPUT:
            return fail(InflateFault::kShort, "the compressed data ends early");
        // A stream too long for the output lands here as well as a damaged one. zlib then inflates
        // from the start again, over whatever was already put in `out`.
        default:
            break;
    }
    // libdeflate does not tell a stream cut short from a damaged one (it reads past the end
    // as zero bits): zlib, reading only what is there, tells them apart.
    return zlib_inflate_exactly(compressed, out, fault);
}

int writing_level() {
    return 7;
}

namespace {

Status deflate_whole(std::span<const std::uint8_t> data, int level, ByteBuffer& out) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> deflater(
        libdeflate_alloc_compressor(level));
    if (!deflater) return make_error("out of memory");
    const std::size_t start = out.size();
    out.resize(start + libdeflate_deflate_compress_bound(deflater.get(), data.size()));
    const std::size_t written = libdeflate_deflate_compress(
        deflater.get(), data.data(), data.size(), out.data() + start, out.size() - start);
    if (written == 0) return make_error("could not compress the data");
    out.resize(start + written);
    return Done{};
}

// Below this a buffer is compressed in one piece: two threads gain too little.
constexpr std::size_t kSplitAbove = std::size_t{4} << 20;

}  // namespace

// A large buffer in two parts side by side (libdeflate compresses whole buffers only, on one
// thread): the leading part, which is also inflated once more to be joined, is the smaller, so
// that both threads end together. Starting the second part afresh costs it the first's window
// (a few hundred bytes of 28 MiB of pages).
Status deflate(std::span<const std::uint8_t> data, int level, ByteBuffer& out) {
    if (data.size() < kSplitAbove || std::thread::hardware_concurrency() < 2) {
        return deflate_whole(data, level, out);
    }
    const std::size_t lead = data.size() * 2 / 5;
    ByteBuffer first, second;
    Status second_done = Done{};
    {
        const std::jthread other(
            [&] { second_done = deflate_whole(data.subspan(lead), level, second); });
        if (Status done = deflate_whole(data.first(lead), level, first); !done) return done;
    }
    if (!second_done) return second_done;
    if (Status joined = append_leading_part(first, out); !joined) return joined;
    out.insert(out.end(), second.begin(), second.end());
    return Done{};
}

}  // namespace texmint::ytd
