#include "intake/pixel_reader.h"

#include <algorithm>
#include <cstring>

namespace texmint::intake {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

// Small files get a buffer of their own size (one more byte, so that a file that has grown
// still reads short), large ones read in pieces.
PixelReader::PixelReader(platform::InputFile& file, std::uint64_t size)
    : file_(file),
      size_(size),
      capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, kPieceBytes))),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)) {}

bool PixelReader::refill() {
    begin_ = end_ = 0;
    const auto got = file_.read(std::span(buffer_.get(), capacity_));
    if (!got) return false;
    end_ = *got;
    return true;
}

bool PixelReader::read(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const auto piece = next(out.size() - filled);
        if (!piece || piece->empty()) return false;
        std::memcpy(out.data() + filled, piece->data(), piece->size());
        filled += piece->size();
    }
    return true;
}

bool PixelReader::skip(std::uint64_t count) {
    if (!has(count)) return false;
    const std::uint64_t buffered = end_ - begin_;
    if (count <= buffered) {
        begin_ += static_cast<std::size_t>(count);
    } else {
        if (!file_.skip(count - buffered)) return false;
        begin_ = end_ = 0;
    }
    position_ += count;
    return true;
}

std::optional<std::span<const std::uint8_t>> PixelReader::next(std::size_t most) {
    if (begin_ == end_ && !refill()) return std::nullopt;
    const std::size_t count = std::min(most, end_ - begin_);
    const std::span<const std::uint8_t> piece(buffer_.get() + begin_, count);
    begin_ += count;
    position_ += count;
    return piece;
}

std::optional<std::span<const std::uint8_t>> PixelReader::peek_start(std::size_t most) {
    if (position_ != 0) return std::nullopt;
    if (begin_ == end_ && !refill()) return std::nullopt;
    return std::span<const std::uint8_t>(buffer_.get() + begin_, std::min(most, end_ - begin_));
}

}  // namespace texmint::intake
