// Reading width, height and transparency from a file's first bytes, without decoding pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records/records.h"

namespace texmint::intake {

// What one header tells: width and height are both present or both absent.
struct HeaderFacts {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
    // Why the file holds no texture FiveM takes here, though its header reads: a DDS cube
    // map, texture array or volume ("A cube map: FiveM takes 2D textures here.").
    std::optional<std::string> refused = std::nullopt;
};

// `ext` is the lower-case extension without the dot (png, jpg, jpeg, bmp, tga, dds); anything
// else gives nothing known without opening the file. The rule is picked as the engine picks
// its reader: by the file's signature (PNG, JPEG, DDS), then TGA by the extension, then BMP by
// its signature, and by the extension where no signature matches; so a JPEG named .png is
// measured as the JPEG it is. Never fails.
HeaderFacts probe_header(const std::filesystem::path& path, std::string_view ext);

}  // namespace texmint::intake
