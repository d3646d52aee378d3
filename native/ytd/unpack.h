// Unpacking a dictionary: one DDS file per texture, named after it, holding every level
// byte for byte as the dictionary does.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cancel.h"
#include "platform/result.h"
#include "records/choices.h"
#include "ytd/dictionary.h"

namespace texmint::ytd {

struct UnpackedTexture {
    std::string name;            // the texture's name as stored (lossy text)
    std::filesystem::path file;  // the DDS written, or the one left alone when skipped
    bool renamed = false;        // the name could not be a file name as it is: it was made safe
    bool skipped = false;        // kSkip and the file existed
};

struct UnpackSettings {
    ExistingMode existing = ExistingMode::kRename;
    const platform::CancelSource* cancel = nullptr;
    // After each texture: how many are done, of how many.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// The folder a dictionary unpacks into by default: beside it, named after it without ".ytd".
std::filesystem::path default_unpack_folder(const std::filesystem::path& dictionary);

// Writes the textures into `folder` (created when missing), in the dictionary's order. Names
// that two textures would share (or that differ only in letter case) are told apart with a
// number. Fails at the first file that cannot be written; those written before stay.
Result<std::vector<UnpackedTexture>> unpack_dictionary(const Dictionary& dictionary,
                                                       const std::filesystem::path& folder,
                                                       const UnpackSettings& settings = {});

}  // namespace texmint::ytd
