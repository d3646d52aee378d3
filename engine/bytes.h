// Bounds-checked little-endian reading from a file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace texmint::engine {

// Reads fields at absolute offsets; a read past the end yields nothing and marks the reader as
// overrun, so a decoder checks once after reading a whole header.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool overrun() const { return overrun_; }
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::uint8_t u8(std::size_t offset) { return has(offset, 1) ? bytes_[offset] : fail(); }
    std::uint16_t u16(std::size_t offset) {
        if (!has(offset, 2)) return fail();
        return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::uint32_t u32(std::size_t offset) {
        if (!has(offset, 4)) return fail();
        return std::uint32_t{bytes_[offset]} | std::uint32_t{bytes_[offset + 1]} << 8 |
               std::uint32_t{bytes_[offset + 2]} << 16 | std::uint32_t{bytes_[offset + 3]} << 24;
    }
    std::int32_t i32(std::size_t offset) { return static_cast<std::int32_t>(u32(offset)); }

    // The bytes [offset, offset + count), or an empty span (and overrun) when they are not there.
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t count) {
        if (!has(offset, count)) {
            overrun_ = true;
            return {};
        }
        return bytes_.subspan(offset, count);
    }

  private:
    std::uint8_t fail() {
        overrun_ = true;
        return 0;
    }

    std::span<const std::uint8_t> bytes_;
    bool overrun_ = false;
};

}  // namespace texmint::engine
