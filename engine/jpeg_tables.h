// A structural check of a JPEG's markers before it reaches stb_image, which decodes scans with
// Huffman tables the file never defined (reading memory it does not own) and accepts tables of
// more than 256 codes. libjpeg-turbo checks this itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace texmint::engine {

// Why the file's frame, Huffman tables or scans cannot be decoded safely, or nothing: a second
// frame header, a Huffman table with more than 256 codes or an unknown class or slot, a scan of
// a component the frame lacks, a scan that uses a table not defined before it, or a marker
// segment cut off by the end of the file.
std::optional<std::string> jpeg_structure_problem(std::span<const std::uint8_t> file);

}  // namespace texmint::engine
