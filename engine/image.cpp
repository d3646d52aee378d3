#include "image.h"

#include <cassert>

namespace texmint::engine {

Image make_image(std::uint32_t width, std::uint32_t height) {
    assert(!dimension_problem(width, height));
    Image image{width, height, {}};
    image.rgba.assign(image.texel_count() * 4, 0);
    return image;
}

std::optional<std::string> dimension_problem(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return "the image has no pixels (width or height is 0)";
    if (width > kMaxSide || height > kMaxSide) {
        return "the image is " + std::to_string(width) + "x" + std::to_string(height) +
               ", larger than the supported " + std::to_string(kMaxSide) + " pixels per side";
    }
    return std::nullopt;
}

}  // namespace texmint::engine
