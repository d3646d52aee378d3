// PNG and JPEG through the system libraries: libspng and libjpeg-turbo.
#include <spng.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image_codec.h"
#include "jpeg_size.h"

namespace texmint::engine {
namespace {

// Deflate cannot expand data by more than about 1032:1; a PNG whose pixels would need more than
// that from its own size is lying about its dimensions, and is refused before anything is
// allocated for them.
constexpr std::uint64_t kMaxInflateRatio = 1100;

constexpr int kPreviewCompressionLevel = 2;

// More progressive scans than any encoder writes; beyond it a file is a decoding-time bomb.
constexpr int kMaxJpegScans = 500;

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

Error png_error(int code) {
    return make_error(std::string("bad PNG: ") + spng_strerror(code));
}

std::uint64_t png_raw_size(const spng_ihdr& ihdr) {
    int channels = 1;
    if (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
    if (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
    const std::uint64_t row_bits = std::uint64_t{ihdr.width} * channels * ihdr.bit_depth;
    return std::uint64_t{ihdr.height} * (1 + (row_bits + 7) / 8);
}

// Rows are reported in batches: each report may start work on other threads.
constexpr std::uint32_t kRowsPerReport = 16;

// Decodes row by row, reporting progress; interlaced images have their rows final only at the
// end, so they are decoded whole.
int decode_png_rows(spng_ctx* ctx, const spng_ihdr& ihdr, Image& image, RowReceiver* receiver) {
    if (!receiver || ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        return spng_decode_image(ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_RGBA8,
                                 SPNG_DECODE_TRNS);
    }
    if (int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                                   SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE)) {
        return rc;
    }
    const std::size_t stride = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const int rc = spng_decode_row(ctx, image.rgba.data() + y * stride, stride);
        if (rc != 0 && rc != SPNG_EOI) return rc;
        if ((y + 1) % kRowsPerReport == 0 && y + 1 < image.height)
            receiver->rows_done(image, y + 1);
    }
    return 0;
}

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> file, RowReceiver* receiver) {
    SpngContext ctx(spng_ctx_new(0));
    if (!ctx) return make_error("out of memory while reading a PNG");
    spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
    spng_set_chunk_limits(ctx.get(), file.size(), file.size());
    spng_set_png_buffer(ctx.get(), file.data(), file.size());

    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return png_error(rc);
    if (auto problem = dimension_problem(ihdr.width, ihdr.height)) return make_error(*problem);
    if (png_raw_size(ihdr) > std::uint64_t{file.size()} * kMaxInflateRatio) {
        return make_error("bad PNG: the file is far too small for its stated size (truncated?)");
    }
    Image image = make_image(ihdr.width, ihdr.height);
    if (int rc = decode_png_rows(ctx.get(), ihdr, image, receiver)) {
        if (receiver) receiver->abandon();
        return png_error(rc);
    }
    return image;
}

Result<std::vector<std::uint8_t>> encode_png(const Image& image) {
    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return make_error("out of memory while writing a PNG");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Previews are written once and shown at once: fast compression beats the last few percent.
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kPreviewCompressionLevel);
    spng_ihdr ihdr{};
    ihdr.width = image.width;
    ihdr.height = image.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return png_error(rc);
    if (int rc = spng_encode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE)) {
        return png_error(rc);
    }
    std::size_t length = 0;
    int rc = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &rc);
    if (!buffer) return png_error(rc);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> png(bytes, bytes + length);
    std::free(buffer);
    return png;
}

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are tolerated, except a file that ends early: the library would fill in grey.
void jpeg_warning(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpeg_fail(cinfo);
}

void jpeg_limit_scans(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxJpegScans) {
        std::snprintf(reinterpret_cast<JpegErrors*>(cinfo->err)->message, JMSG_LENGTH_MAX,
                      "more than %d progressive scans", kMaxJpegScans);
        std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
    }
}

// Adobe writes CMYK inverted (0 = full ink); the product gives the RGB the file means.
void cmyk_row_to_rgba(const std::uint8_t* cmyk, std::uint8_t* rgba, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
        const unsigned k = cmyk[3];
        for (int c = 0; c < 3; ++c) rgba[c] = static_cast<std::uint8_t>((cmyk[c] * k + 127) / 255);
        rgba[3] = 255;
    }
}

// Everything between setjmp and the library's last call lives in plain structs or was built
// before the jump point, so a failing file unwinds nothing that needs a destructor.
bool jpeg_decode_into(jpeg_decompress_struct& cinfo, JpegErrors& errors, std::uint64_t file_size,
                      Image& image, std::vector<std::uint8_t>& row, RowReceiver* receiver) {
    if (setjmp(errors.jump)) return false;
    jpeg_read_header(&cinfo, TRUE);
    if (auto problem = dimension_problem(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(errors.message, JMSG_LENGTH_MAX, "%s", problem->c_str());
        return false;
    }
    if (auto problem =
            jpeg_size_problem(cinfo.image_width, cinfo.image_height, file_size, cinfo.arith_code)) {
        std::snprintf(errors.message, JMSG_LENGTH_MAX, "%s", problem->c_str());
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    image = make_image(cinfo.output_width, cinfo.output_height);
    if (cmyk) row.resize(std::size_t{image.width} * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* target =
            image.rgba.data() + std::size_t{cinfo.output_scanline} * image.width * 4;
        JSAMPROW rows[1] = {cmyk ? row.data() : target};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (cmyk) cmyk_row_to_rgba(row.data(), target, image.width);
        const std::uint32_t done = cinfo.output_scanline;
        if (receiver && done % kRowsPerReport == 0 && done < image.height) {
            receiver->rows_done(image, done);
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

Result<Image> decode_jpeg(std::span<const std::uint8_t> file, RowReceiver* receiver) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_fail;
    errors.manager.emit_message = jpeg_warning;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpeg_limit_scans;
    Image image;
    std::vector<std::uint8_t> row;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return make_error(std::string("bad JPEG: ") + errors.message);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    const bool ok = jpeg_decode_into(cinfo, errors, file.size(), image, row, receiver);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        if (receiver) receiver->abandon();
        return make_error(std::string("bad JPEG: ") + errors.message);
    }
    return image;
}

const char* codec_backend_name() {
    return "libspng + libjpeg-turbo";
}

}  // namespace texmint::engine
