// The graphics memory FiveM counts for one texture dictionary (.ytd): the sum of the
// graphics pages its textures' data is packed into.
#pragma once

#include <cstdint>
#include <span>

namespace texmint::budget {

// A dictionary whose graphics size is above this is flagged: FiveM's server warns about
// every asset that uses more than 16 MiB of physical memory.
inline constexpr std::uint64_t kDictionaryLimit = 16u * 1024 * 1024;

// The graphics size of a dictionary holding textures with these data sizes (texture_bytes),
// in any order. 0 for none.
std::uint64_t graphics_bytes(std::span<const std::uint64_t> texture_sizes);

}  // namespace texmint::budget
