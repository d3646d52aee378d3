// TGA, BMP and DDS readers: the same pixels as ImageMagick or as the texels written by hand, and
// truncated, corrupted and lying files refused with a message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bmp.h"
#include "dds_read.h"
#include "decode.h"
#include "support.h"
#include "tga.h"

namespace texmint::engine {
namespace {

using namespace texmint::engine::testing;

struct ReferenceCase {
    friend void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }
    std::string name;  // file name; its extension picks the decoder
    std::string options;
    std::string coder;
    bool opaque;
    int tolerance;  // BC decoders may round interpolated colours differently
    bool stb_reference = false;
};

class MatchesImageMagick : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(MatchesImageMagick, SamePixels) {
    const ReferenceCase& c = GetParam();
    ScratchDir dir;
    const auto file = dir / c.name;
    magick_encode(pattern(29, 18, c.opaque), file, c.options, c.coder);
    const auto ext = file.extension().string().substr(1);
    auto decoded = decode_image(read_bytes(file), ext);
    ASSERT_TRUE(decoded) << decoded.error();
    const Image reference = c.stb_reference ? stb_decode(file) : magick_decode(file);
    EXPECT_LE(max_difference(*decoded, reference), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MatchesImageMagick,
    ::testing::Values(
        ReferenceCase{"rgba32.tga", "", "", false, 0, true},
        ReferenceCase{"rgb24.tga", "-alpha off", "", true, 0, true},
        ReferenceCase{"rle32.tga", "-compress RLE", "", false, 0, true},
        ReferenceCase{"rle24.tga", "-alpha off -compress RLE", "", true, 0, true},
        ReferenceCase{"grey.tga", "-alpha off -colorspace Gray", "", true, 0, true},
        ReferenceCase{"grey_rle.tga", "-alpha off -colorspace Gray -compress RLE", "", true, 0,
                      true},
        ReferenceCase{"mapped.tga", "-alpha off -colors 50 -type Palette", "", true, 0, true},
        ReferenceCase{"mapped_rle.tga", "-alpha off -colors 50 -type Palette -compress RLE", "",
                      true, 0, true},
        ReferenceCase{"mono.bmp", "-monochrome", "BMP3:", true, 0},
        ReferenceCase{"pal4.bmp", "-colors 12", "BMP3:", true, 0},
        ReferenceCase{"pal8.bmp", "-colors 200", "BMP3:", true, 0},
        ReferenceCase{"rgb24.bmp", "-alpha off", "BMP3:", true, 0},
        ReferenceCase{"rle8.bmp", "-alpha off -colors 40 -compress RLE", "BMP3:", true, 0},
        ReferenceCase{"rle8_flat.bmp", "-alpha off -colors 3 -compress RLE", "BMP3:", true, 0},
        ReferenceCase{"argb32.bmp", "", "BMP:", false, 0},
        ReferenceCase{"rgb565.bmp", "-alpha off -define bmp:subtype=RGB565", "BMP:", true, 1, true},
        ReferenceCase{"rgb555.bmp", "-alpha off -define bmp:subtype=RGB555", "BMP:", true, 1, true},
        ReferenceCase{"argb4444.bmp", "-define bmp:subtype=ARGB4444", "BMP:", false, 0, true},
        ReferenceCase{"dxt1.dds", "-alpha off -define dds:compression=dxt1", "", true, 3},
        ReferenceCase{"dxt5.dds", "-define dds:compression=dxt5", "", false, 3},
        ReferenceCase{"argb.dds", "-define dds:compression=none", "", false, 0},
        ReferenceCase{"rgb.dds", "-alpha off -define dds:compression=none", "", true, 0}),
    [](const auto& test) {
        std::string name = test.param.name;
        for (char& c : name) c = c == '.' ? '_' : c;
        return name;
    });

// --- Hand-written files ---------------------------------------------------------------------

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v), out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v & 0xFFFF), put16(out, at + 2, v >> 16);
}

