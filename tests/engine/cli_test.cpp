// The texconv executable as the program runs it: its argument lists, the files it writes (checked
// with ImageMagick and by reading the header bytes), its warnings and its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "bc/bc.h"
#include "mipmap.h"
#include "support.h"

namespace texmint::engine {
namespace {

using namespace texmint::engine::testing;

RunResult texconv(const std::string& arguments) {
    return run(shell_quoted(TEXCONV_PATH) + " " + arguments);
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Level {
    Image image;
};

// The levels of a BC1/BC3 DDS as our block decoder reads them.
std::vector<Image> dds_levels(const std::vector<std::uint8_t>& file, bc::BlockCodec codec) {
    std::vector<Image> levels;
    std::uint32_t w = u32(file, 16), h = u32(file, 12);
    std::size_t at = 128;
    for (std::uint32_t i = 0; i < u32(file, 28); ++i) {
        Image level = make_image(w, h);
        for (std::uint32_t by = 0; by < (h + 3) / 4; ++by) {
            for (std::uint32_t bx = 0; bx < (w + 3) / 4; ++bx, at += bc::block_bytes(codec)) {
                std::uint8_t texels[64];
                EXPECT_TRUE(bc::decode_block(codec, &file.at(at), texels));
                for (std::uint32_t y = 0; y < 4 && by * 4 + y < h; ++y) {
                    for (std::uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x) {
                        std::memcpy(&level.rgba[((by * 4 + y) * w + bx * 4 + x) * 4],
                                    texels + (y * 4 + x) * 4, 4);
                    }
                }
            }
        }
        levels.push_back(std::move(level));
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last level";
    return levels;
}

struct ProgramCase {
    friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
    std::string name;
    std::string format;        // BC1_UNORM or BC3_UNORM
    std::string size_options;  // as the program adds them
    std::uint32_t source_w, source_h, width, height, levels;
};

class ProgramConversion : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramConversion, WritesOneDdsWithTheLegacyHeaderAndAFullChain) {
    const ProgramCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directories(dir / "src dir");
    std::filesystem::create_directories(dir / "work");
    const auto source = dir / "src dir" / "paint.job.png";
    magick_encode(pattern(c.source_w, c.source_h, c.format == "BC1_UNORM"), source, "", "PNG32:");
    const RunResult r =
        texconv("-ft dds -f " + c.format + " -if CUBIC -m 0 " + c.size_options + " -y -o " +
                shell_quoted(dir / "work") + " " + shell_quoted(source));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(names_in(dir / "work"), std::vector<std::string>{"paint.job.dds"});

    const auto file = read_bytes(dir / "work" / "paint.job.dds");
    const bool bc1 = c.format == "BC1_UNORM";
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
    EXPECT_EQ(u32(file, 4), 124u);
    EXPECT_EQ(u32(file, 8), 0x1u | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    EXPECT_EQ(u32(file, 12), c.height);
    EXPECT_EQ(u32(file, 16), c.width);
    EXPECT_EQ(u32(file, 20), (c.width + 3) / 4 * ((c.height + 3) / 4) * (bc1 ? 8 : 16));
    EXPECT_EQ(u32(file, 28), c.levels);
    EXPECT_EQ(u32(file, 76), 32u);
    EXPECT_EQ(u32(file, 80), 0x4u);
    EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), bc1 ? "DXT1" : "DXT5");
    EXPECT_EQ(u32(file, 108), c.levels > 1 ? 0x401008u : 0x1000u);
    const auto levels = dds_levels(file, bc1 ? bc::BlockCodec::kBC1 : bc::BlockCodec::kBC3);
    ASSERT_EQ(levels.size(), c.levels);
    EXPECT_EQ(levels.back().width * levels.back().height, 1u);

    // An independent reader agrees on size, format and pixels.
    const RunResult id =
        run("identify -format '%m %w %h %C' " + shell_quoted(dir / "work" / "paint.job.dds"));
    EXPECT_EQ(id.output, "DDS " + std::to_string(c.width) + " " + std::to_string(c.height) +
                             (bc1 ? " DXT1" : " DXT5"));
    EXPECT_LE(max_difference(magick_decode(dir / "work" / "paint.job.dds"), levels[0]), 2);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentLists, ProgramConversion,
    ::testing::Values(ProgramCase{"original_bc1", "BC1_UNORM", "", 64, 32, 64, 32, 7},
                      ProgramCase{"original_bc3", "BC3_UNORM", "", 64, 32, 64, 32, 7},
                      ProgramCase{"preset", "BC3_UNORM", "-w 128 -h 128", 100, 60, 128, 128, 8},
                      ProgramCase{"custom", "BC1_UNORM", "-w 300 -h 200", 64, 64, 300, 200, 9},
                      ProgramCase{"pow2", "BC1_UNORM", "-pow2", 100, 60, 64, 32, 7},
                      ProgramCase{"unaligned", "BC3_UNORM", "", 30, 18, 30, 18, 5}),
    [](const auto& test) { return test.param.name; });

TEST(Mipmaps, EachLevelIsADownsampleOfTheSource) {
    ScratchDir dir;
    const auto source = dir / "a.png";
    Image smooth = make_image(128, 64);  // gentle gradients with a bump: no filter disagrees much
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 128; ++x) {
            std::uint8_t* p = &smooth.rgba[(y * 128 + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 2), p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 20.0) * std::cos(y / 15.0));
            p[3] = 255;
        }
    }
    magick_encode(smooth, source, "", "PNG24:");
    ASSERT_EQ(texconv("-nologo -ft dds -f R8G8B8A8_UNORM -if CUBIC -m 0 -y -o " +
                      shell_quoted(dir) + " " + shell_quoted(source))
                  .exit_code,
              0);
    const auto file = read_bytes(dir / "a.dds");
    EXPECT_EQ(u32(file, 80), 0x41u);  // RGB with alpha, masks
    std::size_t at = 128;
    std::uint32_t w = 128, h = 64;
    for (std::uint32_t i = 0; i < u32(file, 28); ++i) {
        Image level{w, h,
                    std::vector<std::uint8_t>(file.begin() + at, file.begin() + at + w * h * 4)};
        at += w * h * 4;
        const auto reference = dir / ("ref" + std::to_string(i) + ".png");
        magick(shell_quoted(source) + " -filter Box -resize " + std::to_string(w) + "x" +
               std::to_string(h) + "! PNG32:" + shell_quoted(reference));
        // Smooth gradients: any proper filter lands within a few levels of the box average.
        EXPECT_LE(max_difference(level, magick_decode(reference)), w >= 8 ? 6 : 40)
            << "level " << i;
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    EXPECT_EQ(at, file.size());
}

