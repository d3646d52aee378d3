#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/files.h"

namespace texmint {
namespace {

using platform::ProcessOutcome;

ProcessOutcome texmint(const std::vector<std::string>& arguments) {
    return platform::run_process(TEXMINT_CLI, arguments);
}

TEST(Cli, VersionAndHelp) {
    const ProcessOutcome version = texmint({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "0.1.0\n");
    const ProcessOutcome help = texmint({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("invoke"), std::string::npos);
    EXPECT_NE(help.out.find("scan"), std::string::npos);
    // invoke's line names every command it runs.
    for (std::string_view command : commands::command_names()) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
}

TEST(Cli, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"invoke"},
        {"invoke", "scan_paths"},
        {"invoke", "scan_paths", "{not json"},
        {"invoke", "scan_paths", "{}", "extra"},
        {"scan"},
        {"scan", "--json"},
        {"scan", "--tabel", "x"},
    };
    for (const auto& arguments : cases) {
        const ProcessOutcome outcome = texmint(arguments);
        EXPECT_EQ(outcome.exit_code, 2)
            << ::testing::PrintToString(arguments) << (outcome.started ? "" : " (did not start)");
        EXPECT_EQ(outcome.out, "") << ::testing::PrintToString(arguments);
        EXPECT_NE(outcome.err.find("texmint: "), std::string::npos) << outcome.err;
    }
}

TEST(Cli, InvokePrintsTheResultOrTheError) {
    testing::TempFolder temp;
    testing::write_file(temp / "a b.dds", std::string("DDS ", 4) + std::string(124, '\0'));
    const nlohmann::json args{{"paths", {temp.path().string()}}};

    const ProcessOutcome found = texmint({"invoke", "scan_paths", args.dump()});
    ASSERT_EQ(found.exit_code, 0) << found.err;
    const auto records = nlohmann::ordered_json::parse(found.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].begin().key(), "path");
    EXPECT_EQ(records[0]["relativePath"], "a b.dds");
    EXPECT_EQ(records[0]["hasAlpha"], false);

    const ProcessOutcome wrong = texmint({"invoke", "scan_paths", R"({"paths":[1]})"});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "scan_paths: argument paths[0] must be a string\n");

    const ProcessOutcome unknown = texmint({"invoke", "Scan_Paths", "{}"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_NE(unknown.err.find("Scan_Paths"), std::string::npos);

    const ProcessOutcome work =
        texmint({"invoke", "generate_preview", R"({"path":"/no/such.dds"})"});
    EXPECT_EQ(work.exit_code, 1);
    EXPECT_EQ(work.err, "Texture file was not found.\n");
}

TEST(Cli, InvokeReadsTheArgumentsFromStandardInput) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /bin/sh";
#endif
    testing::TempFolder temp;
    testing::write_file(temp / "args.json", R"({"paths":[]})");
    const std::string script = "\"$0\" invoke scan_paths - < \"$1\"";
    const ProcessOutcome outcome = platform::run_process(
        "/bin/sh", {"-c", script, TEXMINT_CLI, (temp / "args.json").string()});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "[]\n");
}

TEST(Cli, ScanPrintsATableOrJson) {
    testing::TempFolder temp;
    std::string tga(18, '\0');
    tga[12] = 64;
    tga[14] = 32;
    tga[16] = 32;
    testing::write_file(temp / "sub/car.TGA", tga);

    const ProcessOutcome table = texmint({"scan", temp.path().string()});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    const std::string relative = std::string("sub") + platform::kSeparator + "car.TGA";
    EXPECT_NE(table.out.find(relative), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("64x32"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("yes"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("1 texture\n"), std::string::npos) << table.out;

    // A path that does not exist is an error, and the others are still scanned.
    const ProcessOutcome json = texmint({"scan", "--json", temp.path().string(), "/no/such"});
    EXPECT_EQ(json.exit_code, 1) << json.err;
    EXPECT_NE(json.err.find("/no/such"), std::string::npos) << json.err;
    const auto records = nlohmann::json::parse(json.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["ext"], "tga");
    EXPECT_EQ(records[0]["width"], 64);
}

// Not a terminal: 80 columns, long names shortened in the middle; rows in path order.
TEST(Cli, ScanRowsComeInPathOrderAndFitEightyColumns) {
    testing::TempFolder temp;
    const std::string tga = std::string(12, '\0') + std::string("\x08\0\x08\0\x20\x08", 6);
    const std::string long_name = std::string(120, 'n') + "_diff_000_a_uni.tga";
    for (const std::string& name : {std::string("b.tga"), std::string("B/z.tga"),
                                    std::string("a-b.tga"), std::string("a/y.tga"), long_name}) {
        testing::write_file(temp / name, tga);
    }
    const ProcessOutcome table = texmint({"scan", temp.path().string()});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = table.out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(table.out.substr(at, end - at));
    }
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    std::vector<std::string> names;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) names.push_back(lines[i].substr(0, 7));
    const char sep = platform::kSeparator;
    // Folder by folder (a separator before any other character), letters without case.
    EXPECT_EQ(names,
              (std::vector<std::string>{std::string("a") + sep + "y.tga", "a-b.tga",
                                        std::string("B") + sep + "z.tga", "b.tga  ", "nnnnnnn"}));
    EXPECT_NE(table.out.find("nnn...nnn"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("_diff_000_a_uni.tga  tga"), std::string::npos) << table.out;
}

TEST(Cli, HelpFitsEightyColumnsAndNamesTheExitStatuses) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--help"}, {"convert", "--help"}, {"budget", "--help"}}) {
        const ProcessOutcome help = texmint(words);
        ASSERT_EQ(help.exit_code, 0);
        std::size_t at = 0;
        for (std::size_t end; (end = help.out.find('\n', at)) != std::string::npos; at = end + 1) {
            EXPECT_LE(end - at, 80u) << help.out.substr(at, end - at);
        }
    }
    const ProcessOutcome help = texmint({"--help"});
    for (const char* text :
         {"--keep-folders", "--skip-up-to-date", "--check", "max1024",
          "3 when budget --check found a folder over 16 MiB", "the power of two at or below it"}) {
        std::string flat = help.out;
        for (std::size_t p; (p = flat.find("\n")) != std::string::npos;) flat.replace(p, 1, " ");
        for (std::size_t p; (p = flat.find("  ")) != std::string::npos;) flat.replace(p, 2, " ");
        EXPECT_NE(flat.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace texmint
