#include "intake/jpeg_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace texmint::intake {

namespace {

// Reads a file byte by byte through a small window, so that the marker walk costs a few
// system calls; skipping beyond the window moves the file position instead of reading.
class ByteReader {
  public:
    explicit ByteReader(ByteSource& file) : file_(file) {}

    std::optional<std::uint8_t> next() {
        if (at_ == filled_ && !refill()) return std::nullopt;
        return window_[at_++];
    }

    std::optional<std::uint16_t> next_be16() {
        const auto high = next();
        const auto low = next();
        if (!high || !low) return std::nullopt;
        return static_cast<std::uint16_t>(*high << 8 | *low);
    }

    bool skip(std::uint64_t count) {
        const std::size_t buffered = filled_ - at_;
        if (count <= buffered) {
            at_ += static_cast<std::size_t>(count);
            return true;
        }
        at_ = filled_ = 0;
        return file_.skip(count - buffered);
    }

  private:
    bool refill() {
        const auto got = file_.read(window_);
        if (!got || *got == 0) return false;
        at_ = 0;
        filled_ = *got;
        return true;
    }

    ByteSource& file_;
    std::array<std::uint8_t, kJpegWindow> window_{};
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

bool is_start_of_frame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool carries_no_length(std::uint8_t marker) {
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Skips to the next FF, then past fill bytes; the first byte that is not FF is the code.
std::optional<std::uint8_t> next_marker(ByteReader& reader) {
    std::optional<std::uint8_t> byte;
    do {
        byte = reader.next();
    } while (byte && *byte != 0xFF);
    while (byte && *byte == 0xFF) byte = reader.next();
    return byte;
}

// The frames coded arithmetically, which can hold a block in less than a bit.
bool is_arithmetic(std::uint8_t marker) {
    return marker >= 0xC9 && marker != 0xCC;
}

std::optional<HeaderFacts> read_frame_size(ByteReader& reader) {
    if (!reader.next()) return std::nullopt;  // sample precision
    const auto height = reader.next_be16();
    const auto width = reader.next_be16();
    if (!height || !width) return std::nullopt;
    return HeaderFacts{std::uint32_t{*width}, std::uint32_t{*height}, false};
}

}  // namespace

std::uint64_t least_jpeg_bytes(std::uint32_t width, std::uint32_t height) {
    const auto blocks = [](std::uint64_t side, std::uint64_t per_block) {
        return (side + per_block - 1) / per_block;
    };
    const std::uint64_t tall = blocks(width, 8) * blocks(height, 32);
    const std::uint64_t wide = blocks(width, 32) * blocks(height, 8);
    return std::min(tall, wide) / 8;
}

HeaderFacts read_jpeg_frame(ByteSource& file, std::optional<std::uint64_t> file_size) {
    ByteReader reader(file);
    const auto soi_first = reader.next();
    const auto soi_second = reader.next();
    if (soi_first != 0xFF || soi_second != 0xD8) return {};
    while (true) {
        const auto marker = next_marker(reader);
        if (!marker || *marker == 0xD9 || *marker == 0xDA) return {};
        if (carries_no_length(*marker)) continue;
        const auto length = reader.next_be16();
        if (!length || *length < 2) return {};
        if (is_start_of_frame(*marker)) {
            HeaderFacts facts = read_frame_size(reader).value_or(HeaderFacts{});
            if (facts.width && file_size && !is_arithmetic(*marker) &&
                *file_size < least_jpeg_bytes(*facts.width, *facts.height)) {
                facts.refused = "The file is far too small for its stated size of " +
                                std::to_string(*facts.width) + "x" + std::to_string(*facts.height) +
                                " (truncated?).";
            }
            return facts;
        }
        if (!reader.skip(*length - 2u)) return {};
    }
}

}  // namespace texmint::intake
