// pixel_alpha: picks the format from the first bytes as the engine does, then hands the file
// to that format's check.
#include "intake/pixel_alpha.h"

#include <array>
#include <cstring>

#include "intake/pixel_reader.h"
#include "intake/probe.h"

namespace texmint::intake {
namespace {

enum class Format { kPng, kJpeg, kDds, kTga, kBmp, kUnknown };

// The engine's choice: PNG, JPEG and DDS by signature; TGA, which has none, by extension;
// then BMP by its weak "BM".
Format format_of(std::span<const std::uint8_t> head, std::string_view ext) {
    auto starts_with = [&](const char* signature, std::size_t length) {
        return head.size() >= length && std::memcmp(head.data(), signature, length) == 0;
    };
    if (starts_with("\x89PNG\r\n\x1a\n", 8)) return Format::kPng;
    if (starts_with("\xFF\xD8\xFF", 3)) return Format::kJpeg;
    if (starts_with("DDS ", 4)) return Format::kDds;
    if (ext == "tga") return Format::kTga;
    if (starts_with("BM", 2)) return Format::kBmp;
    return Format::kUnknown;
}

}  // namespace

AlphaKnowledge pixel_alpha(const std::filesystem::path& path, std::string_view ext) {
    auto file = platform::InputFile::open(path);
    if (!file) return std::nullopt;
    const std::optional<std::uint64_t> size = file->size();
    if (!size || *size > kEngineMaxFileBytes) return std::nullopt;
    PixelReader reader(*file, *size);
    const auto head = reader.peek_start(8);
    if (!head) return std::nullopt;
    const Format format = format_of(*head, ext);
    switch (format) {
        case Format::kJpeg:
            return false;  // no alpha channel
        case Format::kPng:
            return png_pixel_alpha(reader);
        case Format::kDds:
            return dds_pixel_alpha(reader);
        case Format::kTga:
            return tga_pixel_alpha(reader);
        case Format::kBmp:
            return bmp_pixel_alpha(reader);
        default:
            return std::nullopt;
    }
}

AlphaKnowledge checked_alpha(const std::filesystem::path& path, std::string_view ext,
                             AlphaKnowledge header) {
    if (header == false && ext != "dds") return false;
    return pixel_alpha(path, ext);
}

AlphaKnowledge resolved_alpha(const std::filesystem::path& path, std::string_view ext,
                              AlphaKnowledge header) {
    if (const AlphaKnowledge pixels = checked_alpha(path, ext, header)) return pixels;
    return header;
}

AlphaKnowledge resolved_alpha(const std::filesystem::path& path, std::string_view ext) {
    return resolved_alpha(path, ext, probe_header(path, ext).has_alpha);
}

}  // namespace texmint::intake
