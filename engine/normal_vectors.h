// Tangent-space normal maps: vectors stored as RGB, each component c in -1..1 kept as
// (c + 1) / 2 of full scale.
#pragma once

#include <array>
#include <cstdint>

#include "image.h"

namespace texmint::engine {

// Whether blue holds the vectors' third component: true when at least three texels in four hold
// a vector within 0.1 of unit length that points out of the surface (blue at least half). Otherwise
// blue holds something else (or nothing), and a shader rebuilds the third component from red and
// green.
bool blue_holds_z(const Image& image);

// The third component (encoded 0 to 1) of the unit vector with the encoded x and y, as a shader
// rebuilds it: never below 0.
float implied_z(float x, float y);

// The unit vector along the encoded (x, y, z), as stored bytes; a vector too short to have a
// direction becomes (0, 0, 1).
std::array<std::uint8_t, 3> unit_vector_bytes(float x, float y, float z);

}  // namespace texmint::engine
