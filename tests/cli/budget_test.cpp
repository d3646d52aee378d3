// texmint budget and the pixel check from the command line, against what texmint convert
// then really writes with the built engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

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

// Runs the built texmint program on files in a temporary tree, so each check covers the command
// line, the exit status and the printed JSON together.
class Budget : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        const fs::path bin(TEXMINT_BIN_DIR);
        texmint_ = bin / "texmint";
        // Converting needs texconv beside texmint. Skipping in SetUp keeps the test body from
        // running at all when either is absent.
        if (!fs::exists(texmint_) || !fs::exists(bin / "texconv")) {
            GTEST_SKIP() << "texmint and texconv are not both built in " << bin;
        }
    }

    json run_json(const Strings& arguments) {
        const platform::ProcessOutcome run = platform::run_process(texmint_, arguments);
        // Status 1 is let through because a run with unreadable files still prints its JSON. This
        // is an EXPECT since gtest's fatal assertions cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.err;
        // With exceptions off, output that is not JSON gives a discarded value here instead of
        // throwing.
        return json::parse(run.out, nullptr, false);
    }

    std::string at(const std::string& relative) const { return (root() / relative).string(); }

    // Opaque sources whose headers cannot tell (or announce alpha): 32-bit TGA, DXT1 with
    // four-colour blocks, RGBA PNG with alpha 255 everywhere.
    void write_opaque_sources(const std::string& folder) {
        const Picture opaque(16, 8);
        write_file(root() / folder / "opaque32.tga", testing::whole::tga(opaque, 32, 8));
        std::string blocks;
        // A 16x8 DXT1 image is 4 by 2 blocks, so eight of them. The first colour, 0xF800, is
        // larger than the second, 0x001F, which selects the four-colour mode; in the other mode a
        // block can hold transparent pixels.
        for (int i = 0; i < 8; ++i) blocks += testing::whole::bc1_block(0xF800, 0x001F, 0x1B);
        write_file(root() / folder / "opaque.dds", testing::whole::dds(16, 8, "DXT1", blocks));
        write_file(root() / folder / "opaque.png", testing::whole::png_image(opaque, 6, 8));
    }

    fs::path texmint_;
};

TEST_F(Budget, OpaqueSourcesAreInspectedAsOpaqueAndConvertToBc1) {
    write_opaque_sources("mod");
    const Strings names = {"opaque32.tga", "opaque.dds", "opaque.png"};
    json paths = json::array();
    for (const std::string& name : names) paths.push_back(at("mod/" + name));
    const json inspected = run_json({"invoke", "inspect_textures", json{{"paths", paths}}.dump()});
    ASSERT_EQ(inspected.size(), names.size()) << inspected;
    for (const json& record : inspected) EXPECT_EQ(record["hasAlpha"], false) << record;

    const json report = run_json({"convert", "--json", "--output-dir", at("out"), at("mod")});
    ASSERT_EQ(report["outputs"].size(), names.size()) << report;
    for (const json& output : report["outputs"]) {
        EXPECT_EQ(output["compression"], "DXT1 / BC1") << output;
        // The file itself is read back, so a report that says BC1 over a file in another format
        // fails.
        const auto dds = testing::read_dds(testing::read_file(output["output"].get<std::string>()));
        ASSERT_TRUE(dds);
        EXPECT_EQ(dds->four_cc, "DXT1") << output;
    }
}

