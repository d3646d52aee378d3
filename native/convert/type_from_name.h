// A texture's type guessed from its file name, by the rules the page applies when a texture
// joins the batch (ui/js/naming.js): the command line has no Type control, so its textures
// take the type the window would show for them, and "auto" mipmaps decide the same way there
// ("jbib_normal_000_a_uni.png" is a normal map in both).
#pragma once

#include <string>
#include <string_view>

#include "records/choices.h"

namespace texmint::convert {

// The file name without its last extension: "a.b.png" gives "a.b", ".png" gives "", a name
// ending in a dot keeps it.
std::string_view name_stem(std::string_view file_name);

// The type of the first rule whose word or letter stands in the stem between delimiters
// (the stem's ends, "_", "-", "." and, for words, white space), letter case aside; else
// unclassified.
TextureType type_from_name(std::string_view file_name);

// The type text ("normal", ..., "unclassified") a texture at `path` takes by its file name.
std::string type_for_path(std::string_view path);

// The type text for a texture no one chose a type for (the command line's): "unclassified"
// when its stem ends as the mipmap rules read a name (a normal map's or a data map's suffix:
// "glow_color_nm" is a normal map, though the page would guess it emissive by "glow"), else
// type_for_path's.
std::string unchosen_type_for_path(std::string_view path);

}  // namespace texmint::convert
