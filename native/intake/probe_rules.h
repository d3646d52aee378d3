// The fixed-size header rules: how many bytes each format needs, its signature, and how
// the facts are read from those bytes. JPEG walks its markers instead (jpeg_frame.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "intake/probe.h"

namespace texmint::intake {

// The PNG rule reads 256 KiB only for indexed colour, where it looks for a tRNS chunk.
inline constexpr std::size_t kPngTrnsWindow = 262144;
inline constexpr std::uint8_t kPngIndexedColour = 3;

struct HeaderRule {
    std::size_t needed;                                  // shorter files give nothing known
    HeaderFacts (*read)(std::span<const std::uint8_t>);  // called with at least `needed` bytes
};

// Each reader checks the signature itself and gives nothing known when it does not match.
HeaderFacts read_png(std::span<const std::uint8_t> head);
HeaderFacts read_bmp(std::span<const std::uint8_t> head);
HeaderFacts read_tga(std::span<const std::uint8_t> head);
// Reads the DX10 header too when `head` holds it (kDdsDx10Bytes): transparency from the
// DXGI format, and whether the file is a cube map, an array or a volume.
HeaderFacts read_dds(std::span<const std::uint8_t> head);

// A DDS file's headers with the DX10 extension.
inline constexpr std::size_t kDdsDx10Bytes = 148;

inline constexpr HeaderRule kPngRule{26, read_png};
inline constexpr HeaderRule kBmpRule{30, read_bmp};
inline constexpr HeaderRule kTgaRule{18, read_tga};
inline constexpr HeaderRule kDdsRule{128, read_dds};

}  // namespace texmint::intake
