// Saving a dictionary as a file: written in memory, put beside its target, read back and
// checked against the textures it must hold, then moved into place in one step.
#pragma once

#include <filesystem>

#include "platform/result.h"
#include "records/choices.h"
#include "ytd/dictionary.h"
#include "ytd/place_file.h"
#include "ytd/write_dictionary.h"

namespace texmint::ytd {

struct SavedDictionary {
    Placed placed;
    std::uint64_t system_bytes = 0;
    std::uint64_t graphics_bytes = 0;
};

// To `target` under the existing-file mode (see place_file).
Result<SavedDictionary> save_dictionary(const Dictionary& dictionary,
                                        const std::filesystem::path& target, ExistingMode mode);

// Over `original`, which is kept as "<name>.orig" beside it (refused when that name is
// taken): the original is linked to its new name, then the checked file replaces it in one
// step, so its path never lacks a file.
Result<SavedDictionary> replace_dictionary(const Dictionary& dictionary,
                                           const std::filesystem::path& original);

// "<original>.orig".
std::filesystem::path kept_original_path(const std::filesystem::path& original);

}  // namespace texmint::ytd
