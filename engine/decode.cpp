#include "decode.h"

#include <cstring>

#include "bmp.h"
#include "dds_read.h"
#include "image_codec.h"
#include "tga.h"

namespace texmint::engine {
namespace {

bool starts_with(std::span<const std::uint8_t> file, const char* signature, std::size_t length) {
    return file.size() >= length && std::memcmp(file.data(), signature, length) == 0;
}

}  // namespace

Result<Image> decode_image(std::span<const std::uint8_t> file, std::string_view extension,
                           RowReceiver* receiver) {
    if (starts_with(file, "\x89PNG\r\n\x1a\n", 8)) return decode_png(file, receiver);
    if (starts_with(file, "\xFF\xD8\xFF", 3)) return decode_jpeg(file, receiver);
    if (starts_with(file, "DDS ", 4)) return decode_dds(file);
    // TGA has no signature and "BM" is a weak one: the extension decides between them.
    if (extension == "tga") return decode_tga(file);
    if (starts_with(file, "BM", 2)) return decode_bmp(file);
    if (file.empty()) return make_error("the file is empty");
    return make_error("not a PNG, JPEG, TGA, BMP or DDS image");
}

}  // namespace texmint::engine
