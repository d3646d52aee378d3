// The batch driver with fake engines: every output and existing-file mode, the report,
// and the failures of single textures.
#include <gtest/gtest.h>

#include "convert/batch.h"
#include "convert/decisions.h"
#include "convert/engine.h"
#include "test_support.h"

namespace texmint::convert {
namespace {

namespace fs = std::filesystem;
using testing::entries_of;
using testing::read_file;
using testing::read_lines;
using testing::TempTreeTest;
using testing::write_file;
using testing::write_script;
using Strings = std::vector<std::string>;

class Driver : public TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        engine_ = root() / "app" / "texconv";
        log_ = root() / "engine.log";
        use_engine(testing::fake_engine_body(log_));
    }

    void use_engine(const std::string& body) { write_script(engine_, body); }

    std::string source(const std::string& relative, const std::string& content = "pixels") {
        write_file(root() / relative, content);
        return at(relative);
    }
    std::string at(const std::string& relative) const { return (root() / relative).string(); }

    static TextureInput texture(const std::string& path) {
        return {.path = path,
                .type = "diffuse",
                .has_alpha = false,
                .resolution = "original",
                .compression = "auto"};
    }

    Result<ConvertReport> run(const std::vector<TextureInput>& files, const ConvertOptions& options,
                              const ProgressFn& progress = {}) {
        return convert_batch(Result<fs::path>(engine_), files, options, progress);
    }

    // How many times the engine ran.
    std::size_t engine_runs() const {
        Strings lines = read_lines(log_);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "--"));
    }

    Strings work_folders_left() const { return entries_of(temp_root() / "convert"); }

    fs::path engine_;
    fs::path log_;
};

ConvertOptions options(const std::string& output, const std::string& existing,
                       std::optional<std::string> custom = std::nullopt) {
    return {.output_mode = output, .existing_mode = existing, .custom_output_dir = custom};
}

TEST_F(Driver, AMissingEngineFailsTheBatchBeforeAnyTexture) {
    std::string paint = source("car/paint.png");
    Result<ConvertReport> report = convert_batch(
        locate_engine_beside(root() / "empty" / "quillmoor-texmint"),
        {texture(paint), texture(at("car/missing.png"))}, options("dds-folder", "rename"));
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(),
              "DDS engine missing. Keep texconv in the same folder as quillmoor-texmint");
    EXPECT_EQ(entries_of(root() / "car"), Strings{"paint.png"});
    EXPECT_FALSE(fs::exists(temp_root()));
}

TEST_F(Driver, AnEmptyBatchReportsZeroes) {
    Result<ConvertReport> report = run({}, options("dds-folder", "rename"));
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->converted.empty() && report->failed.empty() && report->skipped.empty());
    EXPECT_TRUE(report->outputs.empty());
    EXPECT_EQ(report->message, "0 converted \u00b7 0 skipped \u00b7 0 failed");
}

TEST(SummaryMessage, CountsInOrderWithMiddleDots) {
    EXPECT_EQ(summary_message(12, 0, 3), "12 converted \xc2\xb7 0 skipped \xc2\xb7 3 failed");
}

struct ModeCase {
    std::string output_mode;
    std::string existing_mode;
    bool target_exists;
    std::string expected_output;  // relative to the tree; empty when not converted
    std::string verdict;          // converted, skipped
};

