// The pixel check of PNG files, as the engine reads them (8-bit RGBA, the tRNS chunk
// applied): the alpha samples of grey-alpha and RGBA images, the tRNS alpha of the palette
// entries an indexed image uses, and the pixels of grey and RGB images that match their tRNS
// colour. Rows are inflated and unfiltered one at a time (pass by pass when interlaced: the
// order of pixels does not matter here), and reading stops at the first transparent pixel.
// Checksums are not verified.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "intake/pixel_reader.h"

namespace texmint::intake {
namespace {

constexpr std::uint64_t kMaxInflateRatio = 1100;  // the engine's guard against lying sizes
constexpr std::uint8_t kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6;

struct Ihdr {
    std::uint32_t width = 0, height = 0;
    std::uint8_t depth = 0, colour = 0, interlace = 0;
};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t be16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 8 | p[1];
}

unsigned channels(std::uint8_t colour) {
    switch (colour) {
        case kRgb:
            return 3;
        case kGreyAlpha:
            return 2;
        case kRgba:
            return 4;
        default:
            return 1;
    }
}

bool valid(const Ihdr& h) {
    const auto d = h.depth;
    switch (h.colour) {
        case kGrey:
            return d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
        case kIndexed:
            return d == 1 || d == 2 || d == 4 || d == 8;
        case kRgb:
        case kGreyAlpha:
        case kRgba:
            return d == 8 || d == 16;
        default:
            return false;
    }
}

std::uint64_t raw_size(const Ihdr& h) {
    const std::uint64_t row_bits = std::uint64_t{h.width} * channels(h.colour) * h.depth;
    return std::uint64_t{h.height} * (1 + (row_bits + 7) / 8);
}

// A 16-bit sample as the engine's 8-bit RGBA output holds it: its high byte.
std::uint8_t to_8_bits(std::uint32_t sample) {
    return static_cast<std::uint8_t>(sample >> 8);
}

// What decides the alpha of a pixel, from the chunks before the image data.
struct Transparency {
    std::vector<std::uint8_t> palette_alpha;  // indexed: per entry, 255 beyond tRNS
    std::optional<std::array<std::uint32_t, 3>>
        key;  // grey (first) or RGB samples that are transparent
};

// The alpha of every pixel of one unfiltered row of `width` pixels, into the tally.
void tally_row(const Ihdr& h, const Transparency& t, const std::uint8_t* row, std::uint32_t width,
               AlphaTally& tally) {
    const bool wide = h.depth == 16;
    auto sample = [&](std::size_t i) -> std::uint32_t {  // the i-th sample of the row
        if (wide) return be16(row + 2 * i);
        if (h.depth == 8) return row[i];
        const std::size_t bit = i * h.depth;
        return (row[bit / 8] >> (8 - h.depth - bit % 8)) & ((1u << h.depth) - 1);
    };
    const unsigned n = channels(h.colour);
    for (std::uint32_t x = 0; x < width; ++x) {
        switch (h.colour) {
            case kGreyAlpha:
            case kRgba: {
                const std::uint32_t a = sample(std::size_t{x} * n + n - 1);
                tally.add(wide ? to_8_bits(a) : static_cast<std::uint8_t>(a));
                break;
            }
            case kIndexed: {
                const std::uint32_t index = sample(x);
                tally.add(index < t.palette_alpha.size() ? t.palette_alpha[index] : 255);
                break;
            }
            case kGrey:
                tally.add(sample(x) == (*t.key)[0] ? 0 : 255);
                break;
            case kRgb: {
                const bool match = sample(3 * x) == (*t.key)[0] &&
                                   sample(3 * x + 1) == (*t.key)[1] &&
                                   sample(3 * x + 2) == (*t.key)[2];
                tally.add(match ? 0 : 255);
                break;
            }
        }
    }
}

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes a row's filter in place, `previous` being the row above (zeros for the first).
bool unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
              std::size_t bpp) {
    switch (type) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = bpp; i < size; ++i) row[i] += row[i - bpp];
            return true;
        case 2:
            for (std::size_t i = 0; i < size; ++i) row[i] += previous[i];
            return true;
        case 3:
            for (std::size_t i = 0; i < size; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                row[i] += static_cast<std::uint8_t>((left + previous[i]) / 2);
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < size; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int upper_left = i >= bpp ? previous[i - bpp] : 0;
                row[i] += static_cast<std::uint8_t>(paeth(left, previous[i], upper_left));
            }
            return true;
        default:
            return false;
    }
}