// A raw 32-bit TGA of `image` stored from the given corner.
std::vector<std::uint8_t> tga32(const Image& image, bool right_to_left, bool top_to_bottom) {
    std::vector<std::uint8_t> out(18);
    out[2] = 2;
    put16(out, 12, image.width), put16(out, 14, image.height);
    out[16] = 32;
    out[17] = 8 | (right_to_left ? 0x10 : 0) | (top_to_bottom ? 0x20 : 0);
    for (std::uint32_t row = 0; row < image.height; ++row) {
        const std::uint32_t y = top_to_bottom ? row : image.height - 1 - row;
        for (std::uint32_t col = 0; col < image.width; ++col) {
            const std::uint32_t x = right_to_left ? image.width - 1 - col : col;
            const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    return out;
}

TEST(Tga, EveryOriginCornerGivesTheSameImage) {
    const Image image = pattern(7, 5, false);
    for (bool rtl : {false, true}) {
        for (bool ttb : {false, true}) {
            auto decoded = decode_tga(tga32(image, rtl, ttb));
            ASSERT_TRUE(decoded) << decoded.error();
            EXPECT_EQ(max_difference(*decoded, image), 0) << rtl << ttb;
        }
    }
}

TEST(Tga, SixteenBitWithAlphaBitAndAllZeroAlphaAsOpaque) {
    std::vector<std::uint8_t> file(18);
    file[2] = 2, file[16] = 16, file[17] = 1 | 0x20;
    put16(file, 12, 2), put16(file, 14, 1);
    file.insert(file.end(), {0x1F, 0x80, 0xE0, 0x03});  // opaque blue; transparent green
    auto decoded = decode_tga(file);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 0}));

    const Image opaque = pattern(4, 4, true);
    Image zeroed = opaque;
    for (std::size_t i = 3; i < zeroed.rgba.size(); i += 4) zeroed.rgba[i] = 0;
    auto read = decode_tga(tga32(zeroed, false, false));
    ASSERT_TRUE(read);
    EXPECT_EQ(max_difference(*read, opaque), 0);
}

// A 24-bit BMP stored top-down (negative height), and a 32-bit BI_RGB one with all alpha zero.
std::vector<std::uint8_t> bmp(const Image& image, int bits, bool top_down) {
    const std::size_t stride = (image.width * bits / 8 + 3) / 4 * 4;
    std::vector<std::uint8_t> out(54 + stride * image.height);
    out[0] = 'B', out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(out.size()));
    put32(out, 10, 54), put32(out, 14, 40), put32(out, 18, image.width);
    put32(out, 22,
          top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(image.height))
                   : image.height);
    put16(out, 26, 1), put16(out, 28, static_cast<std::uint32_t>(bits));
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint32_t row = top_down ? y : image.height - 1 - y;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
            std::uint8_t* q = &out[54 + row * stride + x * (bits / 8)];
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
            if (bits == 32) q[3] = p[3];
        }
    }
    return out;
}

TEST(Bmp, TopDownRowsAndZeroAlphaByte) {
    const Image image = pattern(9, 6, true);
    auto top_down = decode_bmp(bmp(image, 24, true));
    ASSERT_TRUE(top_down) << top_down.error();
    EXPECT_EQ(max_difference(*top_down, image), 0);

    Image zeroed = image;
    for (std::size_t i = 3; i < zeroed.rgba.size(); i += 4) zeroed.rgba[i] = 0;
    auto opaque = decode_bmp(bmp(zeroed, 32, false));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(max_difference(*opaque, image), 0);

    const Image translucent = pattern(9, 6, false);
    auto with_alpha = decode_bmp(bmp(translucent, 32, false));
    ASSERT_TRUE(with_alpha);
    EXPECT_EQ(max_difference(*with_alpha, translucent), 0);
}

TEST(Bmp, Rle4RunsAbsoluteRunsAndSkippedPixels) {
    const std::vector<std::uint8_t> data = {
        0x04, 0x12,              // bottom row: 1 2 1 2
        0x00, 0x00,              // end of line
        0x00, 0x03, 0x21, 0x20,  // top row: absolute 2 1 2 (two bytes, already even)
        0x00, 0x01,              // end of bitmap: the last pixel is never written
    };
    std::vector<std::uint8_t> f(54 + 12);
    f[0] = 'B', f[1] = 'M';
    put32(f, 10, 66), put32(f, 14, 40), put32(f, 18, 4), put32(f, 22, 2);
    put16(f, 26, 1), put16(f, 28, 4), put32(f, 30, 2), put32(f, 46, 3);
    const std::uint8_t palette[] = {0, 0, 0, 0, 255, 0,
                                    0, 0, 0, 0, 255, 0};  // black, blue, red (BGRx)
    std::copy(std::begin(palette), std::end(palette), f.begin() + 54);
    f.insert(f.end(), data.begin(), data.end());
    auto decoded = decode_bmp(f);
    ASSERT_TRUE(decoded) << decoded.error();
    const std::vector<std::uint8_t> blue = {0, 0, 255, 255}, red = {255, 0, 0, 255},
                                    none = {0, 0, 0, 0};
    const std::vector<std::vector<std::uint8_t>> expected = {red,  blue, red,  none,
                                                             blue, red,  blue, red};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::vector<std::uint8_t>(decoded->rgba.begin() + i * 4,
                                            decoded->rgba.begin() + i * 4 + 4),
                  expected[i])
            << i;
    }
}

