// pixel_stats: the image decoded by stb_image straight from the file (read as the decoder asks
// for it), or a DDS file's top level by its own reader, and every texel counted once.
#include "intake/pixel_stats.h"

#include <array>
#include <cstring>
#include <memory>

#include "intake/dds_texels.h"
#include "intake/pixel_reader.h"
#include "platform/files.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace texmint::intake {
namespace {

// A stored component as the vector component it encodes, -1 to 1.
struct VectorTable {
    std::array<float, 256> component{};
    VectorTable() {
        for (int i = 0; i < 256; ++i) component[i] = 2.0f * float(i) / 255.0f - 1.0f;
    }
};

struct Source {
    platform::InputFile file;
    bool ended = false;
};

int read_callback(void* user, char* data, int size) {
    auto* source = static_cast<Source*>(user);
    const auto got = source->file.read(
        std::span(reinterpret_cast<std::uint8_t*>(data), static_cast<std::size_t>(size)));
    if (!got || *got < static_cast<std::size_t>(size)) source->ended = true;
    return got ? static_cast<int>(*got) : 0;
}

void skip_callback(void* user, int count) {
    auto* source = static_cast<Source*>(user);
    if (count > 0 && !source->file.skip(static_cast<std::uint64_t>(count))) source->ended = true;
}

int eof_callback(void* user) {
    return static_cast<Source*>(user)->ended ? 1 : 0;
}

constexpr stbi_io_callbacks kCallbacks{read_callback, skip_callback, eof_callback};

std::optional<platform::InputFile> open(const std::filesystem::path& path) {
    return platform::InputFile::open(path);
}

}  // namespace

void PixelStats::add(std::span<const std::uint8_t> rgba) {
    static const VectorTable table;
    constexpr float kLow = 0.9f * 0.9f, kHigh = 1.1f * 1.1f;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float x = table.component[rgba[i]], y = table.component[rgba[i + 1]];
        const float z = table.component[rgba[i + 2]];
        const float length2 = x * x + y * y + z * z;
        unit_vectors += z >= 0.0f && length2 >= kLow && length2 <= kHigh;
        blue_sum += rgba[i + 2] / 255.0;
        const std::uint8_t a = rgba[i + 3];
        binary_alpha += a == 0 || a == 255;
        transparent += a < 255;
        ++texels;
    }
}

namespace {

// Decodes the file and hands its RGBA texels to `use` (width, height, bytes); false when it
// cannot be read or is too large.
template <class Use>
bool with_pixels(const std::filesystem::path& path, const Use& use) {
    // The size first, from the header: an image too large is not decoded.
    {
        auto file = open(path);
        if (!file) return false;
        Source source{std::move(*file)};
        int width = 0, height = 0, channels = 0;
        if (!stbi_info_from_callbacks(&kCallbacks, &source, &width, &height, &channels)) {
            return false;
        }
        if (width <= 0 || height <= 0 ||
            std::uint64_t(width) * std::uint64_t(height) > kMaxStatsTexels) {
            return false;
        }
    }
    auto file = open(path);
    if (!file) return false;
    Source source{std::move(*file)};
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_callbacks(&kCallbacks, &source, &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels) return false;
    use(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
        std::span<const std::uint8_t>(pixels.get(), std::size_t(width) * height * 4));
    return true;
}

}  // namespace

std::optional<DecodedImage> decode_rgba(const std::filesystem::path& path) {
    DecodedImage image;
    const bool read = with_pixels(path, [&](std::uint32_t w, std::uint32_t h, auto texels) {
        image.width = w, image.height = h;
        image.rgba.assign(texels.begin(), texels.end());
    });
    if (!read) return std::nullopt;
    return image;
}

namespace {

// A DDS file's top level (stb_image reads no DDS); nothing for other files, and for DDS files
// in formats the statistics do not take (dds_texels.h).
std::optional<DecodedImage> dds_pixels(const std::filesystem::path& path) {
    auto file = open(path);
    if (!file) return std::nullopt;
    const std::optional<std::uint64_t> size = file->size();
    if (!size || *size > kEngineMaxFileBytes) return std::nullopt;
    PixelReader reader(*file, *size);
    const auto head = reader.peek_start(4);
    if (!head || head->size() < 4 || std::memcmp(head->data(), "DDS ", 4) != 0) {
        return std::nullopt;
    }
    return dds_top_texels(reader, kMaxStatsTexels);
}

}  // namespace

std::optional<PixelStats> pixel_stats(const std::filesystem::path& path) {
    PixelStats stats;
    if (const auto dds = dds_pixels(path)) {
        stats.add(dds->rgba);
        return stats;
    }
    if (!with_pixels(path, [&](std::uint32_t, std::uint32_t, auto texels) { stats.add(texels); })) {
        return std::nullopt;
    }
    return stats;
}

}  // namespace texmint::intake
