#include "app/window/admission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "commands/dispatcher.h"
#include "support/files.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every command the dispatcher has is either served with its paths checked, or not served.
TEST(Admission, EveryProgramCommandIsListed) {
    for (const std::string_view name : commands::command_names()) {
        EXPECT_NE(find_admission(name), nullptr) << name << " has no entry in the admission table";
    }
    for (const CommandAdmission& admission : command_admissions()) {
        EXPECT_NE(commands::command_kind(admission.command), commands::CommandKind::kUnknown)
            << admission.command << " is listed but is no command";
    }
    EXPECT_EQ(find_admission("Scan_Paths"), nullptr);
}

// The arguments of a call holding `value` at `where` ("files/*/path": {"files":[{"path":v}]}).
json arguments_with(std::string_view where, const std::string& value) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= where.size();) {
        const std::size_t slash = std::min(where.find('/', start), where.size());
        parts.emplace_back(where.substr(start, slash - start));
        start = slash + 1;
    }
    json built = value;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        built = *part == "*" ? json::array({built}) : json{{*part, built}};
    }
    return built;
}

// A dropped folder, a folder chosen as an output folder, and the rest of the disk beside them.
class AdmissionTable : public ::testing::Test {
  protected:
    AdmissionTable() : scope_(temp_ / "previews") {
        testing::write_file(temp_ / "given/a.png", "x");
        testing::write_file(temp_ / "given/sub/b.png", "x");
        testing::write_file(temp_ / "outside/c.png", "x");
        fs::create_directories(temp_ / "chosen/sub");
        fs::create_directory_symlink(temp_ / "outside", temp_ / "given/link-out");
        fs::create_directory_symlink(temp_ / "outside", temp_ / "chosen/link-out");
        scope_.admit(temp_ / "given");
        scope_.admit(temp_ / "chosen");
        scope_.admit_output_folder(temp_ / "chosen");
    }

    std::string at(std::string_view relative) const { return (temp_ / relative).string(); }

    testing::TempFolder temp_;
    AssetScope scope_;
};

struct Case {
    PathUse use;
    std::string path;  // below the test's folder, or as it is when it starts with '!'
    bool allowed;
};

TEST_F(AdmissionTable, EachCommandTakesOnlyWhatTheUserGave) {
    const Case cases[] = {
        // Rendered: the files below what was given, nothing else.
        {PathUse::kRender, "given/a.png", true},
        {PathUse::kRender, "given/sub/b.png", true},
        {PathUse::kRender, "given/missing.png", false},
        {PathUse::kRender, "outside/c.png", false},
        {PathUse::kRender, "given/link-out/c.png", false},
        {PathUse::kRender, "given/../outside/c.png", false},
        {PathUse::kRender, "!given/a.png", false},
        // Inspected: always passed on; the outside paths are left out of the call.
        {PathUse::kInspect, "outside/c.png", true},
        // Sources and walks: below what was given, a missing one too (it is reported missing).
        {PathUse::kSource, "given", true},
        {PathUse::kSource, "given/a.png", true},
        {PathUse::kSource, "given/missing.png", true},
        {PathUse::kSource, "chosen", true},
        {PathUse::kSource, "outside", false},
        {PathUse::kSource, "outside/c.png", false},
        {PathUse::kSource, "given/link-out", false},
        {PathUse::kSource, "given/link-out/c.png", false},
        {PathUse::kSource, "given/link-out/missing.png", false},
        {PathUse::kSource, "given/../outside/c.png", false},
        {PathUse::kSource, "given/sub/../../outside", false},
        {PathUse::kSource, "!given/a.png", false},
        {PathUse::kSource, "!/", false},
        {PathUse::kSource, "!", false},
        // Written into: only a folder chosen for it, and what lies below it.
        {PathUse::kOutputFolder, "chosen", true},
        {PathUse::kOutputFolder, "chosen/sub", true},
        {PathUse::kOutputFolder, "chosen/new/deeper", true},
        {PathUse::kOutputFolder, "given", false},
        {PathUse::kOutputFolder, "outside", false},
        {PathUse::kOutputFolder, "chosen/link-out", false},
        {PathUse::kOutputFolder, "chosen/link-out/new", false},
        {PathUse::kOutputFolder, "chosen/../outside", false},
        {PathUse::kOutputFolder, "!chosen", false},
        {PathUse::kOutputFolder, "!/tmp", false},
    };
    int checked = 0;
    for (const CommandAdmission& admission : command_admissions()) {
        for (const PathArgument& argument : admission.paths) {
            for (const Case& c : cases) {
                if (c.use != argument.use) continue;
                const std::string path = c.path.starts_with('!') ? c.path.substr(1) : at(c.path);
                const json args = arguments_with(argument.where, path);
                const Status admitted = admit_call(scope_, admission, args);
                EXPECT_EQ(admitted.ok(), c.allowed)
                    << admission.command << " " << argument.where << " = " << path;
                if (!admitted.ok() && c.use != PathUse::kRender) {
                    EXPECT_NE(admitted.error().find(path), std::string::npos) << admitted.error();
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(AdmissionTable, EveryPathOfACallIsChecked) {
    const CommandAdmission* convert = find_admission("convert_textures");
    ASSERT_NE(convert, nullptr);
    const json args{{"files", {{{"path", at("given/a.png")}}, {{"path", at("outside/c.png")}}}},
                    {"options", {{"outputMode", "custom"}, {"customOutputDir", at("chosen")}}}};
    const Status admitted = admit_call(scope_, *convert, args);
    ASSERT_FALSE(admitted.ok());
    EXPECT_NE(admitted.error().find(at("outside/c.png")), std::string::npos);
    // Values of another type are the command's to refuse, with its own words.
    EXPECT_TRUE(admit_call(scope_, *convert, json{{"files", 7}, {"options", nullptr}}).ok());
}

}  // namespace
}  // namespace texmint::app