// A DDS header; `fourcc` empty for masks.
std::vector<std::uint8_t> dds(std::uint32_t w, std::uint32_t h, const char* fourcc,
                              std::uint32_t bits, std::array<std::uint32_t, 4> masks,
                              std::uint32_t flags, std::uint32_t mips = 1) {
    std::vector<std::uint8_t> out(128);
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124), put32(out, 8, 0x1007 | 0x20000), put32(out, 12, h), put32(out, 16, w);
    put32(out, 28, mips), put32(out, 76, 32);
    if (fourcc[0]) {
        put32(out, 80, 4);
        std::memcpy(&out[84], fourcc, 4);
    } else {
        put32(out, 80, flags), put32(out, 88, bits);
        for (int c = 0; c < 4; ++c) put32(out, 92 + 4 * c, masks[c]);
    }
    put32(out, 108, 0x1000);
    return out;
}

TEST(Dds, LegacyMaskLayouts) {
    struct Case {
        const char* name;
        std::uint32_t bits;
        std::array<std::uint32_t, 4> masks;
        std::uint32_t flags;
        std::vector<std::uint8_t> texel;     // one stored texel
        std::vector<std::uint8_t> expected;  // RGBA
    };
    const Case cases[] = {
        {"L8", 8, {0xFF, 0, 0, 0}, 0x20000, {90}, {90, 90, 90, 255}},
        {"A8", 8, {0, 0, 0, 0xFF}, 0x2, {77}, {0, 0, 0, 77}},
        {"A8L8", 16, {0xFF, 0, 0, 0xFF00}, 0x20001, {90, 77}, {90, 90, 90, 77}},
        {"R5G6B5", 16, {0xF800, 0x07E0, 0x1F, 0}, 0x40, {0x1F, 0xF8}, {255, 0, 255, 255}},
        {"A1R5G5B5", 16, {0x7C00, 0x03E0, 0x1F, 0x8000}, 0x41, {0xE0, 0x03}, {0, 255, 0, 0}},
        {"R8G8B8", 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0x40, {1, 2, 3}, {3, 2, 1, 255}},
        {"X8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0}, 0x40, {1, 2, 3, 0}, {3, 2, 1, 255}},
        {"A8B8G8R8", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x41, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = dds(3, 2, "", c.bits, c.masks, c.flags);
        for (int i = 0; i < 6; ++i) file.insert(file.end(), c.texel.begin(), c.texel.end());
        auto decoded = decode_dds(file);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
        EXPECT_EQ(std::vector<std::uint8_t>(decoded->rgba.begin(), decoded->rgba.begin() + 4),
                  c.expected)
            << c.name;
    }
}

// Appends a DX10 header to a legacy header whose FourCC is "DX10".
std::vector<std::uint8_t> dx10(std::uint32_t w, std::uint32_t h, std::uint32_t dxgi,
                               std::uint32_t array = 1) {
    std::vector<std::uint8_t> out = dds(w, h, "DX10", 0, {}, 0);
    out.resize(148);
    put32(out, 128, dxgi), put32(out, 132, 3), put32(out, 140, array);
    return out;
}

TEST(Dds, Dx10Formats) {
    for (std::uint32_t dxgi : {28u, 87u}) {
        std::vector<std::uint8_t> file = dx10(2, 1, dxgi);
        file.insert(file.end(), {10, 20, 30, 40, 50, 60, 70, 80});
        auto decoded = decode_dds(file);
        ASSERT_TRUE(decoded) << decoded.error();
        const std::vector<std::uint8_t> rgba =
            dxgi == 28 ? std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}
                       : std::vector<std::uint8_t>{30, 20, 10, 40, 70, 60, 50, 80};
        EXPECT_EQ(decoded->rgba, rgba) << dxgi;
    }
}

// Cube maps, volumes and arrays are refused with what they are, never cut to their first
// face, slice or element; a volume of one slice and an array of one are 2D textures.
TEST(Dds, OnlyTwoDimensionalTexturesAreRead) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> shape;
        bool dx10;
        const char* refused;  // null: read
    };
    const Case cases[] = {
        {"legacy cube map", [](auto& f) { put32(f, 112, 0x200 | 0xFC00); }, false,
         "a cube map: FiveM takes 2D textures here"},
        {"legacy volume",
         [](auto& f) { put32(f, 8, 0x801007), put32(f, 24, 4), put32(f, 112, 0x200000); }, false,
         "a volume texture of 4 slices: FiveM takes 2D textures here"},
        {"legacy volume of one slice",
         [](auto& f) { put32(f, 8, 0x801007), put32(f, 24, 1), put32(f, 112, 0x200000); }, false,
         nullptr},
        {"DX10 cube map", [](auto& f) { put32(f, 136, 0x4); }, true,
         "a cube map: FiveM takes 2D textures here"},
        {"DX10 array", [](auto& f) { put32(f, 140, 3); }, true,
         "a texture array of 3 textures: FiveM takes 2D textures here"},
        {"DX10 volume", [](auto& f) { put32(f, 132, 4), put32(f, 24, 2); }, true,
         "a volume texture of 2 slices: FiveM takes 2D textures here"},
        {"DX10 array of one", [](auto&) {}, true, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file =
            c.dx10 ? dx10(2, 1, 28) : dds(2, 1, "", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x41);
        c.shape(file);
        file.insert(file.end(), 8 * 6, 0x7F);  // room for every face or slice
        auto decoded = decode_dds(file);
        if (!c.refused) {
            EXPECT_TRUE(decoded) << c.name << ": " << decoded.error();
            continue;
        }
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error(), c.refused) << c.name;
    }
}

