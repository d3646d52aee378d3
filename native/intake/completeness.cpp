/*
 * Tells a whole image file from one cut short by its container structure alone, without decoding a
 * pixel. The first eight bytes choose the check: a PNG is walked chunk by chunk, a JPEG is
 * searched near its end for a closing marker, and another readable, non-empty file passes. Both
 * checks carry on from where that first read left the file position, so nothing may move it in
 * between.
 */
#include "intake/completeness.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"

namespace texmint::intake {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint64_t kJpegTail = 4096;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool read_exactly(platform::InputFile& file, std::span<std::uint8_t> out) {
    const auto read = file.read(out);
    return read && *read == out.size();
}

// Chunk by chunk (length, type, data, checksum) from the signature to IEND.
bool png_complete(platform::InputFile& file, std::uint64_t size) {
    std::array<std::uint8_t, 8> head{};
    std::uint64_t at = kPngSignature.size();
    for (;;) {
        if (!read_exactly(file, head)) return false;
        const std::uint64_t length = be32(head.data());
        const bool end = head[4] == 'I' && head[5] == 'E' && head[6] == 'N' && head[7] == 'D';
        // Eight bytes of length and type, the data, then a 4-byte checksum. An IEND straight after
        // the signature gives 8 + 8 + 0 + 4 = 20. The size test precedes the IEND test, so a file
        // cut inside the last checksum still fails.
        at += 8 + length + 4;
        if (at > size) return false;
        if (end) return true;
        if (!file.skip(length + 4)) return false;
    }
}

// `at`: where the file stands now (past its first bytes).
bool jpeg_complete(platform::InputFile& file, std::uint64_t size, std::uint64_t at) {
    const std::uint64_t tail = std::min(size - at, kJpegTail);
    // With 10000 bytes and `at` 8, this skips 5896 and leaves the last 4096 to read.
    if (tail < 2 || !file.skip(size - at - tail)) return false;
    std::vector<std::uint8_t> bytes(tail);
    if (!read_exactly(file, bytes)) return false;
    for (std::size_t i = bytes.size() - 1; i > 0; --i) {
        if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) return true;
    }
    return false;
}

}  // namespace

bool looks_complete(const std::filesystem::path& path) {
    auto file = platform::InputFile::open(path);
    if (!file) return false;
    const auto size = file->size();
    if (!size || *size == 0) return false;
    std::array<std::uint8_t, 8> start{};
    const auto read = file->read(start);
    if (!read) return false;
    if (*read == start.size() && start == kPngSignature) return png_complete(*file, *size);
    if (*read >= 2 && start[0] == 0xFF && start[1] == 0xD8) {
        return jpeg_complete(*file, *size, *read);
    }
    return true;
}

}  // namespace texmint::intake
