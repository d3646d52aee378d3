// What the BC7 readers share: a 128-bit block read least significant bit first, the weights
// of 2-, 3- and 4-bit indices, and how endpoints widen and interpolate.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace texmint::intake::bc7 {

class Bits {
  public:
    explicit Bits(const std::uint8_t* block) : block_(block) {}
    unsigned read(int count) {
        assert(count >= 0 && count <= 8 && position_ + count <= 128);
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++position_) {
            value |= ((block_[position_ >> 3] >> (position_ & 7)) & 1u) << i;
        }
        return value;
    }
    void skip(int count) { position_ += count; }

  private:
    const std::uint8_t* block_;
    int position_ = 0;
};

inline constexpr std::array<int, 4> kWeights2 = {0, 21, 43, 64};
inline constexpr std::array<int, 8> kWeights3 = {0, 9, 18, 27, 37, 46, 55, 64};
inline constexpr std::array<int, 16> kWeights4 = {0,  4,  9,  13, 17, 21, 26, 30,
                                                  34, 38, 43, 47, 51, 55, 60, 64};

inline const int* weights_for(int width) {
    return width == 2 ? kWeights2.data() : width == 3 ? kWeights3.data() : kWeights4.data();
}

// A `width`-bit endpoint value widened to 8 bits by repeating its top bits.
inline int widen(unsigned value, int width) {
    const unsigned shifted = value << (8 - width);
    return static_cast<int>((shifted | (shifted >> width)) & 0xFF);
}

inline int interpolate(int e0, int e1, int weight) {
    return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}

}  // namespace texmint::intake::bc7
