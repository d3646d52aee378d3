#include "alpha_fixup.h"

namespace texmint::engine {

void treat_all_zero_alpha_as_opaque(Image& image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != 0) return;
    }
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
}

}  // namespace texmint::engine
