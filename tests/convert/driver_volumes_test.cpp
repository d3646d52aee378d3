// The batch driver on full volumes (small file systems mounted for the test): a full output
// volume and a full work volume are each said so, naming the folder, and leave nothing behind.
#include <gtest/gtest.h>

#include "convert/driver.h"
#include "runner/work_folders.h"
#include "support/small_volume.h"
#include "support/tree.h"

namespace texmint::convert {
namespace {

namespace fs = std::filesystem;
using testing::entries_of;
using testing::read_file;
using testing::write_file;
using testing::write_script;
using Strings = std::vector<std::string>;

// A fake engine that writes a DDS file of 200 KiB into its -o folder, failing when it cannot.
const std::string kBigEngine =
    "out=''; prev=''\n"
    "for a in \"$@\"; do [ \"$prev\" = -o ] && out=\"$a\"; prev=\"$a\"; done\n"
    "head -c 204800 /dev/zero > \"$out/paint.dds\" || exit 1\n";

class FullVolume : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        write_script(engine(), kBigEngine);
        write_file(root() / "car" / "paint.png", "pixels");
    }
    fs::path engine() const { return root() / "app" / "texconv"; }
    TextureInput texture() const {
        return {.path = (root() / "car" / "paint.png").string(),
                .type = "diffuse",
                .has_alpha = false,
                .resolution = Resolution::kOriginal,
                .custom_width = 0,
                .custom_height = 0,
                .compression = Compression::kAuto};
    }
    Result<ConvertReport> convert(const fs::path& out, ExistingMode mode) const {
        const ConvertOptions options{OutputMode::kCustom, mode, out.string()};
        return convert_batch(Result<fs::path>(engine()), {texture()}, options);
    }
};

TEST_F(FullVolume, AFullOutputVolumeIsNamedAndKeepsWhatWasThere) {
    const fs::path out = root() / "out";
    const testing::SmallVolume volume(out, 64 * 1024);
    if (!volume.failure().empty()) GTEST_SKIP() << volume.failure();
    for (const ExistingMode mode : {ExistingMode::kRename, ExistingMode::kReplace}) {
        if (mode == ExistingMode::kReplace) write_file(out / "paint.dds", "earlier");
        Result<ConvertReport> report = convert(out, mode);
        ASSERT_TRUE(report.ok()) << report.error();
        ASSERT_EQ(report->failures.size(), 1u);
        EXPECT_EQ(report->failures[0].reason, "No space left on device: " + out.string());
        // No part of the copy is left beside the outputs, and an earlier file is untouched.
        EXPECT_EQ(entries_of(out),
                  mode == ExistingMode::kReplace ? Strings{"paint.dds"} : Strings{});
        if (mode == ExistingMode::kReplace) {
            EXPECT_EQ(read_file(out / "paint.dds"), "earlier");
        }
    }
    EXPECT_TRUE(entries_of(temp_root() / "convert").empty());
}

TEST_F(FullVolume, AFullWorkVolumeIsSaidSo) {
    const fs::path small = root() / "small";
    const testing::SmallVolume volume(small, 64 * 1024);
    if (!volume.failure().empty()) GTEST_SKIP() << volume.failure();
    ::setenv("TMPDIR", small.c_str(), 1);
    const Result<fs::path> work_root = runner::private_temp_area(runner::kWorkRootName);
    ASSERT_TRUE(work_root.ok()) << work_root.error();
    volume.fill();
    Result<ConvertReport> report = convert(root() / "out", ExistingMode::kRename);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(report->failures[0].reason,
              "No space left on device for the work folder: " + work_root->string());
    EXPECT_TRUE(entries_of(*work_root).empty());
    EXPECT_FALSE(fs::exists(root() / "out")) << "no output folder for a texture never placed";
}

}  // namespace
}  // namespace texmint::convert
