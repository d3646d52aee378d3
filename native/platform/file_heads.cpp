// Reading file heads one file after another, on every system; the batched reading falls
// back to it.
#include "platform/file_heads.h"

#include <cassert>

namespace texmint::platform {

FileHead read_head(const HeadRequest& request) {
    assert(request.path != nullptr && (request.folder == nullptr || request.name != nullptr));
    FileHead head;
    auto file = request.folder ? request.folder->open_file(*request.name, *request.path)
                               : InputFile::open(*request.path);
    if (!file) return head;
    head.opened = true;
    head.size = file->size();
    std::vector<std::uint8_t> bytes(request.count);
    if (const auto got = file->read(bytes)) {
        bytes.resize(*got);
        head.bytes = std::move(bytes);
    }
    head.rest = std::move(file);
    return head;
}

#ifndef TEXMINT_HAVE_IO_URING

struct HeadReader::Ring {};

HeadReader::HeadReader(bool) {}

HeadReader::~HeadReader() = default;

std::vector<FileHead> HeadReader::read(std::span<const HeadRequest> requests) {
    assert(requests.size() <= kMaxBatch);
    std::vector<FileHead> heads;
    heads.reserve(requests.size());
    for (const HeadRequest& request : requests) heads.push_back(read_head(request));
    return heads;
}

#endif

}  // namespace texmint::platform
