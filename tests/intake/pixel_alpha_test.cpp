// The pixel check against a table of small files, each answer also compared with what the
// engine itself decodes (texconv writing the top level as 8-bit RGBA), when it has been built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "intake/pixel_alpha.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/image_files.h"

namespace texmint::intake {
namespace {

namespace fs = std::filesystem;
using namespace texmint::testing::whole;
using testing::TempFolder;
using testing::write_file;

struct Case {
    std::string name;  // the file's name: its extension counts for TGA
    std::string bytes;
    AlphaKnowledge expected;
};

Picture with(Picture p, std::uint32_t x, std::uint32_t y, Texel texel) {
    p.at(x, y) = texel;
    return p;
}

constexpr Texel kOpaque{40, 80, 120, 255};
constexpr Texel kHalf{40, 80, 120, 128};
constexpr Texel kClear{0, 0, 0, 0};

// Index 3 of every texel in the lowest two bits of each pair.
constexpr std::uint32_t kAllThree = 0xFFFFFFFF;

std::vector<Case> cases() {
    const Picture opaque(6, 5);
    const Picture all_clear(6, 5, kClear);
    std::vector<Case> table = {
        {"opaque32.tga", tga(opaque, 32, 8), false},
        {"zero-alpha-no-attribute-bits.tga", tga(all_clear, 32, 0), false},
        {"one-half-pixel.tga", tga(with(opaque, 5, 4, kHalf), 32, 8), true},
        {"clear-and-opaque.tga", tga(with(all_clear, 2, 2, kOpaque), 32, 0), true},
        {"rle-opaque.tga", tga(opaque, 32, 8, true), false},
        {"rle-one-clear.tga", tga(with(opaque, 3, 0, kClear), 32, 8, true), true},
        {"opaque16.tga", tga(opaque, 16, 1), false},
        {"clear16-and-opaque.tga", tga(with(opaque, 0, 0, kClear), 16, 1), true},
        {"clear16-no-attribute-bits.tga", tga(with(opaque, 0, 0, kClear), 16, 0), false},
        {"opaque24.tga", tga(with(opaque, 0, 0, kClear), 24, 0), false},
        {"mapped-clear-used.tga", tga_mapped({0, 1, 1, 0}, 2, {kOpaque, kHalf}), true},
        {"mapped-clear-unused.tga", tga_mapped({0, 0, 0, 0}, 2, {kOpaque, kHalf}), false},
        {"cut-short.tga", tga(opaque, 32, 8).substr(0, 60), std::nullopt},
        {"opaque.bmp", bmp32(opaque, false), false},
        {"zero-alpha.bmp", bmp32(all_clear, false), false},
        {"half.bmp", bmp32(with(opaque, 1, 1, kHalf), false), true},
        {"v5-half.bmp", bmp32(with(opaque, 1, 1, kHalf), true), true},
        {"v5-opaque.bmp", bmp32(opaque, true), false},
        // RLE8, 4 x 2: a run of four, end of line, a run of four, end of bitmap.
        {"rle-full.bmp", bmp_rle8(4, 2, std::string("\x04\x01\x00\x00\x04\x00\x00\x01", 8)), false},
        // A delta of two pixels leaves a hole.
        {"rle-delta.bmp",
         bmp_rle8(4, 2,
                  std::string("\x01\x01\x00\x02\x02\x00\x01\x01\x00\x00\x04\x00\x00\x01", 14)),
         true},
        // 4 x 4, one four-colour block.
        {"dxt1-opaque.dds", dds(4, 4, "DXT1", bc1_block(0xF800, 0x001F, kAllThree)), false},
        // A three-colour block (c0 <= c1) whose texels use index 3: transparent.
        {"dxt1-punch-through.dds", dds(4, 4, "DXT1", bc1_block(0x001F, 0xF800, kAllThree)), true},
        // 2 x 2 in a three-colour block using index 3 only outside the image.
        {"dxt1-outside.dds", dds(2, 2, "DXT1", bc1_block(0x001F, 0xF800, 0xFFFFF0F0)), false},
        {"dxt3-opaque.dds", dds(4, 4, "DXT3", std::string(8, '\xFF') + bc1_block(0xF800, 0, 0)),
         false},
        {"dxt3-one-below.dds",
         dds(4, 4, "DXT3", "\xEF" + std::string(7, '\xFF') + bc1_block(0xF800, 0, 0)), true},
        {"dxt5-opaque.dds", dds(4, 4, "DXT5", bc3_block(255, 255, 0)), false},
        // Endpoints equal: index 6 of a six-value block is 0.
        {"dxt5-index-six.dds", dds(4, 4, "DXT5", bc3_block(255, 255, 6)), true},
        {"dxt5-cut-short.dds", dds(8, 8, "DXT5", bc3_block(255, 255, 0)), std::nullopt},
        // BC7, 4 x 4: mode 6 with opaque alpha endpoints (127 and p-bit 1), then with A0 = 0.
        {"bc7-mode6-opaque.dds",
         dds_bc7(4, 4, bc7_block({{1 << 6, 7}, {0, 42}, {127, 7}, {127, 7}, {1, 1}, {1, 1}})),
         false},
        {"bc7-mode6-clear.dds",
         dds_bc7(4, 4, bc7_block({{1 << 6, 7}, {0, 42}, {0, 7}, {127, 7}, {1, 1}, {1, 1}})), true},
        // Mode 5, rotation 1: alpha comes from red, whose endpoints are 0 and 127.
        {"bc7-mode5-rotated.dds",
         dds_bc7(4, 4,
                 bc7_block({{1 << 5, 6}, {1, 2}, {0, 7}, {127, 7}, {0, 28}, {255, 8}, {255, 8}})),
         true},
        // Mode 5 without rotation, alpha 255 at both ends: opaque whatever red does.
        {"bc7-mode5-opaque.dds",
         dds_bc7(4, 4,
                 bc7_block({{1 << 5, 6}, {0, 2}, {0, 7}, {127, 7}, {0, 28}, {255, 8}, {255, 8}})),
         false},
        // Mode 4, 3-bit indices for alpha; alpha endpoints 63 and 0, every index 7: alpha 0.
        {"bc7-mode4-clear.dds",
         dds_bc7(4, 4,
                 bc7_block({{1 << 4, 5},
                            {0, 2},
                            {0, 1},
                            {0, 30},
                            {63, 6},
                            {0, 6},
                            {0, 31},
                            {0xFFFFFFFF, 32},
                            {0x7FFF, 15}})),
         true},
        {"bc7-mode1-opaque.dds", dds_bc7(4, 4, bc7_block({{1 << 1, 2}, {0x5A5A5A, 24}})), false},
        {"bc7-mode7-opaque.dds",
         dds_bc7(4, 4,
                 bc7_block({{1 << 7, 8},
                            {3, 6},
                            {0x12345, 20},
                            {0x6789A, 20},
                            {0xBCDEF, 20},
                            {0xFFFFF, 20},
                            {15, 4}})),
         false},
        {"bc7-reserved.dds", dds_bc7(4, 4, std::string(16, '\0')), true},
        {"dx10-opaque.dds", dds_rgba(opaque), false},
        {"dx10-half.dds", dds_rgba(with(opaque, 4, 2, kHalf)), true},
        {"rgba8-opaque.png", png_image(opaque, 6, 8), false},
        {"rgba8-254.png", png_image(with(opaque, 3, 3, {1, 2, 3, 254}), 6, 8, false, {}, 4), true},
        {"rgba8-filters.png", png_image(with(opaque, 5, 4, kHalf), 6, 8, false, {}, 3), true},
        {"rgba8-interlaced.png", png_image(with(opaque, 5, 3, kHalf), 6, 8, true, {}, 1), true},
        {"rgba8-interlaced-opaque.png", png_image(opaque, 6, 8, true, {}, 2), false},
        {"rgba16-opaque.png", png_image(opaque, 6, 16), false},
        // 0xFF00 and 0xFEFF: the engine keeps the high byte.
        {"rgba16-ff00.png", png_image(with(opaque, 1, 1, {1, 1, 1, 255}), 6, 16), false},
        {"rgba16-feff.png", png_image(with(opaque, 1, 1, {1, 2, 1, 254}), 6, 16), true},
        {"indexed-clear-used.png",
         png_image(with(Picture(6, 5, {0, 0, 0, 255}), 2, 2, {1, 0, 0, 255}), 3, 8, false,
                   png_chunk_crc("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)) +
                       png_chunk_crc("tRNS", std::string("\xFF\x00", 2))),
         true},
        {"indexed-clear-unused.png",
         png_image(Picture(6, 5, {0, 0, 0, 255}), 3, 8, false,
                   png_chunk_crc("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)) +
                       png_chunk_crc("tRNS", std::string("\xFF\x00", 2))),
         false},
        {"rgb-key-matches.png",
         png_image(with(opaque, 0, 4, {9, 9, 9, 255}), 2, 8, false,
                   png_chunk_crc("tRNS", std::string("\0\x09\0\x09\0\x09", 6))),
         true},
        {"rgb.png", png_image(opaque, 2, 8), false},
        {"image-data-cut.png", png_image(opaque, 6, 8).substr(0, 45), std::nullopt},
        {"not-an-image.tga", "", std::nullopt},
    };
    return table;
}

// The engine's decode of `file`: whether any texel of its top level has alpha below 255,
// nothing when the engine cannot read it.
AlphaKnowledge engine_alpha(const fs::path& engine, const fs::path& file, const fs::path& out) {
    fs::create_directories(out);
    const platform::ProcessOutcome run =
        platform::run_process(engine, {"-nologo", "-ft", "dds", "-f", "R8G8B8A8_UNORM", "-m", "1",
                                       "-y", "-o", out.string(), file.string()});
    if (run.exit_code != 0) return std::nullopt;
    std::ifstream in(out / (file.stem().string() + ".dds"), std::ios::binary);
    const std::string dds{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t i = 128 + 3; i < dds.size(); i += 4) {
        if (static_cast<std::uint8_t>(dds[i]) < 255) return true;
    }
    return dds.size() > 128 ? AlphaKnowledge(false) : std::nullopt;
}

std::string text(AlphaKnowledge alpha) {
    return alpha ? (*alpha ? "true" : "false") : "null";
}

TEST(PixelAlpha, AnswersAsTheEngineDecodes) {
    TempFolder temp;
    const fs::path engine = fs::path(TEXMINT_BIN_DIR) / "texconv";
    const bool with_engine = fs::exists(engine);
    for (const Case& c : cases()) {
        const fs::path file = write_file(temp / c.name, c.bytes);
        const std::string ext = file.extension().string().substr(1);
        const AlphaKnowledge answer = pixel_alpha(file, ext);
        EXPECT_EQ(text(answer), text(c.expected)) << c.name;
        if (with_engine) {
            EXPECT_EQ(text(answer), text(engine_alpha(engine, file, temp / "out")))
                << c.name << " as the engine decodes it";
        }
    }
    if (!with_engine) GTEST_SKIP() << "no engine built at " << engine << " to compare with";
}

// Every file of the table cut short at each length, and with each of its first bytes
// damaged: the check answers (whatever it answers) without reading past what it has.
TEST(PixelAlpha, SurvivesFilesCutShortOrDamaged) {
    TempFolder temp;
    int n = 0;
    // Each variant in a new file: rewriting one file over and over makes the system flush it.
    auto check = [&](const std::string& bytes, const std::string& ext) {
        const fs::path file = write_file(temp / (std::to_string(n++) + "." + ext), bytes);
        (void)pixel_alpha(file, ext);
        fs::remove(file);
    };
    for (const Case& c : cases()) {
        const std::string ext = fs::path(c.name).extension().string().substr(1);
        for (std::size_t length = 0; length < c.bytes.size(); length += length < 200 ? 1 : 97) {
            check(c.bytes.substr(0, length), ext);
        }
        for (std::size_t at = 0; at < std::min<std::size_t>(c.bytes.size(), 200); ++at) {
            std::string damaged = c.bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
            check(damaged, ext);
        }
    }
}

TEST(PixelAlpha, TheFileNotItsNameDecidesExceptForTga) {
    TempFolder temp;
    // A PNG named .tga is read as a PNG, like the engine reads it.
    const auto png =
        write_file(temp / "really-png.tga", png_image(with(Picture(4, 4), 0, 0, kHalf), 6, 8));
    EXPECT_EQ(pixel_alpha(png, "tga"), true);
    EXPECT_EQ(pixel_alpha(temp / "missing.png", "png"), std::nullopt);
}

TEST(ResolvedAlpha, PixelsFirstThenTheHeader) {
    TempFolder temp;
    // Opaque pixels overrule a header that announces alpha.
    const auto opaque = write_file(temp / "opaque.tga", tga(Picture(4, 4), 32, 8));
    EXPECT_EQ(resolved_alpha(opaque, "tga"), false);
    // Pixels that cannot be read leave the header's answer.
    const auto cut = write_file(temp / "cut.tga", tga(Picture(4, 4), 32, 8).substr(0, 40));
    EXPECT_EQ(resolved_alpha(cut, "tga"), true);
    EXPECT_EQ(resolved_alpha(temp / "missing.tga", "tga"), std::nullopt);
    // A header that rules transparency out is taken at its word...
    const auto rgb = write_file(
        temp / "rgb.png", png_image(Picture(4, 4), 2, 8, false,
                                    png_chunk_crc("tRNS", std::string("\0\x28\0\x50\0\x78", 6))));
    EXPECT_EQ(pixel_alpha(rgb, "png"), true);
    EXPECT_EQ(checked_alpha(rgb, "png", false), false);
    EXPECT_EQ(resolved_alpha(rgb, "png"), false);
    // ...except a DDS's, whose probe does not read the DX10 header.
    const auto dx10 = write_file(temp / "dx10.dds", dds_rgba(with(Picture(4, 4), 1, 1, kHalf)));
    EXPECT_EQ(checked_alpha(dx10, "dds", false), true);
    EXPECT_EQ(resolved_alpha(dx10, "dds", false), true);
}

}  // namespace
}  // namespace texmint::intake
