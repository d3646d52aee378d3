// The shape a call from the page must keep before it is parsed. A page can send any text;
// these bounds keep a hostile or broken one from exhausting the window's stack or memory
// (the parsed tree is copied and freed recursively), whatever the text holds.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/result.h"

namespace texmint::app {

// The largest call the window reads, in bytes: a batch of 100,000 textures fits many times.
inline constexpr std::size_t kMaxCallBytes = 32u * 1024u * 1024u;

// The deepest nesting of arrays and objects a call may have. The program's own calls nest
// four levels ({"args": {"files": [{...}]}}).
inline constexpr int kMaxCallDepth = 32;

// Checks the size and the nesting depth of a call's JSON text in one pass over its bytes
// (brackets inside strings do not count). The error says which bound the call broke.
Status check_call_limits(std::string_view text);

}  // namespace texmint::app
