// Block compression for DDS textures: BC1/BC3 encoding and BC1-BC5/BC7 decoding.
//
// This library stands alone: it links nothing of the desktop program's native code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace texmint::engine::bc {

enum class BlockFormat { kBC1, kBC3 };

// How the colour half is searched. kFast, the default, fits eight blocks at a time in vector
// lanes (four starts along the principal axis, least squares, endpoint moves). kExhaustive walks
// the cluster fit's splits for each block alone before endpoint moves: the search of earlier
// versions, about three times slower and on natural textures within 0.01 dB of kFast either way.
enum class ColourSearch { kFast, kExhaustive };

// What a level's colour holds, for a refinement of each block after its fit. kNone, the default,
// keeps the fitted blocks as they are.
enum class Refinement {
    kNone,
    // sRGB-encoded colour: a block whose mean linear light strays from its texels' is brought
    // back (bright detail keeps its brightness; see mean_light.h).
    kMeanLight,
    // Unit vectors in RGB (a normal map whose blue is the third component): a block whose
    // vectors decode short is scaled out to unit length (see unit_length.h).
    kUnitLength,
};

// How a level is encoded.
struct EncodeSettings {
    ColourSearch search = ColourSearch::kFast;
    // BC3, for levels whose alpha is tested against a reference (alpha-test coverage): texels with
    // alpha at or above `alpha_cut` decode at or above it and the others below it, wherever the
    // block's endpoints allow. 0 sets no such bound.
    std::uint8_t alpha_cut = 0;
    Refinement refinement = Refinement::kNone;
};

// Encodes one level. rgba: width*height*4 bytes (R,G,B,A), rows top to bottom, tightly packed.
// Output: the level's blocks, ceil(w/4)*ceil(h/4) blocks of 8 (BC1) or 16 (BC3) bytes, row by row.
// Texels outside the image in edge blocks do not influence the fit. BC1: texels with alpha < 128
// get the transparent index (three-colour block); never a transparent index for an opaque texel.
// Uses up to `threads` threads (0 = all hardware threads); the result does not depend on how many.
std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height, BlockFormat format,
                                       unsigned threads = 0, const EncodeSettings& settings = {});

// The byte size of a level's blocks: ceil(w/4) * ceil(h/4) blocks of 8 (BC1) or 16 (BC3) bytes.
std::size_t level_size(std::uint32_t width, std::uint32_t height, BlockFormat format);

// Encodes block rows [first_row, end_row) of a level into `out`, which holds the whole level's
// blocks (level_size bytes): the piece of encode_level that callers with threads of their own hand
// to them. Only the image rows of those block rows are read.
void encode_block_rows(std::span<const std::uint8_t> rgba, std::uint32_t width,
                       std::uint32_t height, BlockFormat format, const EncodeSettings& settings,
                       std::uint32_t first_row, std::uint32_t end_row, std::uint8_t* out);

enum class BlockCodec { kBC1, kBC2, kBC3, kBC4U, kBC4S, kBC5U, kBC5S, kBC7 };

std::size_t block_bytes(BlockCodec codec);  // 8 or 16

// Decodes one block into 16 RGBA texels (64 bytes, row-major). BC4: R only, G=B=0, A=255; BC5: R,G,
// B=0, A=255 (signed variants mapped to 0..255). BC7 reserved mode decodes to zeros as the format
// says.
bool decode_block(BlockCodec codec, const std::uint8_t* block, std::uint8_t rgba[64]);

// Single-block encoders. `rgba` holds 16 texels (64 bytes, row-major); `mask` has bit i set when
// texel i lies inside the image (texels outside do not influence the fit; mask 0 gives a valid
// all-black block).
void encode_bc1_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8]);
// The BC3 colour half: always a four-colour block, alpha ignored.
void encode_bc1_color_block_opaque(const std::uint8_t rgba[64], std::uint16_t mask,
                                   std::uint8_t out[8]);
// The BC3 alpha half (8 bytes) from the alpha channel of `rgba`; `alpha_cut` as in EncodeSettings.
void encode_bc3_alpha_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8],
                            std::uint8_t alpha_cut = 0);
void encode_bc3_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[16]);

}  // namespace texmint::engine::bc
