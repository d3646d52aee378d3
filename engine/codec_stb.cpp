// PNG and JPEG through the header-only stb codecs (the Windows build's backend).
#include <cstdlib>
#include <cstring>
#include <string>

#include "image_codec.h"
#include "jpeg_size.h"
#include "jpeg_tables.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS TEXMINT_ENGINE_MAX_SIDE
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace texmint::engine {
namespace {

// Deflate cannot expand data by more than about 1032:1: a PNG stating more pixels than that is
// refused before stb allocates for them.
constexpr std::uint64_t kMaxInflateRatio = 1100;

Result<Image> decode_with_stb(std::span<const std::uint8_t> file, const char* kind) {
    if (file.size() > static_cast<std::size_t>(INT32_MAX)) {
        return make_error(std::string("bad ") + kind + ": the file is too large");
    }
    const int length = static_cast<int>(file.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(file.data(), length, &width, &height, &channels)) {
        return make_error(std::string("bad ") + kind + ": " + stbi_failure_reason());
    }
    if (auto problem = dimension_problem(width, height)) return make_error(*problem);
    const std::uint64_t texels = std::uint64_t(width) * std::uint64_t(height);
    if (std::strcmp(kind, "PNG") == 0 && texels > std::uint64_t{file.size()} * kMaxInflateRatio) {
        return make_error("bad PNG: the file is far too small for its stated size (truncated?)");
    }
    if (std::strcmp(kind, "JPEG") == 0) {
        // stb_image reads Huffman-coded files only.
        if (auto problem =
                jpeg_size_problem(static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height), file.size(), false)) {
            return make_error("bad JPEG: " + *problem);
        }
    }
    stbi_uc* pixels = stbi_load_from_memory(file.data(), length, &width, &height, &channels, 4);
    if (!pixels) return make_error(std::string("bad ") + kind + ": " + stbi_failure_reason());
    Image image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.rgba.assign(pixels, pixels + image.texel_count() * 4);
    stbi_image_free(pixels);
    return image;
}

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> file, RowReceiver*) {
    if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        return make_error("bad PNG: the PNG signature is missing");
    }
    return decode_with_stb(file, "PNG");
}

Result<Image> decode_jpeg(std::span<const std::uint8_t> file, RowReceiver*) {
    if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8) {
        return make_error("bad JPEG: the JPEG start marker is missing");
    }
    if (auto problem = jpeg_structure_problem(file)) return make_error("bad JPEG: " + *problem);
    return decode_with_stb(file, "JPEG");
}

Result<std::vector<std::uint8_t>> encode_png(const Image& image) {
    std::vector<std::uint8_t> png;
    const int stride = static_cast<int>(image.width * 4);
    if (!stbi_write_png_to_func(append_bytes, &png, static_cast<int>(image.width),
                                static_cast<int>(image.height), 4, image.rgba.data(), stride)) {
        return make_error("could not encode the PNG");
    }
    return png;
}

const char* codec_backend_name() {
    return "stb_image";
}

}  // namespace texmint::engine
