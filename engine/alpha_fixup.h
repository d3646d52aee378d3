// Shared by the readers of formats whose alpha byte many writers leave at zero.
#pragma once

#include "image.h"

namespace texmint::engine {

// Sets alpha to 255 everywhere when it is 0 everywhere.
void treat_all_zero_alpha_as_opaque(Image& image);

}  // namespace texmint::engine
