#include "intake/scan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "support/files.h"
#include "support/images.h"

namespace texmint::intake {
namespace {

using namespace testing;

std::string text(const std::filesystem::path& path) {
    return path.string();
}

std::vector<std::string> relative_paths(const std::vector<ScannedTexture>& textures) {
    std::vector<std::string> relatives;
    for (const ScannedTexture& t : textures) relatives.push_back(t.relative_path);
    std::sort(relatives.begin(), relatives.end());
    return relatives;
}

const ScannedTexture* find_relative(const std::vector<ScannedTexture>& textures,
                                    std::string_view relative) {
    for (const ScannedTexture& t : textures) {
        if (t.relative_path == relative) return &t;
    }
    return nullptr;
}

TEST(ScanPaths, NothingInNothingOut) {
    EXPECT_TRUE(scan_paths({}).empty());
    EXPECT_TRUE(scan_paths({"/no/such/folder/texmint", ""}).empty());
}

TEST(ScanPaths, KeepsSupportedExtensionsInAnyCaseAndWalksSubFolders) {
    TempFolder temp;
    write_file(temp / "a.PNG", png(256, 128, 6));
    write_file(temp / "b.txt", "not a texture");
    write_file(temp / "sub/c.Jpeg", kJpegStart + jpeg_frame(0xC0, 64, 32));
    write_file(temp / "sub/deeper/d.dds", dds(8, 8, "DXT5", 0, 0));
    write_file(temp / ".hidden.tga", tga(2, 2, 24, 0));
    write_file(temp / ".png", png(1, 1, 6));
    write_file(temp / "x.tar.png", png(1, 1, 2));
    write_file(temp / "x.png.", png(1, 1, 2));
    write_file(temp / "noext", png(1, 1, 2));
    write_file(temp / "e.BmP", bmp(3, -3, 24));
    write_file(temp / "empty.png", "");

    const auto textures = scan_paths({text(temp.path())});
    EXPECT_EQ(relative_paths(textures),
              (std::vector<std::string>{".hidden.tga", "a.PNG", "e.BmP", "empty.png", "sub/c.Jpeg",
                                        "sub/deeper/d.dds", "x.tar.png"}));

    const ScannedTexture* a = find_relative(textures, "a.PNG");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "a.PNG");
    EXPECT_EQ(a->ext, "png");
    EXPECT_EQ(a->path, text(temp / "a.PNG"));
    EXPECT_EQ(a->size, png(256, 128, 6).size());
    EXPECT_EQ(a->width, 256u);
    EXPECT_EQ(a->height, 128u);
    EXPECT_EQ(a->has_alpha, true);

    const ScannedTexture* c = find_relative(textures, "sub/c.Jpeg");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ext, "jpeg");
    EXPECT_EQ(c->name, "c.Jpeg");
    EXPECT_EQ(c->path, text(temp.path()) + "/sub/c.Jpeg");
    EXPECT_EQ(c->width, 64u);

    const ScannedTexture* empty = find_relative(textures, "empty.png");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_FALSE(empty->width || empty->height || empty->has_alpha);

    EXPECT_EQ(find_relative(textures, "e.BmP")->ext, "bmp");
    EXPECT_EQ(find_relative(textures, "e.BmP")->height, 3u);
}

TEST(ScanPaths, SubFoldersAreWalkedWhereTheyAppearInTheListing) {
    TempFolder temp;
    write_file(temp / "one/a.png", "");
    write_file(temp / "one/inner/b.png", "");
    write_file(temp / "one/z.png", "");
    const auto textures = scan_paths({text(temp / "one")});
    ASSERT_EQ(textures.size(), 3u);
    // Whatever the listing order, inner/b.png never comes between a.png and z.png unless the
    // folder inner was listed between them; its records stay together with their folder's.
    std::vector<std::string> order;
    for (const auto& t : textures) order.push_back(t.relative_path);
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp / "one")) {
            const std::string name = entry.path().filename().string();
            names.push_back(name == "inner" ? "inner/b.png" : name);
        }
        return names;
    }();
    EXPECT_EQ(order, listing);
}

TEST(ScanPaths, AFileGivenDirectlyKeepsItsTextAndIsRelativeToItsFolder) {
    TempFolder temp;
    const auto file = write_file(temp / "car/body.dds", dds(4, 4, "DXT1", 0, 0));
    const std::string given = text(temp.path()) + "//car/./body.dds";
    const auto textures = scan_paths({given});
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].path, given);
    EXPECT_EQ(textures[0].relative_path, "body.dds");
    EXPECT_EQ(textures[0].name, "body.dds");
    EXPECT_EQ(textures[0].has_alpha, std::nullopt);
}

