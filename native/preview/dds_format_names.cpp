/*
 * Gives a readable name to a pixel format, for messages and for the comparison's own format label.
 * Numbers are looked up in two fixed tables, and what the tables lack falls back to text that
 * still shows the number. Uncompressed formats have no number to look up, so masked_format_name
 * builds their names from the position and width of each channel's bits.
 */
#include "preview/dds_format_names.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

namespace texmint::preview {
namespace {

// DXGI_FORMAT's names, by number, from 0 to 115.
constexpr std::string_view kDxgiNames[] = {
    "UNKNOWN",
    "R32G32B32A32_TYPELESS",
    "R32G32B32A32_FLOAT",
    "R32G32B32A32_UINT",
    "R32G32B32A32_SINT",
    "R32G32B32_TYPELESS",
    "R32G32B32_FLOAT",
    "R32G32B32_UINT",
    "R32G32B32_SINT",
    "R16G16B16A16_TYPELESS",
    "R16G16B16A16_FLOAT",
    "R16G16B16A16_UNORM",
    "R16G16B16A16_UINT",
    "R16G16B16A16_SNORM",
    "R16G16B16A16_SINT",
    "R32G32_TYPELESS",
    "R32G32_FLOAT",
    "R32G32_UINT",
    "R32G32_SINT",
    "R32G8X24_TYPELESS",
    "D32_FLOAT_S8X24_UINT",
    "R32_FLOAT_X8X24_TYPELESS",
    "X32_TYPELESS_G8X24_UINT",
    "R10G10B10A2_TYPELESS",
    "R10G10B10A2_UNORM",
    "R10G10B10A2_UINT",
    "R11G11B10_FLOAT",
    "R8G8B8A8_TYPELESS",
    "R8G8B8A8_UNORM",
    "R8G8B8A8_UNORM_SRGB",
    "R8G8B8A8_UINT",
    "R8G8B8A8_SNORM",
    "R8G8B8A8_SINT",
    "R16G16_TYPELESS",
    "R16G16_FLOAT",
    "R16G16_UNORM",
    "R16G16_UINT",
    "R16G16_SNORM",
    "R16G16_SINT",
    "R32_TYPELESS",
    "D32_FLOAT",
    "R32_FLOAT",
    "R32_UINT",
    "R32_SINT",
    "R24G8_TYPELESS",
    "D24_UNORM_S8_UINT",
    "R24_UNORM_X8_TYPELESS",
    "X24_TYPELESS_G8_UINT",
    "R8G8_TYPELESS",
    "R8G8_UNORM",
    "R8G8_UINT",
    "R8G8_SNORM",
    "R8G8_SINT",
    "R16_TYPELESS",
    "R16_FLOAT",
    "D16_UNORM",
    "R16_UNORM",
    "R16_UINT",
    "R16_SNORM",
    "R16_SINT",
    "R8_TYPELESS",
    "R8_UNORM",
    "R8_UINT",
    "R8_SNORM",
    "R8_SINT",
    "A8_UNORM",
    "R1_UNORM",
    "R9G9B9E5_SHAREDEXP",
    "R8G8_B8G8_UNORM",
    "G8R8_G8B8_UNORM",
    "BC1_TYPELESS",
    "BC1_UNORM",
    "BC1_UNORM_SRGB",
    "BC2_TYPELESS",
    "BC2_UNORM",
    "BC2_UNORM_SRGB",
    "BC3_TYPELESS",
    "BC3_UNORM",
    "BC3_UNORM_SRGB",
    "BC4_TYPELESS",
    "BC4_UNORM",
    "BC4_SNORM",
    "BC5_TYPELESS",
    "BC5_UNORM",
    "BC5_SNORM",
    "B5G6R5_UNORM",
    "B5G5R5A1_UNORM",
    "B8G8R8A8_UNORM",
    "B8G8R8X8_UNORM",
    "R10G10B10_XR_BIAS_A2_UNORM",
    "B8G8R8A8_TYPELESS",
    "B8G8R8A8_UNORM_SRGB",
    "B8G8R8X8_TYPELESS",
    "B8G8R8X8_UNORM_SRGB",
    "BC6H_TYPELESS",
    "BC6H_UF16",
    "BC6H_SF16",
    "BC7_TYPELESS",
    "BC7_UNORM",
    "BC7_UNORM_SRGB",
    "AYUV",
    "Y410",
    "Y416",
    "NV12",
    "P010",
    "P016",
    "420_OPAQUE",
    "YUY2",
    "Y210",
    "Y216",
    "NV11",
    "AI44",
    "IA44",
    "P8",
    "A8P8",
    "B4G4R4A4_UNORM",
};

// A format number and its Direct3D 9 name. Unlike the DXGI table, whose positions are the numbers,
// this one is sparse and has to be searched.
struct D3dFormatName {
    std::uint32_t number;
    std::string_view name;
};
// Formats that writers of the Direct3D 9 era store by number in the FourCC field.
constexpr D3dFormatName kD3dNames[] = {
    {36, "A16B16G16R16"}, {110, "Q16W16V16U16"},  {111, "R16F"},
    {112, "G16R16F"},     {113, "A16B16G16R16F"}, {114, "R32F"},
    {115, "G32R32F"},     {116, "A32B32G32R32F"}, {117, "CxV8U8"},
};

}  // namespace

// An entry's position is its number, so inserting or dropping one would shift the names after it.
// The first number past the table, 116, gives "DXGI format 116".
std::string dxgi_format_name(std::uint32_t format) {
    if (format < std::size(kDxgiNames)) return std::string(kDxgiNames[format]);
    return "DXGI format " + std::to_string(format);
}

std::string fourcc_name(std::uint32_t code) {
    // The numbers come first because they make no sense as text: 113 would be the letter q
    // followed by three zero bytes, and would end up in hexadecimal.
    for (const D3dFormatName& known : kD3dNames) {
        if (known.number == code) return std::string(known.name);
    }
    std::string text;
    for (int i = 0; i < 4; ++i) text.push_back(static_cast<char>(code >> (8 * i) & 0xFF));
    // Trailing spaces are padding, so "ATC " gives "ATC". Four spaces leave no last character, and
    // that is tested before end + 1 is used. A space or a zero byte in the middle makes the code
    // unreadable.
    const std::size_t end = text.find_last_not_of(' ');
    const bool readable =
        end != std::string::npos &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end) + 1,
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    if (readable) return text.substr(0, end + 1);
    char hex[32];
    std::snprintf(hex, sizeof hex, "FourCC 0x%08X", static_cast<unsigned>(code));
    return hex;
}