// The bytes texmint budget predicts for a folder are the bytes texmint convert writes there,
// less the 128-byte header of each file; but a DDS file in a format a dictionary holds goes into
// the folder's dictionary as it is (as texmint ytd pack takes it): its own data counts.
TEST_F(Budget, PredictsTheBytesConvertWrites) {
    write_opaque_sources("mod");
    // The sources cover real alpha, sides that are not multiples of four (10x6 and 30x20), and a
    // picture that is opaque but for one pixel.
    write_file(root() / "mod" / "glass.tga", testing::tga_with_alpha(40, 24));
    write_file(root() / "mod" / "odd.bmp", testing::bmp_opaque(10, 6));
    Picture cutout(30, 20);
    cutout.at(7, 7) = {0, 0, 0, 0};
    write_file(root() / "mod" / "cutout.png", testing::whole::png_image(cutout, 6, 8, true));
    write_file(root() / "mod" / "sub" / "paint.bmp", testing::bmp_opaque(64, 64));
    // Under max512 the width goes from 1040 to 520, still too large, and then to 260, which fits.
    write_file(root() / "mod" / "sub" / "wide.bmp", testing::bmp_opaque(1040, 24));
    const std::vector<Strings> option_sets = {
        {},
        {"--resolution", "pow2"},
        {"--resolution", "48x20", "--compression", "bc3"},
        {"--resolution", "512", "--alpha", "no"},
        {"--resolution", "max512"},  // wide.bmp halved twice, the others as they are
    };
    int n = 0;
    for (const Strings& options : option_sets) {
        // Each option set writes to a folder of its own, beside mod and not in it, so no run meets
        // the files of another and none of them is counted as a source.
        const std::string out = at("out" + std::to_string(n++));
        Strings budget = {"budget", "--json"};
        budget.insert(budget.end(), options.begin(), options.end());
        budget.push_back(at("mod"));
        const json predicted = run_json(budget);
        // Folders are budgeted one by one: the files in mod/sub do not count towards mod.
        ASSERT_EQ(predicted.size(), 2u) << predicted;  // mod and mod/sub

        Strings convert = {"convert", "--json", "--output-dir", out};
        convert.insert(convert.end(), options.begin(), options.end());
        convert.push_back(at("mod"));
        const json report = run_json(convert);
        // A failed conversion would be missing from the sum below, and the mismatch would then
        // look like a wrong prediction.
        ASSERT_EQ(report["failed"].size(), 0u) << report;
        std::map<std::string, std::uint64_t> written;  // per source folder
        for (const json& output : report["outputs"]) {
            const fs::path source = output["source"].get<std::string>();
            // For a DDS source the size of the source is taken, not that of the converted file,
            // because that is the data the dictionary would hold.
            const fs::path file = source.extension() == ".dds"
                                      ? source
                                      : fs::path(output["output"].get<std::string>());
            // A DDS file starts with 4 bytes of magic and a 124-byte header, 128 in all; the
            // prediction counts only the texture data after them.
            written[source.parent_path().string()] += fs::file_size(file) - 128;
        }
        for (const json& folder : predicted) {
            // The two reports have to spell the folder the same way. A name that was never written
            // would be added to the map as 0 and fail against the prediction.
            EXPECT_EQ(folder["bytes"], written[folder["folder"]])
                << folder << " " << options.size();
            EXPECT_EQ(folder["unknown"], 0);
            EXPECT_EQ(folder["overBudget"], false);
        }
        // Six files lie directly in mod: the three opaque sources, glass.tga, odd.bmp and
        // cutout.png. The two in mod/sub make up the second row.
        EXPECT_EQ(predicted[0]["textures"], 6);
        EXPECT_EQ(predicted[1]["textures"], 2);
    }
}

