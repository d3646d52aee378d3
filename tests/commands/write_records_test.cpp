#include "commands/write_records.h"

#include <gtest/gtest.h>

#include <sstream>

namespace texmint::commands {
namespace {

TEST(WriteRecords, ScannedTextureCarriesEveryKeyInOrderWithNulls) {
    ScannedTexture unknown{"C:\\m\\a.png", "a.png", "a.png", "png", 0, {}, {}, {}};
    EXPECT_EQ(to_json(unknown).dump(),
              R"({"path":"C:\\m\\a.png","name":"a.png","relativePath":"a.png","ext":"png",)"
              R"("size":0,"width":null,"height":null,"hasAlpha":null})");

    ScannedTexture known{"/m/b.dds",  "b.dds", "sub/b.dds", "dds", 18446744073709551615ULL,
                         4294967295u, 1u,      false};
    EXPECT_EQ(to_json(std::vector<ScannedTexture>{known}).dump(),
              R"([{"path":"/m/b.dds","name":"b.dds","relativePath":"sub/b.dds","ext":"dds",)"
              R"("size":18446744073709551615,"width":4294967295,"height":1,"hasAlpha":false}])");
    EXPECT_EQ(to_json(std::vector<ScannedTexture>{}).dump(), "[]");
}

TEST(WriteRecords, StreamedScanTextEqualsTheJsonTree) {
    const std::vector<ScannedTexture> textures{
        {"C:\\m\\\"q\"\t\x01\x1f\x7f\b\f\n\r.png", "\xC3\xA9t\xC3\xA9.png", "sub/x.png", "png", 12,
         1, 2, true},
        {"/bad\xFF\xC3.png", "texture", "bad\xFF.png", "png", 0, {}, {}, {}},
        {"/a.dds", "a.dds", "a.dds", "dds", 18446744073709551615ULL, 4294967295u, 0u, false},
    };
    for (std::size_t n = 0; n <= textures.size(); ++n) {
        const std::vector<ScannedTexture> some(textures.begin(), textures.begin() + n);
        std::ostringstream streamed;
        write_json(streamed, some);
        EXPECT_EQ(streamed.str(),
                  to_json(some).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

TEST(WriteRecords, TheDetailedScanCarriesItsListsInOrder) {
    const ScanResult scan{
        {{"/m/a.png", "a.png", "a.png", "png", 3, 1, 2, false}},
        {{"/m/\"hud\".ytd", "\"hud\".ytd", "\"hud\".ytd", 9}},
        {{"/m/closed", "The folder could not be read: Permission denied"}},
    };
    const std::string expected =
        R"({"textures":[{"path":"/m/a.png","name":"a.png","relativePath":"a.png","ext":"png",)"
        R"("size":3,"width":1,"height":2,"hasAlpha":false}],)"
        R"("dictionaries":[{"path":"/m/\"hud\".ytd","name":"\"hud\".ytd",)"
        R"("relativePath":"\"hud\".ytd","size":9}],)"
        R"("problems":[{"path":"/m/closed","reason":"The folder could not be read: )"
        R"(Permission denied"}],"cancelled":false})";
    EXPECT_EQ(to_json(scan).dump(), expected);
    std::ostringstream streamed;
    write_json(streamed, scan);
    EXPECT_EQ(streamed.str(), expected);
    std::ostringstream empty;
    write_json(empty, ScanResult{});
    EXPECT_EQ(empty.str(), R"({"textures":[],"dictionaries":[],"problems":[],"cancelled":false})");
    EXPECT_EQ(to_json(intake::ScanCounts{3, 40}).dump(), R"({"folders":3,"files":40})");
}

// Every character class at every offset of a longer run, so that each lane of the
// eight-at-a-time search meets each: what must be escaped, and what must be kept as it is.
TEST(WriteRecords, EscapesWhereverTheCharacterSits) {
    for (const std::string c : {"\"", "\\", "\x01", "\x1f", "\n", "\x7f", " ", "\xC3\xA9"}) {
        for (std::size_t offset = 0; offset <= 17; ++offset) {
            ScannedTexture texture;
            texture.path = std::string(offset, 'a') + c + std::string(9, 'b') + c;
            std::ostringstream streamed;
            write_json(streamed, {texture});
            EXPECT_EQ(streamed.str(), to_json(std::vector<ScannedTexture>{texture}).dump())
                << offset;
        }
    }
}