// A BC7 mode 6 block of one colour: endpoints (v << 1 | p) for every channel, indices zero.
std::vector<std::uint8_t> bc7_solid(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a) {
    std::vector<std::uint8_t> block(16, 0);
    std::size_t bit = 0;
    auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++bit) {
            if (value >> i & 1) block[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    };
    put(1u << 6, 7);  // mode 6
    for (std::uint8_t v : {r, g, b, a}) put(v >> 1, 7), put(v >> 1, 7);
    put(r & 1, 1), put(r & 1, 1);  // both p-bits (shared by the channels)
    return block;
}

TEST(Dds, Bc7SolidBlocks) {
    std::vector<std::uint8_t> file = dx10(5, 3, 98);
    for (int i = 0; i < 2; ++i) {
        const auto block = bc7_solid(201, 101, 51, 151);
        file.insert(file.end(), block.begin(), block.end());
    }
    auto decoded = decode_dds(file);
    ASSERT_TRUE(decoded) << decoded.error();
    for (std::size_t i = 0; i < decoded->rgba.size(); i += 4) {
        ASSERT_EQ(decoded->rgba[i], 201);
        ASSERT_EQ(decoded->rgba[i + 1], 101);
        ASSERT_EQ(decoded->rgba[i + 2], 51);
        ASSERT_EQ(decoded->rgba[i + 3], 151);
    }
}

TEST(Dds, Dx10Bc1GivesTheSameImageAsDxt1) {
    ScratchDir dir;
    magick_encode(pattern(16, 8, true), dir / "a.dds",
                  "-alpha off -define dds:compression=dxt1 -define dds:mipmaps=0");
    const std::vector<std::uint8_t> legacy = read_bytes(dir / "a.dds");
    std::vector<std::uint8_t> wrapped = dx10(16, 8, 71);
    wrapped.insert(wrapped.end(), legacy.begin() + 128, legacy.end());
    auto a = decode_dds(legacy), b = decode_dds(wrapped);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(max_difference(*a, *b), 0);
}

// --- Bad files ------------------------------------------------------------------------------

struct BadFile {
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }
    std::string name;
    std::string extension;
    std::function<std::vector<std::uint8_t>()> make;
};

std::vector<std::uint8_t> tga_lying_size() {
    std::vector<std::uint8_t> f = tga32(pattern(2, 2, true), false, false);
    put16(f, 12, 60000), put16(f, 14, 60000);
    return f;
}

std::vector<std::uint8_t> tga_index_out_of_range() {
    std::vector<std::uint8_t> f(18);
    f[1] = 1, f[2] = 1, f[7] = 24, f[16] = 8;
    put16(f, 5, 2), put16(f, 12, 2), put16(f, 14, 1);
    f.insert(f.end(), {0, 0, 0, 255, 255, 255});  // two colours
    f.insert(f.end(), {1, 7});                    // index 7
    return f;
}

