// The graphics memory FiveM counts for one texture dictionary (.ytd): the sum of the graphics
// pages its textures' data is packed into. One rule serves the prediction (`budget`, the page's
// twin in ui/js/budget.js) and the writer (native/ytd), so what is predicted is what is written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace texmint::budget {

// A dictionary whose graphics size is above this is flagged: FiveM's server warns about
// every asset that uses more than 16 MiB of physical memory.
inline constexpr std::uint64_t kDictionaryLimit = 16u * 1024 * 1024;

// A resource's pages come in nine sizes: 16, 8, 4, 2 and 1 times the base page, then a half,
// a quarter, an eighth and a sixteenth of it (size class 0 is the largest). The base page is
// 8 KiB << shift, with one shift (0 to 15) for all pages of a segment.
inline constexpr std::size_t kPageClasses = 9;
inline constexpr std::uint64_t kSmallestBasePage = 0x2000;
inline constexpr std::uint32_t kLargestShift = 15;
// How many pages of each size class a segment's flags can declare.
inline constexpr std::array<std::uint32_t, kPageClasses> kMostPages = {1, 3, 15, 63, 127,
                                                                       1, 1, 1,  1};
// The game maps at most 128 pages per resource; the system segment of a dictionary written
// here takes one of them.
inline constexpr std::uint32_t kMostGraphicsPages = 127;
// Every block starts at a multiple of this.
inline constexpr std::uint64_t kBlockAlignment = 16;

// The size of one page of `size_class` under `shift`.
std::uint64_t page_size(std::uint32_t shift, std::size_t size_class);

// Where a segment's blocks go.
struct PageLayout {
    std::uint32_t shift = 0;
    std::array<std::uint32_t, kPageClasses> counts{};  // pages of each size class
    std::vector<std::uint64_t> offsets;  // per block, in the order given: its offset in the segment
    std::uint64_t bytes = 0;             // the segment's size: the sum of its pages
};

// Packs blocks of these sizes (texture data, any order; 0 for none, placed at offset 0) into
// as few bytes of pages as the rule finds: no block crosses a page, blocks are 16-byte aligned,
// the pages of a segment lie largest first. Nothing when no shift can hold them within
// `most_pages` pages.
//
// The rule, for each shift, each width 1 to 3 and each set of opening classes (the five
// largest, then all nine): blocks largest first (equal sizes in the order given); while blocks
// are left, the largest one left opens a page: of the `width` smallest opening classes that
// hold it and still have a page free, the one the largest blocks left fill best (each taken
// when it fits in what is left of the page), the smaller on equal fill; then each page in turn
// (the least filled first) moves to the smallest free size class that still holds its blocks,
// until none moves. Of all these layouts the one with the fewest bytes counts (the first found
// on equal bytes: the smaller shift, then the smaller width, then the five classes).
std::optional<PageLayout> lay_out_pages(std::span<const std::uint64_t> block_sizes,
                                        std::uint32_t most_pages = kMostGraphicsPages);

// The graphics size of a dictionary holding textures with these data sizes: lay_out_pages's
// bytes. 0 for none; data no resource can hold is counted in pages of the largest size.
std::uint64_t graphics_bytes(std::span<const std::uint64_t> texture_sizes);

}  // namespace texmint::budget
