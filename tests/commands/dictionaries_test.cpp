// The page's texture dictionary commands through the dispatcher, on the real samples and with
// the engine from the build: reading dictionaries, rendering one texture of one, fitting with
// each output choice, and conversions that pack each folder into one dictionary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "budget/pages.h"
#include "budget/texture_data.h"
#include "commands/conversions.h"
#include "commands/dispatcher.h"
#include "support/images.h"
#include "support/tree.h"
#include "ytd/pack_folders.h"
#include "ytd/read_dictionary.h"

namespace texmint::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::read_file;
using testing::write_file;

const fs::path kSamples = TEXMINT_YTD_SAMPLES;
// The number after each name is what the tests rely on: this one is over the limit and needs a
// fit, the next has several textures to choose from.
const std::string kOver = "25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd";  // 17.00 MiB
const std::string kHud = "ThatMadCap_minimal-hud_minimap.ytd";                 // 11 textures

// A PNG's width and height, from its header.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
    const std::string bytes = read_file(file);
    // A PNG starts with 8 bytes of signature, then the header chunk: 4 bytes of length, its type
    // at 12, the width at 16 and the height at 20. Anything shorter or of another type gives {0,
    // 0}, which no expected size matches.
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    const auto be32 = [&](std::size_t at) {
        // PNG numbers are big-endian. The bytes go through uint8_t first, since a char may be
        // signed and one of 0x80 or more would otherwise fill the upper bits. For example 00 00 00
        // 60 gives 96.
        return std::uint32_t(std::uint8_t(bytes[at])) << 24 |
               std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

// Calls the commands inside the test's own process, so unlike the command line tests it needs just
// the engine to be built and not texmint itself.
class Dictionaries : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        if (!fs::exists(fs::path(TEXMINT_BIN_DIR) / "texconv")) {
            GTEST_SKIP() << "no engine built in " << TEXMINT_BIN_DIR;
        }
    }

    // A copy of a sample in the test's tree.
    std::string sample(const std::string& name, const std::string& as) {
        // Fits write beside a dictionary or over it, so tests work on a copy and the samples stay
        // as they are. The folder part of the name matters too: outputs such as "Fitted" are
        // placed relative to it.
        const fs::path copy = root() / as;
        // copy_file does not create folders, so the parent has to be made first.
        fs::create_directories(copy.parent_path());
        fs::copy_file(kSamples / name, copy);
        return copy.string();
    }

    // Without a context there is no progress callback and nothing to cancel with, which is enough
    // for tests that look at the answer alone.
    Result<ordered_json> run(std::string_view command, const json& args,
                             const CommandContext& context = {}) {
        return run_command(command, args, context);
    }

    // One entry of the "files" list that convert_textures takes. The custom sizes stay 0, as the
    // tests ask for "original" or "pow2" and not for a size of their own.
    json texture(const fs::path& path, const std::string& resolution = "original") {
        return {{"path", path.string()},    {"type", "diffuse"}, {"hasAlpha", nullptr},
                {"resolution", resolution}, {"customWidth", 0},  {"customHeight", 0},
                {"compression", "auto"}};
    }
};

