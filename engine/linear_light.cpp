#include "linear_light.h"

#include <cmath>

namespace texmint::engine {
namespace {

double to_linear(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

}  // namespace

LinearLight::LinearLight() : encode_(65536) {
    for (int v = 0; v < 256; ++v) decode_[v] = static_cast<float>(to_linear(v / 255.0));
    // Stored value c is the nearest from the linear light halfway between c - 1 and c (in the
    // encoded scale) up to the one halfway between c and c + 1.
    std::array<double, 257> from{};
    for (int c = 1; c < 256; ++c) from[c] = to_linear((c - 0.5) / 255.0) * 65535.0;
    from[256] = 65536.0;
    int c = 0;
    for (int v = 0; v < 65536; ++v) {
        while (v >= from[c + 1]) ++c;
        encode_[v] = static_cast<std::uint8_t>(c);
    }
}

}  // namespace texmint::engine
