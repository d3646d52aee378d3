// Reading width, height and transparency from a file's first bytes, without decoding pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "records/records.h"

namespace texmint::intake {

// What one header tells: width and height are both present or both absent.
struct HeaderFacts {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
};

// `ext` is the lower-case extension without the dot; it alone picks the rule
// (png, jpg/jpeg, bmp, tga, dds). Anything else gives nothing known without opening
// the file. Never fails.
HeaderFacts probe_header(const std::filesystem::path& path, std::string_view ext);

}  // namespace texmint::intake
