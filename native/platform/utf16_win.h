// Conversions between the UTF-8 texts of the program and the UTF-16 strings of the
// Windows API. Windows names are sequences of 16-bit units that need not be valid
// UTF-16: an unpaired surrogate is the one thing that makes a name "not valid text".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace texmint::platform {

// The UTF-8 form of `units`, or nothing when it holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::wstring_view units);

// The UTF-8 form of `units` with each unpaired surrogate replaced by U+FFFD.
std::string utf16_to_utf8_lossy(std::wstring_view units);

// The UTF-16 form of a UTF-8 text; each invalid UTF-8 sequence becomes U+FFFD
// (the usual maximal-subpart rule), so every text names some path.
std::wstring utf8_to_utf16(std::string_view text);

}  // namespace texmint::platform
