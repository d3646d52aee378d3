// The names of DDS pixel formats that a message may have to give: DXGI formats (of a DX10
// header), the Direct3D 9 formats some writers put where a FourCC belongs, FourCCs, and
// uncompressed texels by their channel masks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace texmint::preview {

// "BC6H_UF16" for 95; "DXGI format 200" for a number without a name.
std::string dxgi_format_name(std::uint32_t format);

// The name of a legacy header's FourCC: its four characters when they are letters, digits or
// trailing spaces ("ETC1", "ATC"), the Direct3D 9 name of a format number ("A16B16G16R16F"
// for 113), else "FourCC 0x...".
std::string fourcc_name(std::uint32_t code);

// Uncompressed texels named by their channels from the highest bit down, Direct3D 9's way:
// "A8R8G8B8", "X8R8G8B8", "A1R5G5B5", "R5G6B5", "G8R8"; `letters` name the masks' channels
// (R, G, B, A; L and A for luminance, U, V, W, Q for bump maps), X the bits no channel uses.
std::string masked_format_name(std::uint32_t bits, const std::array<std::uint32_t, 4>& masks,
                               const std::array<char, 4>& letters);

}  // namespace texmint::preview
