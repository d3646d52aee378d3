// SipHash-c-d as described by Aumasson and Bernstein: 64-bit words read little-endian,
// the last word carrying the message length in its top byte.
#include "platform/siphash.h"

#include <bit>
#include <cassert>

namespace texmint::platform {

namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;
};

void sip_round(State& s) {
    s.v0 += s.v1;
    s.v1 = std::rotl(s.v1, 13);
    s.v1 ^= s.v0;
    s.v0 = std::rotl(s.v0, 32);
    s.v2 += s.v3;
    s.v3 = std::rotl(s.v3, 16);
    s.v3 ^= s.v2;
    s.v0 += s.v3;
    s.v3 = std::rotl(s.v3, 21);
    s.v3 ^= s.v0;
    s.v2 += s.v1;
    s.v1 = std::rotl(s.v1, 17);
    s.v1 ^= s.v2;
    s.v2 = std::rotl(s.v2, 32);
}

void compress(State& s, std::uint64_t m, int rounds) {
    s.v3 ^= m;
    for (int i = 0; i < rounds; ++i) sip_round(s);
    s.v0 ^= m;
}

}  // namespace

SipHasher::SipHasher(int compression_rounds, int finalization_rounds, std::uint64_t k0,
                     std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL),
      c_(compression_rounds),
      d_(finalization_rounds) {
    assert(compression_rounds > 0 && finalization_rounds > 0);
}

void SipHasher::compress_word(std::uint64_t m) {
    State s{v0_, v1_, v2_, v3_};
    compress(s, m, c_);
    v0_ = s.v0;
    v1_ = s.v1;
    v2_ = s.v2;
    v3_ = s.v3;
}

void SipHasher::write_u8(std::uint8_t value) {
    tail_ |= static_cast<std::uint64_t>(value) << (8 * tail_len_);
    ++tail_len_;
    ++length_;
    if (tail_len_ == 8) {
        compress_word(tail_);
        tail_ = 0;
        tail_len_ = 0;
    }
}

void SipHasher::write(std::span<const std::byte> bytes) {
    for (const std::byte b : bytes) write_u8(static_cast<std::uint8_t>(b));
}

void SipHasher::write(std::string_view bytes) {
    write(std::as_bytes(std::span(bytes)));
}

void SipHasher::write_u64_le(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) write_u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

void SipHasher::write_u128_le(unsigned __int128 value) {
    write_u64_le(static_cast<std::uint64_t>(value));
    write_u64_le(static_cast<std::uint64_t>(value >> 64));
}

std::uint64_t SipHasher::finish() const {
    State s{v0_, v1_, v2_, v3_};
    const std::uint64_t last = tail_ | (length_ << 56);
    compress(s, last, c_);
    s.v2 ^= 0xff;
    for (int i = 0; i < d_; ++i) sip_round(s);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string hex_key(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string reversed;
    do {
        reversed.push_back(kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace texmint::platform