// The same file whatever the threads (TEXCONV_THREADS, -singleproc, all cores) and whether the
// top level was encoded while it was decoded (no size option) or after (-w of its own width).
TEST(Threads, OutputDoesNotDependOnThreadsOrStreaming) {
    ScratchDir dir;
    const auto source = dir / "big.png";
    magick_encode(pattern(300, 210, false), source, "", "PNG32:");
    for (const std::string format : {"BC1_UNORM", "BC3_UNORM"}) {
        std::vector<std::vector<std::uint8_t>> outputs;
        for (const std::string prefix :
             {"", "TEXCONV_THREADS=1 ", "TEXCONV_THREADS=3 ", "TEXCONV_THREADS=bad "}) {
            for (const std::string extra : {"", "-singleproc", "-w 300"}) {
                const RunResult r = run(prefix + shell_quoted(TEXCONV_PATH) + " -ft dds -f " +
                                        format + " -if CUBIC -m 0 " + extra + " -y -o " +
                                        shell_quoted(dir / "out") + " " + shell_quoted(source));
                ASSERT_EQ(r.exit_code, 0) << r.output;
                EXPECT_EQ(r.output.find("TEXCONV_THREADS") != std::string::npos,
                          prefix.find("bad") != std::string::npos)
                    << r.output;
                outputs.push_back(read_bytes(dir / "out" / "big.dds"));
            }
        }
        for (const auto& output : outputs) EXPECT_EQ(output, outputs.front()) << format;
    }
}

