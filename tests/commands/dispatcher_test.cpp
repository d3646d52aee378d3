#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/files.h"

namespace texmint::commands {
namespace {

using nlohmann::json;

TEST(Dispatcher, KnowsExactlyItsCommands) {
    EXPECT_EQ(command_kind("scan_paths"), CommandKind::kMainThread);
    EXPECT_EQ(command_kind("generate_preview"), CommandKind::kBackground);
    EXPECT_EQ(command_kind("inspect_textures"), CommandKind::kBackground);
    EXPECT_EQ(command_kind("convert_textures"), CommandKind::kBackground);
    EXPECT_EQ(command_kind("plan_outputs"), CommandKind::kBackground);
    EXPECT_EQ(command_kind("cancel_scan"), CommandKind::kMainThread);
    for (const char* name :
         {"Scan_paths", "SCAN_PATHS", "scan_paths ", "", "dialog|open", "scan"}) {
        EXPECT_EQ(command_kind(name), CommandKind::kUnknown) << name;
    }
    EXPECT_NE(unknown_command_error("frobnicate").find("frobnicate"), std::string::npos);
}

TEST(Dispatcher, ScanPathsAnswersWithRecords) {
    testing::TempFolder temp;
    testing::write_file(temp / "a.tga", std::string(18, '\0'));
    const auto empty = run_command("scan_paths", json::parse(R"({"paths":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->dump(), "[]");

    const auto found = run_command("scan_paths", json{{"paths", {temp.path().string()}}});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0]["relativePath"], "a.tga");
    EXPECT_EQ((*found)[0]["width"], 0);
}

// With detail the answer is one object: the textures, the dictionaries and the problems met,
// every key in its fixed order.
TEST(Dispatcher, ScanPathsInDetailAnswersTexturesDictionariesAndProblems) {
    testing::TempFolder temp;
    testing::write_file(temp / "a.tga", std::string(18, '\0'));
    testing::write_file(temp / "hud.ytd", "ytd");
    const std::string missing = (temp / "missing.png").string();
    const json args{{"paths", {temp.path().string(), missing}}, {"detail", true}};
    const auto found = run_command("scan_paths", args);
    ASSERT_TRUE(found);
    const std::string folder = temp.path().string() + platform::kSeparator;
    // The system's own words for the missing file.
    std::error_code missing_error;
    EXPECT_FALSE(platform::file_facts(platform::path_from_text(missing), missing_error));
    const std::string unreachable = platform::describe(missing_error);
    using ordered = nlohmann::ordered_json;  // keys in the record's own order
    ordered expected = ordered::object();
    expected["textures"] = ordered::array({ordered{{"path", folder + "a.tga"},
                                                   {"name", "a.tga"},
                                                   {"relativePath", "a.tga"},
                                                   {"ext", "tga"},
                                                   {"size", 18},
                                                   {"width", 0},
                                                   {"height", 0},
                                                   {"hasAlpha", nullptr}}});
    expected["dictionaries"] = ordered::array({ordered{{"path", folder + "hud.ytd"},
                                                       {"name", "hud.ytd"},
                                                       {"relativePath", "hud.ytd"},
                                                       {"size", 3}}});
    expected["problems"] = ordered::array(
        {ordered{{"path", missing}, {"reason", "It could not be read: " + unreachable}}});
    expected["cancelled"] = false;
    EXPECT_EQ(found->dump(), expected.dump());
    const auto streamed = run_command_text("scan_paths", args);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(*streamed, found->dump());
    // Without detail the problems stay unsaid, as ever.
    EXPECT_EQ((*run_command("scan_paths", json{{"paths", {missing}}})).dump(), "[]");
}

// A scan runs registered in the context's scans, reports its progress there, and cancel_scan
// stops it: the scan then answers that it found nothing, and was cancelled.
TEST(Dispatcher, CancelScanStopsARunningScan) {
    testing::TempFolder temp;
    for (int i = 0; i < 200; ++i) testing::write_file(temp / ("f" + std::to_string(i)), "");
    Conversions scans;
    CommandContext context;
    context.scans = &scans;
    EXPECT_EQ(*run_command("cancel_scan", json::object(), context), false);
    int reports = 0;
    context.on_scan_progress = [&](const nlohmann::ordered_json& payload) {
        ++reports;
        EXPECT_TRUE(payload.contains("folders") && payload.contains("files")) << payload.dump();
        EXPECT_EQ(*run_command("cancel_scan", json::object(), context), true);
    };
    // The first report comes once the walk has met a few dozen entries.
    const auto answer = run_command(
        "scan_paths", json{{"paths", {temp.path().string()}}, {"detail", true}}, context);
    ASSERT_EQ(reports, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->dump(),
              R"({"textures":[],"dictionaries":[],"problems":[],"cancelled":true})");
    EXPECT_EQ(*run_command("cancel_scan", json::object(), context), false) << "it has ended";
}

TEST(Dispatcher, InspectTexturesAnswersOneRecordPerPathInOrder) {
    testing::TempFolder temp;
    // An uncompressed 2 x 1 32-bit TGA: one opaque pixel, one half transparent.
    std::string tga(18, '\0');
    tga[2] = 2, tga[12] = 2, tga[14] = 1, tga[16] = 32, tga[17] = 8;
    tga += std::string("\x10\x20\x30\xFF\x10\x20\x30\x80", 8);
    const auto file = testing::write_file(temp / "glass.TGA", tga);
    const auto missing = (temp / "missing.png").string();
    const auto found =
        run_command("inspect_textures", json{{"paths", {missing, file.string(), missing}}});
    ASSERT_TRUE(found);
    using ordered = nlohmann::ordered_json;  // keys in the record's own order
    std::error_code missing_error;
    EXPECT_FALSE(platform::file_facts(platform::path_from_text(missing), missing_error));
    const std::string kMissing = "It could not be read: " + platform::describe(missing_error);
    EXPECT_EQ(found->dump(), ordered::array({{{"path", missing},
                                              {"width", nullptr},
                                              {"height", nullptr},
                                              {"hasAlpha", nullptr},
                                              {"mips", nullptr},
                                              {"problem", kMissing}},
                                             {{"path", file.string()},
                                              {"width", 2},
                                              {"height", 1},
                                              {"hasAlpha", true},
                                              {"mips", nullptr},
                                              {"problem", nullptr}},
                                             {{"path", missing},
                                              {"width", nullptr},
                                              {"height", nullptr},
                                              {"hasAlpha", nullptr},
                                              {"mips", nullptr},
                                              {"problem", kMissing}}})
                                 .dump());
    // Asked for, the mipmaps "auto" makes under each type: this TGA is soft glass, colour
    // unless its type says otherwise.
    const auto mips =
        run_command("inspect_textures", json{{"paths", {file.string()}}, {"mips", true}});
    ASSERT_TRUE(mips);
    const ordered& by_type = (*mips)[0]["mips"];
    EXPECT_EQ(by_type["diffuse"]["mode"], "colour");
    EXPECT_EQ(by_type["normal"]["mode"], "plain");
    EXPECT_EQ(by_type["specular"]["mode"], "plain");
    EXPECT_EQ(by_type.size(), 5u);
    EXPECT_FALSE(
        run_command("inspect_textures", json{{"paths", {file.string()}}, {"mips", "yes"}}));
    const auto wrong = run_command("inspect_textures", json{{"paths", "a.png"}});
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().find("inspect_textures: argument paths"), std::string::npos);
}

TEST(Dispatcher, PlanOutputsAnswersOneRecordPerTextureAndWritesNothing) {
    testing::TempFolder temp;
    const auto source = testing::write_file(temp / "ped" / "jbib.png", "pixels");
    const std::string out = (temp / "out").string();
    json file = {{"path", source.string()},
                 {"type", "diffuse"},
                 {"resolution", "max1024"},
                 {"customWidth", 0},
                 {"customHeight", 0},
                 {"compression", "auto"},
                 {"relativePath", "ped/jbib.png"}};
    json args = {{"files", {file}},
                 {"options",
                  {{"outputMode", "custom"},
                   {"existingMode", "rename"},
                   {"customOutputDir", out},
                   {"keepFolders", true}}}};
    const auto planned = run_command("plan_outputs", args);
    ASSERT_TRUE(planned) << planned.error();
    const std::string target = (temp / "out" / "ped" / "jbib.dds").string();
    using ordered = nlohmann::ordered_json;
    EXPECT_EQ(planned->dump(),
              ordered::array({{{"path", source.string()},
                               {"target", target},
                               {"exists", false},
                               {"upToDate", false},
                               {"writes", nullptr},
                               {"problem",
                                "Its size cannot be read from the file, so it cannot "
                                "be kept to at most 1024 pixels a side."}}})
                  .dump());
    EXPECT_FALSE(std::filesystem::exists(temp / "out"));
    args["files"][0]["relativePath"] = "../jbib.png";
    const auto refused = run_command("plan_outputs", args);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("leads out of the output folder"), std::string::npos);
}

