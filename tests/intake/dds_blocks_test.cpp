// Every block format decoded as the engine decodes it: random blocks (every BC7 mode among
// them) in DDS files, each level compared texel by texel with the engine's 8-bit RGBA output
// when the engine has been built; and BC7 blocks of known texels without it.
#include "intake/dds_blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "intake/bc7_texels.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/image_files.h"
#include "support/images.h"

namespace texmint::intake {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

struct BlockCase {
    std::string name;
    std::string header_code;  // a FourCC, or "DX10" with `dxgi`
    std::uint32_t dxgi = 0;
    std::size_t block_bytes = 16;
    int bc7_mode = -1;  // forced into every block
};

std::string random_blocks(std::size_t count, std::size_t size, int bc7_mode, std::mt19937& rng) {
    std::string out;
    for (std::size_t b = 0; b < count; ++b) {
        std::string block;
        for (std::size_t i = 0; i < size; ++i) block.push_back(static_cast<char>(rng() & 0xFF));
        if (bc7_mode >= 0) {
            const unsigned low = (2u << bc7_mode) - 1;  // the mode's bits: zeros, then a one
            block[0] =
                static_cast<char>((static_cast<unsigned char>(block[0]) & ~low) | (1u << bc7_mode));
        }
        out += block;
    }
    return out;
}

// The file's layout as its header gives it.
DdsLayout layout_of(const std::string& file) {
    const auto* head = reinterpret_cast<const std::uint8_t*>(file.data());
    if (file.compare(84, 4, "DX10") == 0) {
        const std::uint32_t dxgi = head[128] | head[129] << 8;
        return *dx10_dds_layout(dxgi, true);
    }
    return *legacy_dds_layout(head);
}

std::optional<std::string> engine_texels(const fs::path& engine, const fs::path& file,
                                         const fs::path& out) {
    fs::create_directories(out);
    const platform::ProcessOutcome run =
        platform::run_process(engine, {"-nologo", "-ft", "dds", "-f", "R8G8B8A8_UNORM", "-m", "1",
                                       "-y", "-o", out.string(), file.string()});
    if (run.exit_code != 0) return std::nullopt;
    std::ifstream in(out / (file.stem().string() + ".dds"), std::ios::binary);
    const std::string dds{std::istreambuf_iterator<char>(in), {}};
    return dds.size() > 148 ? std::optional(dds.substr(dds.compare(84, 4, "DX10") == 0 ? 148 : 128))
                            : std::nullopt;
}

TEST(DdsBlocks, EveryBlockFormatDecodesAsTheEngineDecodesIt) {
    const fs::path engine = fs::path(TEXMINT_BIN_DIR) / "texconv";
    if (!fs::exists(engine)) GTEST_SKIP() << "no engine built at " << engine << " to compare with";
    std::vector<BlockCase> cases = {
        {"bc1", "DXT1", 0, 8},    {"bc2", "DXT3", 0, 16},    {"bc3", "DXT5", 0, 16},
        {"bc4", "ATI1", 0, 8},    {"bc4s", "BC4S", 0, 8},    {"bc5", "ATI2", 0, 16},
        {"bc5s", "DX10", 84, 16}, {"bc4s10", "DX10", 81, 8},
    };
    for (int mode = 0; mode < 8; ++mode) {
        cases.push_back({"bc7-mode" + std::to_string(mode), "DX10", 98, 16, mode});
    }
    TempFolder temp;
    std::mt19937 rng(20240611);
    constexpr std::uint32_t kSide = 28;  // 7 x 7 blocks, the last ones whole too
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.header_code == "DX10"
                               ? testing::dds_dx10(kSide, kSide, c.dxgi)
                               : testing::whole::dds(kSide, kSide, c.header_code, "");
        const std::string data = random_blocks(7 * 7, c.block_bytes, c.bc7_mode, rng);
        file += data;
        const fs::path path = write_file(temp / (c.name + ".dds"), file);
        const DecodedImage image = decode_dds_level(
            layout_of(file), kSide, kSide,
            std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
        const auto expected = engine_texels(engine, path, temp / "out");
        ASSERT_TRUE(expected) << "the engine reads it";
        ASSERT_EQ(expected->size(), image.rgba.size());
        EXPECT_EQ(std::string(image.rgba.begin(), image.rgba.end()), *expected);
    }
}

TEST(DdsBlocks, Bc7BlocksOfKnownTexels) {
    // Mode 6: endpoints (201, 101, 51, 255) and (17, 33, 65, 129), texel 5 at index 15, the
    // rest at 0; mode 5 with rotation 1 (alpha and red change places).
    const std::string mode6 = testing::whole::bc7_block({
        {1 << 6, 7},
        {201 >> 1, 7},
        {17 >> 1, 7},
        {101 >> 1, 7},
        {33 >> 1, 7},
        {51 >> 1, 7},
        {65 >> 1, 7},
        {255 >> 1, 7},
        {129 >> 1, 7},
        {1, 1},
        {1, 1},
        {0, 3},
        {0, 4},
        {0, 4},
        {0, 4},
        {0, 4},
        {15, 4},
    });
    const auto six = decode_bc7_block(reinterpret_cast<const std::uint8_t*>(mode6.data()));
    EXPECT_EQ(six[0], (DdsTexel{201, 101, 51, 255}));
    EXPECT_EQ(six[5], (DdsTexel{17, 33, 65, 129}));
    EXPECT_EQ(six[15], (DdsTexel{201, 101, 51, 255}));

    // Mode 5: colour endpoints of 7 bits (R 0 and 127, G and B 64), alpha of 8 bits (10, 10),
    // every colour index 3 (the second endpoint), every alpha index 0; rotation 1.
    std::vector<std::pair<std::uint64_t, int>> fields = {{1 << 5, 6}, {1, 2}};
    for (const auto& [e0, e1] : {std::pair{0, 127}, {64, 64}, {64, 64}}) {
        fields.push_back({static_cast<std::uint64_t>(e0), 7});
        fields.push_back({static_cast<std::uint64_t>(e1), 7});
    }
    fields.push_back({10, 8});
    fields.push_back({10, 8});
    fields.push_back({1, 1});  // texel 0 (the anchor, one bit): colour index 1
    std::array<std::uint8_t, 16> block{};
    int at = 0;
    for (const auto& [value, count] : fields) {
        for (int i = 0; i < count; ++i, ++at) {
            if ((value >> i) & 1) block[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        }
    }
    // The other fifteen colour indices 3 (2 bits each), then sixteen alpha indices 0.
    for (int t = 1; t < 16; ++t, at += 2) {
        block[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        block[(at + 1) / 8] |= static_cast<std::uint8_t>(1u << ((at + 1) % 8));
    }
    const auto five = decode_bc7_block(block.data());
    // Texel 0 at colour index 1: red 0 + (255 - 0) * 21 / 64; the rest at 3: red 255. Alpha 10
    // and red change places.
    EXPECT_EQ(five[0], (DdsTexel{10, 129, 129, 84}));
    EXPECT_EQ(five[7], (DdsTexel{10, 129, 129, 255}));
}

}  // namespace
}  // namespace texmint::intake
