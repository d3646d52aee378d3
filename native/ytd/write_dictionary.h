// Writing a texture dictionary: textures in the order of their keys (the game looks them up
// by binary search), the system structures in one page, the texture data in the graphics
// pages the shared page rule lays out (budget/pages.h), both deflated into one stream.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/result.h"
#include "ytd/byte_buffer.h"
#include "ytd/dictionary.h"

namespace texmint::ytd {

struct WrittenDictionary {
    ByteBuffer file;
    std::uint64_t system_bytes = 0;
    std::uint64_t graphics_bytes = 0;
};

// The file's bytes. Fails when two textures share a key, when a texture's data is not the
// size its size, format and levels call for, or when the data is more than one resource holds.
Result<WrittenDictionary> write_dictionary(const Dictionary& dictionary);

// The textures in the order they are written: by key, equal keys in the order given.
std::vector<const DictionaryTexture*> in_key_order(const Dictionary& dictionary);

// Reads `written` back and checks that it holds `dictionary`'s textures: names, keys, sizes,
// formats, levels, the other fields and every data byte. The error says what differs.
Status check_written(const Dictionary& dictionary, const WrittenDictionary& written);

}  // namespace texmint::ytd
