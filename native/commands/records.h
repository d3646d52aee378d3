// The five records that travel between the page and the native side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace texmint {

// Alpha knowledge: yes, no, or not known (nullopt); true/false/null on the wire.
using AlphaKnowledge = std::optional<bool>;

// One supported image file found by scan_paths.
struct ScannedTexture {
    std::string path;
    std::string name;
    std::string relative_path;
    std::string ext;
    std::uint64_t size = 0;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
};

// What inspect_textures found out about one file: transparency from its pixels, size from
// its header.
struct InspectedTexture {
    std::string path;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
};

// One texture to convert, as the page chose its settings.
struct TextureInput {
    std::string path;
    std::string type;
    AlphaKnowledge has_alpha;
    std::string resolution;
    std::uint32_t custom_width = 0;
    std::uint32_t custom_height = 0;
    std::string compression;
};

// The batch-wide options of convert_textures.
struct ConvertOptions {
    std::string output_mode;
    std::string existing_mode;
    std::optional<std::string> custom_output_dir;
};

// One DDS file produced by convert_textures.
struct ConvertOutput {
    std::string source;
    std::string output;
    std::string compression;
};

// The result of convert_textures.
struct ConvertReport {
    std::vector<std::string> converted;
    std::vector<std::string> failed;
    std::vector<std::string> skipped;
    std::vector<ConvertOutput> outputs;
    std::string message;
};

}  // namespace texmint