// With 16 bits and masks 0xF800, 0x7E0 and 0x1F, the fields start at bits 11, 5 and 0 with widths
// 5, 6 and 5, giving "R5G6B5". With 32 bits and no alpha mask, red ends at bit 24, so the name
// starts with "X8".
std::string masked_format_name(std::uint32_t bits, const std::array<std::uint32_t, 4>& masks,
                               const std::array<char, 4>& letters) {
    struct Field {
        int low, width;
        char letter;
    };
    std::vector<Field> fields;
    for (std::size_t c = 0; c < 4; ++c) {
        // An absent channel has to be skipped: a zero mask has 32 zeros at both ends, which would
        // make the width -32.
        if (masks[c] == 0) continue;
        const int low = std::countr_zero(masks[c]);
        // The width runs from the lowest set bit to the highest, so a mask with a gap, such as
        // 0xF0F, counts as 12 bits.
        fields.push_back({low, 32 - std::countl_zero(masks[c]) - low, letters[c]});
    }
    std::sort(fields.begin(), fields.end(),
              [](const Field& a, const Field& b) { return a.low > b.low; });
    std::string name;
    int top = static_cast<int>(bits);  // the first bit above what is named so far
    for (const Field& f : fields) {
        if (f.low + f.width < top) name += "X" + std::to_string(top - f.low - f.width);
        name += f.letter + std::to_string(f.width);
        // Taking the smaller value keeps `top` from rising when a mask lies above the stated bit
        // count.
        top = std::min(top, f.low);
    }
    // Unused bits at the bottom are named last: 16 bits with only red in the upper byte give
    // "R8X8". Without any channel the name stays empty, which unread_masked_name relies on.
    if (top > 0 && !fields.empty()) name += "X" + std::to_string(top);
    return name;
}

}  // namespace texmint::preview
