// The batch driver with the real engine from the build, when it has been built.
#include <gtest/gtest.h>

#include "convert/driver.h"
#include "support/images.h"
#include "support/tree.h"

namespace texmint::convert {
namespace {

namespace fs = std::filesystem;
using testing::entries_of;
using testing::read_file;
using testing::write_file;
using Strings = std::vector<std::string>;

class RealEngine : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        engine_ = fs::path(TEXMINT_BIN_DIR) / "texconv";
        if (!fs::exists(engine_)) GTEST_SKIP() << "no engine built at " << engine_;
    }

    TextureInput texture(const std::string& relative, const std::string& content,
                         Resolution resolution = Resolution::kOriginal) {
        write_file(root() / relative, content);
        return {.path = (root() / relative).string(),
                .type = "diffuse",
                .has_alpha = std::nullopt,
                .resolution = resolution,
                .custom_width = 0,
                .custom_height = 0,
                .compression = Compression::kAuto};
    }

    fs::path engine_;
};

void expect_dds(const fs::path& file, const std::string& four_cc, std::uint32_t width,
                std::uint32_t height) {
    std::optional<testing::DdsFacts> dds = testing::read_dds(read_file(file));
    ASSERT_TRUE(dds) << file;
    EXPECT_EQ(dds->four_cc, four_cc) << file;
    EXPECT_EQ(dds->width, width) << file;
    EXPECT_EQ(dds->height, height) << file;
    EXPECT_EQ(dds->mip_count, testing::full_mip_count(width, height)) << file;
    EXPECT_TRUE(dds->size_matches) << file;
}

TEST_F(RealEngine, ConvertsByAlphaAndSizeWithFullMipChains) {
    std::vector<TextureInput> files = {
        texture("mod/opaque.bmp", testing::bmp_opaque(64, 32)),
        texture("mod/alpha.tga", testing::tga_with_alpha(40, 40)),
        texture("mod/square.bmp", testing::bmp_opaque(48, 16), Resolution::k512),
        texture("mod/custom.tga", testing::tga_with_alpha(16, 16), Resolution::kCustom),
    };
    files[3].custom_width = 32;
    files[3].custom_height = 8;
    Result<ConvertReport> report = convert_batch(Result<fs::path>(engine_), files,
                                                 {.output_mode = OutputMode::kDdsFolder,
                                                  .existing_mode = ExistingMode::kRename,
                                                  .custom_output_dir = {}});
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->message, "4 converted \u00b7 0 skipped \u00b7 0 failed");
    fs::path out = root() / "mod" / "DDS Output";
    expect_dds(out / "opaque.dds", "DXT1", 64, 32);
    expect_dds(out / "alpha.dds", "DXT5", 40, 40);
    expect_dds(out / "square.dds", "DXT1", 512, 512);
    expect_dds(out / "custom.dds", "DXT5", 32, 8);
    EXPECT_EQ(report->outputs[0].compression, "DXT1 / BC1");
    EXPECT_EQ(report->outputs[1].compression, "DXT5 / BC3");
    EXPECT_TRUE(entries_of(temp_root() / "convert").empty());
}

TEST_F(RealEngine, ASourceDeletedMidBatchFailsAlone) {
    std::vector<TextureInput> files = {
        texture("mod/a.bmp", testing::bmp_opaque(8, 8)),
        texture("mod/b.bmp", testing::bmp_opaque(8, 8)),
        texture("mod/c.bmp", testing::bmp_opaque(8, 8)),
    };
    BatchSettings settings;
    settings.jobs = 1;
    settings.started = [&](std::size_t index) {
        if (index == 0) fs::remove(files[1].path);
    };
    Result<ConvertReport> report = convert_batch(Result<fs::path>(engine_), files,
                                                 {.output_mode = OutputMode::kSame,
                                                  .existing_mode = ExistingMode::kRename,
                                                  .custom_output_dir = {}},
                                                 settings);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->converted, (Strings{files[0].path, files[2].path}));
    EXPECT_EQ(report->failed, Strings{files[1].path});
    EXPECT_EQ(report->message, "2 converted \u00b7 0 skipped \u00b7 1 failed");
    EXPECT_TRUE(entries_of(temp_root() / "convert").empty());
}

TEST_F(RealEngine, ADdsSourceConvertsBesideItself) {
    TextureInput first = texture("mod/paint.bmp", testing::bmp_opaque(16, 16));
    Result<ConvertReport> made = convert_batch(Result<fs::path>(engine_), {first},
                                               {.output_mode = OutputMode::kSame,
                                                .existing_mode = ExistingMode::kRename,
                                                .custom_output_dir = {}});
    ASSERT_TRUE(made.ok() && made->converted.size() == 1);
    TextureInput dds = first;
    dds.path = made->outputs[0].output;
    std::string before = read_file(dds.path);
    dds.resolution = Resolution::k2048;
    Result<ConvertReport> again = convert_batch(Result<fs::path>(engine_), {dds},
                                                {.output_mode = OutputMode::kSame,
                                                 .existing_mode = ExistingMode::kReplace,
                                                 .custom_output_dir = {}});
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again->converted.size(), 1u) << again->message;
    EXPECT_EQ(read_file(dds.path), before);
    // A DXT1 header says nothing about alpha, but the blocks of this one are all opaque.
    expect_dds(root() / "mod" / "paint_converted.dds", "DXT1", 2048, 2048);
    EXPECT_EQ(again->outputs[0].compression, "DXT1 / BC1");
}

TEST_F(RealEngine, AnyNameTheFileSystemAcceptsConverts) {
    // 230 bytes of name: the temporary names on the way must not make it longer.
    const std::string name = std::string(226, 'n') + ".bmp";
    TextureInput file = texture("mod/" + name, testing::bmp_opaque(8, 8));
    Result<ConvertReport> report = convert_batch(Result<fs::path>(engine_), {file},
                                                 {.output_mode = OutputMode::kSame,
                                                  .existing_mode = ExistingMode::kRename,
                                                  .custom_output_dir = {}});
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->converted.size(), 1u) << report->failures.at(0).reason;
    expect_dds(root() / "mod" / (std::string(226, 'n') + ".dds"), "DXT1", 8, 8);
}

}  // namespace
}  // namespace texmint::convert