// The image data: the concatenated IDAT chunks, inflated on demand.
class ImageData {
  public:
    ImageData(PixelReader& reader, std::uint32_t first_length)
        : reader_(reader), chunk_left_(first_length) {
        stream_.zalloc = Z_NULL;
        stream_.zfree = Z_NULL;
        stream_.opaque = Z_NULL;
        ready_ = inflateInit(&stream_) == Z_OK;
    }
    ~ImageData() {
        if (ready_) inflateEnd(&stream_);
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Fills `out` entirely; false when the data ends first or is broken.
    bool inflate_into(std::span<std::uint8_t> out) {
        if (!ready_) return false;
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0 && !feed()) return false;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) return stream_.avail_out == 0;
            if (status != Z_OK && status != Z_BUF_ERROR) return false;
        }
        return true;
    }

  private:
    // Hands the next compressed bytes to zlib, moving on to the next IDAT chunk when one ends.
    bool feed() {
        while (chunk_left_ == 0) {
            std::array<std::uint8_t, 12> between{};  // the CRC, the next chunk's length and type
            if (!reader_.read(between)) return false;
            if (std::memcmp(&between[8], "IDAT", 4) != 0) return false;
            chunk_left_ = be32(&between[4]);
        }
        const auto piece = reader_.next(chunk_left_);
        if (!piece || piece->empty()) return false;
        chunk_left_ -= static_cast<std::uint32_t>(piece->size());
        stream_.next_in = const_cast<Bytef*>(piece->data());
        stream_.avail_in = static_cast<uInt>(piece->size());
        return true;
    }

    PixelReader& reader_;
    std::uint32_t chunk_left_;
    z_stream stream_{};
    bool ready_ = false;
};

struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

AlphaKnowledge scan_image(const Ihdr& h, const Transparency& t, ImageData& data) {
    const std::size_t bits_per_pixel = std::size_t{channels(h.colour)} * h.depth;
    const std::size_t bpp = std::max<std::size_t>(1, bits_per_pixel / 8);
    const std::vector<Pass> passes = h.interlace ? std::vector<Pass>(kAdam7.begin(), kAdam7.end())
                                                 : std::vector<Pass>{{0, 0, 1, 1}};
    AlphaTally tally(ZeroAlpha::kTransparent);
    for (const Pass& pass : passes) {
        if (h.width <= pass.x0 || h.height <= pass.y0) continue;
        const std::uint32_t width = (h.width - pass.x0 + pass.dx - 1) / pass.dx;
        const std::uint32_t height = (h.height - pass.y0 + pass.dy - 1) / pass.dy;
        const std::size_t size = (width * bits_per_pixel + 7) / 8;
        std::vector<std::uint8_t> row(1 + size), previous(1 + size, 0);
        for (std::uint32_t y = 0; y < height; ++y) {
            if (!data.inflate_into(row)) return std::nullopt;
            if (!unfilter(row[0], row.data() + 1, previous.data() + 1, size, bpp)) {
                return std::nullopt;
            }
            tally_row(h, t, row.data() + 1, width, tally);
            if (tally.settled()) return true;
            std::swap(row, previous);
        }
    }
    return tally.transparent();
}

}  // namespace

AlphaKnowledge png_pixel_alpha(PixelReader& reader) {
    if (reader.size() > kEngineMaxFileBytes) return std::nullopt;
    std::array<std::uint8_t, 8 + 8 + 13> start{};
    if (!reader.read(start)) return std::nullopt;
    if (std::memcmp(start.data(), "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(&start[12], "IHDR", 4) != 0 || be32(&start[8]) != 13) {
        return std::nullopt;
    }
    const std::uint8_t* ihdr = &start[16];
    Ihdr h{be32(ihdr), be32(ihdr + 4), ihdr[8], ihdr[9], ihdr[12]};
    if (!engine_reads_size(h.width, h.height) || !valid(h) || ihdr[10] != 0 || ihdr[11] != 0 ||
        h.interlace > 1) {
        return std::nullopt;
    }
    if (raw_size(h) > reader.size() * kMaxInflateRatio) return std::nullopt;
    if (!reader.skip(4)) return std::nullopt;  // IHDR's CRC

    Transparency transparency;
    std::size_t palette_entries = 0;
    bool has_trns = false;
    while (true) {
        std::array<std::uint8_t, 8> chunk{};
        if (!reader.read(chunk)) return std::nullopt;
        const std::uint32_t length = be32(chunk.data());
        const std::string_view type(reinterpret_cast<const char*>(&chunk[4]), 4);
        if (type == "IDAT") {
            const bool opaque_palette =
                h.colour == kIndexed &&
                std::all_of(transparency.palette_alpha.begin(), transparency.palette_alpha.end(),
                            [](std::uint8_t a) { return a == 255; });
            const bool without_key = (h.colour == kGrey || h.colour == kRgb) && !transparency.key;
            if (opaque_palette || without_key) return false;  // no pixel can be transparent
            ImageData data(reader, length);
            return scan_image(h, transparency, data);
        }
        if (type == "IEND") return std::nullopt;  // no image data
        if (type == "PLTE") palette_entries = length / 3;
        if (type == "tRNS" && !has_trns && length <= 256) {
            has_trns = true;
            std::array<std::uint8_t, 256> data{};
            if (!reader.read(std::span(data).first(length)) || !reader.skip(4)) {
                return std::nullopt;
            }
            if (h.colour == kIndexed) {
                transparency.palette_alpha.assign(data.begin(), data.begin() + length);
                transparency.palette_alpha.resize(std::max<std::size_t>(length, palette_entries),
                                                  255);
            } else if (h.colour == kGrey && length >= 2) {
                transparency.key = {be16(data.data()), 0, 0};
            } else if (h.colour == kRgb && length >= 6) {
                transparency.key = {be16(data.data()), be16(&data[2]), be16(&data[4])};
            }
            continue;
        }
        if (!reader.skip(std::uint64_t{length} + 4)) return std::nullopt;
    }
}

}  // namespace texmint::intake
