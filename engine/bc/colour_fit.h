// Endpoint search for colour blocks: the principal-axis ordering and the cluster fit over it.
#pragma once

#include <array>
#include <cstdint>

namespace texmint::engine::bc {

// The distinct colours of a block with how many texels share each (the fit weighs them so).
struct ColourSet {
    int count = 0;
    std::array<std::array<float, 3>, 16> colour{};
    std::array<float, 16> weight{};
};

// Endpoints as 5:6:5 levels. In a four-colour fit `a` is the texels' index-0 end.
struct QuantEndpoints {
    std::array<int, 3> a{}, b{};
    friend bool operator==(const QuantEndpoints&, const QuantEndpoints&) = default;
};

ColourSet gather_colours(const std::uint8_t rgba[64], std::uint16_t mask);

// The direction of greatest spread of the set (unit length; any unit vector for a single colour).
std::array<float, 3> principal_axis(const ColourSet& set);

// Tries every way to split the set, ordered along `axis`, into the palette's runs (four runs for
// four-colour blocks, three for three-colour ones), solves each split's least-squares endpoints,
// snaps them to the 5:6:5 grid and keeps the split whose snapped endpoints fit best.
QuantEndpoints cluster_fit(const ColourSet& set, const std::array<float, 3>& axis,
                           bool four_colour);

// Endpoints that span the set along `axis` (the first guess, and the fallback for degenerate sets).
QuantEndpoints axis_span_endpoints(const ColourSet& set, const std::array<float, 3>& axis);

// Snaps an 8-bit channel value to the nearest 5- or 6-bit level (nearest after widening).
int snap5(float v);
int snap6(float v);

}  // namespace texmint::engine::bc
