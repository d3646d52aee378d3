// One source file through the whole pipeline: read, decode, resize, mipmaps, encode, write.
#pragma once

#include <filesystem>
#include <ostream>

#include "options.h"
#include "result.h"
#include "thread_pool.h"

namespace texmint::engine {

// Where the output for `source` goes: <stem>.dds or <stem>.png in -o, else beside the source.
std::filesystem::path output_path_for(const std::filesystem::path& source, const Options& options);

// Converts one file with the pool's threads and returns the path written. Notes that do not stop
// the conversion (a DDS size the game cannot use) go to `notes`.
Result<std::filesystem::path> convert_file(const std::filesystem::path& source,
                                           const Options& options, ThreadPool& pool,
                                           std::ostream& notes);

}  // namespace texmint::engine
