#include "platform/file_heads.h"

#include <cassert>
#include <memory>

namespace texmint::platform {

FileHead read_head(const HeadRequest& request) {
    assert(request.path != nullptr);
    FileHead head;
    auto file = InputFile::open(*request.path);
    if (!file) return head;
    head.opened = true;
    // Read into room that is not cleared first (most files fill only a little of it), then keep
    // what came.
    const auto room = std::make_unique_for_overwrite<std::uint8_t[]>(request.count);
    if (const auto got = file->read(std::span(room.get(), request.count))) {
        // A regular file read short has ended: that is its size.
        if (request.listed_regular && *got < request.count) head.size = *got;
        head.bytes = std::vector<std::uint8_t>(room.get(), room.get() + *got);
    }
    if (!head.size) head.size = file->size();
    head.rest = std::move(file);
    return head;
}

std::vector<FileHead> read_heads(std::span<const HeadRequest> requests) {
    std::vector<FileHead> heads;
    heads.reserve(requests.size());
    for (const HeadRequest& request : requests) heads.push_back(read_head(request));
    return heads;
}

}  // namespace texmint::platform
