/*
 * Loads a DDS file whole and finds where each of its levels lies, then decodes levels on request.
 * read_dds_levels checks the header in stages, each making the next one's reads possible: size and
 * magic, the DX10 extension, the kind of texture, the format, the dimensions. Only then does it
 * walk the levels, recording offsets into the bytes that DdsLevels keeps. decode_level needs
 * nothing but that structure, so the file is not opened again.
 */
#include "preview/dds_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "intake/dds_blocks.h"
#include "platform/files.h"

namespace texmint::preview {
namespace {

constexpr std::size_t kLegacyHeader = 128, kDx10Header = 148;
constexpr std::uint32_t kFourCCFlag = 0x4, kDepthFlag = 0x800000;
constexpr std::uint32_t kCubeMap = 0x200, kVolume = 0x200000;  // caps2
constexpr std::uint32_t kDimension1D = 2, kDimension2D = 3, kDimension3D = 4, kMiscCube = 0x4;
constexpr std::uint32_t kMaxSide = 16384;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

bool dds_magic(const std::uint8_t* p) {
    return std::memcmp(p, "DDS ", 4) == 0;
}

Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path,
                                             const std::string& subject) {
    auto file = platform::InputFile::open(path);
    if (!file) return make_error("Texture file was not found.");
    const auto size = file->size();
    // 2 GiB: a texture of the largest side at 4 bytes per texel takes 1 GiB, and its smaller
    // levels add about a third. The limit is applied before memory is reserved.
    constexpr std::uint64_t kMost = std::uint64_t{kMaxSide} * kMaxSide * 4 * 2;
    if (!size) return make_error(subject + " could not be read.");
    if (*size > kMost) return make_error(subject + " is too large to compare.");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    const auto got = file->read(bytes);
    // A short read fails too, for instance when the file shrinks after its size was taken.
    if (!got || *got != bytes.size()) return make_error(subject + " could not be read.");
    return bytes;
}

// Why the texture is not one 2D image, or nothing when it is.
std::optional<std::string> not_2d(const std::vector<std::uint8_t>& b, bool dx10) {
    const std::uint32_t caps2 = le32(&b[112]);
    if (caps2 & kCubeMap) return "a cube map";
    // The depth field counts only when its flag is set, and a depth of 1 still passes as a 2D
    // image.
    if ((caps2 & kVolume) || ((le32(&b[8]) & kDepthFlag) && le32(&b[24]) > 1)) {
        return "a volume texture";
    }
    if (!dx10) return std::nullopt;
    // After the DXGI number, the DX10 header holds the dimension, the misc flags and the array
    // size, 4 bytes each. `b` must therefore have all 148 bytes when `dx10` is set.
    const std::uint32_t dimension = le32(&b[kLegacyHeader + 4]);
    if (le32(&b[kLegacyHeader + 8]) & kMiscCube) return "a cube map";
    if (dimension == kDimension3D) return "a volume texture";
    if (dimension != kDimension1D && dimension != kDimension2D) return "not a 2D texture";
    if (le32(&b[kLegacyHeader + 12]) > 1) return "a texture array";
    return std::nullopt;
}

// The z of a unit vector with x and y stored as 0 to 255, stored the same way.
std::uint8_t normal_z(std::uint8_t x, std::uint8_t y) {
    // z is taken as pointing outwards, never negative. For x and y of 128 it is stored as 255; for
    // 255 and 255, which are too long for a unit vector, the square is held at 0 and z is stored
    // as 128.
    const double vx = x / 127.5 - 1, vy = y / 127.5 - 1;
    const double z = std::sqrt(std::max(0.0, 1.0 - vx * vx - vy * vy));
    return static_cast<std::uint8_t>(std::lround((z + 1) * 127.5));
}

}  // namespace