TEST(ScanPaths, ARelativeFileWithoutAFolderIsRelativeToItsName) {
    TempFolder temp;
    write_file(temp / "paint.tga", tga(2, 2, 32, 8));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    const auto textures = scan_paths({"paint.tga"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].path, "paint.tga");
    EXPECT_EQ(textures[0].relative_path, "paint.tga");
}

TEST(ScanPaths, GivenTwiceIsListedTwice) {
    TempFolder temp;
    write_file(temp / "a.png", png(1, 1, 2));
    const auto textures =
        scan_paths({text(temp.path()), text(temp.path()) + "/", text(temp / "a.png")});
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0].path, text(temp / "a.png"));
    EXPECT_EQ(textures[1].path, text(temp / "a.png")) << "a trailing separator is not doubled";
    EXPECT_EQ(textures[2].relative_path, "a.png");
}

TEST(ScanPaths, ANameThatIsNotValidTextIsListedAsTexture) {
    TempFolder temp;
    const std::string bad_name = "bad\xFFname.png";
    write_file(temp / "sub" / bad_name, png(2, 2, 6));
    const auto textures = scan_paths({text(temp.path())});
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].name, "texture");
    EXPECT_EQ(textures[0].relative_path, "sub/bad\xEF\xBF\xBDname.png");
    EXPECT_EQ(textures[0].path, text(temp.path()) + "/sub/bad\xEF\xBF\xBDname.png");
    EXPECT_EQ(textures[0].width, 2u);

    const auto direct = scan_paths({text(temp / "sub" / bad_name)});
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].name, "texture");
    EXPECT_EQ(direct[0].relative_path, "bad\xEF\xBF\xBDname.png");
}

TEST(ScanPaths, AnExtensionThatIsNotValidTextIsLeftOut) {
    TempFolder temp;
    write_file(temp / "a.pn\xFF", png(2, 2, 6));
    EXPECT_TRUE(scan_paths({text(temp.path())}).empty());
}

TEST(ScanPaths, ACycleOfFolderLinksEndsThatBranch) {
    TempFolder temp;
    write_file(temp / "root/a.png", png(1, 1, 6));
    write_file(temp / "root/sub/b.png", png(1, 1, 6));
    std::filesystem::create_directory_symlink(temp / "root", temp / "root/sub/up");
    std::filesystem::create_directory_symlink("../sub", temp / "root/sub/self");
    const auto textures = scan_paths({text(temp / "root")});
    EXPECT_EQ(relative_paths(textures), (std::vector<std::string>{"a.png", "sub/b.png"}));
}

TEST(ScanPaths, LinksAreWalkedLikeWhatTheyPointTo) {
    TempFolder temp;
    write_file(temp / "elsewhere/far.dds", dds(4, 4, "DXT5", 0, 0));
    write_file(temp / "target.png", png(5, 5, 2));
    std::filesystem::create_directory(temp / "walk");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "walk/linked");
    std::filesystem::create_symlink(temp / "target.png", temp / "walk/alias.png");
    std::filesystem::create_symlink(temp / "missing.png", temp / "walk/dangling.png");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "walk/twice");
    const auto textures = scan_paths({text(temp / "walk")});
    // The real folder behind both links is walked once, through whichever the listing gives first.
    const std::vector<std::string> found = relative_paths(textures);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "alias.png");
    EXPECT_TRUE(found[1] == "linked/far.dds" || found[1] == "twice/far.dds") << found[1];
    EXPECT_EQ(find_relative(textures, "alias.png")->width, 5u);
    EXPECT_EQ(find_relative(textures, "alias.png")->size, png(5, 5, 2).size());
}

TEST(ScanPaths, LinksThatFanOutCostNoMoreThanTheRealTree) {
    // Each folder holds a texture and two links to the next: 2^22 paths through 23 folders.
    TempFolder temp;
    constexpr int kDepth = 22;
    for (int level = 0; level <= kDepth; ++level) {
        const auto folder = temp / ("f" + std::to_string(level));
        write_file(folder / ("t" + std::to_string(level) + ".png"), png(4, 4, 2));
        if (level == 0) continue;
        const auto above = temp / ("f" + std::to_string(level - 1));
        std::filesystem::create_directory_symlink(folder, above / "left");
        std::filesystem::create_directory_symlink(folder, above / "right");
    }
    const auto textures = scan_paths({text(temp / "f0")});
    EXPECT_EQ(textures.size(), static_cast<std::size_t>(kDepth + 1));
}

