// The block format a conversion writes and the bytes of its texture data: what a DDS file
// holds after its 128-byte header, and what a texture dictionary stores for the texture.
#pragma once

#include <cstdint>
#include <optional>

#include "budget/target_size.h"
#include "records/choices.h"

namespace texmint::budget {

enum class BlockFormat { kBC1, kBC3 };

// BC1 for a forced "bc1" or an automatic choice on a texture known to be opaque; BC3 for a
// forced "bc3", for known transparency, and when transparency is not known (the safe side).
BlockFormat block_format(Compression compression, std::optional<bool> has_alpha);

// 8 bytes per 4x4 block for BC1, 16 for BC3.
std::uint32_t block_bytes(BlockFormat format);

// The full mip chain of a `top`-sized texture: every level down to 1x1 (each side halved,
// rounded down, never below 1), each ceil(w/4) * ceil(h/4) blocks.
std::uint64_t texture_bytes(Size top, BlockFormat format);

}  // namespace texmint::budget
