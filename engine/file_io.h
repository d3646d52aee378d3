// Reading whole inputs, and writing outputs so that a failed run leaves nothing half-written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "result.h"

namespace texmint::engine {

// The whole file, or why it cannot be read. Files above `max_bytes` are refused unread.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                  std::uintmax_t max_bytes);

// A temporary file beside the destination. commit() gives it the destination's name; otherwise
// it is removed when this object goes, so a failure never leaves a partial output behind.
class PendingFile {
  public:
    static Result<PendingFile> create(const std::filesystem::path& destination);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    Status write(std::span<const std::uint8_t> bytes);
    // Without `overwrite` an existing destination is an error and is left untouched.
    Status commit(bool overwrite);

  private:
    PendingFile(std::filesystem::path temporary, std::filesystem::path destination);

    std::filesystem::path temporary_;
    std::filesystem::path destination_;
    std::ofstream stream_;
    bool committed_ = false;
};

}  // namespace texmint::engine
