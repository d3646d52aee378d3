// How a resource's graphics pages are laid out, and so what its header says they add up to.
//
// The facts (an RSC7 resource as the game's tools write it and FiveM's server reads it):
// - The header describes the graphics memory as page counts of nine page sizes, each a
//   power-of-two multiple of a base page. The counts of the five largest sizes have 1, 2, 4,
//   6 and 7 bits: at most 1, 3, 15, 63 and 127 pages of 16, 8, 4, 2 and 1 times 8 KiB << shift
//   (the four sizes below hold at most one page each and are not used here). The shift, 0 to
//   15, is the same for all sizes. A resource holds at most 128 pages in all. The server's
//   size is the sum of the pages; it warns above 16 MiB.
// - Each texture's pixel data (its whole mip chain) is one block, which never crosses a page.
// - Blocks start 16-byte aligned and are placed largest first: a page is opened for the
//   largest block left, sized as the smallest page that holds it, and takes the largest
//   blocks left that still fit; then the next page. The smallest shift whose pages stay
//   within the counts is the one used.
// So a 2048x2048 BC3 texture (5.33 MiB of data) takes an 8 MiB page, and three of them make
// a dictionary of 24 MiB (three 8 MiB pages at shift 7, where 8 MiB is the second size).
#include "budget/pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <vector>

namespace texmint::budget {
namespace {

constexpr std::uint64_t kSmallestPage = 0x2000;
constexpr std::uint32_t kLargestShift = 15;
constexpr std::uint64_t kAlignment = 16;
// Most pages of 1, 2, 4, 8 and 16 times the smallest size.
constexpr std::array<std::uint32_t, 5> kMostPages = {127, 63, 15, 3, 1};
constexpr std::uint32_t kMostPagesInAll = 128;

std::uint64_t aligned(std::uint64_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

struct Layout {
    std::uint64_t bytes = 0;
    bool fits = true;  // within the page counts the header can describe
};

// Packs `blocks` (sorted largest first) into pages of `smallest` << 0..4.
Layout pack(const std::vector<std::uint64_t>& blocks, std::uint64_t smallest) {
    const std::uint64_t largest_page = smallest << (kMostPages.size() - 1);
    if (blocks.front() > largest_page) return {0, false};
    std::array<std::uint32_t, kMostPages.size()> pages{};
    std::vector<bool> placed(blocks.size(), false);
    Layout layout;
    std::size_t first_left = 0;
    while (first_left < blocks.size()) {
        const std::uint64_t page = std::max(smallest, std::bit_ceil(blocks[first_left]));
        std::uint64_t space = page;
        for (std::size_t i = first_left; i < blocks.size(); ++i) {
            if (placed[i] || blocks[i] > space) continue;
            placed[i] = true;
            space -= blocks[i];
        }
        ++pages[std::countr_zero(page / smallest)];
        layout.bytes += page;
        while (first_left < blocks.size() && placed[first_left]) ++first_left;
    }
    std::uint32_t in_all = 0;
    for (std::size_t size = 0; size < pages.size(); ++size) {
        in_all += pages[size];
        layout.fits = layout.fits && pages[size] <= kMostPages[size];
    }
    layout.fits = layout.fits && in_all <= kMostPagesInAll;
    return layout;
}

}  // namespace

std::uint64_t graphics_bytes(std::span<const std::uint64_t> texture_sizes) {
    std::vector<std::uint64_t> blocks;
    for (std::uint64_t size : texture_sizes) {
        if (size > 0) blocks.push_back(aligned(size));
    }
    if (blocks.empty()) return 0;
    std::sort(blocks.begin(), blocks.end(), std::greater<>());
    Layout layout;
    for (std::uint32_t shift = 0; shift <= kLargestShift; ++shift) {
        layout = pack(blocks, kSmallestPage << shift);
        if (layout.fits) break;
    }
    // Beyond the largest shift no resource can hold the data; the last layout tried is the
    // nearest answer there is.
    return layout.bytes;
}

}  // namespace texmint::budget