TEST(ScanPaths, TheProgramsOwnOutputFoldersArePassedOverUnlessGiven) {
    TempFolder temp;
    write_file(temp / "mod/paint.png", png(4, 4, 2));
    write_file(temp / "mod/DDS Output/paint.dds", dds(4, 4, "DXT1", 0, 0));
    write_file(temp / "mod/sub/DDS Output/body.dds", dds(4, 4, "DXT1", 0, 0));
    write_file(temp / "mod/DDS Outputs/kept.dds", dds(4, 4, "DXT1", 0, 0));
    std::filesystem::create_directory_symlink(temp / "mod/DDS Output", temp / "mod/results");
    const auto walked = scan_paths({text(temp / "mod")});
    const std::vector<std::string> found = relative_paths(walked);
    // The link to it is another name for a folder that is not the program's: it is walked.
    EXPECT_EQ(found,
              (std::vector<std::string>{"DDS Outputs/kept.dds", "paint.png", "results/paint.dds"}));
    // Dropped or picked itself, it is taken like any folder; and so is a file in it.
    EXPECT_EQ(scan_paths({text(temp / "mod/DDS Output")}).size(), 1u);
    EXPECT_EQ(scan_paths({text(temp / "mod/sub/DDS Output/body.dds")}).size(), 1u);
}

TEST(ScanPaths, AnUnreadableFileIsListedWithoutHeaderFacts) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempFolder temp;
    const auto file = write_file(temp / "locked.png", png(4, 4, 6));
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const auto textures = scan_paths({text(temp.path())});
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].size, png(4, 4, 6).size());
    EXPECT_FALSE(textures[0].width || textures[0].has_alpha);
}

TEST(ScanPaths, AnUnlistableFolderContributesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
    TempFolder temp;
    write_file(temp / "closed/a.png", png(4, 4, 6));
    write_file(temp / "open/b.png", png(4, 4, 6));
    std::filesystem::permissions(temp / "closed", std::filesystem::perms::none);
    const auto textures = scan_paths({text(temp.path())});
    std::filesystem::permissions(temp / "closed", std::filesystem::perms::owner_all);
    EXPECT_EQ(relative_paths(textures), (std::vector<std::string>{"open/b.png"}));
}

// Headers that lie beyond what is read ahead (a tRNS chunk after a large text chunk, a JPEG
// frame after a large APP segment) are found, across sub-folders, in the walk's order.
std::vector<ScannedTexture> scan_paths_of(const std::filesystem::path& folder) {
    return scan_paths({text(folder)});
}

TEST(ScanPaths, HeadersBeyondTheReadAheadAreFound) {
    TempFolder temp;
    const std::string late_trns =
        png(8, 8, 3,
            png_chunk("tEXt", std::string(3000, 'c')) + png_chunk("PLTE", std::string(6, '\0')) +
                png_chunk("tRNS", "\x80"));
    const std::string late_frame =
        kJpegStart + jpeg_segment(0xE1, std::string(4000, 'e')) + jpeg_frame(0xC0, 40, 30);
    for (int i = 0; i < 150; ++i) {
        const std::string n = std::to_string(i);
        write_file(temp / ("a" + n + ".png"), i % 2 ? late_trns : png(i + 1, 2, 6));
        write_file(temp / ("b" + n + ".jpg"), late_frame);
        write_file(temp / ("c" + n + ".dds"), dds(4 * (i + 1), 4, "DXT1", 0, 0));
        if (i % 50 == 0) write_file(temp / ("sub" + n) / "inner.tga", tga(3, 5, 32, 0x08));
    }
    write_file(temp / "tiny.bmp", "BM");

    const auto batched = scan_paths_of(temp.path());
    ASSERT_EQ(batched.size(), 454u);
    const ScannedTexture* trns = find_relative(batched, "a1.png");
    ASSERT_TRUE(trns);
    EXPECT_EQ(trns->has_alpha, true);
    const ScannedTexture* frame = find_relative(batched, "b7.jpg");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 40u);
    EXPECT_EQ(frame->height, 30u);
    const ScannedTexture* tiny = find_relative(batched, "tiny.bmp");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size, 2u);
    EXPECT_EQ(tiny->width, std::nullopt);
}

// A walk deeper than the folders it keeps open reads the files of the upper folders by
// their whole path, with the same results.
TEST(ScanPaths, ADeepWalkGivesTheSameRecords) {
    TempFolder temp;
    std::filesystem::path folder = temp.path();
    for (int depth = 0; depth < 45; ++depth) {
        write_file(folder / "a.png", png(depth + 1, 1, 6));
        write_file(folder / "z.dds", dds(4, 4 * (depth + 1), "DXT5", 0, 0));
        folder /= "d";
    }
    const auto batched = scan_paths_of(temp.path());
    ASSERT_EQ(batched.size(), 90u);
    for (const ScannedTexture& texture : batched) {
        EXPECT_TRUE(texture.width) << texture.relative_path;
    }
}

}  // namespace
}  // namespace texmint::intake