bool starts_as_dds(const std::filesystem::path& path) {
    auto file = platform::InputFile::open(path);
    std::array<std::uint8_t, 4> head{};
    if (!file) return false;
    const auto got = file->read(head);
    return got && *got == head.size() && dds_magic(head.data());
}

Result<DdsLevels> read_dds_levels(const std::filesystem::path& path, std::string_view subject) {
    const std::string who(subject);
    auto bytes = read_whole(path, who);
    if (!bytes) return bytes.failure();
    const std::vector<std::uint8_t>& b = *bytes;
    // The size is tested first, so the reads after it stay inside the buffer. 124 is the header's
    // own length as it records it, without the 4 bytes of magic.
    if (b.size() < kLegacyHeader || !dds_magic(b.data()) || le32(&b[4]) != 124) {
        return make_error(who + " is not a DDS file.");
    }
    const bool dx10 = (le32(&b[80]) & kFourCCFlag) && std::memcmp(&b[84], "DX10", 4) == 0;
    if (dx10 && b.size() < kDx10Header) return make_error(who + " is cut short inside its header.");
    if (const auto why = not_2d(b, dx10)) {
        return make_error(who + " is " + *why + "; only 2D textures can be compared.");
    }
    FormatReading reading = read_dds_format(std::span(b).first(dx10 ? kDx10Header : kLegacyHeader));
    if (!reading.format) {
        return make_error(who + " is in " + reading.name + ", a format that cannot be compared.");
    }
    const std::uint32_t height = le32(&b[12]), width = le32(&b[16]);
    if (width == 0 || height == 0) return make_error(who + " is a DDS file without pixels.");
    if (width > kMaxSide || height > kMaxSide) return make_error(who + " is too large to compare.");
    DdsLevels dds{std::move(*reading.format), {}, {}};
    // A count of 0 means that the file has just its top level.
    const std::uint32_t count = std::max<std::uint32_t>(1, le32(&b[28]));
    std::size_t offset = dx10 ? kDx10Header : kLegacyHeader;
    std::uint32_t w = width, h = height;
    // The header's count is only an upper bound: sides of at most 16384 reach 1 x 1 by the
    // fifteenth level, where the loop stops.
    for (std::uint32_t i = 0; i < count && i < 32; ++i) {
        const auto size =
            static_cast<std::size_t>(intake::dds_level_bytes(dds.format.layout, w, h));
        // One incomplete level fails the whole file; the levels before it are not returned.
        if (offset + size > b.size()) {
            return make_error(who + " is cut short: level " + std::to_string(i) + " is missing.");
        }
        dds.levels.push_back({w, h, offset, size});
        offset += size;
        if (w == 1 && h == 1) break;
        // Sides halve rounding down and stop at 1 separately: 5 x 2, then 2 x 1, then 1 x 1.
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    // The bytes are moved last because `b` refers to them throughout the loop. The levels hold
    // offsets, not pointers, so they stay valid.
    dds.bytes = std::move(*bytes);
    return dds;
}

intake::DecodedImage decode_level(const DdsLevels& dds, std::size_t index) {
    // An index past the last level throws instead of reading outside the list.
    const DdsLevel& level = dds.levels.at(index);
    intake::DecodedImage image =
        intake::decode_dds_level(dds.format.layout, level.width, level.height,
                                 std::span(dds.bytes).subspan(level.offset, level.size));
    const ColourChannels channels = dds.format.colour;
    if (channels != ColourChannels::kGrey && channels != ColourChannels::kNormalXy) return image;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        std::uint8_t* t = &image.rgba[i];
        if (channels == ColourChannels::kGrey) {
            // The one stored channel is in red; copying it makes the picture grey instead of red,
            // and gives a source of this kind equal channels.
            t[1] = t[2] = t[0];
        } else {
            // The format stores no z. It matters when this file is the source, since vector_texel
            // reads all three channels.
            t[2] = normal_z(t[0], t[1]);
        }
    }
    return image;
}

}  // namespace texmint::preview
