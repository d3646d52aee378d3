// Whether a texture's pixels have transparency: the answer the header cannot give. Reads the
// top level as the engine decodes it (the same formats, the same special cases) and stops at
// the first pixel that settles the answer.
#pragma once

#include <filesystem>
#include <string_view>

#include "records/records.h"

namespace texmint::intake {

// True when any pixel of the top level has alpha below 255 once decoded, false when every
// pixel is opaque, nothing when the file cannot be read or its format is not one the engine
// reads. Like the engine, the format comes from the file's first bytes (PNG, JPEG, DDS), and
// from `ext` (lower case) only to tell TGA from BMP. Formats whose header rules transparency
// out (JPEG, 24-bit TGA and BMP, PNG without an alpha channel or tRNS chunk, DDS formats
// without alpha) are answered from the header alone; the others read pixels until one is
// transparent, or to the end.
AlphaKnowledge pixel_alpha(const std::filesystem::path& path, std::string_view ext);

// The pixel check as inspect_textures and the conversion apply it, given the header's answer
// (probe_header): no when the header rules transparency out (except for DDS, whose probe
// does not read the DX10 header), else pixel_alpha.
AlphaKnowledge checked_alpha(const std::filesystem::path& path, std::string_view ext,
                             AlphaKnowledge header);

// Settles the alpha knowledge of a texture whose page verdict is not known: checked_alpha,
// and the header's answer where the pixels cannot be read.
AlphaKnowledge resolved_alpha(const std::filesystem::path& path, std::string_view ext,
                              AlphaKnowledge header);
// The same, probing the header first.
AlphaKnowledge resolved_alpha(const std::filesystem::path& path, std::string_view ext);

}  // namespace texmint::intake