TEST(Colour, GreyRampWithGammaChunkKeepsItsStoredValues) {
    ScratchDir dir;
    const auto source = dir / "ramp.png";
    // Samples 0..255 tagged as gamma 1.0 (ImageMagick itself would brighten them on reading).
    magick(
        "-size 1x256 gradient:white-black -rotate 90 -set gamma 1.0 "
        "-define png:include-chunk=gAMA PNG24:" +
        shell_quoted(source));
    const auto png = read_bytes(source);
    ASSERT_NE(std::search(png.begin(), png.end(), std::begin("gAMA"), std::end("gAMA") - 1),
              png.end());
    ASSERT_EQ(texconv("-nologo -ft dds -f R8G8B8A8_UNORM -m 1 -y -o " + shell_quoted(dir) + " " +
                      shell_quoted(source))
                  .exit_code,
              0);
    const auto file = read_bytes(dir / "ramp.dds");
    ASSERT_EQ(file.size(), 128u + 256 * 4);
    for (std::uint32_t x = 0; x < 256; ++x) {
        ASSERT_EQ(file[128 + x * 4], x);
        ASSERT_EQ(file[128 + x * 4 + 3], 255);
    }
}

TEST(Bc1, AlphaBelowOneHalfBecomesTransparentAndOpaqueTexelsStayOpaque) {
    ScratchDir dir;
    // Four 4x4 blocks in a row with alpha 0, 127, 128 and 255; colours vary inside each block.
    Image image = pattern(16, 4, true);
    const std::uint8_t alphas[] = {0, 127, 128, 255};
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) image.rgba[(y * 16 + x) * 4 + 3] = alphas[x / 4];
    }
    magick_encode(image, dir / "a.png", "", "PNG32:");
    // And an opaque image full of very dark texels, which must never turn transparent.
    Image dark = pattern(16, 16, true);
    for (std::size_t i = 0; i < dark.rgba.size(); i += 4)
        dark.rgba[i] /= 16, dark.rgba[i + 1] /= 16, dark.rgba[i + 2] /= 16;
    magick_encode(dark, dir / "dark.png", "", "PNG32:");
    const RunResult r =
        texconv("-nologo -ft dds -f BC1_UNORM -m 1 -y -o " + shell_quoted(dir / "out") + " " +
                shell_quoted(dir / "a.png") + " " + shell_quoted(dir / "dark.png"));
    ASSERT_EQ(r.exit_code, 0) << r.output;

    const Image decoded = magick_decode(dir / "out" / "a.dds");
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(decoded.rgba[(y * 16 + x) * 4 + 3], alphas[x / 4] < 128 ? 0 : 255)
                << x << "," << y;
        }
    }
    const Image dark_decoded = magick_decode(dir / "out" / "dark.dds");
    for (std::size_t i = 3; i < dark_decoded.rgba.size(); i += 4)
        ASSERT_EQ(dark_decoded.rgba[i], 255);
}

TEST(Bc3, AlphaFollowsTheSource) {
    ScratchDir dir;
    Image image = pattern(32, 32, true);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x)
            image.rgba[(y * 32 + x) * 4 + 3] = static_cast<std::uint8_t>(x * 8 + y / 4);
    }
    magick_encode(image, dir / "a.png", "", "PNG32:");
    ASSERT_EQ(texconv("-nologo -ft dds -f BC3_UNORM -m 1 -y -o " + shell_quoted(dir) + " " +
                      shell_quoted(dir / "a.png"))
                  .exit_code,
              0);
    const Image decoded = magick_decode(dir / "a.dds");
    ASSERT_EQ(decoded.width, 32u);
    int worst = 0;
    for (std::size_t i = 3; i < decoded.rgba.size(); i += 4)
        worst = std::max(worst, std::abs(decoded.rgba[i] - image.rgba[i]));
    EXPECT_LE(worst, 3);  // 8 interpolated values across a block's range of about 30
}

TEST(Unaligned, WrittenWithPaddedBlocksAndAWarning) {
    ScratchDir dir;
    magick_encode(pattern(30, 18, true), dir / "a.png", "", "PNG24:");
    const RunResult r = texconv("-nologo -ft dds -f BC1_UNORM -if CUBIC -m 0 -y -o " +
                                shell_quoted(dir) + " " + shell_quoted(dir / "a.png"));
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("not a multiple of 4"), std::string::npos) << r.output;
    // 30x18 (8x5 blocks), 15x9 (4x3), 7x4 (2x1), 3x2, 1x1: 40 + 12 + 2 + 1 + 1 blocks.
    EXPECT_EQ(std::filesystem::file_size(dir / "a.dds"), 128u + 56 * 8);
    const RunResult aligned = texconv("-nologo -ft dds -f BC1_UNORM -w 32 -h 16 -y -o " +
                                      shell_quoted(dir) + " " + shell_quoted(dir / "a.png"));
    EXPECT_EQ(aligned.output.find("multiple of 4"), std::string::npos) << aligned.output;
}

