// zlib's streaming inflate, which every system has: the first bytes of a stream, and a whole
// inflate that tells a stream cut short from one too long or damaged.
#pragma once

#include "ytd/deflate.h"

namespace texmint::ytd {

Result<Done> zlib_inflate_exactly(std::span<const std::uint8_t> compressed,
                                  std::span<std::uint8_t> out, InflateFault* fault);

}  // namespace texmint::ytd
