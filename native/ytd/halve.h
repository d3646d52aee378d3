// Halving a single-level texture through the engine, as every re-encode goes: the texture is
// written as a DDS file into a private work folder, the engine resamples it to half its size in
// the texture's own format with one level, and its file is read back.
#pragma once

#include <filesystem>

#include "platform/cancel.h"
#include "ytd/fit.h"

namespace texmint::ytd {

// A halver running `engine`. A texture whose format the engine does not write (DXT3, ATI1,
// ATI2, BC7, A1R5G5B5) cannot be halved; A8 and L8 come back from the engine's 8-bit RGBA
// pixels, their one channel taken as it is.
Halver engine_halver(std::filesystem::path engine, const platform::CancelSource* cancel = nullptr);

}  // namespace texmint::ytd
