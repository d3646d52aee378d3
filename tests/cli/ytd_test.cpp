// texmint ytd from the command line, with the built engine beside it: what budget predicts for
// a folder is what pack writes, bad dictionaries write nothing, fit halves through the engine.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/process.h"
#include "support/image_files.h"
#include "support/images.h"
#include "support/tree.h"

namespace texmint::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::write_file;
using testing::whole::Picture;
using Strings = std::vector<std::string>;

const fs::path kSamples = TEXMINT_YTD_SAMPLES;

class Ytd : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        const fs::path bin(TEXMINT_BIN_DIR);
        texmint_ = bin / "texmint";
        if (!fs::exists(texmint_) || !fs::exists(bin / "texconv")) {
            GTEST_SKIP() << "texmint and texconv are not both built in " << bin;
        }
    }

    platform::ProcessOutcome run(const Strings& arguments) {
        return platform::run_process(texmint_, arguments);
    }

    json run_json(const Strings& arguments) {
        const platform::ProcessOutcome outcome = run(arguments);
        EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
        return json::parse(outcome.out, nullptr, false);
    }

    std::string at(const std::string& relative) const { return (root() / relative).string(); }

    fs::path texmint_;
};

// A folder of sources of every kind, DDS files a dictionary holds as they are among them.
TEST_F(Ytd, PackWritesTheGraphicsSizeBudgetPredicts) {
    Picture cutout(30, 20);
    cutout.at(7, 7) = {0, 0, 0, 0};
    write_file(root() / "mod" / "cutout.png", testing::whole::png_image(cutout, 6, 8, true));
    write_file(root() / "mod" / "glass.tga", testing::tga_with_alpha(40, 24));
    write_file(root() / "mod" / "odd.bmp", testing::bmp_opaque(10, 6));
    write_file(root() / "mod" / "wall.bmp", testing::bmp_opaque(300, 200));
    std::string blocks;
    for (int i = 0; i < 8; ++i) blocks += testing::whole::bc1_block(0xF800, 0x001F, 0x1B);
    write_file(root() / "mod" / "opaque.dds", testing::whole::dds(16, 8, "DXT1", blocks));
    const std::vector<Strings> option_sets = {
        {}, {"--resolution", "pow2"}, {"--resolution", "48x20", "--compression", "bc3"}};
    int n = 0;
    for (const Strings& options : option_sets) {
        Strings budget = {"budget", "--json"};
        budget.insert(budget.end(), options.begin(), options.end());
        budget.push_back(at("mod"));
        const json predicted = run_json(budget);
        ASSERT_EQ(predicted.size(), 1u) << predicted;

        const std::string out = at("out" + std::to_string(n++) + ".ytd");
        Strings pack = {"ytd", "pack", at("mod"), "-o", out};
        pack.insert(pack.end(), options.begin(), options.end());
        const platform::ProcessOutcome packed = run(pack);
        ASSERT_EQ(packed.exit_code, 0) << packed.err;
        const json listed = run_json({"ytd", "list", "--json", out});
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]["graphicsBytes"], predicted[0]["graphicsBytes"]) << options.size();
        std::uint64_t bytes = 0;
        for (const json& texture : listed[0]["textures"])
            bytes += texture["bytes"].get<std::uint64_t>();
        EXPECT_EQ(bytes, predicted[0]["bytes"]);
        EXPECT_EQ(listed[0]["textures"].size(), 5u);
        for (const json& texture : listed[0]["textures"]) {
            if (texture["name"] == "opaque") {
                EXPECT_EQ(texture["levels"], 1) << "taken as it is";
            }
        }
    }
}

