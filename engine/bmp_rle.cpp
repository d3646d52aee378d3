#include "bmp_rle.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace texmint::engine {
namespace {

Error rle_error(const std::string& why) {
    return make_error("bad BMP: " + why);
}

// Writes pixels row by row; positions outside the image are dropped.
class PixelCursor {
  public:
    PixelCursor(std::vector<std::uint16_t>& pixels, std::uint32_t width, std::uint32_t height)
        : pixels_(pixels), width_(width), height_(height) {}

    void put(std::uint16_t index) {
        if (x_ < width_ && y_ < height_) pixels_[std::size_t{y_} * width_ + x_] = index;
        ++x_;
    }
    void next_line() { x_ = 0, ++y_; }
    void move(std::uint32_t dx, std::uint32_t dy) { x_ += dx, y_ += dy; }
    bool past_end() const { return y_ >= height_; }

  private:
    std::vector<std::uint16_t>& pixels_;
    std::uint32_t width_, height_;
    std::uint32_t x_ = 0, y_ = 0;
};

// The i-th index of a run: RLE8 repeats its byte, RLE4 alternates the byte's two nibbles.
std::uint16_t run_index(std::uint8_t value, unsigned bits, std::uint32_t i) {
    if (bits == 8) return value;
    return static_cast<std::uint16_t>(i % 2 == 0 ? value >> 4 : value & 0x0F);
}

}  // namespace

Result<std::vector<std::uint16_t>> expand_bmp_rle(std::span<const std::uint8_t> data,
                                                  std::uint32_t width, std::uint32_t height,
                                                  unsigned bits) {
    assert(bits == 4 || bits == 8);
    std::vector<std::uint16_t> pixels(std::size_t{width} * height, kSkippedPixel);
    PixelCursor cursor(pixels, width, height);
    std::size_t at = 0;
    while (!cursor.past_end()) {
        if (data.size() - at < 2) return rle_error("the compressed pixels end early (truncated?)");
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (std::uint32_t i = 0; i < count; ++i) cursor.put(run_index(value, bits, i));
        } else if (value == 0) {
            cursor.next_line();
        } else if (value == 1) {
            break;  // end of bitmap
        } else if (value == 2) {
            if (data.size() - at < 2) return rle_error("a delta is cut short");
            cursor.move(data[at], data[at + 1]);
            at += 2;
        } else {
            // An absolute run of `value` indices, padded to a 16-bit boundary.
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            const std::size_t padded = bytes + (bytes & 1);
            if (data.size() - at < bytes)
                return rle_error("the compressed pixels end early (truncated?)");
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint8_t byte = data[at + (bits == 8 ? i : i / 2)];
                cursor.put(run_index(byte, bits, bits == 8 ? 0 : i));
            }
            at += std::min(padded, data.size() - at);
        }
    }
    return pixels;
}

}  // namespace texmint::engine
