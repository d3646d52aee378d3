// How a texture's mipmaps are made: "auto" read from its type, its name and its pixels by one
// table of rules, or the mode the user asked for; and the engine options of each mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/pixel_stats.h"
#include "records/records.h"

namespace texmint::convert {

// What the rules look at.
struct MipFacts {
    TextureType type = TextureType::kUnclassified;
    bool normal_name = false;  // the stem ends in _n, _nm, _nrm, _normal or _nor
    bool data_name = false;  // the stem ends in _s, _spec, _specular, _gloss, _mask, _height, _dudv
    AlphaKnowledge alpha;    // the texture's transparency, as the conversion knows it
    std::optional<intake::PixelStats> pixels;  // nothing when not read, or not readable
};

// The name facts of a path's file name (letter case aside).
MipFacts name_facts(std::string_view path);

// Whether the rules for `facts` look at the pixels (a normal map to confirm, or an alpha
// channel to tell a cutout from soft transparency).
bool mips_need_pixels(const MipFacts& facts);

// The first rule of the table that holds for `facts`. Pixels that are needed but were not read
// count as unreadable.
MipChoice choose_mips(const MipFacts& facts);

// The mode for one texture: the asked-for one, or "auto" decided from the facts (its pixels read
// only when a rule needs them). `alpha` is its transparency as the conversion decided it.
MipChoice decide_mips(const TextureInput& texture, AlphaKnowledge alpha);

// What "auto" makes of a file under each texture type (its pixels read once).
MipChoicesByType mips_by_type(std::string_view path, AlphaKnowledge alpha);

// The engine options of a mode: -srgb, -srgb -keepcoverage 0.5, -nmap-mips, or none.
std::vector<std::string> mip_arguments(MipMode mode);

// The reason given when the located engine has no mipmap options.
inline constexpr std::string_view kEngineWithoutMipOptions =
    "The engine beside the program makes plain mipmaps only.";

}  // namespace texmint::convert