TEST(Preview, RendersEveryInputFormatAsRgbaPng) {
    ScratchDir dir;
    const Image image = pattern(24, 20, false);
    magick_encode(image, dir / "t.tga", "");
    magick_encode(image, dir / "d.dds", "-define dds:compression=dxt5");
    magick_encode(image, dir / "b.bmp", "", "BMP:");
    magick_encode(image, dir / "j.jpg", "");
    for (const char* name : {"t.tga", "d.dds", "b.bmp", "j.jpg"}) {
        const RunResult r = texconv("-ft png -y -o " + shell_quoted(dir / "previews") + " " +
                                    shell_quoted(dir / name));
        ASSERT_EQ(r.exit_code, 0) << name << "\n" << r.output;
        const auto png = dir / "previews" / (std::filesystem::path(name).stem().string() + ".png");
        EXPECT_EQ(run("identify -format '%[channels] %z' " + shell_quoted(png)).output.substr(0, 7),
                  "srgba 8")
            << name;
        // ImageMagick 6 stores TGA rows in the wrong order: stb_image is the reference there.
        const Image reference =
            std::string(name) == "t.tga" ? stb_decode(dir / name) : magick_decode(dir / name);
        EXPECT_LE(max_difference(magick_decode(png), reference), 3) << name;
    }
}

TEST(Errors, FailedFilesLeaveNothingBehindAndSetTheExitCode) {
    ScratchDir dir;
    magick_encode(pattern(8, 8, true), dir / "good.png", "", "PNG24:");
    write_bytes(dir / "bad.png",
                {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'});
    std::filesystem::create_directories(dir / "out");
    const RunResult r =
        texconv("-nologo -ft dds -f BC1_UNORM -y -o " + shell_quoted(dir / "out") + " " +
                shell_quoted(dir / "bad.png") + " " + shell_quoted(dir / "missing.png") + " " +
                shell_quoted(dir / "good.png"));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("bad.png"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("missing.png"), std::string::npos) << r.output;
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"good.dds"});
}

// A named pipe is refused as one, at once: reading it whole would wait for a writer.
TEST(Errors, ANamedPipeIsNotARegularFile) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "out");
    const RunResult r = texconv("-nologo -ft dds -f BC1_UNORM -y -o " + shell_quoted(dir / "out") +
                                " " + shell_quoted(dir / "pipe.png"));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("pipe.png: not a regular file: a named pipe"), std::string::npos)
        << r.output;
}

