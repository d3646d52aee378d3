// How a resource's graphics pages are laid out, and so what its header says they add up to.
//
// The facts (an RSC7 resource as the game reads it; docs/ytd.md has them all):
// - The header describes a segment as a shift and page counts of nine page sizes (1, 3, 15,
//   63 and 127 pages of 16, 8, 4, 2 and 1 times 8 KiB << shift, one each of a half down to a
//   sixteenth of that); the game maps at most 128 pages per resource. The segment's size, the
//   sum of its pages, is what FiveM's server prints and warns about above 16 MiB.
// - Each texture's pixel data (its whole mip chain) is one block, which never crosses a page.
// So a 2048x2048 BC3 texture (5.33 MiB of data) takes an 8 MiB page, and three of them make
// a dictionary of 24 MiB. Which pages to take is a packing problem; the rule in pages.h finds
// tight layouts in a few passes and is simple enough to be answered alike in ui/js/budget.js.
#include "budget/pages.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace texmint::budget {
namespace {

constexpr std::size_t kWidestChoice = 3;
// Pages are opened in the five largest size classes only, or in any; the four smallest hold
// one page each and serve best at the tail, which the shrinking pass reaches either way.
constexpr std::array<std::size_t, 2> kOpeningClasses = {5, kPageClasses};

std::uint64_t aligned(std::uint64_t bytes) {
    return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

struct Block {
    std::uint64_t size = 0;  // aligned
    std::size_t index = 0;   // in the order given
};

struct Page {
    std::size_t size_class = 0;
    std::uint64_t used = 0;
    std::vector<std::size_t> blocks;  // positions in the sorted blocks, in the order placed
};

struct Attempt {
    std::uint32_t shift = 0;
    std::array<std::uint32_t, kPageClasses> counts{};
    std::vector<Page> pages;
    std::uint64_t bytes = 0;
};

// The largest blocks left, each taken when it fits in what is left of `space`; their bytes,
// and (with `taken`) their positions.
std::uint64_t fill(const std::vector<Block>& blocks, const std::vector<bool>& placed,
                   std::size_t first_left, std::uint64_t space, std::vector<std::size_t>* taken) {
    std::uint64_t used = 0;
    for (std::size_t i = first_left; i < blocks.size(); ++i) {
        if (placed[i] || blocks[i].size > space - used) continue;
        used += blocks[i].size;
        if (taken) taken->push_back(i);
    }
    return used;
}

// True when `used` bytes fill a page of `size` better than `other_used` fill one of
// `other_size` (other_size <= size; both powers of two, so the ratio is exact).
bool fills_better(std::uint64_t used, std::uint64_t size, std::uint64_t other_used,
                  std::uint64_t other_size) {
    return used > other_used * (size / other_size);
}

// Moves pages, the least filled first, to the smallest free size class that holds them,
// until none moves.
void shrink(Attempt& attempt, const std::array<std::uint32_t, kPageClasses>& most) {
    std::vector<std::size_t> order(attempt.pages.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return attempt.pages[a].used < attempt.pages[b].used;
    });
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i : order) {
            Page& page = attempt.pages[i];
            for (std::size_t c = kPageClasses; c-- > page.size_class + 1;) {
                if (attempt.counts[c] >= most[c] || page_size(attempt.shift, c) < page.used) {
                    continue;
                }
                --attempt.counts[page.size_class];
                ++attempt.counts[c];
                page.size_class = c;
                moved = true;
                break;
            }
        }
    }
}

