// libFuzzer entry: arbitrary bytes through the DDS reader must give an image or an error.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dds_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = texmint::engine::decode_dds(std::span<const std::uint8_t>(data, size));
    if (image) assert(image->rgba.size() == image->texel_count() * 4);
    return 0;
}
