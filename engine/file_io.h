// Reading whole inputs, and writing outputs so that a failed run leaves nothing half-written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "result.h"

namespace texmint::engine {

// A whole input file, mapped into memory where the system allows it (no copy, no zeroed buffer,
// pages read as they are touched), else read into a buffer.
class InputFile {
  public:
    // The file, or why it cannot be read. Files above `max_bytes` are refused unread.
    static Result<InputFile> open(const std::filesystem::path& path, std::uintmax_t max_bytes);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

    // Lets the system take back the memory of the bytes before `offset` (whole pages of a
    // mapping; a read buffer keeps them). They stay readable: a later read brings them back from
    // the file.
    void release_before(std::size_t offset);

  private:
    InputFile() = default;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::uint8_t> buffer_;  // when not mapped
};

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