TEST_F(Dictionaries, ReadAnswersEachFileWithItsFactsOrItsError) {
    const std::string over = sample(kOver, "stream/car.ytd");
    const std::string cut = (root() / "stream/cut.ytd").string();
    // The first 4000 bytes of a real dictionary: it can be opened and has a size, but its contents
    // cannot be read.
    write_file(cut, read_file(over).substr(0, 4000));
    const std::string missing = (root() / "stream/none.ytd").string();
    // A good, a cut and an absent file in one request: the bad ones must not make the whole
    // command fail, and the answers keep the order of the paths.
    const auto answer = run("read_dictionaries", {{"paths", {over, cut, missing}}});
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->size(), 3u);

    const ordered_json& car = (*answer)[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : car.items()) keys.push_back(key);
    // The record of ytd list with "size" and "error" added at the end. The order counts, which is
    // why the answer is an ordered_json.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "graphicsBytes", "systemBytes", "overBudget",
                                              "textures", "size", "error"}));
    // 17 x 1048576 bytes, the 17.00 MiB noted beside the sample's name.
    EXPECT_EQ(car["graphicsBytes"], 17825792);
    EXPECT_EQ(car["overBudget"], true);
    EXPECT_EQ(car["size"], fs::file_size(over));
    EXPECT_TRUE(car["error"].is_null());
    ASSERT_EQ(car["textures"].size(), 62u);
    // The same file read directly, as a yardstick for the command's facts.
    const auto dictionary = ytd::read_dictionary_file(over);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(car["textures"][0]["name"], dictionary->textures[0].name);
    EXPECT_EQ(car["textures"][0]["bytes"], dictionary->textures[0].data.size);

    // A bad file keeps its place in the list with null facts, and its error contains the path, so
    // the text makes sense even apart from the record.
    for (const ordered_json& bad : {(*answer)[1], (*answer)[2]}) {
        EXPECT_TRUE(bad["graphicsBytes"].is_null());
        EXPECT_TRUE(bad["textures"].is_null());
        ASSERT_TRUE(bad["error"].is_string());
        EXPECT_NE(bad["error"].get<std::string>().find(bad["path"].get<std::string>()),
                  std::string::npos)
            << bad["error"];
    }
    // No file, no size. The null sets a file that is absent apart from one that is there but
    // unreadable.
    EXPECT_TRUE((*answer)[2]["size"].is_null());

    // A path that is not a string is a mistake in the request itself, so here the whole command
    // fails instead of one entry.
    EXPECT_FALSE(run("read_dictionaries", {{"paths", {1}}}));
}

