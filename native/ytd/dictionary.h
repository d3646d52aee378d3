// A texture dictionary (.ytd) as plain records: its textures with their names, stored keys,
// sizes, formats and data, and the bytes of its structures that this program does not
// interpret (kept as they were when a dictionary is rewritten).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ytd/byte_buffer.h"
#include "ytd/texture_format.h"

namespace texmint::ytd {

inline constexpr std::size_t kRootSize = 64;
inline constexpr std::size_t kTextureStructSize = 144;

// A run of bytes in a buffer that several textures may share (a dictionary's pages, or a DDS
// file read whole). Copies share the buffer.
struct TextureBytes {
    std::shared_ptr<const ByteBuffer> buffer;
    std::size_t offset = 0;
    std::size_t size = 0;

    std::span<const std::uint8_t> span() const {
        if (!buffer) return {};
        return std::span<const std::uint8_t>(*buffer).subspan(offset, size);
    }
};

// `data` as texture bytes in a buffer of their own.
TextureBytes own_bytes(ByteBuffer data);

struct DictionaryTexture {
    std::string name;       // as stored (bytes, not necessarily valid text)
    std::uint32_t key = 0;  // the stored key: what the game looks the texture up by
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureFormat format = TextureFormat::kDxt1;
    std::uint32_t levels = 1;
    // The texture's structure as stored; name, size, stride, format, levels and data pointer
    // are written over it.
    std::array<std::uint8_t, kTextureStructSize> fields{};
    TextureBytes data;  // every level, back to back
};

struct Dictionary {
    std::array<std::uint8_t, kRootSize> root{};  // the dictionary's own structure as stored
    std::vector<DictionaryTexture> textures;     // in the order stored
    std::uint64_t system_bytes = 0;    // what its header declares (0 for one not yet written)
    std::uint64_t graphics_bytes = 0;  // likewise: the figure FiveM counts
};

// The Jenkins one-at-a-time hash of the name in ASCII lower case: the key the game looks a
// texture up by.
std::uint32_t texture_key(std::string_view name);

// An empty dictionary with the structure this program writes.
Dictionary new_dictionary();

// A texture with the structure this program writes for a new one, keyed by its name.
DictionaryTexture new_texture(std::string name, TextureFormat format, std::uint32_t width,
                              std::uint32_t height, std::uint32_t levels, TextureBytes data);

// The data bytes the texture's size, format and levels call for.
std::uint64_t expected_data_bytes(const DictionaryTexture& texture);

}  // namespace texmint::ytd
