// The chain of mipmap levels made at full precision (-srgb, -nmap-mips, -keepcoverage): every
// level is filtered from the level above it as kept at 16 bits per channel, never from the 8-bit
// level written, and shaped for what the texture holds before it is written: colour in linear
// light, normal vectors renormalised, alpha scaled to the top level's coverage. The levels below
// the top are box averages of the level above (the filter given serves a resized top only).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bc/bc.h"
#include "image.h"
#include "linear_light.h"
#include "mip_settings.h"
#include "resample.h"
#include "sizes.h"
#include "thread_pool.h"
#include "wide_image.h"

namespace texmint::engine {

class FineMips {
  public:
    // `source` is the decoded image: for a normal map, its texels tell whether blue holds the
    // vectors' third component (then blue is recomputed with them) or something else (then it is
    // filtered alone, and the vectors' third component is the one a shader would rebuild).
    FineMips(const MipSettings& settings, Filter filter, ThreadPool* pool, const Image& source);

    // The top level when the source is resized: filtered like the levels below, written without
    // coverage scaling (the top level is what the others keep to).
    Image resized_top(const Image& source, Size size);

    // Writes the level below `above` into `next` (its buffer reused): `above` is the level last
    // written, the top or what this gave before. Sides halve, rounded down, never below 1.
    void next_level(const Image& above, Image& next);

    // The 8-bit alpha value at which BC3 keeps texels on their side, 0 when coverage is not kept.
    std::uint8_t alpha_cut() const { return alpha_cut_; }

    // How the block encoder refines the levels below the top, which this makes: keeping each
    // block's linear light for colour filtered in linear light, its vectors' length for vectors
    // whose third component is blue; nothing otherwise.
    bc::Refinement refinement() const;

  private:
    enum class Layout { kColour, kVectors, kVectorsAndBlue };

    LevelRows rows_of_top(const Image& top) const;
    void write(const WideImage& level, const std::vector<std::uint8_t>* alpha, Image& out);

    MipSettings settings_;
    Filter filter_;
    ThreadPool* pool_;
    Layout layout_;
    bool opaque_;
    std::uint8_t alpha_cut_ = 0;
    std::optional<LinearLight> light_;
    std::optional<double> coverage_;  // the top level's, once known
    std::optional<WideImage> wide_;   // the level last given, unless that is the decoded top
};

}  // namespace texmint::engine