std::vector<std::uint8_t> bmp_index_out_of_range() {
    std::vector<std::uint8_t> f(54 + 8 + 4);
    f[0] = 'B', f[1] = 'M';
    put32(f, 10, 62), put32(f, 14, 40), put32(f, 18, 2), put32(f, 22, 1);
    put16(f, 26, 1), put16(f, 28, 8), put32(f, 46, 2);
    f[62] = 0, f[63] = 200;  // palette has 2 entries
    return f;
}

std::vector<std::uint8_t> bmp_lying_size() {
    std::vector<std::uint8_t> f = bmp(pattern(4, 4, true), 24, false);
    put32(f, 18, 1000000), put32(f, 22, 1000000);
    return f;
}

std::vector<std::uint8_t> bmp_truncated() {
    std::vector<std::uint8_t> f = bmp(pattern(40, 40, true), 24, false);
    f.resize(f.size() / 2);
    return f;
}

std::vector<std::uint8_t> dds_dxt1(std::uint32_t w, std::uint32_t h, std::uint32_t mips,
                                   std::size_t blocks) {
    std::vector<std::uint8_t> f = dds(w, h, "DXT1", 0, {}, 0, mips);
    f.resize(f.size() + blocks * 8);
    return f;
}

const BadFile kBadFiles[] = {
    {"tga_lying_size", "tga", tga_lying_size},
    {"tga_index_out_of_range", "tga", tga_index_out_of_range},
    {"tga_truncated", "tga",
     [] {
         auto f = tga32(pattern(30, 30, false), false, false);
         f.resize(f.size() - 1);
         return f;
     }},
    {"tga_rle_truncated", "tga",
     [] {
         std::vector<std::uint8_t> f(18);
         f[2] = 10;
         f[16] = 24;
         put16(f, 12, 100);
         put16(f, 14, 100);
         f.insert(f.end(), {0xFF, 1, 2, 3});
         return f;
     }},
    {"tga_no_image", "tga", [] { return std::vector<std::uint8_t>(18); }},
    {"tga_header_only", "tga", [] { return std::vector<std::uint8_t>(10); }},
    {"bmp_index_out_of_range", "bmp", bmp_index_out_of_range},
    {"bmp_lying_size", "bmp", bmp_lying_size},
    {"bmp_truncated", "bmp", bmp_truncated},
    {"bmp_rle_lying_size", "bmp",
     [] {
         auto f = bmp_index_out_of_range();
         put32(f, 30, 1);
         put32(f, 18, 16000);
         put32(f, 22, 16000);
         f.insert(f.end(), {0, 1});
         return f;
     }},
    {"bmp_rle_truncated", "bmp",
     [] {
         auto f = bmp_index_out_of_range();
         put32(f, 30, 1);
         f.resize(f.size() - 3);
         return f;
     }},
    {"bmp_header_only", "bmp",
     [] {
         auto f = bmp(pattern(4, 4, true), 24, false);
         f.resize(30);
         return f;
     }},
    {"dds_million_squared", "dds", [] { return dds_dxt1(1000000, 1000000, 1, 16); }},
    {"dds_mip_count_200", "dds", [] { return dds_dxt1(8, 8, 200, 4 + 1 + 1 + 1); }},
    {"dds_missing_mips", "dds", [] { return dds_dxt1(8, 8, 4, 4); }},
    {"dds_truncated", "dds", [] { return dds_dxt1(64, 64, 1, 255); }},
    {"dds_unknown_fourcc", "dds",
     [] {
         auto f = dds_dxt1(4, 4, 1, 1);
         std::memcpy(&f[84], "ABCD", 4);
         return f;
     }},
    {"dds_bad_header_size", "dds",
     [] {
         auto f = dds_dxt1(4, 4, 1, 1);
         put32(f, 4, 100);
         return f;
     }},
    {"dds_zero_width", "dds", [] { return dds_dxt1(0, 4, 1, 1); }},
    {"empty_file", "png", [] { return std::vector<std::uint8_t>{}; }},
    {"not_an_image", "png",
     [] {
         return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'};
     }},
};

class RefusedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, GivesAMessage) {
    auto decoded = decode_image(GetParam().make(), GetParam().extension);
    ASSERT_FALSE(decoded);
    EXPECT_FALSE(decoded.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace texmint::engine