TEST_F(Ytd, ListPrintsTheRecordsOfTheIssue) {
    const platform::ProcessOutcome outcome =
        run({"ytd", "list", "--json", (kSamples / "vida1678_the-r-vehiclefix_panto.ytd").string()});
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    const auto listed = nlohmann::ordered_json::parse(outcome.out);
    ASSERT_EQ(listed.size(), 1u);
    Strings keys;
    for (const auto& [key, value] : listed[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (Strings{"path", "graphicsBytes", "systemBytes", "overBudget", "textures"}));
    EXPECT_EQ(listed[0]["textures"][0].dump(),
              R"({"name":"panto_interior","width":1024,"height":1024,"format":"DXT1","levels":9,)"
              R"("bytes":699048})");
}

TEST_F(Ytd, ABrokenDictionaryIsNamedAndNothingIsWritten) {
    const std::string sample = testing::read_file(kSamples / "Project-Sloth_ps-hud_squaremap.ytd");
    write_file(root() / "mod" / "cut.ytd", sample.substr(0, sample.size() / 2));
    for (const Strings& command :
         std::vector<Strings>{{"ytd", "unpack", at("mod/cut.ytd")},
                              {"ytd", "fit", "--limit", "0.01", at("mod/cut.ytd")},
                              {"ytd", "list", at("mod/cut.ytd")}}) {
        const platform::ProcessOutcome outcome = run(command);
        EXPECT_EQ(outcome.exit_code, 1) << command[1];
        EXPECT_NE(outcome.err.find(at("mod/cut.ytd") + ": the file is cut short"),
                  std::string::npos)
            << outcome.err;
    }
    EXPECT_FALSE(fs::exists(root() / "mod" / "cut"));
    EXPECT_FALSE(fs::exists(root() / "mod" / "Fitted"));
}

TEST_F(Ytd, PackRefusesTwoInputsWithOneName) {
    write_file(root() / "a" / "paint.bmp", testing::bmp_opaque(8, 8));
    write_file(root() / "b" / "Paint.tga", testing::tga_with_alpha(8, 8));
    const platform::ProcessOutcome outcome =
        run({"ytd", "pack", at("a"), at("b"), "-o", at("out.ytd")});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_NE(outcome.err.find(at("a/paint.bmp") + " and " + at("b/Paint.tga")), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(root() / "out.ytd"));
}

// A single-level texture is halved by the engine in its own format; the dictionary is written
// into "Fitted" beside it, numbered when a fitted one is there already.
TEST_F(Ytd, FitHalvesASingleLevelTextureThroughTheEngine) {
    fs::create_directories(root() / "mod");
    write_file(root() / "src" / "sign.bmp", testing::bmp_opaque(512, 512));
    ASSERT_EQ(run({"ytd", "pack", at("src"), "--compression", "bc3", "--resolution", "512", "-o",
                   at("mod/sign.ytd")})
                  .exit_code,
              0);
    const json packed = run_json({"ytd", "list", "--json", at("mod/sign.ytd")});
    ASSERT_EQ(packed[0]["textures"][0]["levels"], 10);
    // Only one level left: unpack, keep level 0 (the top 512x512 BC3 level), pack again.
    ASSERT_EQ(run({"ytd", "unpack", at("mod/sign.ytd"), "-o", at("one")}).exit_code, 0);
    std::string dds = testing::read_file(root() / "one" / "sign.dds");
    dds.resize(128 + 512 * 512);
    dds[28] = 1;  // mip count
    write_file(root() / "single" / "sign.dds", dds);
    ASSERT_EQ(run({"ytd", "pack", at("single"), "-o", at("mod/single.ytd")}).exit_code, 0);

    for (int round = 0; round < 2; ++round) {
        const platform::ProcessOutcome fitted =
            run({"ytd", "fit", "--limit", "0.1", at("mod/single.ytd")});
        ASSERT_EQ(fitted.exit_code, 0) << fitted.err;
        EXPECT_NE(fitted.out.find("512x512 -> 256x256 (resampled)"), std::string::npos)
            << fitted.out;
    }
    const json listed = run_json({"ytd", "list", "--json", at("mod/Fitted/single_1.ytd")});
    const json& texture = listed[0]["textures"][0];
    EXPECT_EQ(texture["width"], 256);
    EXPECT_EQ(texture["format"], "DXT5");
    EXPECT_EQ(texture["levels"], 1);
    EXPECT_EQ(texture["name"], "sign");
    EXPECT_LE(listed[0]["graphicsBytes"].get<std::uint64_t>(), 104858u);
}

// The textures pack converts are converted as convert converts them, --mips included and the
// mipmaps "auto" picks by the name: the data packed is that of convert's DDS file.
TEST_F(Ytd, PackConvertsWithConvertsMipmapOptions) {
    Picture bumps(16, 16);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            bumps.at(x, y) = x % 2 ? testing::whole::Texel{150, 128, 250, 255}
                                   : testing::whole::Texel{128, 106, 250, 255};
        }
    }
    write_file(root() / "mod" / "jbib_normal_000_a_uni.png",
               testing::whole::png_image(bumps, 6, 8));
    std::map<std::string, std::string> data;
    for (const std::string mips : {"auto", "plain"}) {
        const std::string out = at(mips + ".ytd");
        const platform::ProcessOutcome packed =
            run({"ytd", "pack", "--mips", mips, at("mod"), "-o", out});
        ASSERT_EQ(packed.exit_code, 0) << packed.err;
        ASSERT_EQ(run({"ytd", "unpack", out, "-o", at("unpacked-" + mips)}).exit_code, 0);
        const platform::ProcessOutcome converted =
            run({"convert", "--mips", mips, "--output-dir", at("converted-" + mips), at("mod")});
        ASSERT_EQ(converted.exit_code, 0) << converted.err;
        const std::string from_pack =
            testing::read_file(root() / ("unpacked-" + mips) / "jbib_normal_000_a_uni.dds")
                .substr(128);
        EXPECT_EQ(from_pack,
                  testing::read_file(root() / ("converted-" + mips) / "jbib_normal_000_a_uni.dds")
                      .substr(128))
            << mips;
        data[mips] = from_pack;
    }
    EXPECT_NE(data["auto"], data["plain"]) << "the normal map's levels are renormalised";
}

