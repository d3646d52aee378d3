// The size and first bytes of many files, read one after another the ordinary way: open, read,
// and (only where the read does not already tell) ask for the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/files.h"

namespace texmint::platform {

// One file to read.
struct HeadRequest {
    const std::filesystem::path::string_type* path = nullptr;
    std::size_t count = 0;  // bytes wanted from the start
    // The listing says it is a regular file: a read that comes back short then tells the
    // file's size, and no further question is asked. (A pipe's short read tells nothing.)
    bool listed_regular = false;
};

// What reading one file found.
struct FileHead {
    bool opened = false;                // the file could be opened for reading
    std::optional<std::uint64_t> size;  // its size in bytes
    // Its first bytes, fewer than asked only where the file ends; nothing when the read failed.
    std::optional<std::vector<std::uint8_t>> bytes;
    // The file, still open and positioned after `bytes`.
    std::optional<InputFile> rest;
};

// Reads one file's head, leaving the file open in `rest`.
FileHead read_head(const HeadRequest& request);

// One result per request, in order.
std::vector<FileHead> read_heads(std::span<const HeadRequest> requests);

}  // namespace texmint::platform
