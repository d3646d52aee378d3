// File names for a dictionary's textures that every system can hold.
#pragma once

#include <string>
#include <string_view>

namespace texmint::ytd {

// `name` made a file name Windows and Linux both accept: invalid text, control characters and
// / \ : * ? " < > | become "_", so do trailing dots and spaces; a name Windows reserves for a
// device (CON, NUL, COM1, ...) gets a leading "_"; an empty name, "." and ".." become
// "texture"; a name longer than 200 bytes is cut (at a character's start). Other names come
// back as they are.
std::string safe_file_name(std::string_view name);

}  // namespace texmint::ytd
