// The pixel format of a DDS file as the comparison reads it: its name, how its texels are
// stored, what its colour figure measures and whether it has an alpha figure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "intake/dds_layout.h"

namespace texmint::preview {

// What a result's colour PSNR measures.
enum class ColourChannels {
    kRgb,       // red, green and blue, in linear light
    kGrey,      // one channel (ATI1/BC4, L8, R8) against the source's luminance
    kNormalXy,  // red and green (ATI2/BC5, R8G8) as a normal map's x and y
    kNone,      // no colour (A8)
};

// "rgb", "grey", "normal-xy", "none".
std::string_view channels_name(ColourChannels channels);

struct DdsFormat {
    std::string name;  // "DXT1", "DXT5", "BC7", "ATI2", "RGBA", "A8R8G8B8", "L8"...
    intake::DdsLayout layout;
    ColourChannels colour = ColourChannels::kRgb;
    bool alpha = false;  // it holds alpha that the comparison measures (not DXT1's single bit)
};

// The format a header describes (`head`: the 128 bytes of the legacy header, and the DX10
// header's 20 after them when the FourCC is "DX10"), or only the name of a format that the
// comparison does not read.
struct FormatReading {
    std::optional<DdsFormat> format;
    std::string name;
};
FormatReading read_dds_format(std::span<const std::uint8_t> head);

}  // namespace texmint::preview
