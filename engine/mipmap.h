// Mipmap levels: each one half the size of the one above, rounded down, never below 1.
#pragma once

#include "image.h"
#include "resample.h"
#include "thread_pool.h"

namespace texmint::engine {

// Writes the level below `level` into `next`, reusing its buffer. Sides that halve exactly (and
// sides of 1) go through a 2:1 kernel made for the filter, with the weights and the alpha
// weighting of resize; an odd side sends the level through resize itself. Splits the rows among
// the pool's threads, or runs on the caller without one.
void next_mip_level(const Image& level, Filter filter, Image& next, ThreadPool* pool = nullptr);

}  // namespace texmint::engine
