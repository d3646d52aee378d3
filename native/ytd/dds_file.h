// DDS files of a dictionary's textures: a texture written out with every level exactly as the
// dictionary holds it (legacy headers, with channel masks for the uncompressed formats, and a
// DX10 header for BC7), and a DDS file read in when its format is one a dictionary holds as
// it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "ytd/byte_buffer.h"
#include "ytd/dictionary.h"

namespace texmint::ytd {

// The header and data of a DDS file holding the texture's levels.
ByteBuffer dds_header_for(const DictionaryTexture& texture);

// A whole DDS file of the texture: its header, then every level as the dictionary holds it.
ByteBuffer dds_file_for(const DictionaryTexture& texture);

// What a DDS file holds, from its header.
struct DdsFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 1;
    std::optional<TextureFormat> format;  // nothing: not a format a dictionary holds as it is
    std::size_t data_offset = 0;          // where level 0 begins
};

// The facts of a DDS file's header (the first 148 bytes are enough). Fails for a file that
// is not a DDS file, and for cube maps, volumes and arrays, which a dictionary does not hold.
Result<DdsFacts> read_dds_facts(std::span<const std::uint8_t> head);

// A DDS file read whole, in a format a dictionary holds: its levels as they are. Nothing when
// its format is another (it must be converted); an error when it cannot be used at all.
struct DdsTexture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 1;
    TextureFormat format = TextureFormat::kDxt1;
    TextureBytes data;
};
Result<std::optional<DdsTexture>> read_dds_texture(std::shared_ptr<const ByteBuffer> file);

}  // namespace texmint::ytd
