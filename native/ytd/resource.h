// The resource container (RSC7) a texture dictionary is stored in: a 16-byte header whose two
// flag words declare the pages of the system and graphics segments, then both segments as one
// raw deflate stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "budget/pages.h"

namespace texmint::ytd {

inline constexpr std::uint32_t kResourceMagic = 0x37435352;   // "RSC7"
inline constexpr std::uint32_t kEncryptedMagic = 0x50415846;  // "FXAP": FiveM's escrow
inline constexpr std::uint32_t kDictionaryVersion = 13;
inline constexpr std::uint32_t kEnhancedVersion = 5;
inline constexpr std::size_t kHeaderSize = 16;
// Pointers are these bases plus an offset into the segment.
inline constexpr std::uint64_t kSystemBase = 0x50000000;
inline constexpr std::uint64_t kGraphicsBase = 0x60000000;
// The most a segment can hold and still be addressed from its base.
inline constexpr std::uint64_t kLargestSegment = 0x10000000;

struct ResourceHeader {
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t system_flags = 0;
    std::uint32_t graphics_flags = 0;
};

ResourceHeader read_header(std::span<const std::uint8_t, kHeaderSize> bytes);
std::array<std::uint8_t, kHeaderSize> header_bytes(const ResourceHeader& header);

// The pages a flag word declares, largest first (the order they lie in the segment).
std::vector<std::uint64_t> declared_pages(std::uint32_t flags);
// Their sum: the segment's size.
std::uint64_t declared_bytes(std::uint32_t flags);

// The flag word for a layout; `version_nibble` goes in bits 28 to 31.
std::uint32_t page_flags(std::uint32_t shift,
                         const std::array<std::uint32_t, budget::kPageClasses>& counts,
                         std::uint32_t version_nibble);

// Where a segment's pages begin: a block is readable when it lies within one page.
class SegmentPages {
  public:
    explicit SegmentPages(const std::vector<std::uint64_t>& pages);
    std::uint64_t size() const { return size_; }
    // True when [offset, offset + length) lies within one page (length 0: offset inside).
    bool within_one_page(std::uint64_t offset, std::uint64_t length) const;
    // The end of the page holding `offset` (the segment's size when past it).
    std::uint64_t page_end(std::uint64_t offset) const;

  private:
    std::vector<std::uint64_t> ends_;  // each page's end, ascending
    std::uint64_t size_ = 0;
};

}  // namespace texmint::ytd
