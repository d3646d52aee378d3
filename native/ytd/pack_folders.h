// A conversion that packs: each source folder's textures are converted exactly as a plain
// conversion converts them (each with its own settings, DDS sources too, through the engine)
// and the results packed into one texture dictionary, "<folder name>.ytd", in the output
// location the options name ("DDS Output" beside the folder, the folder itself, or the chosen
// folder). A folder's dictionary is written whole or not at all: when one of its textures
// cannot be converted, none of that folder is written and each says why.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/driver.h"
#include "platform/path_parts.h"
#include "platform/result.h"
#include "records/records.h"

namespace texmint::ytd {

// The dictionary's file name for a folder: its name and ".ytd" ("textures.ytd" for a folder
// without a usable name, such as a drive's root).
std::string dictionary_file_name(const platform::PathParts& folder);

// Converts and packs every folder of `files`, folder by folder in the order their first texture
// comes; the report lists textures in request order. Progress events come per texture once
// its folder's dictionary is written (or has failed). Fails as a whole only when the engine
// cannot be located.
Result<ConvertReport> convert_into_dictionaries(const Result<std::filesystem::path>& engine,
                                                const std::vector<TextureInput>& files,
                                                const ConvertOptions& options,
                                                const convert::BatchSettings& settings = {});

}  // namespace texmint::ytd
