#include "intake/scan.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/text.h"
#include "support/closed_folders.h"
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

// A name that is not valid UTF-8 cannot travel to the page and back (its text would name
// another file): it is refused by name, as a problem, never listed and then lost.
TEST(ScanPaths, ANameThatIsNotValidTextIsRefusedByName) {
    TempFolder temp;
    const std::string bad_name = "bad\xFFname.png";
    write_file(temp / "sub" / bad_name, png(2, 2, 6));
    write_file(temp / "sub/good.png", png(2, 2, 6));
    const auto found = scan_paths({text(temp.path())}, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(relative_paths(found->textures), (std::vector<std::string>{"sub/good.png"}));
    ASSERT_EQ(found->problems.size(), 1u);
    EXPECT_EQ(found->problems[0].path, text(temp.path()) + "/sub/bad\xEF\xBF\xBDname.png");
    EXPECT_NE(found->problems[0].reason.find("not valid UTF-8"), std::string::npos);
    EXPECT_EQ(found->problems[0].raw_path, text(temp.path()) + "/sub/" + bad_name);

    const auto direct = scan_paths({text(temp / "sub" / bad_name)}, {});
    EXPECT_TRUE(direct->textures.empty());
    ASSERT_EQ(direct->problems.size(), 1u);
    EXPECT_NE(direct->problems[0].reason.find("rename the file"), std::string::npos);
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
    TempFolder temp;
    const auto file = write_file(temp / "locked.png", png(4, 4, 6));
    std::vector<ScannedTexture> textures;
    {
        const ClosedPath closed(file);
        const ClosedAccess access;
        textures = scan_paths({text(temp.path())});
    }
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].size, png(4, 4, 6).size());
    EXPECT_FALSE(textures[0].width || textures[0].has_alpha);
}