std::optional<Attempt> pack(const std::vector<Block>& blocks, std::uint32_t shift,
                            std::size_t width, std::size_t opening_classes,
                            const std::array<std::uint32_t, kPageClasses>& most,
                            std::uint32_t most_pages) {
    if (blocks.front().size > page_size(shift, 0)) return std::nullopt;
    Attempt attempt;
    attempt.shift = shift;
    std::vector<bool> placed(blocks.size(), false);
    std::size_t first_left = 0;
    while (first_left < blocks.size()) {
        const std::uint64_t largest = blocks[first_left].size;
        std::optional<std::size_t> chosen;
        std::uint64_t chosen_used = 0;
        std::size_t tried = 0;
        for (std::size_t c = opening_classes; c-- > 0 && tried < width;) {
            const std::uint64_t size = page_size(shift, c);
            if (size < largest || attempt.counts[c] >= most[c]) continue;
            ++tried;
            const std::uint64_t used = fill(blocks, placed, first_left, size, nullptr);
            if (!chosen || fills_better(used, size, chosen_used, page_size(shift, *chosen))) {
                chosen = c;
                chosen_used = used;
            }
        }
        if (!chosen) return std::nullopt;
        Page page{*chosen, 0, {}};
        page.used = fill(blocks, placed, first_left, page_size(shift, *chosen), &page.blocks);
        for (std::size_t i : page.blocks) placed[i] = true;
        ++attempt.counts[*chosen];
        attempt.pages.push_back(std::move(page));
        while (first_left < blocks.size() && placed[first_left]) ++first_left;
    }
    shrink(attempt, most);
    if (attempt.pages.size() > most_pages) return std::nullopt;
    for (const Page& page : attempt.pages) attempt.bytes += page_size(shift, page.size_class);
    return attempt;
}

// The blocks with data, aligned, largest first (equal sizes in the order given).
std::vector<Block> sorted_blocks(std::span<const std::uint64_t> sizes) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > 0) blocks.push_back({aligned(sizes[i]), i});
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block& a, const Block& b) { return a.size > b.size; });
    return blocks;
}

// The segment's pages largest first (a size class in the order opened), each page's blocks
// back to back in the order placed.
PageLayout to_layout(const Attempt& attempt, const std::vector<Block>& blocks,
                     std::size_t block_count) {
    PageLayout layout;
    layout.shift = attempt.shift;
    layout.counts = attempt.counts;
    layout.bytes = attempt.bytes;
    layout.offsets.assign(block_count, 0);
    std::vector<std::size_t> order(attempt.pages.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return attempt.pages[a].size_class < attempt.pages[b].size_class;
    });
    std::uint64_t page_start = 0;
    for (std::size_t p : order) {
        const Page& page = attempt.pages[p];
        std::uint64_t offset = page_start;
        for (std::size_t i : page.blocks) {
            layout.offsets[blocks[i].index] = offset;
            offset += blocks[i].size;
        }
        page_start += page_size(attempt.shift, page.size_class);
    }
    return layout;
}

}  // namespace

std::uint64_t page_size(std::uint32_t shift, std::size_t size_class) {
    return (kSmallestBasePage << shift) * 16 >> size_class;
}

std::optional<PageLayout> lay_out_pages(std::span<const std::uint64_t> block_sizes,
                                        std::uint32_t most_pages) {
    const std::vector<Block> blocks = sorted_blocks(block_sizes);
    if (blocks.empty()) return PageLayout{0, {}, std::vector<std::uint64_t>(block_sizes.size()), 0};
    std::optional<Attempt> best;
    for (std::uint32_t shift = 0; shift <= kLargestShift; ++shift) {
        for (std::size_t width = 1; width <= kWidestChoice; ++width) {
            for (std::size_t opening : kOpeningClasses) {
                std::optional<Attempt> attempt =
                    pack(blocks, shift, width, opening, kMostPages, most_pages);
                if (attempt && (!best || attempt->bytes < best->bytes)) best = std::move(attempt);
            }
        }
    }
    if (!best) return std::nullopt;
    return to_layout(*best, blocks, block_sizes.size());
}

std::uint64_t graphics_bytes(std::span<const std::uint64_t> texture_sizes) {
    if (const auto layout = lay_out_pages(texture_sizes)) return layout->bytes;
    // Beyond what a resource can describe: the largest shift without page limits is the
    // nearest answer there is.
    std::array<std::uint32_t, kPageClasses> unlimited;
    unlimited.fill(~0u);
    const std::vector<Block> blocks = sorted_blocks(texture_sizes);
    if (const auto attempt = pack(blocks, kLargestShift, 1, kPageClasses, unlimited, ~0u)) {
        return attempt->bytes;
    }
    std::uint64_t bytes = 0;
    for (const Block& block : blocks) bytes += std::bit_ceil(block.size);
    return bytes;
}

}  // namespace texmint::budget