// A dictionary to write into a folder that is not there is refused, naming the folder.
TEST_F(Ytd, PackNamesAMissingOutputFolder) {
    write_file(root() / "mod" / "paint.bmp", testing::bmp_opaque(8, 8));
    const platform::ProcessOutcome outcome =
        run({"ytd", "pack", at("mod"), "-o", at("nowhere/out.ytd")});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_NE(outcome.err.find("Could not write " + at("nowhere/out.ytd") +
                               ": there is no folder " + at("nowhere")),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(root() / "nowhere"));
}

// A path that is not text (a name in another encoding) cannot name a texture, nor be converted
// by its text: refused, its bytes shown escaped, nothing written.
TEST_F(Ytd, PackRefusesPathsThatAreNotText) {
    write_file(root() / "mod" / "caf\xe9.bmp", testing::bmp_opaque(8, 8));
    write_file(root() / "d\xe9" / "paint.bmp", testing::bmp_opaque(8, 8));
    const std::vector<std::pair<Strings, std::string>> cases = {
        {{at("mod")}, at("mod/caf\\351.bmp") + ": the name is not valid UTF-8 text"},
        {{at("d\xe9/paint.bmp")}, at("d\\351/paint.bmp") + ": a folder's name in the path is not"},
    };
    for (const auto& [inputs, message] : cases) {
        Strings words = {"ytd", "pack"};
        words.insert(words.end(), inputs.begin(), inputs.end());
        words.insert(words.end(), {"-o", at("out.ytd")});
        const platform::ProcessOutcome outcome = run(words);
        EXPECT_EQ(outcome.exit_code, 1) << message;
        EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(root() / "out.ytd"));
    }
}

}  // namespace
}  // namespace texmint::cli
