#include "intake/head_source.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace texmint::intake {

HeadSource::HeadSource(std::span<const std::uint8_t> head, std::size_t asked,
                       std::optional<platform::InputFile> rest, Opener open)
    : head_(head),
      whole_file_(head.size() < asked),
      file_(std::move(rest)),
      file_position_(head.size()),
      open_(std::move(open)) {}

std::optional<std::size_t> HeadSource::read(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    if (position_ < head_.size()) {
        filled = std::min<std::size_t>(buffer.size(), head_.size() - position_);
        std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(position_), filled, buffer.begin());
        position_ += filled;
    }
    if (filled == buffer.size() || whole_file_) return filled;
    platform::InputFile* file = file_at_position();
    if (file == nullptr) return std::nullopt;
    const auto got = file->read(buffer.subspan(filled));
    if (!got) return std::nullopt;
    position_ += *got;
    file_position_ = position_;
    return filled + *got;
}

bool HeadSource::skip(std::uint64_t count) {
    if (count > static_cast<std::uint64_t>(INT64_MAX) - position_) return false;
    position_ += count;  // the file follows when it is next read
    return true;
}

platform::InputFile* HeadSource::file_at_position() {
    if (!file_) {
        file_ = open_();
        file_position_ = 0;
        if (!file_) return nullptr;
    }
    if (file_position_ != position_) {
        if (position_ < file_position_ || !file_->skip(position_ - file_position_)) return nullptr;
        file_position_ = position_;
    }
    return &*file_;
}

}  // namespace texmint::intake
