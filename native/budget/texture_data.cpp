#include "budget/texture_data.h"

#include <algorithm>

namespace texmint::budget {

BlockFormat block_format(Compression compression, std::optional<bool> has_alpha) {
    if (compression == Compression::kBc1) return BlockFormat::kBC1;
    if (compression == Compression::kBc3) return BlockFormat::kBC3;
    return has_alpha == false ? BlockFormat::kBC1 : BlockFormat::kBC3;
}

std::uint32_t block_bytes(BlockFormat format) {
    return format == BlockFormat::kBC1 ? 8 : 16;
}

std::uint64_t texture_bytes(Size top, BlockFormat format) {
    std::uint64_t total = 0;
    std::uint32_t width = top.width, height = top.height;
    while (true) {
        total += std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * block_bytes(format);
        if (width <= 1 && height <= 1) break;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

}  // namespace texmint::budget
