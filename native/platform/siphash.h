// SipHash (Aumasson and Bernstein) over a byte stream; the folder key helper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace texmint::platform {

// SipHash-c-d with the 128-bit key (k0, k1), fed in pieces; `finish` gives the 64-bit value.
class SipHasher {
  public:
    SipHasher(int compression_rounds, int finalization_rounds, std::uint64_t k0 = 0,
              std::uint64_t k1 = 0);
    void write(std::span<const std::byte> bytes);
    void write(std::string_view bytes);
    void write_u8(std::uint8_t value);
    void write_u64_le(std::uint64_t value);
    void write_u128_le(unsigned __int128 value);
    std::uint64_t finish() const;

  private:
    // state, pending tail bytes and total length
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;
    std::size_t tail_len_ = 0;
    std::uint64_t length_ = 0;
    int c_, d_;
    void compress_word(std::uint64_t m);
};

// SipHash-1-3 with a zero key: the hasher behind every temporary folder's name.
inline SipHasher folder_key_hasher() {
    return SipHasher(1, 3);
}

// Lower-case hexadecimal without leading zeros and without a prefix ("0" for zero).
std::string hex_key(std::uint64_t value);

}  // namespace texmint::platform
