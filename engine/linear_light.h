// sRGB's transfer function as tables: stored 8-bit values to linear light, and linear light kept
// at 16 bits back to the nearest stored value.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace texmint::engine {

class LinearLight {
  public:
    LinearLight();

    // The linear light (0 to 1) of a stored sRGB value.
    float decode(std::uint8_t stored) const { return decode_[stored]; }
    // The stored value whose sRGB encoding lies nearest to the linear light value / 65535.
    std::uint8_t encode(std::uint16_t value) const { return encode_[value]; }

  private:
    std::array<float, 256> decode_{};
    std::vector<std::uint8_t> encode_;  // 65536 entries
};

}  // namespace texmint::engine
