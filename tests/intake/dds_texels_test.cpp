// DDS top levels decoded for the pixel statistics, against a table of small files, each also
// compared texel by texel with what the engine itself decodes (texconv writing the top level as
// 8-bit RGBA), when it has been built.
#include "intake/dds_texels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/image_files.h"

namespace texmint::intake {
namespace {

namespace fs = std::filesystem;
using namespace texmint::testing::whole;
using testing::TempFolder;
using testing::put_le32;
using testing::write_file;

constexpr std::uint32_t kRgbFlag = 0x40, kAlphaPixels = 0x1, kLuminanceFlag = 0x20000;

// A DDS with the legacy header and uncompressed texels: `bits` per texel, channel masks R, G, B,
// A, pixel format flags `flags`.
std::string dds_masked(std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                       std::uint32_t bits, std::array<std::uint32_t, 4> masks,
                       const std::string& data) {
    std::string out = dds(width, height, "", "");
    out.resize(80);
    put_le32(out, flags);
    put_le32(out, 0);
    put_le32(out, bits);
    for (const std::uint32_t m : masks) put_le32(out, m);
    out.resize(128, '\0');
    return out + data;
}

// `count` texels of `bytes` bytes each, from a running pattern.
std::string texel_bytes(std::size_t count, std::size_t bytes) {
    std::string out;
    for (std::size_t i = 0; i < count * bytes; ++i) out.push_back(static_cast<char>(i * 37 + 11));
    return out;
}

Picture gradient(std::uint32_t w, std::uint32_t h) {
    Picture p(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            p.at(x, y) = {std::uint8_t(x * 40), std::uint8_t(y * 50), 200,
                          std::uint8_t(255 - x * y * 9)};
    return p;
}

struct Case {
    std::string name;
    std::string bytes;
    bool decoded;  // false: a format left to the engine
};

// Indices 0, 1, 2, 3 along every row.
constexpr std::uint32_t kEveryEntry = 0xE4E4E4E4;

std::vector<Case> cases() {
    const std::string dxt3_alpha = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    return {
        {"dxt1-four-colours.dds", dds(4, 4, "DXT1", bc1_block(0xF800, 0x041F, kEveryEntry)), true},
        {"dxt1-three-and-clear.dds", dds(4, 4, "DXT1", bc1_block(0x041F, 0xF800, kEveryEntry)),
         true},
        {"dxt1-edge-blocks.dds",
         dds(6, 5, "DXT1",
             bc1_block(0xF800, 0x001F, kEveryEntry) + bc1_block(0x07E0, 0x0010, 0x1B1B1B1B) +
                 bc1_block(0x0010, 0xFFFF, kEveryEntry) + bc1_block(0xFFFF, 0, 0x5555AAAA)),
         true},
        {"dxt3.dds", dds(4, 4, "DXT3", dxt3_alpha + bc1_block(0x041F, 0xF800, kEveryEntry)), true},
        {"dxt2-premultiplied.dds",
         dds(4, 4, "DXT2", dxt3_alpha + bc1_block(0x8410, 0x2104, kEveryEntry)), true},
        {"dxt5-eight-values.dds", dds(4, 4, "DXT5", bc3_block(200, 40, 0xFAC688FAC688)), true},
        {"dxt5-six-values.dds", dds(4, 4, "DXT5", bc3_block(40, 200, 0xFAC688FAC688)), true},
        {"dx10-rgba.dds", dds_rgba(gradient(5, 3)), true},
        {"bgra32.dds",
         dds_masked(3, 2, kRgbFlag | kAlphaPixels, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    texel_bytes(6, 4)),
         true},
        {"rgb24.dds",
         dds_masked(3, 2, kRgbFlag, 24, {0xFF0000, 0xFF00, 0xFF, 0}, texel_bytes(6, 3)), true},
        {"rgb565.dds", dds_masked(4, 2, kRgbFlag, 16, {0xF800, 0x7E0, 0x1F, 0}, texel_bytes(8, 2)),
         true},
        {"luminance8.dds", dds_masked(4, 2, kLuminanceFlag, 8, {0xFF, 0, 0, 0}, texel_bytes(8, 1)),
         true},
        {"bc7.dds", dds_bc7(4, 4, std::string(16, '\x40')), false},
        {"ati2.dds", dds(4, 4, "ATI2", std::string(16, '\x10')), false},
    };
}

std::optional<DecodedImage> decoded(const fs::path& file) {
    auto input = platform::InputFile::open(file);
    if (!input) return std::nullopt;
    PixelReader reader(*input, *input->size());
    return dds_top_texels(reader, kMaxStatsTexels);
}

// The engine's decode of `file` as RGBA bytes, nothing when it cannot read it.
std::optional<std::string> engine_texels(const fs::path& engine, const fs::path& file,
                                         const fs::path& out) {
    fs::create_directories(out);
    const platform::ProcessOutcome run =
        platform::run_process(engine, {"-nologo", "-ft", "dds", "-f", "R8G8B8A8_UNORM", "-m", "1",
                                       "-y", "-o", out.string(), file.string()});
    if (run.exit_code != 0) return std::nullopt;
    std::ifstream in(out / (file.stem().string() + ".dds"), std::ios::binary);
    const std::string dds{std::istreambuf_iterator<char>(in), {}};
    return dds.size() > 128 ? std::optional(dds.substr(128)) : std::nullopt;
}

TEST(DdsTexels, DecodesTheTopLevelAsTheEngineDoes) {
    TempFolder temp;
    const fs::path engine = fs::path(TEXMINT_BIN_DIR) / "texconv";
    const bool with_engine = fs::exists(engine);
    for (const Case& c : cases()) {
        const fs::path file = write_file(temp / c.name, c.bytes);
        const auto image = decoded(file);
        ASSERT_EQ(image.has_value(), c.decoded) << c.name;
        if (!image || !with_engine) continue;
        const auto expected = engine_texels(engine, file, temp / "out");
        ASSERT_TRUE(expected) << c.name << ": the engine reads it";
        EXPECT_EQ(std::string(image->rgba.begin(), image->rgba.end()), *expected) << c.name;
    }
    if (!with_engine) GTEST_SKIP() << "no engine built at " << engine << " to compare with";
}

TEST(DdsTexels, RefusesFilesCutShortAndImagesTooLarge) {
    TempFolder temp;
    const std::string whole = dds(8, 8, "DXT5", std::string(4 * 16, '\x20'));
    EXPECT_TRUE(decoded(write_file(temp / "whole.dds", whole)));
    EXPECT_FALSE(decoded(write_file(temp / "short.dds", whole.substr(0, whole.size() - 1))));
    auto input = platform::InputFile::open(temp / "whole.dds");
    PixelReader reader(*input, *input->size());
    EXPECT_FALSE(dds_top_texels(reader, 63)) << "64 texels, 63 allowed";
}

TEST(DdsTexels, PixelStatisticsReadDdsFiles) {
    // A normal map as DXT1 (every texel near (0.2, 0, 0.98)): its vectors count as such.
    TempFolder temp;
    const std::uint16_t tilted = (19 << 11) | (32 << 5) | 31;
    const auto stats = pixel_stats(
        write_file(temp / "wall_n.dds", dds(4, 4, "DXT1", bc1_block(tilted, tilted, 0))));
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->texels, 16u);
    EXPECT_DOUBLE_EQ(stats->unit_vector_share(), 1.0);
    EXPECT_GT(stats->mean_blue(), 0.95);
    EXPECT_FALSE(
        pixel_stats(write_file(temp / "wall_n7.dds", dds_bc7(4, 4, std::string(16, '\x40')))));
}

}  // namespace
}  // namespace texmint::intake