// A folder the walk cannot read is a problem with its path and the system's reason; the plain
// answer keeps its records as before.
TEST(ScanPaths, AnUnreadableFolderIsAProblemWithItsReason) {
    TempFolder temp;
    write_file(temp / "closed/a.png", png(4, 4, 6));
    write_file(temp / "open/b.png", png(4, 4, 6));
    std::optional<ScanResult> found;
    std::vector<ScannedTexture> plain;
    {
        const ClosedPath closed(temp / "closed");
        const ClosedAccess access;
        found = scan_paths({text(temp.path())}, {});
        plain = scan_paths({text(temp.path())});
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(relative_paths(found->textures), (std::vector<std::string>{"open/b.png"}));
    EXPECT_EQ(relative_paths(plain), (std::vector<std::string>{"open/b.png"}));
    ASSERT_EQ(found->problems.size(), 1u);
    EXPECT_EQ(found->problems[0].path, text(temp / "closed"));
    EXPECT_EQ(found->problems[0].reason, "The folder could not be read: Permission denied");
}

// Texture dictionaries are listed where the walk meets them, named as textures are; the
// program's own output folders are passed over for them too.
TEST(ScanPaths, TheDetailedScanListsTheDictionariesMet) {
    TempFolder temp;
    write_file(temp / "mod/a.png", png(4, 4, 6));
    write_file(temp / "mod/car.YTD", std::string(100, 'y'));
    write_file(temp / "mod/sub/hud.ytd", std::string(7, 'y'));
    write_file(temp / "mod/DDS Output/old.ytd", "y");
    write_file(temp / "mod/notes.ytd.txt", "");
    write_file(temp / "loose.ytd", "yy");
    const auto found = scan_paths({text(temp / "mod"), text(temp / "loose.ytd")}, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->textures.size(), 1u);
    EXPECT_TRUE(found->problems.empty());
    std::vector<std::string> listed;
    for (const FoundDictionary& d : found->dictionaries) {
        listed.push_back(d.relative_path + " " + d.name + " " + std::to_string(d.size));
    }
    std::sort(listed.begin(), listed.end() - 1);  // listing order inside the folder
    EXPECT_EQ(listed, (std::vector<std::string>{"car.YTD car.YTD 100", "sub/hud.ytd hud.ytd 7",
                                                "loose.ytd loose.ytd 2"}));
    EXPECT_EQ(found->dictionaries.back().path, text(temp / "loose.ytd"));
}

void make_fifo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// A socket file that stays when its descriptor is closed.
void make_socket(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof(address.sun_path));
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// What the walk cannot take is said, each with its path and why; what is no texture's or
// dictionary's name is passed over as before.
TEST(ScanPaths, WhatCannotBeTakenIsAProblem) {
    struct Case {
        std::string label;
        std::string name;  // below the folder walked, or given itself
        void (*make)(const std::filesystem::path&);
        std::optional<std::string> reason;  // nothing: passed over without a word
        bool given = false;                 // given itself rather than found in a walk
    };
    const auto dxt5 = dds(8, 8, "DXT5", 0, 0);
    static std::string cube;
    cube = dds_caps2(dxt5, 0x200);
    const std::vector<Case> cases = {
        {"a named pipe", "pipe.png", make_fifo, "Not a regular file: a named pipe."},
        {"a named pipe as a dictionary", "pipe.ytd", make_fifo,
         "Not a regular file: a named pipe."},
        {"a named pipe given", "pipe", make_fifo, "Not a regular file: a named pipe.", true},
        {"a named pipe of another name", "pipe.txt", make_fifo, std::nullopt},
        {"a socket", "socket.dds", make_socket, "Not a regular file: a socket."},
        {"a device behind a link", "device.tga",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
         "Not a regular file: a device."},
        {"a link that leads nowhere", "gone.png",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("nowhere.png", p); },
         "It could not be read: No such file or directory"},
        {"a link of another name that leads nowhere", "gone",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("nowhere", p); },
         std::nullopt},
        {"a given path that does not exist", "missing.png", [](const std::filesystem::path&) {},
         "It could not be read: No such file or directory", true},
        {"a folder whose name is not text", "bad\xFF",
         [](const std::filesystem::path& p) { write_file(p / "in.png", png(2, 2, 6)); },
         "The folder's name is not valid UTF-8 text, so what it holds cannot be passed on; "
         "rename the folder to use it."},
        {"a file of another name that is not text", "bad\xFF.txt",
         [](const std::filesystem::path& p) { write_file(p, "text"); }, std::nullopt},
        {"a cube map", "sky.dds", [](const std::filesystem::path& p) { write_file(p, cube); },
         "A cube map: FiveM takes 2D textures here."},
        {"a cube map given", "sky.dds", [](const std::filesystem::path& p) { write_file(p, cube); },
         "A cube map: FiveM takes 2D textures here.", true},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        write_file(temp / "walked/keep.png", png(4, 4, 2));
        const auto path = temp / "walked" / c.name;
        c.make(path);
        const auto found = scan_paths({text(c.given ? path : temp / "walked")}, {});
        ASSERT_TRUE(found) << c.label;
        if (!c.given) {
            EXPECT_EQ(found->textures.size(), 1u) << c.label;
        }
        EXPECT_EQ(found->dictionaries.size(), 0u) << c.label;
        if (!c.reason) {
            EXPECT_TRUE(found->problems.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(found->problems.size(), 1u) << c.label;
        EXPECT_EQ(found->problems[0].path, platform::utf8_lossy(text(path))) << c.label;
        EXPECT_EQ(found->problems[0].reason, *c.reason) << c.label;
    }
}

// Progress comes from the walking thread with growing counts; a cancellation stops the walk
// and answers nothing.
TEST(ScanPaths, ReportsProgressAndStopsWhenCancelled) {
    TempFolder temp;
    for (int folder = 0; folder < 10; ++folder) {
        for (int file = 0; file < 30; ++file) {
            write_file(temp / std::to_string(folder) / (std::to_string(file) + ".txt"), "");
        }
    }
    write_file(temp / "0/a.png", png(2, 2, 6));
    std::vector<ScanCounts> reports;
    ScanSettings settings;
    settings.progress_interval = std::chrono::milliseconds(0);
    settings.progress = [&](const ScanCounts& counts) { reports.push_back(counts); };
    const auto found = scan_paths({text(temp.path())}, settings);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->textures.size(), 1u);
    ASSERT_GE(reports.size(), 4u);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].files + reports[i].folders,
                  reports[i - 1].files + reports[i - 1].folders);
    }
    EXPECT_LE(reports.back().files, 301u);
    EXPECT_LE(reports.back().folders, 10u);

    platform::CancelSource cancel;
    settings.cancel = &cancel;
    int calls = 0;
    settings.progress = [&](const ScanCounts&) {
        ++calls;
        cancel.cancel();
    };
    EXPECT_FALSE(scan_paths({text(temp.path())}, settings));
    EXPECT_EQ(calls, 1) << "the walk stops at the entry after the cancellation";
    EXPECT_FALSE(scan_paths({text(temp.path())}, {&cancel, {}}));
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
