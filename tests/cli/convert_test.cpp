// texmint convert and texmint preview, run as the built program beside the built engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/images.h"
#include "support/tree.h"

namespace texmint::cli {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class Cli : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        const fs::path bin(TEXMINT_BIN_DIR);
        texmint_ = bin / "texmint";
        if (!fs::exists(texmint_) || !fs::exists(bin / "texconv")) {
            GTEST_SKIP() << "texmint and texconv are not both built in " << bin;
        }
    }

    platform::ProcessOutcome texmint(const std::vector<std::string>& arguments) {
        return platform::run_process(texmint_, arguments);
    }

    std::string at(const std::string& relative) const { return (root() / relative).string(); }

    fs::path texmint_;
};

TEST_F(Cli, ConvertPrintsTheReportAsJson) {
    write_file(root() / "mod" / "paint.bmp", testing::bmp_opaque(16, 8));
    write_file(root() / "mod" / "glass.tga", testing::tga_with_alpha(8, 8));
    write_file(root() / "mod" / "broken.png", "not a png");
    platform::ProcessOutcome run = texmint(
        {"convert", "--json", "--output-dir", at("out"), "--resolution", "32x16", at("mod")});
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the broken PNG failed
    EXPECT_EQ(run.err, "");                  // no progress bar without a terminal
    nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["message"], "2 converted \u00b7 0 skipped \u00b7 1 failed");
    EXPECT_EQ(report["failed"], nlohmann::json::array({at("mod/broken.png")}));
    std::optional<testing::DdsFacts> paint =
        testing::read_dds(testing::read_file(root() / "out" / "paint.dds"));
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->four_cc, "DXT1");
    EXPECT_EQ(paint->width, 32u);
    EXPECT_EQ(paint->height, 16u);
    std::optional<testing::DdsFacts> glass =
        testing::read_dds(testing::read_file(root() / "out" / "glass.dds"));
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->four_cc, "DXT5");
}

TEST_F(Cli, ConvertOptionsReachTheBatch) {
    write_file(root() / "mod" / "paint.tga", testing::tga_with_alpha(8, 8));
    write_file(root() / "mod" / "paint.dds", "an earlier result");
    platform::ProcessOutcome run = texmint(
        {"convert", "--output=same", "--existing", "skip", "--alpha", "no", at("mod/paint.tga")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("0 converted \u00b7 1 skipped \u00b7 0 failed"), std::string::npos)
        << run.out;

    run = texmint({"convert", "--output", "same", "--existing", "rename", "--alpha", "no",
                   "--compression", "auto", at("mod/paint.tga")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("-> " + at("mod/paint_1.dds") + "  (DXT1 / BC1)"), std::string::npos)
        << run.out;
}

TEST_F(Cli, WrongCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> lines = {
        {"convert"},
        {"convert", "--output", "elsewhere", "x"},
        {"convert", "--output", "custom", "x"},
        {"convert", "--existing", "overwrite", "x"},
        {"convert", "--resolution", "0x16", "x"},
        {"convert", "--resolution", "16x", "x"},
        {"convert", "--compression", "bc7", "x"},
        {"convert", "--alpha", "maybe", "x"},
        {"convert", "--frobnicate", "x"},
        {"convert", "x", "--existing"},
        {"preview"},
        {"preview", "a", "b"},
    };
    for (const std::vector<std::string>& line : lines) {
        platform::ProcessOutcome run = texmint(line);
        EXPECT_EQ(run.exit_code, 2) << line.back() << ": " << run.err;
        EXPECT_NE(run.err.find("texmint: "), std::string::npos);
    }
}

TEST_F(Cli, PreviewPrintsThePngPathOrTheReason) {
    write_file(root() / "paint.tga", testing::tga_with_alpha(4, 4));
    platform::ProcessOutcome run = texmint({"preview", at("paint.tga")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    fs::path png = run.out.substr(0, run.out.size() - 1);
    EXPECT_EQ(png.filename(), "paint.png");
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(png.parent_path().parent_path(), temp_root() / "previews");

    run = texmint({"preview", at("absent.tga")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Texture file was not found.\n");
}

}  // namespace
}  // namespace texmint::cli