TEST_F(Dictionaries, RendersOneTextureOfADictionaryFromItsData) {
    const std::string hud = sample(kHud, "stream/hud.ytd");
    const auto dictionary = ytd::read_dictionary_file(hud);
    ASSERT_TRUE(dictionary);
    const ytd::DictionaryTexture* big = nullptr;
    for (const auto& texture : dictionary->textures) {
        // The widest texture, the first one on a tie. The pointer leads into the dictionary's own
        // list, so that has to stay alive and unchanged while it is used.
        if (!big || texture.width > big->width) big = &texture;
    }
    // It must be wider than 96, or the thumbnail below would not show that anything was scaled
    // down.
    ASSERT_TRUE(big && big->width > 96);

    const auto preview = run("generate_preview", {{"path", hud}, {"texture", big->name}});
    ASSERT_TRUE(preview) << preview.error();
    // A preview keeps the full size of the texture; a thumbnail has 96 as its longer side.
    EXPECT_EQ(png_size(preview->get<std::string>()), std::make_pair(big->width, big->height));
    const auto thumbnail = run("generate_thumbnail", {{"path", hud}, {"texture", big->name}});
    ASSERT_TRUE(thumbnail) << thumbnail.error();
    const auto [width, height] = png_size(thumbnail->get<std::string>());
    EXPECT_EQ(std::max(width, height), 96u);

    // Cached by the dictionary and the texture's name: the same answer, another texture its own.
    fs::remove(fs::path(preview->get<std::string>()).parent_path() / "never");
    EXPECT_EQ(*run("generate_preview", {{"path", hud}, {"texture", big->name}}), *preview);
    // This relies on the sample's first texture not being its widest one, otherwise both requests
    // would name the same texture.
    const auto other =
        run("generate_preview", {{"path", hud}, {"texture", dictionary->textures[0].name}});
    ASSERT_TRUE(other) << other.error();
    EXPECT_NE(*other, *preview);
    // No work folder is left behind.
    EXPECT_TRUE(!fs::exists(root() / "tmp/QuillmoorTexmint/convert") ||
                fs::is_empty(root() / "tmp/QuillmoorTexmint/convert"));

    const auto unknown = run("generate_preview", {{"path", hud}, {"texture", "no such"}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "The dictionary holds no texture named \"no such\".");
    // The texture's name has to be a string; a number is refused and not turned into text.
    EXPECT_FALSE(run("generate_thumbnail", {{"path", hud}, {"texture", 3}}));
    // The dictionary is not there, and the error speaks of the file, not of the texture.
    const auto missing = run("generate_thumbnail", {{"path", hud + "x"}, {"texture", "a"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Texture file was not found.");
}

TEST_F(Dictionaries, FitsIntoEachOutputAndReportsAsYtdFitPrints) {
    const std::string car = sample(kOver, "stream/car.ytd");
    const std::string original = read_file(car);
    std::vector<std::string> stages;
    CommandContext context;
    // The context holds just a pointer to this, so it has to live as long as the runs that use the
    // context.
    Conversions fits;
    context.fits = &fits;
    context.on_progress = [&](const ordered_json& event) {
        // Progress names the dictionary it belongs to, by the same text the request gave.
        EXPECT_EQ(event["path"], car);
        stages.push_back(event["stage"]);
    };

    const auto fitted = run("fit_dictionary", {{"path", car}, {"output", "fitted"}}, context);
    ASSERT_TRUE(fitted) << fitted.error();
    // Each stage is told once and in this order.
    EXPECT_EQ(stages, (std::vector<std::string>{"reading", "shrinking", "writing"}));
    EXPECT_EQ((*fitted)["output"], (root() / "stream/Fitted/car.ytd").string());
    EXPECT_EQ((*fitted)["graphicsBefore"], 17825792);
    EXPECT_LE((*fitted)["graphicsAfter"].get<std::uint64_t>(), budget::kDictionaryLimit);
    EXPECT_EQ((*fitted)["withinLimit"], true);
    EXPECT_EQ((*fitted)["leftAlone"], false);
    EXPECT_TRUE((*fitted)["keptOriginal"].is_null());
    ASSERT_EQ((*fitted)["shrunk"].size(), 1u);
    // One halving is enough, and "resampled" is false, so this texture was made smaller without
    // the engine. Comparing the whole object also pins its keys and their order.
    EXPECT_EQ((*fitted)["shrunk"][0], ordered_json({{"name", "Leather_2"},
                                                    {"oldWidth", 512},
                                                    {"oldHeight", 512},
                                                    {"newWidth", 256},
                                                    {"newHeight", 256},
                                                    {"resampled", false}}));
    EXPECT_EQ((*fitted)["message"], "17.00 MiB \u2192 15.50 MiB \u00b7 1 texture shrunk");
    // Fitting into another folder must leave the source untouched. The runs below depend on that,
    // as they fit the same file again.
    EXPECT_EQ(read_file(car), original);

    // Into a chosen folder; again beside, numbered rather than overwriting.
    const auto custom =
        run("fit_dictionary",
            {{"path", car}, {"output", "custom"}, {"customOutputDir", (root() / "out").string()}});
    ASSERT_TRUE(custom) << custom.error();
    EXPECT_EQ((*custom)["output"], (root() / "out/car.ytd").string());
    // stream/Fitted/car.ytd is there from the first run, so this one becomes car_1.ytd. Equal
    // bytes in both show that the same input gives the same result.
    const auto again = run("fit_dictionary", {{"path", car}, {"output", "fitted"}});
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["output"], (root() / "stream/Fitted/car_1.ytd").string());
    EXPECT_EQ(read_file((*again)["output"]), read_file((*fitted)["output"]));

    // In place: the original kept; fitting it again leaves it alone and writes nothing.
    const auto in_place = run("fit_dictionary", {{"path", car}, {"output", "in-place"}});
    ASSERT_TRUE(in_place) << in_place.error();
    EXPECT_EQ((*in_place)["output"], car);
    EXPECT_EQ((*in_place)["keptOriginal"], car + ".orig");
    EXPECT_EQ(read_file(car + ".orig"), original);
    const auto alone = run("fit_dictionary", {{"path", car}, {"output", "in-place"}});
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ((*alone)["leftAlone"], true);
    EXPECT_TRUE((*alone)["output"].is_null());
    // A second fit in place must not put the fitted file over the kept original, which would lose
    // the only full copy.
    EXPECT_EQ(read_file(car + ".orig"), original);
}

TEST_F(Dictionaries, AFitThatCannotRunSaysWhyAndWritesNothing) {
    const std::string car = sample(kOver, "stream/car.ytd");
    // Each error is a part of the message that has to appear, not the whole text. Some cases fail
    // on the arguments (no folder, a limit of 0, a limit given as text, no output), the last two
    // on the dictionary.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"path", car}, {"output", "custom"}}, "Choose an output folder first."},
        {{{"path", car}, {"output", "fitted"}, {"limitMiB", 0}}, "limitMiB"},
        {{{"path", car}, {"output", "fitted"}, {"limitMiB", "16"}}, "limitMiB"},
        {{{"path", car}}, "output"},
        {{{"path", car}, {"output", "fitted"}, {"limitMiB", 0.001}}, "cannot be brought within"},
        {{{"path", car + ".none"}, {"output", "fitted"}}, car + ".none"},
    };
    for (const auto& c : cases) {
        const auto answer = run("fit_dictionary", c.args);
        ASSERT_FALSE(answer) << c.args;
        EXPECT_NE(answer.error().find(c.error), std::string::npos) << answer.error();
    }
    // The limit of 0.001 MiB is a valid number, but shrinking cannot reach it. That case gets as
    // far as the textures, so the check for a file left behind matters most there.
    EXPECT_FALSE(fs::exists(root() / "stream/Fitted/car.ytd"));
}

TEST_F(Dictionaries, OneDictionaryPerFolderHoldsWhatBudgetPredicts) {
    // Two folders, so two dictionaries, each named after its folder: hud.ytd with two textures and
    // signs.ytd with one.
    const fs::path hud = root() / "mod/hud", signs = root() / "mod/signs";
    json files = json::array();
    files.push_back(texture(write_file(hud / "bar.bmp", testing::bmp_opaque(64, 32))));
    files.push_back(texture(write_file(hud / "glow.tga", testing::tga_with_alpha(40, 24)), "pow2"));
    files.push_back(texture(write_file(signs / "stop.bmp", testing::bmp_opaque(128, 128))));
    const json options = {{"outputMode", "custom"},
                          {"existingMode", "rename"},
                          {"customOutputDir", (root() / "out").string()},
                          {"pack", "ytd"}};
    std::vector<ordered_json> events;
    CommandContext context;
    context.on_progress = [&](const ordered_json& event) { events.push_back(event); };
    const auto report = run("convert_textures", {{"files", files}, {"options", options}}, context);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ((*report)["message"], "3 converted \u00b7 0 skipped \u00b7 0 failed");
    const std::string hud_ytd = (root() / "out/hud.ytd").string();
    // Outputs follow the order of the inputs, so entry 1 is glow.tga. Its "output" is the
    // dictionary that holds it, and "texture" is its name in there.
    const ordered_json& glow = (*report)["outputs"][1];
    EXPECT_EQ(glow["source"], (hud / "glow.tga").string());
    EXPECT_EQ(glow["output"], hud_ytd);
    EXPECT_EQ(glow["compression"], "DXT5 / BC3");
    EXPECT_EQ(glow["texture"], "glow");
    ASSERT_EQ((*report)["dictionaries"].size(), 2u);
    const ordered_json& packed = (*report)["dictionaries"][0];
    EXPECT_EQ(packed["folder"], hud.string());
    EXPECT_EQ(packed["output"], hud_ytd);
    EXPECT_EQ(packed["textures"], 2);
    // The page's rule: each texture's full chain at its target size, in the shared pages.
    const std::uint64_t sizes[] = {budget::texture_bytes({64, 32}, budget::BlockFormat::kBC1),
                                   budget::texture_bytes({32, 16}, budget::BlockFormat::kBC3)};
    EXPECT_EQ(packed["graphicsBytes"], budget::graphics_bytes(sizes));
    const auto written = ytd::read_dictionary_file(hud_ytd);
    ASSERT_TRUE(written) << written.error();
    // The prediction, the report and the file itself now agree: the report was compared with the
    // prediction above, and here the written dictionary with the report.
    EXPECT_EQ(written->graphics_bytes, packed["graphicsBytes"]);
    ASSERT_EQ(written->textures.size(), 2u);
    EXPECT_TRUE(fs::exists(root() / "out/signs.ytd"));
    // One event per texture, none for a dictionary as such, so three files give three events and
    // the last counts 3 done.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2]["done"], 3);
    EXPECT_EQ(events[0]["output"], hud_ytd);
    EXPECT_EQ(events[1]["mips"]["mode"], glow["mips"]);

    // Again: "rename" numbers the dictionaries, "skip" leaves them and skips every texture.
    const auto renamed = run("convert_textures", {{"files", files}, {"options", options}});
    ASSERT_TRUE(renamed);
    EXPECT_EQ((*renamed)["dictionaries"][0]["output"], (root() / "out/hud_1.ytd").string());
    json skip = options;
    skip["existingMode"] = "skip";
    // With "skip" the dictionary decides: hud.ytd and signs.ytd exist from the first run, so their
    // textures are skipped together and nothing is packed.
    const auto skipped = run("convert_textures", {{"files", files}, {"options", skip}});
    ASSERT_TRUE(skipped);
    EXPECT_EQ((*skipped)["skipped"].size(), 3u);
    EXPECT_TRUE((*skipped)["dictionaries"].empty());
}

TEST_F(Dictionaries, AFolderWithATextureThatFailsIsNotWritten) {
    const fs::path hud = root() / "mod/hud", signs = root() / "mod/signs",
                   twice = root() / "mod/twice";
    // Three folders: hud has one file that is no picture, signs is good, and twice has two files
    // whose names differ just in case and extension. A failure must stay within its own folder.
    json files = json::array();
    files.push_back(texture(write_file(hud / "bar.bmp", testing::bmp_opaque(64, 32))));
    files.push_back(texture(write_file(hud / "broken.png", "not a png at all")));
    files.push_back(texture(write_file(signs / "stop.bmp", testing::bmp_opaque(16, 16))));
    files.push_back(texture(write_file(twice / "a.bmp", testing::bmp_opaque(8, 8))));
    files.push_back(texture(write_file(twice / "A.tga", testing::tga_with_alpha(8, 8))));
    const json options = {
        {"outputMode", "dds-folder"}, {"existingMode", "replace"}, {"pack", "ytd"}};
    const auto report = run("convert_textures", {{"files", files}, {"options", options}});
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ((*report)["converted"], json({(signs / "stop.bmp").string()}));
    // Two from hud and two from twice: a good texture counts as failed too when its dictionary is
    // not written.
    ASSERT_EQ((*report)["failures"].size(), 4u);
    const auto reason = [&](std::size_t i) {
        return (*report)["failures"][i]["reason"].get<std::string>();
    };
    EXPECT_EQ((*report)["failures"][0]["path"], (hud / "bar.bmp").string());
    // bar.bmp is fine itself, so its reason names the file that kept the folder from being packed.
    // broken.png is given its own error instead, without "Not packed".
    EXPECT_NE(reason(0).find("Not packed: broken.png"), std::string::npos) << reason(0);
    EXPECT_EQ(reason(1).find("Not packed"), std::string::npos) << reason(1);
    EXPECT_NE(reason(2).find("two inputs make the texture"), std::string::npos) << reason(2);
    EXPECT_FALSE(fs::exists(hud / "DDS Output/hud.ytd"));
    EXPECT_FALSE(fs::exists(twice / "DDS Output/twice.ytd"));
    EXPECT_TRUE(fs::exists(signs / "DDS Output/signs.ytd"));
    // Folders given up half way have to clear their work files as well. Either the work folder was
    // never made or it is empty again.
    EXPECT_TRUE(!fs::exists(root() / "tmp/QuillmoorTexmint/convert") ||
                fs::is_empty(root() / "tmp/QuillmoorTexmint/convert"));
}

// Cancelled before it starts, or while a folder converts: that folder writes nothing, its
// textures are listed cancelled and tell no progress.
TEST_F(Dictionaries, ACancelledPackingConversionWritesNoDictionary) {
    std::vector<TextureInput> files;
    for (const char* name : {"a.bmp", "b.bmp"}) {
        const fs::path path = write_file(root() / "mod/hud" / name, testing::bmp_opaque(256, 256));
        files.push_back(
            {path.string(), "diffuse", {}, Resolution::kOriginal, 0, 0, Compression::kAuto});
    }
    const ConvertOptions options{OutputMode::kSame, ExistingMode::kRename, std::nullopt,
                                 PackMode::kYtd};
    // The conversion is called directly and not through the dispatcher, because the test needs its
    // settings: the cancel source and the callbacks. The engine is passed as a Result, so a failed
    // search for it could be passed in the same way.
    const Result<fs::path> engine = fs::path(TEXMINT_BIN_DIR) / "texconv";
    for (const bool at_start : {true, false}) {
        // A new source for each round, as the first round's is cancelled from the start. The
        // settings keep a pointer to it, so it is declared before them.
        platform::CancelSource cancel;
        if (at_start) cancel.cancel();
        convert::BatchSettings settings;
        settings.cancel = &cancel;
        // With one job the second texture cannot start beside the first, which makes the count of
        // started engines below exactly 1.
        settings.jobs = 1;
        std::size_t told = 0;
        settings.progress = [&](const convert::TextureEnd&) { ++told; };
        // While converting: cancelled as the first engine starts.
        std::size_t started = 0;
        settings.started = [&](std::size_t) {
            ++started;
            cancel.cancel();
        };
        const auto report = ytd::convert_into_dictionaries(engine, files, options, settings);
        ASSERT_TRUE(report) << report.error();
        // Both textures are listed, though at most one was begun: the folder is cancelled as a
        // whole.
        EXPECT_EQ(report->cancelled.size(), 2u) << at_start;
        EXPECT_TRUE(report->converted.empty());
        EXPECT_TRUE(report->dictionaries.empty());
        EXPECT_EQ(told, 0u);
        EXPECT_EQ(started, at_start ? 0u : 1u);
        EXPECT_FALSE(fs::exists(root() / "mod/hud/hud.ytd"));
    }
}

TEST(PackOption, MissingOrNullIsAPlainConversionAndAnythingButAStringFails) {
    json options = {{"outputMode", "same"}, {"existingMode", "skip"}};
    const json files = json::array();
    // For json() the key is left out below. An unknown word such as "other" counts as no packing
    // and is not an error.
    for (const json& pack : {json(), json("none"), json("other")}) {
        json with = options;
        if (!pack.is_null()) with["pack"] = pack;
        const auto report = run_command("convert_textures", {{"files", files}, {"options", with}});
        if (!report) continue;  // no engine built: the plain conversion's own error
        EXPECT_TRUE((*report)["dictionaries"].empty());
    }
    options["pack"] = 1;
    // There is no fixture here and so no skip without an engine. The message has to name
    // options.pack even then, so the option must be checked before a lack of the engine is
    // reported.
    const auto bad = run_command("convert_textures", {{"files", files}, {"options", options}});
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("options.pack"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace texmint::commands
