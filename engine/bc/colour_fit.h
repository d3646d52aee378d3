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

// The set ordered along an axis (from its high end), with running sums over the first k colours:
// what the split search works on. Both palette modes of a block share one.
struct OrderedColours {
    int count = 0;
    std::array<float, 16> projection{};  // onto the axis, descending
    std::array<float, 17> weight{};
    std::array<std::array<float, 3>, 17> sum{};
};

OrderedColours order_colours(const ColourSet& set, const std::array<float, 3>& axis);

// Splits the ordered colours into the palette's runs (four runs for four-colour blocks, three for
// three-colour ones), solves each split's least-squares endpoints, snaps them to the 5:6:5 grid
// and keeps the split whose snapped endpoints fit best. The search starts at the split that
// projecting onto the axis suggests and walks to better neighbouring splits until none is better.
QuantEndpoints cluster_fit(const OrderedColours& ordered, bool four_colour);

// Snaps an 8-bit channel value to the nearest 5- or 6-bit level (nearest after widening).
int snap5(float v);
int snap6(float v);

}  // namespace texmint::engine::bc
