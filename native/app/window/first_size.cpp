#include "app/window/first_size.h"

#include <algorithm>

namespace texmint::app {

FirstSize first_size(Extent wanted, Extent least, Extent area, Extent frame) {
    const Extent room{std::max(1, area.width - frame.width),
                      std::max(1, area.height - frame.height)};
    const auto fitted = [&](Extent size) {
        return Extent{std::clamp(size.width, 1, room.width),
                      std::clamp(size.height, 1, room.height)};
    };
    return {fitted(wanted), fitted(least)};
}

}  // namespace texmint::app
