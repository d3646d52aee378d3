#include "normal_vectors.h"

#include <algorithm>
#include <cmath>

namespace texmint::engine {
namespace {

float decoded(float encoded) {
    return 2.0f * encoded - 1.0f;
}

std::uint8_t encoded_byte(float component) {
    return static_cast<std::uint8_t>(std::clamp(component, -1.0f, 1.0f) * 127.5f + 128.0f);
}

}  // namespace

float implied_z(float x, float y) {
    const float dx = decoded(x), dy = decoded(y);
    return 0.5f * std::sqrt(std::max(0.0f, 1.0f - dx * dx - dy * dy)) + 0.5f;
}

bool blue_holds_z(const Image& image) {
    constexpr float kTolerance = 0.1f;  // stored vectors are rarely closer (JPEG, old mipmaps)
    std::size_t unit = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const float x = decoded(image.rgba[i] / 255.0f), y = decoded(image.rgba[i + 1] / 255.0f);
        const float z = decoded(image.rgba[i + 2] / 255.0f);
        unit += z >= 0.0f && std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0f) <= kTolerance;
    }
    return unit * 4 >= image.texel_count() * 3;
}

std::array<std::uint8_t, 3> unit_vector_bytes(float x, float y, float z) {
    const float dx = decoded(x), dy = decoded(y), dz = decoded(z);
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length < 1e-6f) return {128, 128, 255};
    const float scale = 1.0f / length;
    return {encoded_byte(dx * scale), encoded_byte(dy * scale), encoded_byte(dz * scale)};
}

}  // namespace texmint::engine
