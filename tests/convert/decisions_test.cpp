// Compression, size and argument decisions as tables.
#include "convert/decisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.h"
#include "support/tree.h"

namespace texmint::convert {
namespace {

using testing::write_file;
using Strings = std::vector<std::string>;

// A PNG header (64 x 32, 8 bits, the colour type given).
std::string png_head(std::uint8_t colour_type) {
    return testing::png(64, 32, colour_type);
}

enum class FileKind { kOpaquePng, kAlphaPng, kUpperCaseAlphaPng, kMissing, kUnknownExt };

struct CompressionCase {
    std::string compression;
    AlphaKnowledge has_alpha;
    FileKind file;
    CompressionChoice expected;
};

class ChooseCompression : public testing::TempTreeTest,
                          public ::testing::WithParamInterface<CompressionCase> {
  protected:
    std::string make_file(FileKind kind) {
        switch (kind) {
            case FileKind::kOpaquePng:
                write_file(root() / "opaque.png", png_head(2));
                return (root() / "opaque.png").string();
            case FileKind::kAlphaPng:
                write_file(root() / "alpha.png", png_head(6));
                return (root() / "alpha.png").string();
            case FileKind::kUpperCaseAlphaPng:
                write_file(root() / "paint.PNG", png_head(6));
                return (root() / "paint.PNG").string();
            case FileKind::kMissing:
                return (root() / "missing.png").string();
            case FileKind::kUnknownExt:
                write_file(root() / "alpha.gif", png_head(6));
                return (root() / "alpha.gif").string();
        }
        return {};
    }
};

TEST_P(ChooseCompression, FollowsForcedFormatThenAlphaThenHeader) {
    const CompressionCase& c = GetParam();
    TextureInput texture{.path = make_file(c.file),
                         .type = "diffuse",
                         .has_alpha = c.has_alpha,
                         .resolution = Resolution::kOriginal,
                         .custom_width = 0,
                         .custom_height = 0,
                         .compression = read_choice<Compression>(c.compression)};
    CompressionChoice choice = choose_compression(texture);
    EXPECT_EQ(choice.format, c.expected.format);
    EXPECT_EQ(choice.label, c.expected.label);
}

constexpr AlphaKnowledge kYes = true;
constexpr AlphaKnowledge kNo = false;
constexpr AlphaKnowledge kUnknown = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, ChooseCompression,
    ::testing::Values(
        // A forced format wins over the alpha flag and the header.
        CompressionCase{"bc1", kYes, FileKind::kAlphaPng, kOpaque},
        CompressionCase{"bc1", kUnknown, FileKind::kAlphaPng, kOpaque},
        CompressionCase{"bc3", kNo, FileKind::kOpaquePng, kTransparent},
        CompressionCase{"bc3", kUnknown, FileKind::kMissing, kTransparent},
        // Automatic: the page's verdict, without a look at the file.
        CompressionCase{"auto", kNo, FileKind::kAlphaPng, kOpaque},
        CompressionCase{"auto", kYes, FileKind::kOpaquePng, kTransparent},
        CompressionCase{"auto", kYes, FileKind::kMissing, kTransparent},
        // Automatic and not known: the header decides, BC3 (safe) when it cannot.
        CompressionCase{"auto", kUnknown, FileKind::kOpaquePng, kOpaque},
        CompressionCase{"auto", kUnknown, FileKind::kAlphaPng, kTransparent},
        CompressionCase{"auto", kUnknown, FileKind::kUpperCaseAlphaPng, kTransparent},
        CompressionCase{"auto", kUnknown, FileKind::kMissing, kAlphaUnknown},
        CompressionCase{"auto", kUnknown, FileKind::kUnknownExt, kAlphaUnknown},
        // Other texts (capitals included) count as automatic.
        CompressionCase{"BC1", kYes, FileKind::kOpaquePng, kTransparent},
        CompressionCase{"", kUnknown, FileKind::kOpaquePng, kOpaque}));

TEST(ChoiceTexts, AreTheThreeFixedPairs) {
    EXPECT_EQ(kOpaque.format, "BC1_UNORM");
    EXPECT_EQ(kOpaque.label, "DXT1 / BC1");
    EXPECT_EQ(kTransparent.format, "BC3_UNORM");
    EXPECT_EQ(kTransparent.label, "DXT5 / BC3");
    EXPECT_EQ(kAlphaUnknown.format, "BC3_UNORM");
    EXPECT_EQ(kAlphaUnknown.label, "DXT5 / BC3 (safe)");
}

struct SizeCase {
    std::string resolution;
    std::uint32_t width;
    std::uint32_t height;
    Strings expected;
    std::optional<budget::Size> source = std::nullopt;  // as the header tells it
};

class SizeArguments : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeArguments, ByResolutionText) {
    const SizeCase& c = GetParam();
    TextureInput texture{.path = "/x/paint.png",
                         .type = "diffuse",
                         .has_alpha = std::nullopt,
                         .resolution = read_choice<Resolution>(c.resolution),
                         .custom_width = c.width,
                         .custom_height = c.height,
                         .compression = Compression::kAuto};
    EXPECT_EQ(size_arguments(texture, c.source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeArguments,
    ::testing::Values(SizeCase{"512", 300, 200, {"-w", "512", "-h", "512"}},
                      SizeCase{"1024", 0, 0, {"-w", "1024", "-h", "1024"}},
                      SizeCase{"2048", 0, 0, {"-w", "2048", "-h", "2048"}},
                      SizeCase{"4096", 0, 0, {"-w", "4096", "-h", "4096"}},
                      SizeCase{"custom", 300, 200, {"-w", "300", "-h", "200"}},
                      SizeCase{"custom", 0, 4294967295u, {"-w", "0", "-h", "4294967295"}},
                      SizeCase{"pow2", 300, 200, {"-pow2"}}, SizeCase{"original", 300, 200, {}},
                      SizeCase{"8192", 0, 0, {}}, SizeCase{"Custom", 300, 200, {}},
                      SizeCase{"", 0, 0, {}},
                      // "Up to": the source halved, both sides together, until it fits.
                      SizeCase{"max1024", 0, 0, {"-w", "1024", "-h", "512"}, {{4096, 2048}}},
                      SizeCase{"max512", 0, 0, {"-w", "500", "-h", "300"}, {{1000, 600}}},
                      SizeCase{"max2048", 0, 0, {"-w", "1366", "-h", "768"}, {{2732, 1536}}},
                      SizeCase{"max2048", 0, 0, {"-w", "2048", "-h", "1"}, {{8192, 2}}},
                      SizeCase{"max512", 0, 0, {}, {{16, 16}}},     // never enlarged
                      SizeCase{"max1024", 0, 0, {}, {{1024, 64}}},  // fits as it is
                      SizeCase{"max1024", 300, 200, {}},            // size not known
                      SizeCase{"Max1024", 0, 0, {}, {{4096, 4096}}}));

TEST(EngineArguments, FullListsInOrder) {
    TextureInput texture{.path = "/mods/car/paint.png",
                         .type = "diffuse",
                         .has_alpha = true,
                         .resolution = Resolution::k2048,
                         .custom_width = 0,
                         .custom_height = 0,
                         .compression = Compression::kAuto};
    const std::string work = "/tmp/QuillmoorTexmint/convert/1f";
    EXPECT_EQ(engine_arguments(texture, kTransparent, work),
              (Strings{"-ft", "dds", "-f", "BC3_UNORM", "-if", "CUBIC", "-m", "0", "-w", "2048",
                       "-h", "2048", "-y", "-o", work, "/mods/car/paint.png"}));

    texture.resolution = Resolution::kPow2;
    EXPECT_EQ(engine_arguments(texture, kOpaque, work),
              (Strings{"-ft", "dds", "-f", "BC1_UNORM", "-if", "CUBIC", "-m", "0", "-pow2", "-y",
                       "-o", work, "/mods/car/paint.png"}));

    texture.resolution = Resolution::kOriginal;
    texture.path = "/mods/my car/paint 1.png";
    EXPECT_EQ(engine_arguments(texture, kAlphaUnknown, work),
              (Strings{"-ft", "dds", "-f", "BC3_UNORM", "-if", "CUBIC", "-m", "0", "-y", "-o", work,
                       "/mods/my car/paint 1.png"}));

    // A relative path reaches the engine made absolute: "-o.png" is a file, not an option.
    texture.path = "-o.png";
    EXPECT_EQ(engine_arguments(texture, kOpaque, work).back(),
              (std::filesystem::current_path() / "-o.png").string());
}

TEST(EngineArguments, TextureTypeChangesNothing) {
    TextureInput texture{.path = "/x/n.png",
                         .type = "",
                         .has_alpha = std::nullopt,
                         .resolution = Resolution::k1024,
                         .custom_width = 0,
                         .custom_height = 0,
                         .compression = Compression::kAuto};
    Strings first;
    for (const char* type : {"diffuse", "normal", "specular", "emissive", "unclassified", "?"}) {
        texture.type = type;
        Strings arguments = engine_arguments(texture, kOpaque, "/w");
        if (first.empty()) first = arguments;
        EXPECT_EQ(arguments, first) << type;
    }
}

}  // namespace
}  // namespace texmint::convert
