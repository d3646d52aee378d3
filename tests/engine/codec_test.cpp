// PNG and JPEG through the codec backend this test binary is linked with (each backend has its
// own binary): same pixels as ImageMagick, colour values kept whatever the chunks say, bad files
// refused with a message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "decode.h"
#include "image_codec.h"
#include "jpeg_size.h"
#include "support.h"

namespace texmint::engine {
namespace {

using namespace texmint::engine::testing;

bool is_stb() {
    return std::string(codec_backend_name()) == "stb_image";
}

struct PngCase {
    friend void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }
    std::string name;
    std::string options;
    std::string coder;
    bool opaque;
    int tolerance;  // 16-bit samples: ImageMagick rounds, the decoders keep the high byte
};

class PngMatchesReference : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngMatchesReference, SamePixelsAsImageMagick) {
    const PngCase& c = GetParam();
    ScratchDir dir;
    const auto file = dir / (c.name + ".png");
    magick_encode(pattern(37, 21, c.opaque), file, c.options, c.coder);
    auto decoded = decode_png(read_bytes(file));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_LE(max_difference(*decoded, magick_decode(file)), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngMatchesReference,
    ::testing::Values(
        PngCase{"rgba8", "", "PNG32:", false, 0}, PngCase{"rgb8", "", "PNG24:", true, 0},
        PngCase{"grey8", "-colorspace Gray", "PNG8:", true, 0},
        PngCase{"grey_alpha", "-colorspace Gray -define png:color-type=4", "PNG:", false, 0},
        PngCase{"palette_trns", "-colors 200", "PNG8:", false, 0},
        PngCase{"grey2", "-colorspace Gray -depth 2 -define png:bit-depth=2", "PNG:", true, 0},
        PngCase{"mono", "-monochrome", "PNG:", true, 0},
        PngCase{"rgba16", "-depth 16", "PNG64:", false, 1},
        PngCase{"grey16", "-colorspace Gray -depth 16", "PNG:", true, 1},
        PngCase{"interlaced", "-interlace PNG", "PNG32:", false, 0}),
    [](const auto& test) { return test.param.name; });

// Records what a decoder reports, with a copy of the rows it called final at each report.
class RecordingReceiver final : public RowReceiver {
  public:
    void rows_done(const Image& image, std::uint32_t rows) override {
        counts.push_back(rows);
        snapshots.emplace_back(image.rgba.begin(), image.rgba.begin() + rows * image.width * 4);
    }
    void abandon() override { abandoned = true; }

    std::vector<std::uint32_t> counts;
    std::vector<std::vector<std::uint8_t>> snapshots;
    bool abandoned = false;
};

// Rows reported as final are final: the finished image has the same bytes there. A file that
// breaks after some rows is abandoned before the decoder lets its image go.
TEST(RowReports, ReportedRowsAreFinalAndBrokenFilesAreAbandoned) {
    ScratchDir dir;
    for (const char* name : {"rows.png", "rows.jpg"}) {
        const auto file = dir / name;
        magick_encode(pattern(40, 150, true), file, "-quality 90");
        const auto bytes = read_bytes(file);
        RecordingReceiver receiver;
        auto decoded = decode_image(bytes, "", &receiver);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_FALSE(receiver.abandoned);
        if (is_stb()) continue;  // stb decodes whole images and reports nothing
        ASSERT_FALSE(receiver.counts.empty()) << name;
        for (std::size_t i = 0; i < receiver.counts.size(); ++i) {
            const auto& rows = receiver.snapshots[i];
            EXPECT_TRUE(std::equal(rows.begin(), rows.end(), decoded->rgba.begin())) << name;
            if (i > 0) {
                EXPECT_GT(receiver.counts[i], receiver.counts[i - 1]);
            }
        }
        RecordingReceiver broken;
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() * 3 / 4);
        EXPECT_FALSE(decode_image(cut, "", &broken)) << name;
        EXPECT_TRUE(broken.counts.empty() || broken.abandoned) << name;
    }
}

// A PNG chunk with its length and CRC.
std::vector<std::uint8_t> chunk(const char type[5], const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    out.reserve(12 + data.size());
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc =
        crc32(crc32(0, nullptr, 0), out.data() + 4, static_cast<uInt>(out.size() - 4));
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(crc >> shift));
    return out;
}

TEST(Png, GreyRampKeepsItsValuesWhateverTheColourChunksSay) {
    // 256 grey levels; gamma 1.0 and an sRGB intent would change every mid value if applied.
    ScratchDir dir;
    Image ramp = make_image(256, 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            std::uint8_t* p = &ramp.rgba[(y * 256 + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x);
            p[3] = 255;
        }
    }
    const auto plain = dir / "plain.png";
    magick_encode(ramp, plain, "-define png:exclude-chunks=all", "PNG24:");
    std::vector<std::uint8_t> file = read_bytes(plain);
    const auto gama = chunk("gAMA", {0x00, 0x01, 0x86, 0xA0});  // 100000: gamma 1.0
    const auto srgb = chunk("sRGB", {0});
    const auto chrm = chunk("cHRM", std::vector<std::uint8_t>(32, 0x10));
    std::vector<std::uint8_t> tagged(file.begin(), file.begin() + 33);  // signature + IHDR
    for (const auto* c : {&gama, &srgb, &chrm}) tagged.insert(tagged.end(), c->begin(), c->end());
    tagged.insert(tagged.end(), file.begin() + 33, file.end());

    auto decoded = decode_png(tagged);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(max_difference(*decoded, ramp), 0);
}

