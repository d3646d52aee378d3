#include "commands/read_records.h"

#include <gtest/gtest.h>

namespace texmint::commands {
namespace {

using nlohmann::json;

const char* const kGoodFile =
    R"({"path":"C:\\mods\\a.png","type":"diffuse","hasAlpha":true,"resolution":"custom",)"
    R"("customWidth":512,"customHeight":4294967295,"compression":"auto","id":7,"name":"x"})";
const char* const kGoodOptions =
    R"({"outputMode":"custom","existingMode":"rename","customOutputDir":"D:\\out"})";

// convert_textures arguments with one field of the first file (or of the options) replaced.
std::string convert_args(std::string_view file_field, std::string_view options_field = {}) {
    json file = json::parse(kGoodFile);
    if (!file_field.empty()) {
        const json patch = json::parse("{" + std::string(file_field) + "}");
        for (auto it = patch.begin(); it != patch.end(); ++it) file[it.key()] = *it;  // keeps nulls
    }
    json options = json::parse(kGoodOptions);
    if (!options_field.empty())
        options.merge_patch(json::parse("{" + std::string(options_field) + "}"));
    return json{{"files", json::array({json::parse(kGoodFile), file})}, {"options", options}}
        .dump();
}

struct ReadCase {
    std::string label;
    std::string args;   // JSON text, parsed as the shell parses it
    std::string error;  // empty: reading succeeds
};

std::vector<ReadCase> convert_cases() {
    const std::string whole = "must be a whole number from 0 to 4294967295";
    const std::string width = "convert_textures: argument files[1].customWidth " + whole;
    return {
        {"good", convert_args(""), ""},
        {"fraction", convert_args(R"("customWidth":512.5)"), width},
        {"whole fraction",
         R"({"files":[{"path":"a","type":"t","resolution":"r","customWidth":512.0,"customHeight":1,"compression":"c"}],"options":{"outputMode":"m","existingMode":"e"}})",
         "convert_textures: argument files[0].customWidth " + whole},
        {"exponent", convert_args(R"("customWidth":5e2)"), width},
        {"negative", convert_args(R"("customWidth":-4)"), width},
        {"above u32", convert_args(R"("customWidth":4294967296)"), width},
        {"above u64", convert_args(R"("customWidth":18446744073709551616)"), width},
        {"null width", convert_args(R"("customWidth":null)"), width},
        {"string width", convert_args(R"("customWidth":"512")"), width},
        {"height checked too", convert_args(R"("customHeight":true)"),
         "convert_textures: argument files[1].customHeight " + whole},
        {"null path", convert_args(R"("path":null)"),
         "convert_textures: argument files[1].path must be a string"},
        {"number type", convert_args(R"("type":3)"),
         "convert_textures: argument files[1].type must be a string"},
        {"empty strings are fine", convert_args(R"("path":"","type":"","resolution":"")"), ""},
        {"alpha as string", convert_args(R"("hasAlpha":"yes")"),
         "convert_textures: argument files[1].hasAlpha must be true, false or null"},
        {"alpha null", convert_args(R"("hasAlpha":null)"), ""},
        {"file not an object", R"({"files":[[]],"options":{}})",
         "convert_textures: argument files[0] must be an object"},
        {"files not an array", R"({"files":{},"options":{}})",
         "convert_textures: argument files must be an array"},
        {"files missing", R"({"options":{}})", "convert_textures: argument files is missing"},
        {"files read before options", R"({"files":[{}],"options":3})",
         "convert_textures: argument files[0].path is missing"},
        {"options missing", R"({"files":[]})", "convert_textures: argument options is missing"},
        {"options not an object", R"({"files":[],"options":[]})",
         "convert_textures: argument options must be an object"},
        {"existingMode missing", R"({"files":[],"options":{"outputMode":"same"}})",
         "convert_textures: argument options.existingMode is missing"},
        {"custom folder as number", convert_args("", R"("customOutputDir":1)"),
         "convert_textures: argument options.customOutputDir must be a string or null"},
        {"arguments not an object", "[]",
         "convert_textures: argument files is missing: the arguments must be a JSON object"},
        {"relative path null", convert_args(R"("relativePath":null)"), ""},
        {"relative path as number", convert_args(R"("relativePath":7)"),
         "convert_textures: argument files[1].relativePath must be a string or null"},
        {"flags null", convert_args("", R"("keepFolders":null,"skipUpToDate":null)"), ""},
        {"keep folders as string", convert_args("", R"("keepFolders":"yes")"),
         "convert_textures: argument options.keepFolders must be true or false"},
        {"skip up to date as number", convert_args("", R"("skipUpToDate":1)"),
         "convert_textures: argument options.skipUpToDate must be true or false"},
    };
}

TEST(ReadConvertArgs, AcceptsOnlyExactTypes) {
    for (const ReadCase& c : convert_cases()) {
        const auto read = read_convert_args(json::parse(c.args));
        if (c.error.empty()) {
            EXPECT_TRUE(read) << c.label << ": " << (read ? "" : read.error());
        } else {
            ASSERT_FALSE(read) << c.label;
            EXPECT_EQ(read.error(), c.error) << c.label;
        }
    }
}

TEST(ReadConvertArgs, FillsEveryField) {
    const auto read = read_convert_args(json::parse(convert_args("")));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->files.size(), 2u);
    const TextureInput& file = read->files[1];
    EXPECT_EQ(file.path, "C:\\mods\\a.png");
    EXPECT_EQ(file.type, "diffuse");
    EXPECT_EQ(file.has_alpha, true);
    EXPECT_EQ(file.resolution, Resolution::kCustom);
    EXPECT_EQ(file.custom_width, 512u);
    EXPECT_EQ(file.custom_height, 4294967295u);
    EXPECT_EQ(file.compression, Compression::kAuto);
    EXPECT_EQ(read->options.output_mode, OutputMode::kCustom);
    EXPECT_EQ(read->options.existing_mode, ExistingMode::kRename);
    EXPECT_EQ(read->options.custom_output_dir, "D:\\out");
    EXPECT_EQ(file.relative_path, std::nullopt);
    EXPECT_FALSE(read->options.keep_folders);
    EXPECT_FALSE(read->options.skip_up_to_date);