TEST(Errors, ExistingOutputNeedsOverwrite) {
    ScratchDir dir;
    magick_encode(pattern(8, 8, true), dir / "a.png", "", "PNG24:");
    write_bytes(dir / "a.dds", {'o', 'l', 'd'});
    const RunResult kept = texconv("-nologo -ft dds -f BC1_UNORM " + shell_quoted(dir / "a.png"));
    EXPECT_EQ(kept.exit_code, 1);
    EXPECT_NE(kept.output.find("already exists"), std::string::npos) << kept.output;
    EXPECT_EQ(read_bytes(dir / "a.dds"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(texconv("-nologo -ft dds -f BC1_UNORM -y " + shell_quoted(dir / "a.png")).exit_code,
              0);
    EXPECT_EQ(u32(read_bytes(dir / "a.dds"), 16), 8u);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.dds", "a.png"}));
}

TEST(Errors, BadCommandLinesExitWithOneAndAMessage) {
    for (const char* arguments :
         {"-ft tga a.png", "-f DXT1 a.png", "-w -5 a.png", "-m", "", "-frobnicate a.png"}) {
        const RunResult r = texconv(arguments);
        EXPECT_EQ(r.exit_code, 1) << arguments;
        EXPECT_NE(r.output.find("texconv: error:"), std::string::npos) << arguments << "\n"
                                                                       << r.output;
    }
    EXPECT_EQ(texconv("--help").exit_code, 0);
    EXPECT_NE(texconv("--version").output.find("texconv"), std::string::npos);
}

TEST(Version, SecondLineNamesTheEngineAndItsOwnOptions) {
    const RunResult r = texconv("--version");
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("\nQuillmoor Texmint engine options: -srgb -nmap-mips -keepcoverage\n"),
              std::string::npos)
        << r.output;
}

// The levels of an R8G8B8A8 DDS, as stored.
std::vector<Image> rgba_levels(const std::vector<std::uint8_t>& file) {
    std::vector<Image> levels;
    std::uint32_t w = u32(file, 16), h = u32(file, 12);
    std::size_t at = 128;
    for (std::uint32_t i = 0; i < u32(file, 28); ++i) {
        const std::size_t n = std::size_t{w} * h * 4;
        levels.push_back(
            Image{w, h, std::vector<std::uint8_t>(file.begin() + at, file.begin() + at + n)});
        at += n;
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    return levels;
}

TEST(Mipmaps, WithoutTheNewOptionsEachLevelIsTheStoredLevelAboveFiltered) {
    ScratchDir dir;
    const auto source = dir / "a.png";
    const Image top = pattern(96, 40, false);
    magick_encode(top, source, "", "PNG32:");
    ASSERT_EQ(texconv("-nologo -ft dds -f R8G8B8A8_UNORM -if CUBIC -m 0 -y -o " +
                      shell_quoted(dir) + " " + shell_quoted(source))
                  .exit_code,
              0);
    const auto levels = rgba_levels(read_bytes(dir / "a.dds"));
    ASSERT_EQ(levels.size(), 7u);
    Image expected = levels[0], next;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        next_mip_level(expected, Filter::kCubic, next);
        std::swap(expected, next);
        EXPECT_EQ(levels[i].rgba, expected.rgba) << "level " << i;
    }
}

TEST(Mipmaps, KeptCoverageSurvivesBc3) {
    // A soft-edged cutout: every level's alpha, as written uncompressed, is on the same side of
    // the reference after BC3, and the header is the plain DXT5 one.
    ScratchDir dir;
    const auto source = dir / "leaf.png";
    Image leaf = pattern(128, 128, false);
    for (std::uint32_t y = 0; y < 128; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) {
            const double d = std::hypot(x - 64.0, (y - 64.0) * 1.7) + 6 * std::sin(x * 0.7);
            leaf.rgba[(y * 128 + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::clamp((50 - d) / 6.0, 0.0, 1.0) * 255);
        }
    magick_encode(leaf, source, "", "PNG32:");
    for (const char* reference : {"0.5", "0.3"}) {
        const std::string common = std::string("-nologo -ft dds -srgb -keepcoverage ") + reference +
                                   " -m 0 -y -o " + shell_quoted(dir) + " ";
        ASSERT_EQ(texconv(common + "-f R8G8B8A8_UNORM " + shell_quoted(source)).exit_code, 0);
        const auto stored = rgba_levels(read_bytes(dir / "leaf.dds"));
        ASSERT_EQ(texconv(common + "-f BC3_UNORM " + shell_quoted(source)).exit_code, 0);
        const auto file = read_bytes(dir / "leaf.dds");
        EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), "DXT5");
        const auto encoded = dds_levels(file, bc::BlockCodec::kBC3);
        ASSERT_EQ(encoded.size(), stored.size());
        const int cut = reference == std::string("0.5") ? 128 : 77;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            for (std::size_t t = 3; t < stored[i].rgba.size(); t += 4) {
                ASSERT_EQ(encoded[i].rgba[t] >= cut, stored[i].rgba[t] >= cut)
                    << reference << " level " << i << " texel " << t / 4;
            }
        }
    }
}

