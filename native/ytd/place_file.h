// Putting a written file in place the way conversions do: the bytes go to a temporary file
// beside the target, are read back from it and checked, and only then is it moved onto the
// target in one step (a numbered name, the target replaced, or nothing, by the existing-file
// mode). On any failure the target is as it was and the temporary file is gone; should the
// process die meanwhile, the next run removes it (it is noted in a work folder of this run).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/result.h"
#include "records/choices.h"
#include "runner/work_folders.h"

namespace texmint::ytd {

struct Placed {
    std::filesystem::path path;  // where the file went (a numbered name with kRename)
    bool skipped = false;        // kSkip found the target taken: nothing was written
};

// Checks the bytes read back from the temporary file.
using ReadBackCheck = std::function<Status(std::span<const std::uint8_t>)>;

// `target` taken: kRename moves to "{stem}_{n}{ext}" (n from 1 to 9999, then "{stem}_copy{ext}"),
// the first free name; kReplace replaces it; kSkip leaves it and writes nothing.
Result<Placed> place_file(std::span<const std::uint8_t> bytes, const std::filesystem::path& target,
                          ExistingMode mode, const ReadBackCheck& check = {});

// A temporary file, and the work folder that noted it (to keep while the file exists).
struct Temporary {
    std::filesystem::path path;
    runner::WorkFolder noted_in;
};

// Writes `bytes` to a fresh temporary file in `folder`.
Result<Temporary> write_temporary(std::span<const std::uint8_t> bytes,
                                  const std::filesystem::path& folder,
                                  const std::filesystem::path& target);

}  // namespace texmint::ytd
