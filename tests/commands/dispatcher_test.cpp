#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace texmint::commands {
namespace {

using nlohmann::json;

TEST(Dispatcher, KnowsExactlyItsThreeCommands) {
    EXPECT_EQ(command_kind("scan_paths"), CommandKind::kMainThread);
    EXPECT_EQ(command_kind("generate_preview"), CommandKind::kBackground);
    EXPECT_EQ(command_kind("convert_textures"), CommandKind::kBackground);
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
