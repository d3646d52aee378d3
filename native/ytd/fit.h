// Bringing a dictionary within a graphics memory limit without touching a pixel where none
// must change: first its pages are packed tightly; while still over, the largest texture that
// can shrink loses its top level (level 1 becomes level 0: the same bytes), and a texture with
// one level is resampled to half its size, alone and in its own format, by the engine. Names,
// stored keys, formats and every other field of each texture are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "budget/pages.h"
#include "platform/cancel.h"
#include "platform/result.h"
#include "ytd/dictionary.h"

namespace texmint::ytd {

struct ShrunkTexture {
    std::string name;  // lossy text
    std::uint32_t old_width = 0, old_height = 0;
    std::uint32_t new_width = 0, new_height = 0;
    bool resampled = false;  // halved by the engine (it had one level); else top levels dropped
};

struct FitResult {
    Dictionary dictionary;  // the fitted textures (the input's when nothing had to change)
    std::uint64_t graphics_before = 0;  // what the input's header declares
    std::uint64_t graphics_after = 0;   // what the fitted dictionary's pages add up to
    bool within_limit_already = false;  // nothing to do: the input is left alone
    std::vector<ShrunkTexture> shrunk;  // in the dictionary's order
};

// Halves a single-level texture: the same texture at half its size (sides halved, rounded
// down), in its own format, one level. An error when it cannot.
using Halver = std::function<Result<DictionaryTexture>(const DictionaryTexture& texture)>;

// True when the texture can lose its top level (or, with one level, be halved) and still be
// one the game takes: block-compressed textures keep whole 4x4 blocks on the top level.
bool can_shrink(const DictionaryTexture& texture, bool can_halve);

// The texture without its top level: the same bytes from level 1 on.
DictionaryTexture without_top_level(const DictionaryTexture& texture);

// Fits `dictionary` within `limit` bytes of graphics pages. `halve` may be empty (single-level
// textures then cannot shrink). Fails when even shrinking every texture that can shrink does
// not bring it within the limit, naming the textures that could not shrink.
Result<FitResult> fit_dictionary(const Dictionary& dictionary, std::uint64_t limit,
                                 const Halver& halve,
                                 const platform::CancelSource* cancel = nullptr);

}  // namespace texmint::ytd
