// The batch driver with fake engines: every output and existing-file mode, the report,
// and the failures of single textures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>
#include "convert/batch_plan.h"
#include "convert/decisions.h"
#include "convert/driver.h"
#include "runner/engine.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include "support/images.h"
#include "support/tree.h"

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
                .resolution = Resolution::kOriginal,
                .custom_width = 0,
                .custom_height = 0,
                .compression = Compression::kAuto};
    }

    Result<ConvertReport> run(const std::vector<TextureInput>& files, const ConvertOptions& options,
                              BatchSettings settings = {}) {
        return convert_batch(Result<fs::path>(engine_), files, options, settings);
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
    return {.output_mode = read_choice<OutputMode>(output),
            .existing_mode = read_choice<ExistingMode>(existing),
            .custom_output_dir = custom};
}

// Every texture is in exactly one list, and the failures match the failed.
void expect_adds_up(const ConvertReport& report, std::size_t total) {
    EXPECT_EQ(report.converted.size() + report.failed.size() + report.skipped.size() +
                  report.cancelled.size(),
              total);
    EXPECT_EQ(report.outputs.size(), report.converted.size());
    ASSERT_EQ(report.failures.size(), report.failed.size());
    for (std::size_t i = 0; i < report.failed.size(); ++i) {
        EXPECT_EQ(report.failures[i].path, report.failed[i]);
        EXPECT_FALSE(report.failures[i].reason.empty());
    }
}

