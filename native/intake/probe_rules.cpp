#include "intake/probe_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace texmint::intake {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | std::uint32_t{b[at + 3]};
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool starts_with(std::span<const std::uint8_t> head, std::string_view signature) {
    return head.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), head.begin(),
                      [](char s, std::uint8_t h) { return static_cast<std::uint8_t>(s) == h; });
}

bool bytes_equal(std::span<const std::uint8_t> head, std::size_t at, std::string_view text) {
    return starts_with(head.subspan(at), text);
}

// The magnitude of a signed 32-bit field, as an unsigned value (2147483648 for the minimum).
std::uint32_t magnitude(std::uint32_t raw) {
    return static_cast<std::int32_t>(raw) < 0 ? 0u - raw : raw;
}

HeaderFacts sized(std::uint32_t width, std::uint32_t height, AlphaKnowledge alpha) {
    return HeaderFacts{width, height, alpha};
}

// A "tRNS" at a position of 1 or more.
bool has_trns(std::span<const std::uint8_t> head) {
    constexpr std::string_view kTrns = "tRNS";
    const auto found =
        std::search(head.begin() + 1, head.end(), kTrns.begin(), kTrns.end(),
                    [](std::uint8_t h, char s) { return h == static_cast<std::uint8_t>(s); });
    return found != head.end();
}

AlphaKnowledge png_alpha(std::span<const std::uint8_t> head) {
    switch (head[25]) {
        case 0:
        case 2:
            return false;
        case 4:
        case 6:
            return true;
        case kPngIndexedColour:
            return has_trns(head);
        default:
            return std::nullopt;
    }
}

}  // namespace

HeaderFacts read_png(std::span<const std::uint8_t> head) {
    if (!starts_with(head, "\x89PNG\r\n\x1a\n")) return {};
    return sized(be32(head, 16), be32(head, 20), png_alpha(head));
}

HeaderFacts read_bmp(std::span<const std::uint8_t> head) {
    if (!starts_with(head, "BM")) return {};
    const AlphaKnowledge alpha = le16(head, 28) >= 25 ? AlphaKnowledge{} : AlphaKnowledge{false};
    return sized(magnitude(le32(head, 18)), magnitude(le32(head, 22)), alpha);
}

HeaderFacts read_tga(std::span<const std::uint8_t> head) {
    const std::uint8_t depth = head[16];
    const std::uint8_t descriptor = head[17];
    AlphaKnowledge alpha;
    if ((descriptor & 0x0F) != 0 || depth == 32) {
        alpha = true;
    } else if (depth == 24) {
        alpha = false;
    }
    return sized(le16(head, 12), le16(head, 14), alpha);
}

HeaderFacts read_dds(std::span<const std::uint8_t> head) {
    if (!starts_with(head, "DDS ")) return {};
    AlphaKnowledge alpha;
    if (bytes_equal(head, 84, "DXT1")) {
        alpha = std::nullopt;
    } else if (bytes_equal(head, 84, "DXT3") || bytes_equal(head, 84, "DXT5")) {
        alpha = true;
    } else {
        alpha = (le32(head, 80) & 0x3) != 0 || le32(head, 104) != 0;
    }
    return sized(le32(head, 16), le32(head, 12), alpha);
}

}  // namespace texmint::intake