class DriverModes : public Driver, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DriverModes, PlaceOrSkipByMode) {
    const ModeCase& c = GetParam();
    std::string paint = source("car/paint.png");
    fs::path existing = c.output_mode == "same"     ? root() / "car" / "paint.dds"
                        : c.output_mode == "custom" ? root() / "out" / "paint.dds"
                                                    : root() / "car" / "DDS Output" / "paint.dds";
    if (c.target_exists) write_file(existing, "earlier");
    Result<ConvertReport> report =
        run({texture(paint)}, options(c.output_mode, c.existing_mode, at("out")));
    ASSERT_TRUE(report.ok()) << report.error();
    if (c.verdict == "skipped") {
        EXPECT_EQ(report->skipped, Strings{paint});
        EXPECT_TRUE(report->outputs.empty());
        EXPECT_EQ(engine_runs(), 0u);
        EXPECT_EQ(read_file(existing), "earlier");
        return;
    }
    EXPECT_EQ(report->converted, Strings{paint});
    ASSERT_EQ(report->outputs.size(), 1u);
    EXPECT_EQ(report->outputs[0].source, paint);
    EXPECT_EQ(report->outputs[0].output, at(c.expected_output));
    EXPECT_EQ(report->outputs[0].compression, "DXT1 / BC1");
    EXPECT_EQ(read_file(root() / c.expected_output), "rendered " + paint);
    if (c.target_exists && fs::path(c.expected_output) != existing.lexically_relative(root())) {
        EXPECT_EQ(read_file(existing), "earlier");
    }
    EXPECT_EQ(report->message, "1 converted \u00b7 0 skipped \u00b7 0 failed");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverModes,
    ::testing::Values(
        ModeCase{"dds-folder", "rename", false, "car/DDS Output/paint.dds", "converted"},
        ModeCase{"dds-folder", "rename", true, "car/DDS Output/paint_1.dds", "converted"},
        ModeCase{"dds-folder", "replace", false, "car/DDS Output/paint.dds", "converted"},
        ModeCase{"dds-folder", "replace", true, "car/DDS Output/paint.dds", "converted"},
        ModeCase{"dds-folder", "skip", false, "car/DDS Output/paint.dds", "converted"},
        ModeCase{"dds-folder", "skip", true, "", "skipped"},
        ModeCase{"same", "rename", false, "car/paint.dds", "converted"},
        ModeCase{"same", "rename", true, "car/paint_1.dds", "converted"},
        ModeCase{"same", "replace", true, "car/paint.dds", "converted"},
        ModeCase{"same", "skip", true, "", "skipped"},
        ModeCase{"custom", "rename", false, "out/paint.dds", "converted"},
        ModeCase{"custom", "rename", true, "out/paint_1.dds", "converted"},
        ModeCase{"custom", "replace", true, "out/paint.dds", "converted"},
        ModeCase{"custom", "skip", true, "", "skipped"},
        ModeCase{"custom", "other", true, "out/paint.dds", "converted"}));