    const auto more = read_convert_args(
        json::parse(convert_args(R"("relativePath":"ped1\\a.png","resolution":"max2048")",
                                 R"("keepFolders":true,"skipUpToDate":true)")),
        "plan_outputs");
    ASSERT_TRUE(more) << more.error();
    EXPECT_EQ(more->files[1].relative_path, "ped1\\a.png");
    EXPECT_EQ(more->files[1].resolution, Resolution::kMax2048);
    EXPECT_TRUE(more->options.keep_folders);
    EXPECT_TRUE(more->options.skip_up_to_date);
    EXPECT_EQ(read_convert_args(json::parse(R"({"files":3})"), "plan_outputs").error(),
              "plan_outputs: argument files must be an array");
}

TEST(ReadConvertArgs, MissingAlphaAndFolderReadAsNull) {
    const auto read = read_convert_args(json::parse(
        R"({"files":[{"path":"a","type":"t","resolution":"r","customWidth":0,"customHeight":0,"compression":"c"}],)"
        R"("options":{"outputMode":"custom","existingMode":"skip","customOutputDir":null},"extra":1})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->files[0].has_alpha, std::nullopt);
    EXPECT_EQ(read->options.custom_output_dir, std::nullopt);
}

TEST(ReadConvertArgs, SettingsThatNameNoChoiceReadAsTheirFallbacks) {
    // Any other text is what the conversion makes of it: "original", "auto", "dds-folder",
    // "replace" (letter case counts).
    const auto read = read_convert_args(json::parse(
        R"({"files":[{"path":"a","type":"t","resolution":"8192","customWidth":0,"customHeight":0,"compression":"BC1"}],)"
        R"("options":{"outputMode":"Same","existingMode":"overwrite"}})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->files[0].resolution, Resolution::kOriginal);
    EXPECT_EQ(read->files[0].compression, Compression::kAuto);
    EXPECT_EQ(read->options.output_mode, OutputMode::kDdsFolder);
    EXPECT_EQ(read->options.existing_mode, ExistingMode::kReplace);
}

TEST(ReadScanArgs, TakesAnArrayOfStringsOnly) {
    const ReadCase cases[] = {
        {"empty", R"({"paths":[]})", ""},
        {"two", R"({"paths":["C:\\a","/b"],"other":null})", ""},
        {"number element", R"({"paths":["a",3]})",
         "scan_paths: argument paths[1] must be a string"},
        {"null element", R"({"paths":[null]})", "scan_paths: argument paths[0] must be a string"},
        {"not an array", R"({"paths":"a"})", "scan_paths: argument paths must be an array"},
        {"missing", R"({"path":["a"]})", "scan_paths: argument paths is missing"},
        {"detail", R"({"paths":[],"detail":true})", ""},
        {"detail false", R"({"paths":[],"detail":false})", ""},
        {"detail not a boolean", R"({"paths":[],"detail":1})",
         "scan_paths: argument detail must be true or false"},
        {"detail null", R"({"paths":[],"detail":null})",
         "scan_paths: argument detail must be true or false"},
        {"paths before detail", R"({"paths":[1],"detail":1})",
         "scan_paths: argument paths[0] must be a string"},
    };
    for (const ReadCase& c : cases) {
        const auto read = read_scan_args(json::parse(c.args));
        if (c.error.empty()) {
            EXPECT_TRUE(read) << c.label;
        } else {
            ASSERT_FALSE(read) << c.label;
            EXPECT_EQ(read.error(), c.error) << c.label;
        }
    }
    const auto read = read_scan_args(json::parse(R"({"paths":["C:\\a","/b"]})"));
    EXPECT_EQ(read->paths, (std::vector<std::string>{"C:\\a", "/b"}));
    EXPECT_FALSE(read->detail);
    EXPECT_TRUE(read_scan_args(json::parse(R"({"paths":[],"detail":true})"))->detail);
}

TEST(ReadPreviewArgs, TakesOneString) {
    EXPECT_EQ(*read_preview_args(json::parse(R"({"path":"/x/a b.dds"})")), "/x/a b.dds");
    EXPECT_EQ(read_preview_args(json::parse(R"({"path":null})")).error(),
              "generate_preview: argument path must be a string");
    EXPECT_EQ(read_preview_args(json::parse(R"({})")).error(),
              "generate_preview: argument path is missing");
}

}  // namespace
}  // namespace texmint::commands