TEST(WriteRecords, ConvertReportKeepsTextsAndOrder) {
    ConvertReport report;
    report.converted = {"C:\\a b\\é.png"};
    report.failed = {"x"};
    report.outputs = {
        {"C:\\a b\\é.png", "C:\\a b\\DDS Output\\é.dds", "DXT5 / BC3 (safe)", MipMode::kCutout, {}},
        {"C:\\m\\hud\\a.png", "C:\\m\\hud\\DDS Output\\hud.ytd", "DXT1 / BC1", MipMode::kPlain,
         "a"}};
    report.dictionaries = {{"C:\\m\\hud", "C:\\m\\hud\\DDS Output\\hud.ytd", 1, 8192, false}};
    report.message = "Converted 1 of 2 textures.";
    report.failures = {{"x", "The texture file was not found."}};
    report.cancelled = {"y"};
    report.skipped = {"z"};
    report.up_to_date = {"z"};
    EXPECT_EQ(to_json(report).dump(),
              R"({"converted":["C:\\a b\\é.png"],"failed":["x"],"skipped":["z"],)"
              R"("outputs":[{"source":"C:\\a b\\é.png","output":"C:\\a b\\DDS Output\\é.dds",)"
              R"x("compression":"DXT5 / BC3 (safe)","mips":"cutout","texture":null},)x"
              R"({"source":"C:\\m\\hud\\a.png","output":"C:\\m\\hud\\DDS Output\\hud.ytd",)"
              R"("compression":"DXT1 / BC1","mips":"plain","texture":"a"}],)"
              R"("message":"Converted 1 of 2 textures.",)"
              R"("failures":[{"path":"x","reason":"The texture file was not found."}],)"
              R"("cancelled":["y"],"dictionaries":[{"folder":"C:\\m\\hud",)"
              R"("output":"C:\\m\\hud\\DDS Output\\hud.ytd","textures":1,"graphicsBytes":8192,)"
              R"("overBudget":false}],"upToDate":["z"]})");
}

TEST(WriteRecords, AnOutputPlanCarriesEveryKey) {
    const std::vector<OutputPlan> plans = {
        {"/m/a.png", "/m/DDS Output/a.dds", true, false, "/m/DDS Output/a_1.dds", {}},
        {"/m/gone.png", {}, false, false, {}, "The texture file was not found."},
    };
    EXPECT_EQ(to_json(plans).dump(),
              R"([{"path":"/m/a.png","target":"/m/DDS Output/a.dds","exists":true,)"
              R"("upToDate":false,"writes":"/m/DDS Output/a_1.dds","problem":null},)"
              R"({"path":"/m/gone.png","target":null,"exists":false,"upToDate":false,)"
              R"("writes":null,"problem":"The texture file was not found."}])");
}

TEST(WriteRecords, AProgressEventCarriesEveryKey) {
    convert::TextureEnd converted{
        2,          5,          1,  convert::Verdict::kConverted,
        "/m/a.png", "/m/a.dds", {}, MipChoice{MipMode::kNormal, "Why so."}};
    EXPECT_EQ(to_json(converted).dump(),
              R"({"done":2,"total":5,"path":"/m/a.png","verdict":"converted",)"
              R"("output":"/m/a.dds","reason":null,"mips":{"mode":"normal","reason":"Why so."}})");
    convert::TextureEnd failed{3, 5, 0, convert::Verdict::kFailed, "/m/b.png", {}, "Why.", {}};
    EXPECT_EQ(to_json(failed).dump(), R"({"done":3,"total":5,"path":"/m/b.png","verdict":"failed",)"
                                      R"("output":null,"reason":"Why.","mips":null})");
}

}  // namespace
}  // namespace texmint::commands
