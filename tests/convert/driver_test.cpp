// The batch driver with fake engines: every output and existing-file mode, the report,
// and the failures of single textures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>
#include "convert/decisions.h"
#include "convert/driver.h"
#include "runner/engine.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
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

}  // namespace
}  // namespace texmint::convert
