/*
 * Converts the 16-byte resource header to fields and back, and a flag word to a list of pages and
 * back. Both directions of the flag conversion share one table of bit fields, so they stay in
 * step. SegmentPages then turns a page list into running end offsets, against which blocks are
 * tested.
 */
#include "ytd/resource.h"

#include <algorithm>

#include "ytd/bytes.h"

namespace texmint::ytd {
namespace {

// Where each size class's count sits in a flag word, and how many bits it has.
struct CountField {
    std::uint32_t shift;
    std::uint32_t bits;
};
// The index is the size class passed to budget::page_size, so the order matters. The fields fill
// bits 4 to 27 without gaps, between the shift in bits 0 to 3 and the version nibble above.
constexpr std::array<CountField, budget::kPageClasses> kCountFields{{
    {4, 1},
    {5, 2},
    {7, 4},
    {11, 6},
    {17, 7},
    {24, 1},
    {25, 1},
    {26, 1},
    {27, 1},
}};

}  // namespace

ResourceHeader read_header(std::span<const std::uint8_t, kHeaderSize> bytes) {
    return {load<std::uint32_t>(bytes, 0), load<std::uint32_t>(bytes, 4),
            load<std::uint32_t>(bytes, 8), load<std::uint32_t>(bytes, 12)};
}

std::array<std::uint8_t, kHeaderSize> header_bytes(const ResourceHeader& header) {
    std::array<std::uint8_t, kHeaderSize> bytes{};
    store(std::span<std::uint8_t>(bytes), 0, header.magic);
    store(std::span<std::uint8_t>(bytes), 4, header.version);
    store(std::span<std::uint8_t>(bytes), 8, header.system_flags);
    store(std::span<std::uint8_t>(bytes), 12, header.graphics_flags);
    return bytes;
}

// 0x00020000 has shift 0 and bit 17 set, which gives one page of class 4. A word of 0 gives no
// pages, and bits 28 to 31 are ignored.
std::vector<std::uint64_t> declared_pages(std::uint32_t flags) {
    const std::uint32_t shift = flags & 0xF;
    std::vector<std::uint64_t> pages;
    for (std::size_t c = 0; c < budget::kPageClasses; ++c) {
        const CountField field = kCountFields[c];
        const std::uint32_t count = (flags >> field.shift) & ((1u << field.bits) - 1);
        pages.insert(pages.end(), count, budget::page_size(shift, c));
    }
    return pages;
}

std::uint64_t declared_bytes(std::uint32_t flags) {
    std::uint64_t total = 0;
    for (std::uint64_t page : declared_pages(flags)) total += page;
    return total;
}

// Counts must fit their fields, as higher bits are masked off: class 1 has two bits, so a count of
// 4 would be stored as 0.
std::uint32_t page_flags(std::uint32_t shift,
                         const std::array<std::uint32_t, budget::kPageClasses>& counts,
                         std::uint32_t version_nibble) {
    std::uint32_t flags = (shift & 0xF) | (version_nibble & 0xF) << 28;
    for (std::size_t c = 0; c < budget::kPageClasses; ++c) {
        const CountField field = kCountFields[c];
        flags |= (counts[c] & ((1u << field.bits) - 1)) << field.shift;
    }
    return flags;
}

// Pages of 0x4000 and 0x2000 give ends 0x4000 and 0x6000.
SegmentPages::SegmentPages(const std::vector<std::uint64_t>& pages) {
    for (std::uint64_t page : pages) {
        size_ += page;
        ends_.push_back(size_);
    }
}

std::uint64_t SegmentPages::page_end(std::uint64_t offset) const {
    // Finds the first end strictly above the offset, so an offset equal to an end belongs to the
    // page that starts there.
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), offset);
    return end == ends_.end() ? size_ : *end;
}

bool SegmentPages::within_one_page(std::uint64_t offset, std::uint64_t length) const {
    if (offset >= size_) return false;
    // Compares with the room left instead of adding offset and length, which could overflow for a
    // huge length.
    return length <= page_end(offset) - offset;
}

}  // namespace texmint::ytd