// Flames: blobs of light through black, dark red, orange, yellow and white, whose blocks' colours
// turn a corner of the colour cube at every level.
Image flames(std::uint32_t side) {
    Image image = make_image(side, side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const double heat = std::clamp(
                0.5 + 0.5 * std::sin(x * 0.9 + 2 * std::sin(y * 0.45)) * std::cos(y * 0.7), 0.0,
                1.0);
            std::uint8_t* p = &image.rgba[(std::size_t{y} * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(255 * std::min(1.0, heat * 2.2));
            p[1] = static_cast<std::uint8_t>(255 * std::clamp(heat * 2.2 - 0.8, 0.0, 1.0));
            p[2] = static_cast<std::uint8_t>(255 * std::clamp(heat * 3.0 - 2.0, 0.0, 1.0));
            p[3] = 255;
        }
    return image;
}

// Unit vectors that tilt fast from texel to texel, blue their third component.
Image bumpy_normals(std::uint32_t side) {
    Image image = make_image(side, side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const double nx = 0.6 * std::sin(x * 1.3 + y * 0.4), ny = 0.6 * std::cos(y * 1.7);
            const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            std::uint8_t* p = &image.rgba[(std::size_t{y} * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround((nx + 1) * 127.5));
            p[1] = static_cast<std::uint8_t>(std::lround((ny + 1) * 127.5));
            p[2] = static_cast<std::uint8_t>(std::lround((nz + 1) * 127.5));
            p[3] = 255;
        }
    return image;
}

TEST(Mipmaps, LevelsBelowTheTopAreRefinedForWhatTheyHold) {
    // The blocks of every level below the top are those the encoder makes of the level (as
    // written uncompressed) with the refinement for what it holds; the top's are the plain ones.
    struct Case {
        const char* name;
        Image image;
        const char* options;
        bc::Refinement refinement;
    };
    for (const Case& c :
         {Case{"colour in linear light", flames(64), "-srgb", bc::Refinement::kMeanLight},
          Case{"normal vectors", bumpy_normals(64), "-nmap-mips", bc::Refinement::kUnitLength}}) {
        ScratchDir dir;
        const auto source = dir / "a.png";
        magick_encode(c.image, source, "", "PNG24:");
        const std::string common =
            std::string("-nologo -ft dds -m 0 ") + c.options + " -y -o " + shell_quoted(dir) + " ";
        ASSERT_EQ(texconv(common + "-f R8G8B8A8_UNORM " + shell_quoted(source)).exit_code, 0);
        const auto levels = rgba_levels(read_bytes(dir / "a.dds"));
        ASSERT_EQ(texconv(common + "-f BC1_UNORM " + shell_quoted(source)).exit_code, 0);
        const auto file = read_bytes(dir / "a.dds");
        std::size_t at = 128, refined = 0;
        bool top_would_change = false;
        bc::EncodeSettings settings;
        settings.refinement = c.refinement;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const Image& l = levels[i];
            const auto plain = bc::encode_level(l.rgba, l.width, l.height, bc::BlockFormat::kBC1);
            const auto expected = i == 0 ? plain
                                         : bc::encode_level(l.rgba, l.width, l.height,
                                                            bc::BlockFormat::kBC1, 0, settings);
            ASSERT_LE(at + expected.size(), file.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + at))
                << c.name << " level " << i;
            refined += expected != plain;
            if (i == 0) {
                top_would_change = bc::encode_level(l.rgba, l.width, l.height,
                                                    bc::BlockFormat::kBC1, 0, settings) != plain;
            }
            at += expected.size();
        }
        EXPECT_GE(refined, 1u) << c.name << ": the fixture has levels to refine";
        EXPECT_TRUE(top_would_change) << c.name << ": and a top the refinement would change";
    }
}

TEST(Mipmaps, LinearLightKeepsTheFormatAndHeader) {
    ScratchDir dir;
    const auto source = dir / "a.png";
    magick_encode(pattern(64, 64, true), source, "", "PNG24:");
    std::vector<std::vector<std::uint8_t>> files;
    for (const char* options : {"", "-srgb", "-nmap-mips", "-keepcoverage 0.5"}) {
        ASSERT_EQ(texconv(std::string("-nologo -ft dds -f BC1_UNORM -m 0 ") + options + " -y -o " +
                          shell_quoted(dir) + " " + shell_quoted(source))
                      .exit_code,
                  0)
            << options;
        files.push_back(read_bytes(dir / "a.dds"));
    }
    for (const auto& file : files) {
        ASSERT_EQ(file.size(), files[0].size());
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + 128, files[0].begin()));
        // The top level is the source's, whatever the mipmaps.
        EXPECT_TRUE(std::equal(file.begin() + 128, file.begin() + 128 + 16 * 16 * 8,
                               files[0].begin() + 128));
    }
    EXPECT_NE(files[1], files[0]) << "the levels below differ";
}

}  // namespace
}  // namespace texmint::engine
