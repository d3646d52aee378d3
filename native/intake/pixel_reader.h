// What the pixel checks read from: an open file read forward in large pieces, and the tally
// that decides from the alpha values seen whether an image is transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/files.h"
#include "records/records.h"

namespace texmint::intake {

class PixelReader {
  public:
    // `size`: the file's size in bytes.
    PixelReader(platform::InputFile& file, std::uint64_t size);

    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    bool has(std::uint64_t count) const { return count <= size_ - position_; }

    // Exactly `out.size()` bytes, or false when the file ends first or a read fails.
    bool read(std::span<std::uint8_t> out);
    // Moves forward; false past the end or when the file cannot move.
    bool skip(std::uint64_t count);
    // The next bytes, at most `most` (at least one unless the file has ended: then empty);
    // valid until the next call. Nothing when a read fails.
    std::optional<std::span<const std::uint8_t>> next(std::size_t most);
    // The first bytes at the start of the file, at most `most`, without moving past them.
    std::optional<std::span<const std::uint8_t>> peek_start(std::size_t most);

  private:
    bool refill();

    platform::InputFile& file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;  // of the next byte handed out
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;  // not cleared: only what a read fills is used
    std::size_t begin_ = 0, end_ = 0;         // the buffered bytes not yet handed out
};

// How an all-zero alpha channel reads: some formats' writers leave the alpha byte at zero,
// and the engine then takes the image as opaque.
enum class ZeroAlpha { kTransparent, kOpaqueWhenAllZero };

// Gathers alpha values; transparent once a value below 255 is seen (and, when all-zero alpha
// counts as opaque, also a value above 0).
class AlphaTally {
  public:
    explicit AlphaTally(ZeroAlpha rule) : zero_is_opaque_(rule == ZeroAlpha::kOpaqueWhenAllZero) {}

    void add(std::uint8_t alpha) {
        below_full_ = below_full_ || alpha < 255;
        above_zero_ = above_zero_ || alpha > 0;
    }
    // Seen enough: the image is transparent whatever follows.
    bool settled() const { return below_full_ && (above_zero_ || !zero_is_opaque_); }
    // The answer once every pixel has been added.
    bool transparent() const { return settled(); }

  private:
    bool zero_is_opaque_;
    bool below_full_ = false;
    bool above_zero_ = false;
};

// The pixel checks per format; `reader` stands at the file's start. Each answers as
// pixel_alpha does.
AlphaKnowledge png_pixel_alpha(PixelReader& reader);
AlphaKnowledge tga_pixel_alpha(PixelReader& reader);
AlphaKnowledge bmp_pixel_alpha(PixelReader& reader);
AlphaKnowledge dds_pixel_alpha(PixelReader& reader);

// The engine's limits: sides of 1 to 16384 pixels, and files it reads whole up to this size.
inline constexpr std::uint32_t kEngineMaxSide = 16384;
inline constexpr std::uint64_t kEngineMaxFileBytes =
    std::uint64_t{kEngineMaxSide} * kEngineMaxSide * 4 + 4096;

inline bool engine_reads_size(std::uint64_t width, std::uint64_t height) {
    return width != 0 && height != 0 && width <= kEngineMaxSide && height <= kEngineMaxSide;
}

}  // namespace texmint::intake