TEST_F(Driver, AMissingEngineFailsTheBatchBeforeAnyTexture) {
    std::string paint = source("car/paint.png");
    Result<ConvertReport> report = convert_batch(
        runner::locate_engine_beside(root() / "empty" / "quillmoor-texmint"),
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
    EXPECT_EQ(summary_message(1, 2, 0, 4),
              "1 converted \xc2\xb7 2 skipped \xc2\xb7 0 failed \xc2\xb7 4 cancelled");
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

TEST_F(Driver, OutputFoldersAreMadeOnlyForTexturesPlacedInThem) {
    struct Case {
        std::string what;
        std::string engine;  // the fake engine's body; empty: the usual one
        std::string output_mode;
        bool cancel_as_it_starts;
        Strings left;  // the folders of the tree that exist afterwards, relative
    };
    const std::string failing = "exit 1\n";
    const Case cases[] = {
        {"converted", "", "dds-folder", false, {"car", "car/DDS Output", "old", "old/DDS Output"}},
        {"failed", failing, "dds-folder", false, {"car", "old", "old/DDS Output"}},
        {"cancelled", "", "dds-folder", true, {"car", "old", "old/DDS Output"}},
        {"failed into a custom folder", failing, "custom", false, {"car", "old", "old/DDS Output"}},
        {"converted into a custom folder",
         "",
         "custom",
         false,
         {"car", "new", "new/out", "old", "old/DDS Output"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(root() / "car");
        fs::remove_all(root() / "new");
        fs::remove_all(root() / "old");
        use_engine(c.engine.empty() ? testing::fake_engine_body(log_) : c.engine);
        std::string paint = source("car/paint.png");
        std::string body = source("old/body.png");
        fs::create_directories(root() / "old" / "DDS Output");  // there before: it stays
        platform::CancelSource cancel;
        BatchSettings settings;
        settings.jobs = 1;
        settings.cancel = &cancel;
        if (c.cancel_as_it_starts) settings.started = [&](std::size_t) { cancel.cancel(); };
        const std::string custom = at("new/out");
        Result<ConvertReport> report = run({texture(paint), texture(body)},
                                           options(c.output_mode, "rename", custom), settings);
        ASSERT_TRUE(report.ok()) << c.what;
        if (c.cancel_as_it_starts) {
            EXPECT_EQ(report->cancelled.size(), 2u) << c.what;
        }
        Strings folders;
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            const fs::path relative = fs::relative(entry.path(), root());
            const std::string top = relative.begin()->string();
            if (entry.is_directory() && (top == "car" || top == "new" || top == "old")) {
                folders.push_back(relative.string());
            }
        }
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, c.left) << c.what;
        EXPECT_TRUE(work_folders_left().empty()) << c.what;
    }
}

TEST_F(Driver, ADdsSourceIntoItsOwnFolderKeepsItsData) {
    std::string paint = source("car/paint.dds", "the source");
    for (const char* mode : {"replace", "rename", "skip"}) {
        Result<ConvertReport> report = run({texture(paint)}, options("same", mode));
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(read_file(paint), "the source") << mode;
    }
    EXPECT_EQ(entries_of(root() / "car"),
              (Strings{"paint.dds", "paint_converted.dds", "paint_converted_1.dds"}));
}

TEST_F(Driver, TexturesSharingATargetNeverReplaceEachOther) {
    std::string png = source("car1/paint.png");
    std::string tga = source("car2/paint.tga");
    struct Case {
        std::string mode;
        Strings converted;
        Strings failed;
        Strings files;
    };
    const Case cases[] = {
        {"rename", {png, tga}, {}, {"paint.dds", "paint_1.dds"}},
        {"skip", {png}, {tga}, {"paint.dds"}},
        {"replace", {png}, {tga}, {"paint.dds"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(root() / "out");
        Result<ConvertReport> report =
            run({texture(png), texture(tga)}, options("custom", c.mode, at("out")));
        ASSERT_TRUE(report.ok());
        expect_adds_up(*report, 2);
        EXPECT_EQ(report->converted, c.converted) << c.mode;
        EXPECT_EQ(report->failed, c.failed) << c.mode;
        EXPECT_EQ(entries_of(root() / "out"), c.files) << c.mode;
        EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "rendered " + png) << c.mode;
        if (!c.failed.empty()) {
            EXPECT_EQ(report->failures[0].reason, "Another texture of this batch already wrote " +
                                                      at("out/paint.dds") + " (" + png + ").")
                << c.mode;
        }
    }
}

TEST_F(Driver, TexturesSkippedForAnEarlierFileAreAllSkipped) {
    // The file was there before the batch: every texture that would write it is skipped, and
    // none is told that another texture of the batch wrote it.
    std::string png = source("car1/paint.png");
    std::string tga = source("car2/paint.tga");
    write_file(root() / "out" / "paint.dds", "earlier");
    Result<ConvertReport> report =
        run({texture(png), texture(tga)}, options("custom", "skip", at("out")));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->skipped, (Strings{png, tga}));
    EXPECT_TRUE(report->failed.empty());
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "earlier");
}

TEST_F(Driver, ABatchNeverWritesOverItsOwnSources) {
    for (const bool dds_first : {true, false}) {
        fs::remove_all(root() / "car");
        const std::string dds = source("car/paint.dds", "the dds source");
        const std::string png = source("car/paint.png", "the png source");
        const std::vector<TextureInput> files = dds_first ? std::vector{texture(dds), texture(png)}
                                                          : std::vector{texture(png), texture(dds)};
        Result<ConvertReport> report = run(files, options("same", "replace"));
        ASSERT_TRUE(report.ok());
        expect_adds_up(*report, 2);
        EXPECT_EQ(read_file(dds), "the dds source") << dds_first;
        EXPECT_EQ(read_file(png), "the png source") << dds_first;
        ASSERT_EQ(report->converted.size(), 1u) << dds_first;
        EXPECT_EQ(report->converted[0], files[0].path);
        EXPECT_EQ(report->outputs[0].output, at("car/paint_converted.dds"));
        EXPECT_EQ(report->failed, Strings{files[1].path});

        Result<ConvertReport> renamed = run(files, options("same", "rename"));
        ASSERT_TRUE(renamed.ok());
        EXPECT_EQ(renamed->converted.size(), 2u) << dds_first;
        EXPECT_EQ(read_file(dds), "the dds source") << dds_first;
        EXPECT_EQ(entries_of(root() / "car"),
                  (Strings{"paint.dds", "paint.png", "paint_converted.dds", "paint_converted_1.dds",
                           "paint_converted_2.dds"}));
    }
}

TEST_F(Driver, TheOutcomeIsTheSameWhateverTheNumberOfTexturesAtOnce) {
    // Numbered names, skip, replace and sources sharing a name, all in one batch.
    auto batch = [&](const std::string& folder) {
        fs::remove_all(root() / folder);
        std::vector<TextureInput> files;
        for (const char* name : {"a/paint.png", "b/paint.png", "a/paint.tga", "a/body.png",
                                 "b/body.png", "a/glass.png", "a/paint.dds"}) {
            files.push_back(texture(source(folder + "/" + name, std::string("pixels of ") + name)));
        }
        write_file(root() / folder / "out" / "body.dds", "earlier body");
        write_file(root() / folder / "out" / "glass.dds", "earlier glass");
        return files;
    };
    std::vector<std::pair<std::string, std::string>> listings[2];
    std::vector<std::string> reports[2];
    for (const std::string mode : {"rename", "replace", "skip"}) {
        for (int jobs : {1, 4}) {
            const std::string folder = "jobs" + std::to_string(jobs);
            const std::vector<TextureInput> files = batch(folder);
            BatchSettings settings;
            settings.jobs = static_cast<unsigned>(jobs);
            Result<ConvertReport> report =
                run(files, options("custom", mode, at(folder + "/out")), settings);
            ASSERT_TRUE(report.ok());
            expect_adds_up(*report, files.size());
            std::string text;
            for (const auto& output : report->outputs) {
                text += fs::path(output.source).lexically_relative(root() / folder).string() +
                        "->" + fs::path(output.output).filename().string() + ";";
            }
            for (const auto& failed : report->failed)
                text += "failed:" + fs::path(failed).filename().string() + ";";
            for (const auto& skipped : report->skipped)
                text += "skipped:" + fs::path(skipped).filename().string() + ";";
            reports[jobs == 1 ? 0 : 1].push_back(text);
            auto& listing = listings[jobs == 1 ? 0 : 1];
            for (const std::string& name : entries_of(root() / folder / "out")) {
                std::string content = read_file(root() / folder / "out" / name);
                const std::size_t at_root = content.find(root().string());
                if (at_root != std::string::npos)
                    content.erase(at_root, root().string().size() + folder.size() + 1);
                listing.emplace_back(mode + ":" + name, content);
            }
        }
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(listings[0], listings[1]);
}

TEST_F(Driver, TwoBatchesAtOnceIntoOneFolderLoseNothing) {
    use_engine(testing::fake_engine_body(log_, "sleep 0.05\n"));
    for (const std::string mode : {"rename", "skip"}) {
        fs::remove_all(root() / "out");
        std::vector<TextureInput> first, second;
        for (int i = 0; i < 6; ++i) {
            const std::string name = "tex" + std::to_string(i) + ".png";
            first.push_back(texture(source("one/" + name, "one " + name)));
            second.push_back(texture(source("two/" + name, "two " + name)));
        }
        Result<ConvertReport> a = make_error(""), b = make_error("");
        std::thread other([&] { b = run(second, options("custom", mode, at("out"))); });
        a = run(first, options("custom", mode, at("out")));
        other.join();
        ASSERT_TRUE(a.ok() && b.ok());
        std::set<std::string> written;
        for (const auto* report : {&*a, &*b}) {
            for (const auto& output : report->outputs) written.insert(output.output);
        }
        EXPECT_EQ(written.size(), a->outputs.size() + b->outputs.size()) << mode;
        EXPECT_EQ(entries_of(root() / "out").size(), written.size()) << mode;
        const std::size_t skipped = a->skipped.size() + b->skipped.size();
        EXPECT_EQ(written.size() + skipped, 12u) << mode;
        if (mode == "rename") {
            EXPECT_EQ(skipped, 0u);
        }
        for (const std::string& output : written) {
            EXPECT_EQ(read_file(output).rfind("rendered ", 0), 0u) << output;
        }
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

// A named pipe fails with what it is, and no engine is run for it (reading it would wait).
TEST_F(Driver, ANamedPipeIsNotARegularFile) {
    std::filesystem::create_directories(root() / "car");
    ASSERT_EQ(::mkfifo(at("car/pipe.png").c_str(), 0600), 0);
    Result<ConvertReport> report =
        run({texture(at("car/pipe.png"))}, options("dds-folder", "rename"));
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(report->failures[0].reason, "Not a regular file: a named pipe.");
    EXPECT_EQ(engine_runs(), 0u);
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
        ASSERT_EQ(report->failures.size(), 1u);
        EXPECT_FALSE(report->failures[0].reason.empty()) << what;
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
    custom.resolution = Resolution::kCustom;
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

TEST_F(Driver, EachTextureThatEndsIsReportedOnceWithTheRightTotals) {
    std::mutex lock;
    std::vector<TextureEnd> ends;
    BatchSettings settings;
    settings.jobs = 2;
    settings.progress = [&](const TextureEnd& end) {
        std::lock_guard<std::mutex> guard(lock);
        ends.push_back(end);
    };
    write_file(root() / "DDS Output" / "skip.dds", "earlier");
    const Strings paths{source("a.png"), at("gone.png"), source("c.png"), source("skip.png")};
    Result<ConvertReport> report =
        run({texture(paths[0]), texture(paths[1]), texture(paths[2]), texture(paths[3])},
            options("dds-folder", "skip"), settings);
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(ends.size(), 4u);
    std::set<std::size_t> indices;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(ends[i].done, i + 1);
        EXPECT_EQ(ends[i].total, 4u);
        indices.insert(ends[i].index);
        EXPECT_EQ(ends[i].path, paths[ends[i].index]);
        const bool converted = ends[i].verdict == Verdict::kConverted;
        EXPECT_EQ(ends[i].output.has_value(), converted);
        EXPECT_EQ(ends[i].reason.has_value(), ends[i].verdict == Verdict::kFailed);
    }
    EXPECT_EQ(indices.size(), 4u);
    for (const TextureEnd& end : ends) {
        const Verdict expected[] = {Verdict::kConverted, Verdict::kFailed, Verdict::kConverted,
                                    Verdict::kSkipped};
        EXPECT_EQ(end.verdict, expected[end.index]) << end.path;
        EXPECT_EQ(end.output, end.index == 0   ? std::optional(at("DDS Output/a.dds"))
                              : end.index == 2 ? std::optional(at("DDS Output/c.dds"))
                                               : std::nullopt);
    }
}

TEST_F(Driver, ACancelledBatchStopsItsEnginesAndLeavesTargetsAsTheyWere) {
    const fs::path pids = root() / "pids";
    use_engine(
        testing::fake_engine_body(log_, "echo $$ >> '" + pids.string() + "'; exec sleep 30\n"));
    std::vector<TextureInput> files;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "tex" + std::to_string(i);
        files.push_back(texture(source("car/" + name + ".png")));
        write_file(root() / "car" / (name + ".dds"), "earlier " + name);
    }
    platform::CancelSource cancel;
    BatchSettings settings;
    settings.jobs = 2;
    settings.cancel = &cancel;
    // Cancels once both engines have started; started once, and joined before the test's
    // locals go (a thread per started texture, detached, outlived them).
    std::thread canceller;
    std::once_flag once;
    settings.started = [&](std::size_t) {
        std::call_once(once, [&] {
            canceller = std::thread([&] {
                for (int i = 0; i < 2000 && read_lines(pids).size() < 2; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                cancel.cancel();
            });
        });
    };
    const auto start = std::chrono::steady_clock::now();
    Result<ConvertReport> report = run(files, options("same", "replace"), settings);
    if (canceller.joinable()) canceller.join();
    ASSERT_TRUE(report.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    expect_adds_up(*report, files.size());
    EXPECT_EQ(report->cancelled.size(), 5u);
    EXPECT_NE(report->message.find(" \u00b7 5 cancelled"), std::string::npos) << report->message;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "tex" + std::to_string(i);
        EXPECT_EQ(read_file(root() / "car" / (name + ".dds")), "earlier " + name);
    }
    EXPECT_TRUE(work_folders_left().empty());
    for (const std::string& pid : read_lines(pids)) {
        EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "engine " << pid << " still runs";
    }
}

// ---- "Up to" sizes, folder structure, up-to-date results and the plan of a batch

TEST_F(Driver, AnUpToSizeHalvesTheSourceAsItsHeaderTellsIt) {
    TextureInput big = texture(source("car/big.bmp", testing::bmp_opaque(1100, 8)));
    big.resolution = Resolution::kMax512;
    TextureInput small = texture(source("car/small.bmp", testing::bmp_opaque(40, 24)));
    small.resolution = Resolution::kMax512;
    TextureInput unreadable = texture(source("car/empty.png", ""));
    unreadable.resolution = Resolution::kMax1024;
    BatchSettings one_at_a_time;
    one_at_a_time.jobs = 1;
    Result<ConvertReport> report =
        run({big, small, unreadable}, options("dds-folder", "rename"), one_at_a_time);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->converted, (Strings{big.path, small.path}));
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(report->failures[0].reason,
              "Its size cannot be read from the file, so it cannot be kept to at most 1024 "
              "pixels a side.");
    std::string log;
    for (const std::string& line : read_lines(log_)) log += line + " ";
    EXPECT_NE(log.find("-m 0 -w 275 -h 2 -y"), std::string::npos) << log;  // 1100x8 halved twice
    EXPECT_NE(log.find("-m 0 -y"), std::string::npos) << log;              // 40x24 is kept as it is
}

TEST_F(Driver, KeptFoldersRepeatEachTexturesFoldersBelowTheChosenFolder) {
    struct Case {
        std::string output_mode;
        bool keep;
        Strings expected;  // relative to the tree, in request order
    };
    const Case cases[] = {
        {"custom", true, {"out/ped1/jbib.dds", "out/ped2/jbib.dds", "out/top.dds"}},
        {"custom", false, {"out/jbib.dds", "out/jbib_1.dds", "out/top.dds"}},
        // Beside the sources the folders are kept anyway.
        {"dds-folder",
         true,
         {"mod/ped1/DDS Output/jbib.dds", "mod/ped2/DDS Output/jbib.dds",
          "mod/DDS Output/top.dds"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(root() / "out");
        fs::remove_all(root() / "mod");
        std::vector<TextureInput> files;
        for (const char* relative : {"ped1/jbib.png", "ped2/jbib.png", "top.png"}) {
            files.push_back(texture(source(std::string("mod/") + relative)));
            files.back().relative_path = relative;
        }
        ConvertOptions chosen = options(c.output_mode, "rename", at("out"));
        chosen.keep_folders = c.keep;
        Result<ConvertReport> report = run(files, chosen);
        ASSERT_TRUE(report.ok()) << report.error();
        Strings written;
        for (const ConvertOutput& output : report->outputs) {
            written.push_back(fs::path(output.output).lexically_relative(root()).string());
        }
        EXPECT_EQ(written, c.expected) << c.output_mode << " " << c.keep;
    }
}

TEST_F(Driver, ARelativePathThatLeadsOutFailsTheBatchBeforeAnythingIsWritten) {
    for (const char* relative : {"../x.png", "a/../../x.png", "/etc/x.png", ".."}) {
        TextureInput paint = texture(source("mod/x.png"));
        paint.relative_path = relative;
        ConvertOptions chosen = options("custom", "replace", at("out"));
        chosen.keep_folders = true;
        Result<ConvertReport> report = run({texture(source("mod/y.png")), paint}, chosen);
        ASSERT_FALSE(report.ok()) << relative;
        EXPECT_EQ(report.error(), std::string("The relative path \"") + relative + "\" of " +
                                      paint.path +
                                      " leads out of the output folder: it must name folders "
                                      "below it, without \"..\", a root or a drive. Nothing was "
                                      "written.");
        EXPECT_FALSE(fs::exists(root() / "out")) << relative;
        EXPECT_EQ(engine_runs(), 0u);
        Result<std::vector<OutputPlan>> plans = plan_outputs({paint}, chosen);
        EXPECT_FALSE(plans.ok()) << relative;
    }
}

// Sets a file's last write time `seconds` from now.
void touch(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

TEST_F(Driver, ThePlanTellsWhereEachResultGoesAndWritesNothing) {
    const std::string fresh = source("car/fresh.png");
    const std::string stale = source("car/stale.png");
    const std::string fresh_dds = at("car/DDS Output/fresh.dds");
    write_file(fresh_dds, "earlier");
    write_file(root() / "car" / "DDS Output" / "stale.dds", "earlier");
    touch(fresh, -60);
    touch(stale, 60);  // changed after its result was written
    const std::string folder_there = source("car/folder.png");
    fs::create_directories(root() / "car" / "DDS Output" / "folder.dds");
    const std::string gone = at("car/gone.png");
    const std::string fresh_tga = source("car/fresh.tga");  // shares fresh's target
    touch(fresh_tga, -60);
    const std::vector<TextureInput> files = {texture(fresh), texture(stale), texture(folder_there),
                                             texture(gone), texture(fresh_tga)};
    struct Expected {
        bool exists, up_to_date;
        std::optional<std::string> writes;  // relative to car/DDS Output
        bool problem;
    };
    const std::map<std::string, std::vector<Expected>> by_mode = {
        {"rename",
         {{true, true, "fresh_1.dds", false},
          {true, false, "stale_1.dds", false},
          {true, false, "folder_1.dds", false},
          {false, false, {}, true},
          {true, true, "fresh_2.dds", false}}},
        {"skip",
         {{true, true, {}, false},
          {true, false, {}, false},
          {true, false, {}, false},
          {false, false, {}, true},
          {true, true, {}, false}}},
        {"replace",
         {{true, true, "fresh.dds", false},
          {true, false, "stale.dds", false},
          {true, false, "folder.dds", false},
          {false, false, {}, true},
          {true, true, {}, true}}},  // fresh.png writes it first
    };
    for (const auto& [mode, expected] : by_mode) {
        Result<std::vector<OutputPlan>> plans = plan_outputs(files, options("dds-folder", mode));
        ASSERT_TRUE(plans.ok());
        ASSERT_EQ(plans->size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const OutputPlan& plan = (*plans)[i];
            const Expected& want = expected[i];
            EXPECT_EQ(plan.path, files[i].path);
            EXPECT_EQ(plan.exists, want.exists) << mode << " " << plan.path;
            EXPECT_EQ(plan.up_to_date, want.up_to_date) << mode << " " << plan.path;
            EXPECT_EQ(plan.writes, want.writes ? std::optional(at("car/DDS Output/" + *want.writes))
                                               : std::nullopt)
                << mode << " " << plan.path;
            EXPECT_EQ(plan.problem.has_value(), want.problem) << mode << " " << plan.path;
        }
        EXPECT_EQ((*plans)[0].target, fresh_dds);
        EXPECT_EQ((*plans)[3].problem, "The texture file was not found.");
    }
    // Planning with "skip" leaves a new output folder uncreated.
    const std::string other = source("other/paint.png");
    Result<std::vector<OutputPlan>> plans =
        plan_outputs({texture(other)}, options("dds-folder", "skip"));
    ASSERT_TRUE(plans.ok());
    EXPECT_EQ((*plans)[0].writes, at("other/DDS Output/paint.dds"));
    EXPECT_FALSE(fs::exists(root() / "other" / "DDS Output"));
    EXPECT_EQ(engine_runs(), 0u);
}

TEST_F(Driver, TheBatchWritesWhereThePlanSaid) {
    std::vector<TextureInput> files;
    for (const char* name : {"a/paint.png", "b/paint.png", "a/paint.dds", "a/body.png"}) {
        files.push_back(texture(source(std::string("mod/") + name)));
        files.back().relative_path = name;
    }
    write_file(root() / "out" / "a" / "body.dds", "earlier");
    for (const bool keep : {false, true}) {
        ConvertOptions chosen = options("custom", "rename", at("out"));
        chosen.keep_folders = keep;
        Result<std::vector<OutputPlan>> plans = plan_outputs(files, chosen);
        ASSERT_TRUE(plans.ok());
        Result<ConvertReport> report = run(files, chosen);
        ASSERT_TRUE(report.ok());
        ASSERT_EQ(report->outputs.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ((*plans)[i].writes, report->outputs[i].output) << keep << " " << i;
        }
        fs::remove_all(root() / "out");
        write_file(root() / "out" / "a" / "body.dds", "earlier");
    }
}

TEST_F(Driver, UpToDateResultsAreLeftAloneOnRequest) {
    const std::string fresh = source("car/fresh.png");
    const std::string stale = source("car/stale.png");
    const std::string fresh_dds = at("car/fresh.dds");
    write_file(fresh_dds, "earlier fresh");
    write_file(root() / "car" / "stale.dds", "earlier stale");
    touch(fresh, -60);
    touch(stale, 60);
    ConvertOptions chosen = options("same", "rename");
    chosen.skip_up_to_date = true;
    Result<ConvertReport> report = run({texture(fresh), texture(stale)}, chosen);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->skipped, Strings{fresh});
    EXPECT_EQ(report->up_to_date, Strings{fresh});
    EXPECT_EQ(report->converted, Strings{stale});
    EXPECT_EQ(report->outputs[0].output, at("car/stale_1.dds"));
    EXPECT_EQ(read_file(fresh_dds), "earlier fresh");
    EXPECT_FALSE(fs::exists(root() / "car" / "fresh_1.dds"));
    // Without the request an up-to-date result is an existing file like any other.
    chosen.skip_up_to_date = false;
    Result<ConvertReport> again = run({texture(fresh)}, chosen);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->outputs[0].output, at("car/fresh_1.dds"));
    EXPECT_TRUE(again->up_to_date.empty());
}

}  // namespace
}  // namespace texmint::convert
