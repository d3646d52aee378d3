// Reading a texture dictionary: every pointer, count, size and name is checked against the
// segment and page it lies in before it is used, and the memory taken is bounded by what the
// header declares (and by what the compressed data can hold). The errors say what is wrong in
// the user's words; the callers add the file's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/result.h"
#include "ytd/byte_buffer.h"
#include "ytd/dictionary.h"

namespace texmint::ytd {

// The whole dictionary, its textures' data included (shared with the inflated pages).
Result<Dictionary> read_dictionary(std::span<const std::uint8_t> file);

// The dictionary without its textures' data (only the system segment is inflated): names,
// keys, sizes, formats, levels and data sizes, and the sizes its header declares.
Result<Dictionary> read_dictionary_summary(std::span<const std::uint8_t> file);

// A file read whole; the error names the file.
Result<ByteBuffer> read_whole_file(const std::filesystem::path& path);

// read_dictionary and read_dictionary_summary of a file; errors read "<path>: <fault>".
Result<Dictionary> read_dictionary_file(const std::filesystem::path& path);
Result<Dictionary> read_dictionary_summary_file(const std::filesystem::path& path);

}  // namespace texmint::ytd
