/*
 * Turns the header of a DDS file into a name, a texel layout and the choice of what the comparison
 * measures. read_dds_format asks the intake code for a layout, by DXGI number or from the legacy
 * fields; when there is one, the name, the colour channels and the alpha flag are all derived from
 * it. When there is none, a name is still worked out from the raw header, so that the caller can
 * say what it refused.
 */
#include "preview/dds_format.h"

#include "preview/dds_format_names.h"

namespace texmint::preview {
namespace {

using intake::DdsLayout;
using intake::DdsTexels;

// The DX10 header, when present, starts at this offset, and its first field is the DXGI number.
constexpr std::size_t kLegacyHeader = 128;
constexpr std::uint32_t kFourCCFlag = 0x4, kBumpFlag = 0x80000, kYuvFlag = 0x200;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Takes four characters and the closing zero, the first character in the lowest byte as le32 reads
// it: "DX10" is 0x30315844.
constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// The names modders know block formats by (the names a texture dictionary gives them).
std::string block_name(const DdsLayout& layout) {
    switch (layout.texels) {
        case DdsTexels::kBC1:
            return "DXT1";
        case DdsTexels::kBC2:
            return layout.premultiplied ? "DXT2" : "DXT3";
        case DdsTexels::kBC3:
            return layout.premultiplied ? "DXT4" : "DXT5";
        case DdsTexels::kBC4:
            return layout.signed_values ? "BC4S" : "ATI1";
        case DdsTexels::kBC5:
            return layout.signed_values ? "BC5S" : "ATI2";
        case DdsTexels::kBC7:
            return "BC7";
        case DdsTexels::kMasked:
            break;
    }
    return {};
}

std::string layout_name(const DdsLayout& layout) {
    if (layout.texels != DdsTexels::kMasked) return block_name(layout);
    // The layout this program writes for 8-bit RGBA keeps the short name it has always had.
    constexpr std::array<std::uint32_t, 4> kRgba = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    // These masks put red in the first byte. Without this case the general naming below, which
    // goes from the highest bit down, would call the layout A8B8G8R8.
    if (layout.bits == 32 && layout.masks == kRgba) return "RGBA";
    const std::array<char, 4> letters =
        layout.luminance ? std::array{'L', 'G', 'B', 'A'} : std::array{'R', 'G', 'B', 'A'};
    std::array<std::uint32_t, 4> masks = layout.masks;
    // Only the first mask is named for luminance; dropping the green and blue ones keeps a grey
    // format from gaining extra letters. An 8-bit layout with mask 0xFF becomes "L8", and 16 bits
    // with alpha in the upper byte "A8L8".
    if (layout.luminance) masks[1] = masks[2] = 0;
    return masked_format_name(layout.bits, masks, letters);
}

// For masked texels the order of the tests matters: luminance is settled before the masks are
// looked at, and no colour before one channel. Red alone is grey even with alpha beside it, while
// red and green count as a normal map only without alpha; with it they are measured as RGB.
ColourChannels channels_of(const DdsLayout& layout) {
    switch (layout.texels) {
        case DdsTexels::kBC4:
            return ColourChannels::kGrey;
        case DdsTexels::kBC5:
            return ColourChannels::kNormalXy;
        case DdsTexels::kMasked: {
            if (layout.luminance) return ColourChannels::kGrey;
            const auto& m = layout.masks;
            if (m[0] == 0 && m[1] == 0 && m[2] == 0) return ColourChannels::kNone;
            if (m[1] == 0 && m[2] == 0) return ColourChannels::kGrey;
            if (m[0] != 0 && m[1] != 0 && m[2] == 0 && m[3] == 0) return ColourChannels::kNormalXy;
            return ColourChannels::kRgb;
        }
        default:
            return ColourChannels::kRgb;
    }
}

// BC1 falls to the default and gets no alpha figure. BC7 counts as having alpha whether or not its
// texels use it.
bool has_alpha(const DdsLayout& layout) {
    switch (layout.texels) {
        case DdsTexels::kBC2:
        case DdsTexels::kBC3:
        case DdsTexels::kBC7:
            return true;
        case DdsTexels::kMasked:
            return layout.masks[3] != 0;
        default:
            return false;
    }
}

// A name for the uncompressed texels of a legacy header that no layout describes.
std::string unread_masked_name(const std::uint8_t* head) {
    const std::uint32_t flags = le32(head + 80), bits = le32(head + 88);
    const std::array<std::uint32_t, 4> masks = {le32(head + 92), le32(head + 96), le32(head + 100),
                                                le32(head + 104)};
    if (flags & kBumpFlag) {
        // The name is empty when all four masks are zero, hence the general wording as a fallback.
        const std::string name = masked_format_name(bits, masks, {'U', 'V', 'W', 'Q'});
        return name.empty() ? "bump-map texels" : name;
    }
    if (flags & kYuvFlag) return "YUV texels";
    return std::to_string(bits) + "-bit texels without colour channels";
}

}  // namespace

std::string_view channels_name(ColourChannels channels) {
    switch (channels) {
        case ColourChannels::kGrey:
            return "grey";
        case ColourChannels::kNormalXy:
            return "normal-xy";
        case ColourChannels::kNone:
            return "none";
        default:
            return "rgb";
    }
}

// `head` must hold at least 128 bytes, or 148 for DX10, since the indexing below is not checked.
// read_dds_levels makes sure of both before it calls.
FormatReading read_dds_format(std::span<const std::uint8_t> head) {
    const std::uint32_t flags = le32(&head[80]), code = le32(&head[84]);
    std::optional<DdsLayout> layout;
    std::string unread;
    // The code counts only when the flag says the field is in use; read_dds_levels applies the
    // same test to decide how much of the file to pass.
    if ((flags & kFourCCFlag) && code == fourcc("DX10")) {
        const std::uint32_t dxgi = le32(&head[kLegacyHeader]);
        layout = intake::dx10_dds_layout(dxgi, false);
        if (!layout) unread = dxgi_format_name(dxgi);
    } else {
        layout = intake::legacy_dds_layout(head.data());
        if (!layout)
            unread = (flags & kFourCCFlag) ? fourcc_name(code) : unread_masked_name(head.data());
    }
    if (!layout) return {std::nullopt, unread};
    DdsFormat format{layout_name(*layout), *layout, channels_of(*layout), has_alpha(*layout)};
    return {format, format.name};
}

}  // namespace texmint::preview
