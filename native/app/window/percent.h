// Percent-encoding of URL paths (RFC 3986), as WebKit hands request paths over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace texmint::app {

// The bytes that `text` encodes: each "%XY" becomes the byte 0xXY, everything else stays.
// Nothing when an escape is malformed ("%", "%4", "%zz") or encodes a NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace texmint::app
