#include "ytd/dictionary.h"

#include "ytd/bytes.h"

namespace texmint::ytd {

TextureBytes own_bytes(ByteBuffer data) {
    const std::size_t size = data.size();
    return {std::make_shared<const ByteBuffer>(std::move(data)), 0, size};
}

std::uint32_t texture_key(std::string_view name) {
    std::uint32_t hash = 0;
    for (char c : name) {
        const auto byte = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash += byte;
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

Dictionary new_dictionary() {
    Dictionary dictionary;
    // The table pointer's slot (+0) is set by the game as it loads; +4 is 1 in the files its
    // tools write, and the four words at +0x10 read 0, 0, 1, 0.
    store<std::uint32_t>(dictionary.root, 0x04, 1);
    store<std::uint32_t>(dictionary.root, 0x18, 1);
    return dictionary;
}

DictionaryTexture new_texture(std::string name, TextureFormat format, std::uint32_t width,
                              std::uint32_t height, std::uint32_t levels, TextureBytes data) {
    DictionaryTexture texture;
    texture.key = texture_key(name);
    texture.name = std::move(name);
    texture.format = format;
    texture.width = width;
    texture.height = height;
    texture.levels = levels;
    texture.data = std::move(data);
    auto& f = texture.fields;
    store<std::uint32_t>(f, 0x04, 1);
    store<std::uint16_t>(f, 0x30, 1);           // reference count
    f[0x32] = 0x80;                             // as the game's own textures have it
    store<std::uint32_t>(f, 0x40, 0x20000001);  // usage: default
    store<std::uint16_t>(f, 0x54, 1);           // depth
    f[0x5C] = 0;                                // a 2D texture
    return texture;
}

std::uint64_t expected_data_bytes(const DictionaryTexture& texture) {
    return chain_bytes(texture.format, texture.width, texture.height, texture.levels);
}

}  // namespace texmint::ytd