TEST_F(Driver, OutputFoldersStayWhenTheirTextureFails) {
    std::string paint = source("car/paint.png");
    use_engine("exit 1\n");
    Result<ConvertReport> report = run({texture(paint)}, options("dds-folder", "rename"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->failed, Strings{paint});
    EXPECT_TRUE(fs::is_directory(root() / "car" / "DDS Output"));
}

TEST_F(Driver, ADdsSourceIntoItsOwnFolderKeepsItsData) {
    std::string paint = source("car/paint.dds", "the source");
    for (const std::string& mode : {"replace", "rename", "skip"}) {
        Result<ConvertReport> report = run({texture(paint)}, options("same", mode));
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(read_file(paint), "the source") << mode;
    }
    EXPECT_EQ(entries_of(root() / "car"),
              (Strings{"paint.dds", "paint_converted.dds", "paint_converted_1.dds"}));
}

TEST_F(Driver, SourcesSharingATargetFollowTheExistingMode) {
    std::string png = source("car/paint.png");
    std::string tga = source("car/paint.tga");
    struct Case {
        std::string mode;
        Strings converted;
        Strings skipped;
        Strings files;
        std::string paint_content;
    };
    const Case cases[] = {
        {"rename", {png, tga}, {}, {"paint.dds", "paint_1.dds"}, "rendered " + png},
        {"skip", {png}, {tga}, {"paint.dds"}, "rendered " + png},
        {"replace", {png, tga}, {}, {"paint.dds"}, "rendered " + tga},
    };
    for (const Case& c : cases) {
        fs::remove_all(root() / "out");
        Result<ConvertReport> report =
            run({texture(png), texture(tga)}, options("custom", c.mode, at("out")));
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(report->converted, c.converted) << c.mode;
        EXPECT_EQ(report->skipped, c.skipped) << c.mode;
        EXPECT_EQ(entries_of(root() / "out"), c.files) << c.mode;
        EXPECT_EQ(read_file(root() / "out" / "paint.dds"), c.paint_content) << c.mode;
    }
}

TEST_F(Driver, AMissingSourceFailsAloneInRequestOrder) {
    std::string a = source("car/a.png");
    std::string b = at("car/b.png");
    std::string c = source("car/c.png");
    TextureInput with_alpha = texture(c);
    with_alpha.has_alpha = true;
    Result<ConvertReport> report =
        run({texture(a), texture(b), with_alpha}, options("dds-folder", "rename"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->converted, (Strings{a, c}));
    EXPECT_EQ(report->failed, Strings{b});
    ASSERT_EQ(report->outputs.size(), 2u);
    EXPECT_EQ(report->outputs[1].output, at("car/DDS Output/c.dds"));
    EXPECT_EQ(report->outputs[1].compression, "DXT5 / BC3");
    EXPECT_EQ(report->message, "2 converted \u00b7 0 skipped \u00b7 1 failed");
    EXPECT_EQ(engine_runs(), 2u);
}

TEST_F(Driver, EngineFailuresFailTheTextureAndLeaveNoWorkFolder) {
    std::string paint = source("car/paint.png");
    const std::pair<std::string, std::string> engines[] = {
        {"exit 1", "exit 1\n"},
        {"writes, then exit 3", testing::fake_engine_body(log_, "trap 'exit 3' EXIT\n")},
        {"no output", "exit 0\n"},
        {"only a PNG", "for a; do o=$p; p=$a; done; echo > \"$o/x.png\"\n"},
    };
    for (const auto& [what, script] : engines) {
        use_engine(script);
        Result<ConvertReport> report = run({texture(paint)}, options("dds-folder", "replace"));
        ASSERT_TRUE(report.ok()) << what;
        EXPECT_EQ(report->failed, Strings{paint}) << what;
        EXPECT_EQ(report->message, "0 converted \u00b7 0 skipped \u00b7 1 failed") << what;
        EXPECT_TRUE(work_folders_left().empty()) << what;
        EXPECT_FALSE(fs::exists(root() / "car" / "DDS Output" / "paint.dds")) << what;
    }
}

TEST_F(Driver, ChattyEnginesAndUpperCaseOutputsStillConvert) {
    std::string paint = source("car/paint.png");
    use_engine(testing::fake_engine_body(
        log_, "head -c 5000000 /dev/zero; head -c 5000000 /dev/zero >&2\n", true));
    Result<ConvertReport> report = run({texture(paint)}, options("same", "rename"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->converted, Strings{paint});
    EXPECT_EQ(report->outputs[0].output, at("car/paint.dds"));
    EXPECT_EQ(read_file(root() / "car" / "paint.dds"), "rendered " + paint);
    EXPECT_TRUE(work_folders_left().empty());
}

TEST_F(Driver, PlacementAndFolderFailuresFailTheTexture) {
    std::string a = source("one/paint.png");
    std::string b = source("two/paint.png");
    fs::create_directories(root() / "one" / "DDS Output" / "paint.dds");  // a folder at the target
    write_file(root() / "two" / "DDS Output", "a file where the folder would go");
    Result<ConvertReport> report = run({texture(a), texture(b)}, options("dds-folder", "replace"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->failed, (Strings{a, b}));
    EXPECT_TRUE(fs::is_directory(root() / "one" / "DDS Output" / "paint.dds"));
    EXPECT_EQ(engine_runs(), 1u);
    EXPECT_TRUE(work_folders_left().empty());
}

TEST_F(Driver, APathWithANulNamesNothing) {
    const std::string nul(1, '\0');
    std::string paint = source("car/paint.png");
    Result<ConvertReport> report = run({texture(paint + nul + "x"), texture(paint)},
                                       options("custom", "replace", at("out") + nul + "x"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->failed, (Strings{paint + nul + "x", paint}));
    EXPECT_EQ(engine_runs(), 0u);
    EXPECT_FALSE(fs::exists(root() / "out"));
    EXPECT_FALSE(fs::exists(root() / "car" / "paint.dds"));
}

TEST_F(Driver, TheEngineGetsTheDecidedArgumentsAndThePathAsSent) {
    std::string paint = source("my car/paint 1.png");
    TextureInput custom = texture(paint);
    custom.resolution = "custom";
    custom.custom_width = 300;
    custom.custom_height = 200;
    custom.has_alpha = std::nullopt;  // the header is unreadable: the safe choice
    Result<ConvertReport> report = run({custom}, options("dds-folder", "rename"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->outputs[0].compression, "DXT5 / BC3 (safe)");
    Strings arguments = read_lines(log_);
    ASSERT_EQ(arguments.size(), 17u);
    EXPECT_EQ(Strings(arguments.begin() + 1, arguments.begin() + 13),
              (Strings{"-ft", "dds", "-f", "BC3_UNORM", "-if", "CUBIC", "-m", "0", "-w", "300",
                       "-h", "200"}));
    EXPECT_EQ(arguments[13], "-y");
    EXPECT_EQ(arguments[14], "-o");
    EXPECT_EQ(fs::path(arguments[15]).parent_path(), temp_root() / "convert");
    EXPECT_EQ(arguments[16], paint);
}

TEST_F(Driver, TheSameTextureTwiceIsHandledTwice) {
    std::string paint = source("car/paint.png");
    Result<ConvertReport> report =
        run({texture(paint), texture(paint)}, options("dds-folder", "rename"));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->converted, (Strings{paint, paint}));
    EXPECT_EQ(report->outputs[1].output, at("car/DDS Output/paint_1.dds"));
}

TEST_F(Driver, ProgressIsReportedAfterEachTexture) {
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    run({texture(source("a.png")), texture(at("gone.png")), texture(source("c.png"))},
        options("dds-folder", "rename"),
        [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

}  // namespace
}  // namespace texmint::convert
