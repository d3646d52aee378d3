// The size and first bytes of many files, read together. Where the system takes many
// requests in one call (io_uring on Linux), a batch of files costs a few system calls
// instead of four per file; elsewhere, or where that is refused, the files are read one
// after another. Both ways give the same results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace texmint::platform {

// One file of a batch: the entry `name` of `folder`, whose whole path is `path`; or, without
// a folder, `path` alone.
struct HeadRequest {
    const FolderListing* folder = nullptr;
    const std::filesystem::path::string_type* name = nullptr;
    const std::filesystem::path::string_type* path = nullptr;
    std::size_t count = 0;  // bytes wanted from the start
    // The listing says it is a regular file. Only such files are read in a batch: reading a
    // pipe there would take its data before the one-by-one reading could.
    bool listed_regular = false;
};

// What reading one file found.
struct FileHead {
    bool opened = false;                // the file could be opened for reading
    std::optional<std::uint64_t> size;  // its size as the open file's metadata gives it
    // Its first bytes, fewer than asked only where the file ends; nothing when the read failed.
    std::optional<std::vector<std::uint8_t>> bytes;
    // The file, still open and positioned after `bytes`, when the reading left it open.
    std::optional<InputFile> rest;
};

// Reads batches of file heads. Not for use by two threads at once.
class HeadReader {
  public:
    // The most requests one call to `read` takes.
    static constexpr std::size_t kMaxBatch = 64;

    // `batched` false: always one file after another (what systems without batching do).
    explicit HeadReader(bool batched = true);
    ~HeadReader();
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    // One result per request, in order; at most kMaxBatch requests.
    std::vector<FileHead> read(std::span<const HeadRequest> requests);

    // Whether batches go to the system together (else one file after another).
    bool batching() const { return ring_ != nullptr; }

  private:
    struct Ring;
#ifndef _WIN32
    // For batched reading: the folder descriptor to open `request` relative to and the name
    // to open there.
    static std::pair<int, const char*> where(const HeadRequest& request);
#endif

    std::unique_ptr<Ring> ring_;  // nothing: one after another
};

// Reads one file's head on its own, leaving the file open in `rest`.
FileHead read_head(const HeadRequest& request);

}  // namespace texmint::platform
