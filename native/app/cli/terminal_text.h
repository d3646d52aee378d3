// Names and messages as texmint writes them for a person to read: a file name is bytes the
// user does not control (a mod's archive may hold any), and raw control characters would act
// on the terminal (retitle it, move the cursor, clear the screen). So each control character
// (U+0000 to U+001F, U+007F to U+009F) and each byte that is not part of valid UTF-8 is written
// as a backslash and three octal digits, as `ls -b` writes them: ESC is \033, a line break
// \012, an invalid byte 0xFF \377. Every other character is written as it is, the backslash
// too (so Windows paths stay readable). The JSON output (--json) is exact instead: JSON
// escapes control characters itself.
#pragma once

#include <string>
#include <string_view>

namespace texmint::cli {

std::string terminal_safe(std::string_view text);

}  // namespace texmint::cli