TEST(Png, EncodedPreviewReadsBackExactly) {
    ScratchDir dir;
    const Image image = pattern(19, 7, false);
    auto png = encode_png(image);
    ASSERT_TRUE(png) << png.error();
    write_bytes(dir / "out.png", *png);
    EXPECT_EQ(max_difference(magick_decode(dir / "out.png"), image), 0);
    EXPECT_EQ(run("identify -format '%[channels] %z' " + shell_quoted(dir / "out.png"))
                  .output.substr(0, 6),
              "srgba ");
}

struct JpegCase {
    friend void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }
    std::string name;
    std::string options;
};

class JpegMatchesReference : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegMatchesReference, SamePixelsAsImageMagick) {
    ScratchDir dir;
    const auto file = dir / (GetParam().name + ".jpg");
    magick_encode(pattern(45, 29, true), file, "-quality 90 " + GetParam().options);
    auto decoded = decode_jpeg(read_bytes(file));
    ASSERT_TRUE(decoded) << decoded.error();
    // libjpeg-turbo against libjpeg-turbo is exact; stb's IDCT and upsampling differ slightly.
    EXPECT_LE(max_difference(*decoded, magick_decode(file)), is_stb() ? 12 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegMatchesReference,
                         ::testing::Values(JpegCase{"baseline", ""},
                                           JpegCase{"progressive", "-interlace JPEG"},
                                           JpegCase{"grey", "-colorspace Gray"},
                                           JpegCase{"no_subsampling", "-sampling-factor 1x1"}),
                         [](const auto& test) { return test.param.name; });

TEST(BadFiles, PngAndJpegRefuseTruncatedCorruptedAndLyingFiles) {
    ScratchDir dir;
    magick_encode(pattern(64, 64, false), dir / "a.png", "", "PNG32:");
    magick_encode(pattern(64, 64, true), dir / "a.jpg", "-interlace JPEG");
    for (const char* name : {"a.png", "a.jpg"}) {
        const auto good = read_bytes(dir / name);
        const bool png = std::string(name) == "a.png";
        auto decode = [&](const std::vector<std::uint8_t>& bytes) {
            return png ? decode_png(bytes) : decode_jpeg(bytes);
        };
        for (std::size_t length :
             {std::size_t{0}, std::size_t{7}, std::size_t{40}, good.size() / 2}) {
            auto r = decode(std::vector<std::uint8_t>(good.begin(), good.begin() + length));
            EXPECT_FALSE(r) << name << " cut to " << length;
            if (!r) {
                EXPECT_FALSE(r.error().empty());
            }
        }
    }
    // IHDR claiming 1,000,000 x 1,000,000, and 16384 x 16384 in a file of a few hundred bytes.
    std::vector<std::uint8_t> png = read_bytes(dir / "a.png");
    for (std::uint32_t side : {1000000u, 16384u}) {
        std::vector<std::uint8_t> lying = png;
        for (int i = 0; i < 4; ++i)
            lying[16 + i] = lying[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
        const uLong crc = crc32(crc32(0, nullptr, 0), lying.data() + 12, 17);
        for (int i = 0; i < 4; ++i) lying[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        auto r = decode_png(lying);
        EXPECT_FALSE(r) << side;
    }
    // A JPEG frame header claiming 65000 x 65000.
    std::vector<std::uint8_t> jpeg = read_bytes(dir / "a.jpg");
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = jpeg[i + 7] = 0xFD;
            jpeg[i + 6] = jpeg[i + 8] = 0xE8;
            break;
        }
    }
    EXPECT_FALSE(decode_jpeg(jpeg));
}

// A frame header claiming 16384 x 16384 in a file of a few kilobytes (baseline or progressive)
// is refused by its size before anything is taken for the pixels, with both backends; a file of
// about 150 KB may state it, and then decodes as far as its data goes.
TEST(BadFiles, AJpegTooSmallForItsStatedSizeIsRefusedAtOnce) {
    ScratchDir dir;
    for (const char* options : {"", "-interlace JPEG", "-colorspace Gray"}) {
        magick_encode(pattern(64, 64, true), dir / "a.jpg", options);
        std::vector<std::uint8_t> jpeg = read_bytes(dir / "a.jpg");
        for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
            if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
                jpeg[i + 5] = jpeg[i + 7] = 0x40;
                jpeg[i + 6] = jpeg[i + 8] = 0x00;
                break;
            }
        }
        auto r = decode_jpeg(jpeg);
        ASSERT_FALSE(r) << options;
        EXPECT_EQ(r.error(),
                  "bad JPEG: the file is far too small for its stated size of 16384x16384 "
                  "(truncated?)")
            << options;
    }
    EXPECT_EQ(least_jpeg_bytes(16384, 16384), 131072u);
    EXPECT_EQ(least_jpeg_bytes(64, 64), 2u);
    EXPECT_EQ(least_jpeg_bytes(1, 1), 0u);
}

// Inputs the fuzz targets once crashed on, through every reader with this backend.
TEST(FuzzRegressions, EveryFoundInputIsHandled) {
    const std::filesystem::path folder = TEXMINT_FUZZ_REGRESSIONS;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto ext = entry.path().extension().string().substr(1);
        auto decoded = decode_image(read_bytes(entry.path()), ext);
        if (decoded) {
            EXPECT_EQ(decoded->rgba.size(), decoded->texel_count() * 4) << entry.path();
        }
    }
}

}  // namespace
}  // namespace texmint::engine
