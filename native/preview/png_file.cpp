/*
 * Streams an RGBA image into a PNG file as signature, IHDR, IDAT chunks and IEND, in that order,
 * as the format demands. write_png filters one row at a time and hands it to ImageData, which
 * compresses it and writes a chunk whenever deflate yields bytes, so the compressed image is never
 * held whole. Compression errors come back through the bool results, while write errors stay in
 * the stream's state until the final flush tests it.
 */
#include "preview/png_file.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace texmint::preview {
namespace {

// PNG stores its integers with the highest byte first: 300 (0x12C) goes out as 00 00 01 2C.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One chunk: length, type, data, and the CRC of type and data.
void write_chunk(std::ofstream& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
    std::vector<std::uint8_t> head;
    put_be32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // The type's CRC is carried on into the data. Empty chunks must skip this call, because crc32
    // given a null buffer returns its starting value and the type's CRC would be lost.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    std::vector<std::uint8_t> tail;
    put_be32(tail, static_cast<std::uint32_t>(crc));
    out.write(reinterpret_cast<const char*>(head.data()),
              static_cast<std::streamsize>(head.size()));
    if (size > 0)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.write(reinterpret_cast<const char*>(tail.data()),
              static_cast<std::streamsize>(tail.size()));
}

// Deflates rows into IDAT chunks as the compressed bytes come.
class ImageData {
  public:
    explicit ImageData(std::ofstream& out) : out_(out) {
        ok_ = deflateInit(&stream_, Z_BEST_SPEED) == Z_OK;
    }
    ~ImageData() { deflateEnd(&stream_); }
    // A copy would share zlib's internal state, and both destructors would end it.
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    bool add(const std::vector<std::uint8_t>& bytes) {
        return pump(bytes.data(), bytes.size(), Z_NO_FLUSH);
    }
    // Call once, after the last row: it drains what deflate still holds back and closes the zlib
    // stream.
    bool finish() { return pump(nullptr, 0, Z_FINISH); }

  private:
    bool pump(const std::uint8_t* data, std::size_t size, int flush) {
        if (!ok_) return false;
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        // A completely filled buffer may mean more output is waiting, so deflate is called again;
        // when finishing, the loop also runs on until zlib reports the end of the stream.
        do {
            stream_.next_out = buffer_.data();
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR) return ok_ = false;
            // With 65000 of the 65536 bytes still free, 536 were made.
            const std::size_t made = buffer_.size() - stream_.avail_out;
            if (made > 0) write_chunk(out_, "IDAT", buffer_.data(), made);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    }

    std::ofstream& out_;
    z_stream stream_{};
    bool ok_ = false;
    std::array<std::uint8_t, 1 << 16> buffer_{};
};

}  // namespace

Status write_png(const intake::DecodedImage& image, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return make_error("Could not write the preview image.");
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.write(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    std::vector<std::uint8_t> header;
    put_be32(header, image.width);
    put_be32(header, image.height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, no interlace
    write_chunk(out, "IHDR", header.data(), header.size());
    {
        ImageData data(out);
        const std::size_t stride = std::size_t{image.width} * 4;
        std::vector<std::uint8_t> row(stride + 1);
        row[0] = 1;  // Sub: each byte less the byte of the texel to its left
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const std::uint8_t* texels = image.rgba.data() + y * stride;
            for (std::size_t i = 0; i < stride; ++i) {
                // The difference wraps modulo 256, as PNG filters do: 10 after 250 is stored as
                // 16. The first texel has no left neighbour and is stored unchanged.
                row[i + 1] = static_cast<std::uint8_t>(texels[i] - (i >= 4 ? texels[i - 4] : 0));
            }
            if (!data.add(row)) return make_error("Could not write the preview image.");
        }
        if (!data.finish()) return make_error("Could not write the preview image.");
    }
    write_chunk(out, "IEND", nullptr, 0);
    if (!out.flush()) return make_error("Could not write the preview image.");
    return Done{};
}

}  // namespace texmint::preview
