// libFuzzer entry: arbitrary bytes through the TGA reader must give an image or an error.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tga.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = texmint::engine::decode_tga(std::span<const std::uint8_t>(data, size));
    if (image) assert(image->rgba.size() == image->texel_count() * 4);
    return 0;
}
