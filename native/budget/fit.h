// Bringing one texture dictionary under the limit by halving its largest textures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "budget/pages.h"
#include "budget/target_size.h"
#include "budget/texture_data.h"

namespace texmint::budget {

struct SizedTexture {
    Size size;  // the size it would be written at now
    BlockFormat format;
};

// The sides below which a texture is halved only when nothing else is left to halve.
inline constexpr std::uint32_t kSmallestPreferredSide = 512;

// New sizes, one per texture in the same order, that bring the dictionary's graphics size
// to `limit` or below: one halving at a time (each side halved, rounded down, never below 1)
// of the texture with the most data (the first of equals), taking first only halvings that
// keep its longer side at 512 or more. Textures are never made larger; those already under
// the limit come back as they are. Nothing when even 1x1 textures do not fit.
std::optional<std::vector<Size>> fit_under_limit(std::span<const SizedTexture> textures,
                                                 std::uint64_t limit = kDictionaryLimit);

}  // namespace texmint::budget
