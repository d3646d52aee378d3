// The value ramps of interpolated single-channel blocks (BC3 alpha, BC4, BC5).
#pragma once

#include <array>

namespace texmint::engine::bc {

// The eight values an unsigned block with endpoints a0, a1 decodes to: six interpolated values
// between them when a0 > a1; otherwise four, followed by 0 and 255.
constexpr std::array<int, 8> unsigned_ramp(int a0, int a1) {
    std::array<int, 8> v{a0, a1};
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k) v[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (int k = 1; k < 5; ++k) v[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        v[6] = 0;
        v[7] = 255;
    }
    return v;
}

}  // namespace texmint::engine::bc
