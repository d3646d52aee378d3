#include "intake/probe_rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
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

constexpr std::uint32_t kDdsFourCC = 0x4;
constexpr std::uint32_t kDdsDepth = 0x800000;    // header flag: the depth field is valid
constexpr std::uint32_t kDdsCubeMap = 0x200;     // caps2
constexpr std::uint32_t kDdsVolume = 0x200000;   // caps2
constexpr std::uint32_t kDx10Texture3D = 4;      // resource dimension
constexpr std::uint32_t kDx10TextureCube = 0x4;  // misc flag

// Transparency by DXGI format, for the formats the engine reads: yes where the format has
// an alpha channel that always counts (BC2, BC3, RGBA, BGRA, A8), no where it has none, and
// not known where only the pixels tell (BC1's punch-through alpha, BC7's optional alpha).
struct DxgiAlpha {
    std::uint32_t first, last;
    AlphaKnowledge alpha;
};
constexpr DxgiAlpha kDxgiAlpha[] = {
    {70, 72, std::nullopt},  // BC1
    {73, 78, true},          // BC2, BC3
    {79, 84, false},         // BC4, BC5
    {97, 99, std::nullopt},  // BC7
    {27, 29, true},          // R8G8B8A8
    {87, 87, true},          // B8G8R8A8
    {90, 91, true},          // B8G8R8A8 typeless, sRGB
    {88, 88, false},         // B8G8R8X8
    {92, 93, false},         // B8G8R8X8 typeless, sRGB
    {49, 50, false},         // R8G8
    {60, 61, false},         // R8
    {65, 65, true},          // A8
};

AlphaKnowledge dxgi_alpha(std::uint32_t format) {
    for (const DxgiAlpha& entry : kDxgiAlpha) {
        if (format >= entry.first && format <= entry.last) return entry.alpha;
    }
    return std::nullopt;
}

std::string two_d_only(const std::string& what) {
    return what + ": FiveM takes 2D textures here.";
}

std::string counted(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::optional<std::string> refusal(bool cube, std::uint32_t depth, std::uint32_t array) {
    if (cube) return two_d_only("A cube map");
    if (depth > 1) return two_d_only("A volume texture of " + counted(depth, "slice", "slices"));
    if (array > 1) {
        return two_d_only("A texture array of " + counted(array, "texture", "textures"));
    }
    return std::nullopt;
}

std::optional<std::string> legacy_refusal(std::span<const std::uint8_t> head) {
    const std::uint32_t caps2 = le32(head, 112);
    const bool volume = (caps2 & kDdsVolume) && (le32(head, 8) & kDdsDepth);
    return refusal((caps2 & kDdsCubeMap) != 0, volume ? le32(head, 24) : 1, 1);
}

std::optional<std::string> dx10_refusal(std::span<const std::uint8_t> head) {
    const bool volume = le32(head, 132) == kDx10Texture3D;
    return refusal((le32(head, 136) & kDx10TextureCube) != 0, volume ? le32(head, 24) : 1,
                   le32(head, 140));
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
    const std::uint32_t format_flags = le32(head, 80);
    HeaderFacts facts = sized(le32(head, 16), le32(head, 12), std::nullopt);
    if ((format_flags & kDdsFourCC) && bytes_equal(head, 84, "DX10")) {
        if (head.size() < kDdsDx10Bytes) return facts;  // the format is not known
        facts.has_alpha = dxgi_alpha(le32(head, 128));
        facts.refused = dx10_refusal(head);
    } else {
        if (bytes_equal(head, 84, "DXT1")) {
            facts.has_alpha = std::nullopt;
        } else if (bytes_equal(head, 84, "DXT3") || bytes_equal(head, 84, "DXT5")) {
            facts.has_alpha = true;
        } else {
            facts.has_alpha = (format_flags & 0x3) != 0 || le32(head, 104) != 0;
        }
        facts.refused = legacy_refusal(head);
    }
    return facts;
}

}  // namespace texmint::intake
