// texmint convert and texmint preview, run as the built program beside the built engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/process.h"
#include "support/closed_folders.h"
#include "support/dds_fixtures.h"
#include "support/image_files.h"
#include "support/images.h"
#include "support/tree.h"

namespace texmint::cli {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class Cli : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        const fs::path bin(TEXMINT_BIN_DIR);
        texmint_ = bin / "texmint";
        if (!fs::exists(texmint_) || !fs::exists(bin / "texconv")) {
            GTEST_SKIP() << "texmint and texconv are not both built in " << bin;
        }
    }

    platform::ProcessOutcome texmint(const std::vector<std::string>& arguments) {
        return platform::run_process(texmint_, arguments);
    }

    // Runs texmint unable to read what is closed to its user (root included).
    platform::ProcessOutcome texmint_closed(const std::vector<std::string>& arguments) {
        const testing::ClosedAccessCommand command =
            testing::closed_access_command(texmint_, arguments);
        return platform::run_process(command.program, command.arguments);
    }

    std::string at(const std::string& relative) const { return (root() / relative).string(); }

    fs::path texmint_;
};

// What the walk cannot take fails scan and convert with its path and reason: a folder that
// cannot be read, a named pipe with a texture's name; the rest is still scanned and converted.
TEST_F(Cli, ScanAndConvertSayWhatTheWalkCouldNotTake) {
    write_file(root() / "mod" / "paint.bmp", testing::bmp_opaque(8, 8));
    write_file(root() / "mod" / "closed" / "hidden.bmp", testing::bmp_opaque(8, 8));
    ASSERT_EQ(::mkfifo((root() / "mod" / "pipe.png").c_str(), 0600), 0);
    write_file(root() / "mod" / "bad\xFFname.png", testing::bmp_opaque(8, 8));
    const testing::ClosedPath closed(root() / "mod" / "closed");
    const std::string unreadable =
        "texmint: " + at("mod/closed") + ": The folder could not be read: Permission denied\n";
    const std::string pipe =
        "texmint: " + at("mod/pipe.png") + ": Not a regular file: a named pipe.\n";

    platform::ProcessOutcome run = texmint_closed({"scan", at("mod")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(unreadable), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(pipe), std::string::npos) << run.err;
    // A name that is not text is named by its bytes, escaped as ls -b writes them.
    EXPECT_NE(run.err.find("texmint: " + at("mod/bad\\377name.png") + ": The name is not valid"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("1 texture\n"), std::string::npos) << run.out;

    run = texmint_closed({"convert", "--output-dir", at("out"), at("mod")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(unreadable), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(pipe), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("1 converted"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("texmint: 3 items the walk met could not be taken"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(root() / "out" / "paint.dds"));
}

// A folder budget could not read is incomplete, never "ok", in the table and in the JSON.
TEST_F(Cli, BudgetMarksAFolderItCouldNotReadIncomplete) {
    write_file(root() / "mod" / "paint.bmp", testing::bmp_opaque(8, 8));
    write_file(root() / "mod" / "closed" / "hidden.bmp", testing::bmp_opaque(8, 8));
    write_file(root() / "mod" / "sky.dds",
               testing::dds_caps2(testing::dds(8, 8, "DXT5", 0, 0) + std::string(64, '\0'), 0x200));
    const testing::ClosedPath closed(root() / "mod" / "closed");

    platform::ProcessOutcome run = texmint_closed({"budget", "--json", at("mod")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(at("mod/closed")), std::string::npos) << run.err;
    const nlohmann::json rows = nlohmann::json::parse(run.out);
    ASSERT_EQ(rows.size(), 2u) << rows;
    EXPECT_EQ(rows[0]["folder"], at("mod"));
    EXPECT_EQ(rows[0]["textures"], 1);
    EXPECT_EQ(rows[0]["incomplete"], true) << "the cube map was not counted";
    EXPECT_EQ(rows[0]["overBudget"], nullptr);
    EXPECT_EQ(rows[1], (nlohmann::json{{"folder", at("mod/closed")},
                                       {"textures", 0},
                                       {"bytes", nullptr},
                                       {"graphicsBytes", nullptr},
                                       {"overBudget", nullptr},
                                       {"unknown", 0},
                                       {"kind", "sources"},
                                       {"incomplete", true},
                                       {"unreadable", 0}}));

    run = texmint_closed({"budget", at("mod")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("incomplete: The folder could not be read: Permission denied"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("incomplete: A cube map: FiveM takes 2D textures here."),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(" ok"), std::string::npos) << run.out;
}

TEST_F(Cli, ConvertPrintsTheReportAsJson) {
    write_file(root() / "mod" / "paint.bmp", testing::bmp_opaque(16, 8));
    write_file(root() / "mod" / "glass.tga", testing::tga_with_alpha(8, 8));
    write_file(root() / "mod" / "broken.png", "not a png");
    platform::ProcessOutcome run = texmint(
        {"convert", "--json", "--output-dir", at("out"), "--resolution", "32x16", at("mod")});
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the broken PNG failed
    EXPECT_EQ(run.err, "");                  // no progress bar without a terminal
    nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["message"], "2 converted \u00b7 0 skipped \u00b7 1 failed");
    EXPECT_EQ(report["failed"], nlohmann::json::array({at("mod/broken.png")}));
    std::optional<testing::DdsFacts> paint =
        testing::read_dds(testing::read_file(root() / "out" / "paint.dds"));
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->four_cc, "DXT1");
    EXPECT_EQ(paint->width, 32u);
    EXPECT_EQ(paint->height, 16u);
    std::optional<testing::DdsFacts> glass =
        testing::read_dds(testing::read_file(root() / "out" / "glass.dds"));
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->four_cc, "DXT5");
}

// The mipmaps each texture gets: normal maps by name and pixels, cutouts by their alpha, colour
// otherwise; --mips makes every texture's one way. The report names the mode of each. The names
// are read as the window reads them for its Type: the game's own "jbib_normal_000_a_uni" is a
// normal map there, and "jbib_spec_000_a_uni" a specular map; a stem's ending the mipmap rules
// read wins over a word elsewhere ("glow_color_nm" is a normal map, not emissive colour).
TEST_F(Cli, ConvertPicksEachTexturesMipmaps) {
    using testing::whole::Picture;
    Picture bumps(16, 16), leaves(16, 16), paint(16, 16, {200, 90, 40, 255});
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            bumps.at(x, y) = x % 2 ? testing::whole::Texel{150, 128, 250, 255}
                                   : testing::whole::Texel{128, 106, 250, 255};
            leaves.at(x, y) = {60, 140, 40, static_cast<std::uint8_t>(x < 8 ? 0 : 255)};
        }
    }
    write_file(root() / "mod" / "rock_n.png", testing::whole::png_image(bumps, 6, 8));
    write_file(root() / "mod" / "leaves.png", testing::whole::png_image(leaves, 6, 8));
    write_file(root() / "mod" / "paint.png", testing::whole::png_image(paint, 6, 8));
    write_file(root() / "mod" / "jbib_normal_000_a_uni.png",
               testing::whole::png_image(bumps, 6, 8));
    write_file(root() / "mod" / "jbib_spec_000_a_uni.png", testing::whole::png_image(paint, 6, 8));
    write_file(root() / "mod" / "glow_color_nm.png", testing::whole::png_image(bumps, 6, 8));
    const auto modes = [&](const std::vector<std::string>& extra, const std::string& out) {
        std::vector<std::string> arguments = {"convert", "--json", "--output-dir", at(out)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(at("mod"));
        const platform::ProcessOutcome run = texmint(arguments);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        std::map<std::string, std::string> found;
        const nlohmann::json report = nlohmann::json::parse(run.out);
        for (const auto& output : report["outputs"]) {
            found[fs::path(output["source"].get<std::string>()).filename().string()] =
                output["mips"].get<std::string>();
        }
        return found;
    };
    using Modes = std::map<std::string, std::string>;
    EXPECT_EQ(modes({}, "auto"), (Modes{{"glow_color_nm.png", "normal"},
                                        {"jbib_normal_000_a_uni.png", "normal"},
                                        {"jbib_spec_000_a_uni.png", "plain"},
                                        {"leaves.png", "cutout"},
                                        {"paint.png", "colour"},
                                        {"rock_n.png", "normal"}}));
    EXPECT_EQ(modes({"--mips", "plain"}, "plain"), (Modes{{"glow_color_nm.png", "plain"},
                                                          {"jbib_normal_000_a_uni.png", "plain"},
                                                          {"jbib_spec_000_a_uni.png", "plain"},
                                                          {"leaves.png", "plain"},
                                                          {"paint.png", "plain"},
                                                          {"rock_n.png", "plain"}}));
    // The options reached the engine: the normal map's lower levels differ from the plain ones.
    EXPECT_NE(testing::read_file(root() / "auto" / "rock_n.dds"),
              testing::read_file(root() / "plain" / "rock_n.dds"));
    EXPECT_EQ(texmint({"convert", "--mips", "sharp", at("mod")}).exit_code, 2);
}

// Beside another texconv (one whose --version does not name this engine's options) the modes
// asked for are not applied: convert and ytd pack say so, and give that engine no option of
// ours.
TEST_F(Cli, AnotherEngineMakesPlainMipmapsAndTheCommandsSaySo) {
    const fs::path bin = root() / "other";
    fs::create_directories(bin);
    fs::copy_file(texmint_, bin / "texmint");
    const fs::path log = root() / "engine.log";
    write_file(bin / "texconv",
               "#!/bin/sh\n"
               "printf '%s\\n' \"$*\" >> '" +
                   log.string() +
                   "'\n"
                   "if [ \"$1\" = --version ]; then echo 'texconv 2024.1'; exit 0; fi\n"
                   "exec '" +
                   (fs::path(TEXMINT_BIN_DIR) / "texconv").string() + "' \"$@\"\n");
    fs::permissions(bin / "texconv", fs::perms::owner_all);
    write_file(root() / "mod" / "rock_n.png", testing::bmp_opaque(8, 8));
    const std::string warning =
        "the engine beside texmint makes plain mipmaps only: --mips normal is not applied";
    const std::vector<std::vector<std::string>> commands = {
        {"convert", "--mips", "normal", "--output-dir", at("out"), at("mod")},
        {"ytd", "pack", "--mips", "normal", at("mod"), "-o", at("out.ytd")},
    };
    for (const auto& words : commands) {
        const platform::ProcessOutcome run = platform::run_process(bin / "texmint", words);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find(warning), std::string::npos) << words[0] << ": " << run.err;
    }
    const std::string arguments = testing::read_file(log);
    EXPECT_EQ(arguments.find("-nmap-mips"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("-ft dds -f BC1_UNORM -if CUBIC -m 0 -y -o"), std::string::npos)
        << arguments;
}

TEST_F(Cli, ConvertOptionsReachTheBatch) {
    write_file(root() / "mod" / "paint.tga", testing::tga_with_alpha(8, 8));
    write_file(root() / "mod" / "paint.dds", "an earlier result");
    platform::ProcessOutcome run = texmint(
        {"convert", "--output=same", "--existing", "skip", "--alpha", "no", at("mod/paint.tga")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("0 converted \u00b7 1 skipped \u00b7 0 failed"), std::string::npos)
        << run.out;

    run = texmint({"convert", "--output", "same", "--existing", "rename", "--alpha", "no",
                   "--compression", "auto", at("mod/paint.tga")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("-> " + at("mod/paint_1.dds") + "  (DXT1 / BC1, colour mipmaps)"),
              std::string::npos)
        << run.out;
}

TEST_F(Cli, WrongCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> lines = {
        {"convert"},
        {"convert", "--output", "elsewhere", "x"},
        {"convert", "--output", "custom", "x"},
        {"convert", "--existing", "overwrite", "x"},
        {"convert", "--resolution", "0x16", "x"},
        {"convert", "--resolution", "16x", "x"},
        {"convert", "--compression", "bc7", "x"},
        {"convert", "--alpha", "maybe", "x"},
        {"convert", "--frobnicate", "x"},
        {"convert", "x", "--existing"},
        {"convert", "--keep-folders", "x"},  // beside the sources they are kept anyway
        {"convert", "--resolution", "max1000", "x"},
        {"budget", "--check=yes", "x"},
        {"preview"},
        {"preview", "a", "b"},
    };
    for (const std::vector<std::string>& line : lines) {
        platform::ProcessOutcome run = texmint(line);
        EXPECT_EQ(run.exit_code, 2) << line.back() << ": " << run.err;
        EXPECT_NE(run.err.find("texmint: "), std::string::npos);
    }
}

TEST_F(Cli, UpToSizesShrinkKeepingTheShapeAndNeverEnlarge) {
    write_file(root() / "mod" / "tiny.bmp", testing::bmp_opaque(16, 8));
    platform::ProcessOutcome run = texmint(
        {"convert", "--output-dir", at("out"), "--resolution", "max512", at("mod/tiny.bmp")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::optional<testing::DdsFacts> tiny =
        testing::read_dds(testing::read_file(root() / "out" / "tiny.dds"));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(std::pair(tiny->width, tiny->height), std::pair(16u, 8u));
    write_file(root() / "mod" / "big.bmp", testing::bmp_opaque(1040, 24));
    run = texmint(
        {"convert", "--output-dir", at("out"), "--resolution", "max512", at("mod/big.bmp")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::optional<testing::DdsFacts> big =
        testing::read_dds(testing::read_file(root() / "out" / "big.dds"));
    ASSERT_TRUE(big);
    EXPECT_EQ(std::pair(big->width, big->height), std::pair(260u, 6u));  // halved twice
}

TEST_F(Cli, KeptFoldersAndUpToDateResultsMakeReRunsWriteNothingNew) {
    for (const char* name : {"ped1/jbib_diff_000_a_uni.bmp", "ped2/jbib_diff_000_a_uni.bmp"}) {
        write_file(root() / "mod" / name, testing::bmp_opaque(8, 8));
    }
    const std::vector<std::string> line = {"convert",        "--output-dir",      at("out"),
                                           "--keep-folders", "--skip-up-to-date", at("mod")};
    platform::ProcessOutcome run = texmint(line);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::exists(root() / "out" / "ped1" / "jbib_diff_000_a_uni.dds")) << run.out;
    EXPECT_TRUE(fs::exists(root() / "out" / "ped2" / "jbib_diff_000_a_uni.dds")) << run.out;
    run = texmint(line);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("0 converted \u00b7 2 skipped \u00b7 0 failed"), std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("skipped    " + at("mod/ped1/jbib_diff_000_a_uni.bmp") + "  (up to date)"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(testing::entries_of(root() / "out" / "ped1"),
              std::vector<std::string>{"jbib_diff_000_a_uni.dds"});
}

TEST_F(Cli, PreviewPrintsThePngPathOrTheReason) {
    write_file(root() / "paint.tga", testing::tga_with_alpha(4, 4));
    platform::ProcessOutcome run = texmint({"preview", at("paint.tga")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    fs::path png = run.out.substr(0, run.out.size() - 1);
    EXPECT_EQ(png.filename(), "paint.png");
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(png.parent_path().parent_path(), temp_root() / "previews");

    run = texmint({"preview", at("absent.tga")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Texture file was not found.\n");
}

TEST_F(Cli, ConvertSaysWhyATextureFailedAndWhichPathsAreMissing) {
    write_file(root() / "mod" / "broken.png", "not a png");
    platform::ProcessOutcome run = texmint({"convert", at("mod"), at("absent.png")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("failed     " + at("mod/broken.png") +
                           ": The engine could not read this file: "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find(at("absent.png")), std::string::npos) << run.err;

    // A missing path alone is a failure too, not "0 converted" and success.
    run = texmint({"convert", at("absent.png")});
    EXPECT_EQ(run.exit_code, 1);
}

TEST_F(Cli, CompareSaysWhatTheColourOfAOneOrTwoChannelResultIs) {
    using namespace testing::fixtures;
    const testing::whole::Picture grey(4, 4, {90, 90, 90, 255});
    write_file(root() / "mask.png", testing::whole::png_image(grey, 6, 8));
    write_file(root() / "mask.dds", legacy_header(4, 4, 1, kLuminance, 8, {0xFF, 0, 0, 0}) +
                                        masked_texels(grey, 8, {0xFF, 0, 0, 0}));
    write_file(root() / "bump.dds",
               legacy_header(4, 4, 1, kFourCC, code("ATI2")) +
                   blocks(testing::whole::Picture(4, 4, {128, 128, 0, 255}), Blocks::kBc5));
    platform::ProcessOutcome run = texmint({"compare", at("mask.png"), at("mask.dds")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(
        run.out.find("(L8)\ncolour: its one channel as grey, against the source's luminance\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("100.00 dB"), std::string::npos) << run.out;
    run = texmint({"compare", "--json", at("mask.png"), at("bump.dds")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const nlohmann::json record = nlohmann::json::parse(run.out);
    EXPECT_EQ(record["format"], "ATI2");
    EXPECT_EQ(record["colourChannels"], "normal-xy");
    EXPECT_TRUE(record["levels"][0]["alphaPsnr"].is_null());
    // A format it does not read is named.
    write_file(root() / "hdr.dds", dx10_header(4, 4, 1, 10) + std::string(128, '\0'));
    run = texmint({"compare", at("mask.png"), at("hdr.dds")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "The result is in R16G16B16A16_FLOAT, a format that cannot be compared.\n");
}

TEST_F(Cli, ARelativeSourceThatLooksLikeAnOptionIsAFile) {
    write_file(root() / "mod" / "-o.bmp", testing::bmp_opaque(8, 8));
    const fs::path saved = fs::current_path();
    fs::current_path(root() / "mod");
    platform::ProcessOutcome run = texmint({"convert", "--output", "same", "--", "-o.bmp"});
    fs::current_path(saved);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(testing::read_dds(testing::read_file(root() / "mod" / "-o.dds"))) << run.out;
}

TEST_F(Cli, DoubleDashEndsTheOptionsOfEverySubcommand) {
    write_file(root() / "-x.tga", testing::tga_with_alpha(4, 4));
    const nlohmann::json scan_args{{"paths", {"-x.tga"}}};
    struct Case {
        std::vector<std::string> line;
        int exit_code;
    };
    const Case cases[] = {
        {{"scan", "--", "-x.tga"}, 0},
        {{"budget", "--", "-x.tga"}, 0},
        {{"convert", "--output", "same", "--", "-x.tga"}, 0},
        {{"compare", "--", "-x.tga", "-x.dds"}, 0},
        {{"preview", "--", "-x.tga"}, 0},
        {{"preview", "-x.tga"}, 2},  // without it, an unknown option
        {{"invoke", "--", "scan_paths", scan_args.dump()}, 0},
        {{"ytd", "pack", "-o", "-p.ytd", "--", "-x.tga"}, 0},
        {{"ytd", "list", "--", "-p.ytd"}, 0},
        {{"ytd", "--", "list", "--", "-p.ytd"}, 0},
    };
    const fs::path saved = fs::current_path();
    fs::current_path(root());
    for (const Case& c : cases) {
        platform::ProcessOutcome run = texmint(c.line);
        EXPECT_EQ(run.exit_code, c.exit_code)
            << ::testing::PrintToString(c.line) << ": " << run.out << run.err;
    }
    fs::current_path(saved);
    EXPECT_TRUE(fs::exists(root() / "-x.dds"));
    EXPECT_TRUE(fs::exists(root() / "-p.ytd"));
}

TEST_F(Cli, ControlCharactersInNamesAreEscapedInTablesAndMessages) {
    const std::string folder = "mod\x1b[2J";               // clears the screen
    const std::string name = "paint\x1b]0;pwned\x07.tga";  // retitles the terminal
    const std::string shown_folder = "mod\\033[2J";
    const std::string shown_name = "paint\\033]0;pwned\\007.tga";
    write_file(root() / folder / name, testing::tga_with_alpha(4, 4));
    const std::string missing = at("gone\x1b[5m.png");
    struct Case {
        std::vector<std::string> line;
        bool names = true;  // the output names a file or folder
    };
    const Case cases[] = {
        {{"scan", at(folder), missing}},
        {{"budget", at(folder)}},
        {{"convert", "--output-dir", at("out"), at(folder), missing}},
        {{"ytd", "pack", "-o", at("pack.ytd"), at(folder)}, false},
        {{"ytd", "list", at("pack.ytd")}},
        {{"ytd", "list", missing}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& line = c.line;
        platform::ProcessOutcome run = texmint(line);
        const std::string what = line.front() + " " + line[1];
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << what << ": " << run.out;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << what << ": " << run.err;
        const std::string all = run.out + run.err;
        const bool names_it = all.find(shown_name) != std::string::npos ||
                              all.find("paint\\033]0;pwned\\007") != std::string::npos ||
                              all.find(shown_folder) != std::string::npos ||
                              all.find("gone\\033[5m.png") != std::string::npos;
        EXPECT_EQ(names_it, c.names) << what << ": " << all;
    }
    // The JSON is exact: its own escapes, the name as it is once read.
    platform::ProcessOutcome json = texmint({"scan", "--json", at(folder)});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)[0]["name"], name);
}

// The processes whose command line mentions `text`.
std::vector<pid_t> processes_mentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = testing::read_file(entry.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

TEST_F(Cli, CtrlCCancelsLeavingNoEngineNoWorkFolderAndNoHalfFile) {
    for (int i = 0; i < 6; ++i) {
        write_file(root() / "mod" / ("big" + std::to_string(i) + ".bmp"),
                   testing::bmp_opaque(2048, 2048));
    }
    const fs::path out = root() / "out.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execl(texmint_.c_str(), "texmint", "convert", "--jobs", "2", at("mod").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Interrupt once an engine is at work.
    const fs::path work = temp_root() / "convert";
    for (int i = 0; i < 2000 && (!fs::exists(work) || fs::is_empty(work)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    const std::string report = testing::read_file(out);
    EXPECT_NE(report.find(" cancelled"), std::string::npos) << report;
    EXPECT_TRUE(testing::entries_of(work).empty());
    EXPECT_TRUE(processes_mentioning(root().string()).empty());
    // What was written is whole; nothing else is in the output folder.
    for (const std::string& name : testing::entries_of(root() / "mod" / "DDS Output")) {
        const auto dds =
            testing::read_dds(testing::read_file(root() / "mod" / "DDS Output" / name));
        ASSERT_TRUE(dds) << name;
        EXPECT_TRUE(dds->size_matches) << name;
    }
}

}  // namespace
}  // namespace texmint::cli