TEST_F(Budget, FlagsFoldersOverSixteenMebibytesAndSaysWhatIsUnknown) {
    // Headers alone are enough to know a size: two 4096x4096 BC1 textures take a 16 MiB page
    // each; one takes exactly the limit.
    const std::string header = testing::bmp_opaque(4096, 4096).substr(0, 54);
    // The 54 bytes are the BMP file header (14) and info header (40). No pixels follow, and the
    // size must still be found.
    write_file(root() / "big" / "a.bmp", header);
    write_file(root() / "big" / "b.bmp", header);
    write_file(root() / "edge" / "a.bmp", header);
    write_file(root() / "edge" / "broken.png", "not a png");
    const json folders = run_json({"budget", "--json", at("big"), at("edge")});
    ASSERT_EQ(folders.size(), 2u) << folders;
    // One 4096x4096 BC1 texture has 1024 x 1024 blocks of 8 bytes, 8388608 bytes. With its smaller
    // levels down to 1x1 that makes 11184824. Each fits one 16 MiB page, so two take 32 MiB.
    EXPECT_EQ(folders[0], (json{{"folder", at("big")},
                                {"textures", 2},
                                {"bytes", 2 * 11184824},
                                {"graphicsBytes", 32 << 20},
                                {"overBudget", true},
                                {"unknown", 0},
                                {"kind", "sources"},
                                {"incomplete", false},
                                {"unreadable", 0}}));
    // The broken file is still counted as a texture, and it makes both byte sums null instead of
    // leaving a total that is too low.
    EXPECT_EQ(folders[1]["textures"], 2);
    EXPECT_EQ(folders[1]["unknown"], 1);
    EXPECT_EQ(folders[1]["bytes"], nullptr);
    EXPECT_EQ(folders[1]["graphicsBytes"], nullptr);
    EXPECT_EQ(folders[1]["overBudget"], nullptr);  // 16 MiB so far: one more may tip it
    EXPECT_EQ(folders[1]["unreadable"], 1);

    // A file that cannot be read makes the folder's budget incomplete, and the run a failure.
    const platform::ProcessOutcome table =
        platform::run_process(texmint_, {"budget", at("big"), at("edge")});
    EXPECT_EQ(table.exit_code, 1);
    EXPECT_NE(table.out.find("over 16 MiB"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("1 texture unreadable"), std::string::npos) << table.out;
    // Only the folder known to be over is counted here; the edge folder, whose answer is open, is
    // not.
    EXPECT_NE(table.out.find("2 folders, 1 folder over 16 MiB"), std::string::npos) << table.out;
    EXPECT_NE(table.err.find(at("edge/broken.png") +
                             ": cannot be read as a texture (its header cannot be read)"),
              std::string::npos)
        << table.err;
}

// Files cut short (a copy that stopped) are told apart from whole ones without decoding them.
TEST_F(Budget, FilesCutShortAreUnreadableAndNamed) {
    const Picture opaque(16, 8);
    const std::string png = testing::whole::png_image(opaque, 2, 8);
    const std::string rgba = testing::whole::png_image(opaque, 6, 8);
    write_file(root() / "mod" / "whole.png", png);
    // Losing 20 bytes removes the 12-byte end chunk and the last 8 bytes before it. The header at
    // the front stays whole, so the dimensions alone would not show the damage.
    write_file(root() / "mod" / "cut_rgb.png", png.substr(0, png.size() - 20));
    write_file(root() / "mod" / "cut_rgba.png", rgba.substr(0, rgba.size() - 20));
    write_file(root() / "mod" / "empty.jpg", "");
    // Called directly and not through run_json, because the error output and the exact status are
    // checked too.
    const platform::ProcessOutcome run =
        platform::run_process(texmint_, {"budget", "--json", at("mod")});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const json folders = json::parse(run.out, nullptr, false);
    ASSERT_EQ(folders.size(), 1u) << run.out;
    EXPECT_EQ(folders[0]["textures"], 4);
    EXPECT_EQ(folders[0]["unreadable"], 3);
    // Three files of unknown size could push the folder over the limit, so the answer is null and
    // not false.
    EXPECT_EQ(folders[0]["overBudget"], nullptr);
    // The whole error output is compared: one line for each damaged file, in path order, and
    // nothing about whole.png.
    EXPECT_EQ(run.err, "texmint: " + at("mod/cut_rgb.png") +
                           ": cannot be read as a texture (the file is cut short), so its "
                           "folder's budget is incomplete\n"
                           "texmint: " +
                           at("mod/cut_rgba.png") +
                           ": cannot be read as a texture (the file is cut short), so its "
                           "folder's budget is incomplete\n"
                           "texmint: " +
                           at("mod/empty.jpg") +
                           ": cannot be read as a texture (the file is empty), so its folder's "
                           "budget is incomplete\n");
}

TEST_F(Budget, ExitStatusesForScripts) {
    const std::string header = testing::bmp_opaque(4096, 4096).substr(0, 54);
    // Two such textures take 32 MiB, which puts this folder over the limit; the 8x8 picture keeps
    // the other one far below it.
    write_file(root() / "big" / "a.bmp", header);
    write_file(root() / "big" / "b.bmp", header);
    write_file(root() / "small" / "a.bmp", testing::bmp_opaque(8, 8));
    struct Case {
        Strings arguments;
        int status;
    };
    const Case cases[] = {
        {{"budget", at("small")}, 0},
        {{"budget", "--check", at("small")}, 0},
        {{"budget", at("big")}, 0},  // over the limit, but nobody asked to check
        {{"budget", "--check", at("big"), at("small")}, 3},
        {{"budget", "--check", "--json", at("big")}, 3},
        {{"budget", at("small"), at("missing")}, 1},
        {{"budget", "--check", at("big"), at("missing")}, 1},  // the answer is incomplete
    };
    // Status 3 needs both --check and a folder over the limit. A path that cannot be used gives 1
    // and wins over 3, as the last case shows.
    for (const Case& c : cases) {
        const platform::ProcessOutcome run = platform::run_process(texmint_, c.arguments);
        EXPECT_EQ(run.exit_code, c.status) << ::testing::PrintToString(c.arguments) << run.err;
    }
    // Rows in path order, whatever the order given.
    const platform::ProcessOutcome both =
        platform::run_process(texmint_, {"budget", "--json", at("small"), at("big")});
    const json rows = json::parse(both.out, nullptr, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["folder"], at("big"));
    EXPECT_EQ(rows[1]["folder"], at("small"));
}

}  // namespace
}  // namespace texmint::cli
