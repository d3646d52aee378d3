// Packing textures into a dictionary: DDS files in a format a dictionary holds go in as they
// are; every other texture is converted first, exactly as a conversion with the same settings
// would convert it (through the engine, into a private work folder). Each texture is named
// after its file's stem; its key is the name's hash.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel.h"
#include "platform/result.h"
#include "records/records.h"
#include "ytd/dds_file.h"
#include "ytd/dictionary.h"
#include "ytd/save_dictionary.h"

namespace texmint::ytd {

// The file extensions pack takes (as in a folder walk), in ASCII lower case.
bool is_packable_extension(std::string_view ext);

// The texture files `paths` name: files as they are, folders as the files in them with a
// texture extension (not their subfolders), in name order. An error names a path that does
// not exist, a folder that cannot be listed, or a file whose path is not valid text.
Result<std::vector<std::filesystem::path>> pack_inputs(const std::vector<std::string>& paths);

struct PackSettings {
    TextureInput settings;  // resolution, compression and alpha for the textures converted
    unsigned jobs = 0;      // textures converted at once; 0: one per core
    const platform::CancelSource* cancel = nullptr;
    // Conversion progress: textures done, of how many.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct PackedTexture {
    std::filesystem::path source;
    std::string name;
    bool converted = false;  // through the engine; else taken as it was
};

struct PackResult {
    Dictionary dictionary;
    std::vector<PackedTexture> textures;  // in input order
};

// The texture names the inputs give (their file stems), in their order; an error names two
// inputs that give one name (one key: names that differ only in letter case).
Result<std::vector<std::string>> texture_names(const std::vector<std::filesystem::path>& inputs);

// The DDS file at `path` read whole: its texture when a dictionary holds its format as it is,
// nothing when it must be converted first. The error names the file.
Result<std::optional<DdsTexture>> read_dds_input(const std::filesystem::path& path);

// A new dictionary holding these textures under these names (one each, in the same order).
Dictionary dictionary_of(const std::vector<std::string>& names, std::vector<DdsTexture> textures);

// Reads (and where needed converts) the inputs into a dictionary, in memory. Fails, before
// anything is converted, when two inputs give one name (naming both), and when any texture
// cannot be read or converted (naming it and saying why).
Result<PackResult> pack_textures(const std::vector<std::filesystem::path>& inputs,
                                 const PackSettings& settings);

}  // namespace texmint::ytd