TEST(Dispatcher, AFaultyArgumentFailsBeforeAnyWork) {
    testing::TempFolder temp;
    const auto source = testing::write_file(temp / "a.png", "not really");
    json args = {{"files",
                  {{{"path", source.string()},
                    {"type", "diffuse"},
                    {"resolution", "original"},
                    {"customWidth", 0},
                    {"customHeight", -1},
                    {"compression", "auto"}}}},
                 {"options", {{"outputMode", "same"}, {"existingMode", "replace"}}}};
    const auto converted = run_command("convert_textures", args);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error(),
              "convert_textures: argument files[0].customHeight must be a whole number from 0 to "
              "4294967295");
    EXPECT_FALSE(std::filesystem::exists(temp / "a.dds"));
    EXPECT_FALSE(std::filesystem::exists(temp / "DDS Output"));

    const auto scanned = run_command("scan_paths", json::parse(R"({"paths":["/", 1]})"));
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error(), "scan_paths: argument paths[1] must be a string");

    const auto preview = run_command("generate_preview", json::object());
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), "generate_preview: argument path is missing");
}

}  // namespace
}  // namespace texmint::commands

namespace texmint::commands {
namespace {

TEST(Dispatcher, TheWorksOwnErrorPassesUnchanged) {
    const auto preview =
        run_command("generate_preview", nlohmann::json{{"path", "/no/such/texmint/file.dds"}});
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), "Texture file was not found.");
}

}  // namespace
}  // namespace texmint::commands
