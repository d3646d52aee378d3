// Output folders, target names, numbered copies, the engine's file, and placing it.
#include "convert/placement.h"
#include "convert/target_claims.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/tree.h"

namespace texmint::convert {
namespace {

namespace fs = std::filesystem;
using platform::PathParts;
using platform::PathStyle;
using testing::entries_of;
using testing::read_file;
using testing::TempTreeTest;
using testing::write_file;

struct FolderCase {
    PathStyle style;
    std::string source;
    std::string mode;
    std::optional<std::string> custom;
    std::string expected;
};

class OutputFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(OutputFolder, ByMode) {
    const FolderCase& c = GetParam();
    ConvertOptions options{.output_mode = read_choice<OutputMode>(c.mode),
                           .existing_mode = ExistingMode::kRename,
                           .custom_output_dir = c.custom};
    EXPECT_EQ(output_folder_for(PathParts(c.source, c.style), options), c.expected);
}

constexpr PathStyle kWin = PathStyle::kWindows;
constexpr PathStyle kPosix = PathStyle::kPosix;
constexpr platform::MoveMode kReplace = platform::MoveMode::kReplace;
constexpr platform::MoveMode kNoReplace = platform::MoveMode::kNoReplace;

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFolder,
    ::testing::Values(
        FolderCase{kWin, R"(C:\mods\car\paint.png)", "dds-folder", {}, R"(C:\mods\car\DDS Output)"},
        FolderCase{kWin, R"(C:\mods\car\paint.png)", "same", {}, R"(C:\mods\car)"},
        FolderCase{kWin, R"(C:\mods\car\paint.png)", "custom", R"(D:\out)", R"(D:\out)"},
        FolderCase{kWin, R"(C:\mods\car\paint.png)", "custom", "", R"(C:\mods\car\DDS Output)"},
        FolderCase{kWin, R"(C:\mods\car\paint.png)", "custom", {}, R"(C:\mods\car\DDS Output)"},
        FolderCase{kWin, R"(C:\mods\car\paint.png)", "Same", {}, R"(C:\mods\car\DDS Output)"},
        FolderCase{kWin, R"(C:\paint.png)", "dds-folder", {}, R"(C:\DDS Output)"},
        FolderCase{kWin, "paint.png", "same", {}, "."},
        FolderCase{kWin, "paint.png", "dds-folder", {}, R"(.\DDS Output)"},
        FolderCase{kPosix, "/mods/car/paint.png", "dds-folder", {}, "/mods/car/DDS Output"},
        FolderCase{kPosix, "/mods/car/paint.png", "same", "/ignored", "/mods/car"},
        FolderCase{kPosix, "/mods/car/paint.png", "custom", "rel/out", "rel/out"}));

struct NameCase {
    std::string source;
    bool keep_apart;
    std::string expected;
};

TEST(TargetName, StemWithSuffix) {
    const NameCase cases[] = {
        {R"(C:\mods\paint.png)", false, "paint.dds"},
        {R"(C:\mods\paint.dds)", true, "paint_converted.dds"},
        {R"(C:\mods\body.old.png)", false, "body.old.dds"},
        {R"(C:\mods\.png)", false, ".png.dds"},
        {R"(C:\)", false, "texture.dds"},
        {R"(C:\mods\..)", false, "texture.dds"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(target_name_for(PathParts(c.source, kWin), c.keep_apart), c.expected) << c.source;
    }
}

class Placement : public TempTreeTest {
  protected:
    std::string at(const std::string& relative) const { return (root() / relative).string(); }
};

TEST_F(Placement, DdsSourceInItsOwnFolderIsNeverItsOwnTarget) {
    write_file(root() / "car" / "paint.dds", "source");
    write_file(root() / "car" / "shiny.DDS", "source");
    fs::create_symlink(root() / "car", root() / "link");
    const std::string source = at("car/paint.dds");
    const std::pair<std::string, std::string> cases[] = {
        {source, at("car")},
        {source, at("car/")},
        {source, at("car//")},
        {source, at("car/.")},
        {source, at("link")},
        {at("link/paint.dds"), at("car")},
        {at("car/../car/paint.dds"), at("car")},
    };
    for (const auto& [from, folder] : cases) {
        EXPECT_EQ(fs::path(target_path_for(PathParts(from), folder)).filename(),
                  "paint_converted.dds")
            << from << " into " << folder;
    }
    EXPECT_EQ(target_path_for(PathParts(at("car/shiny.DDS")), at("car")),
              at("car/shiny_converted.dds"));
    // Another folder: no suffix.
    EXPECT_EQ(target_path_for(PathParts(source), at("car/DDS Output")),
              at("car/DDS Output/paint.dds"));
}

TEST_F(Placement, AFolderThatDoesNotExistYetIsComparedByItsText) {
    EXPECT_EQ(target_path_for(PathParts(at("gone/paint.dds")), at("gone/")),
              at("gone/paint_converted.dds"));
    EXPECT_EQ(target_path_for(PathParts(at("gone/paint.dds")), at("other")), at("other/paint.dds"));
    EXPECT_EQ(target_path_for(PathParts(at("gone/paint.png")), at("gone")), at("gone/paint.dds"));
}

TEST_F(Placement, ASourceLinkedToThePlainTargetIsKeptApart) {
    write_file(root() / "real" / "paint.dds", "the source's data");
    fs::create_directories(root() / "mod");
    fs::create_symlink(root() / "real" / "paint.dds", root() / "mod" / "paint.png");
    EXPECT_EQ(target_path_for(PathParts(at("mod/paint.png")), at("real")),
              at("real/paint_converted.dds"));
}

TEST_F(Placement, RelativeSourceInTheCurrentFolder) {
    write_file(root() / "cwd" / "paint.dds", "source");
    fs::path saved = fs::current_path();
    fs::current_path(root() / "cwd");
    std::string target = target_path_for(PathParts("paint.dds"), ".");
    fs::current_path(saved);
    EXPECT_EQ(target, "./paint_converted.dds");
}

TEST_F(Placement, NumberedCopiesFillTheFirstGap) {
    fs::create_directories(root() / "out");
    auto free_name = [&](const std::string& target) {
        TargetClaims claims({});  // a batch of its own each time: only the disk decides
        return claims.claim_free_name(PathParts(target), "/src/paint.png");
    };
    EXPECT_EQ(free_name(at("out/paint.dds")), at("out/paint.dds"));
    write_file(root() / "out" / "paint.dds", "");
    write_file(root() / "out" / "paint_2.dds", "");
    EXPECT_EQ(free_name(at("out/paint.dds")), at("out/paint_1.dds"));
    write_file(root() / "out" / "paint_1.dds", "");
    EXPECT_EQ(free_name(at("out/paint.dds")), at("out/paint_3.dds"));
    fs::create_directories(root() / "out" / "paint_3.dds");  // folders count as taken
    EXPECT_EQ(free_name(at("out/paint.dds")), at("out/paint_4.dds"));
    write_file(root() / "out" / "paint_converted.dds", "");
    EXPECT_EQ(free_name(at("out/paint_converted.dds")), at("out/paint_converted_1.dds"));
}

TEST_F(Placement, NamesTheBatchTookAreTakenLikeFilesOnDisk) {
    fs::create_directories(root() / "out");
    TargetClaims claims({});
    EXPECT_EQ(claims.claim(at("out/paint.dds"), "/a/paint.png"), std::nullopt);
    EXPECT_EQ(claims.claim(at("out/paint.dds"), "/b/paint.png"), "/a/paint.png");
    EXPECT_EQ(claims.claim(at("out/./paint.dds"), "/b/paint.png"), "/a/paint.png");
    EXPECT_EQ(claims.claim_free_name(PathParts(at("out/paint.dds")), "/c/paint.png"),
              at("out/paint_1.dds"));
    EXPECT_EQ(claims.claim_free_name(PathParts(at("out/paint.dds")), "/d/paint.png"),
              at("out/paint_2.dds"));
    EXPECT_FALSE(fs::exists(root() / "out" / "paint_1.dds"));  // taking a name writes nothing
}

TEST_F(Placement, TheBatchsSourcesAreKnownByIdentity) {
    write_file(root() / "car" / "paint.dds", "");
    fs::create_symlink(root() / "car", root() / "link");
    TargetClaims claims({at("car/paint.dds"), at("car/absent.dds")});
    EXPECT_TRUE(claims.is_source(at("link/paint.dds")));
    EXPECT_FALSE(claims.is_source(at("car/absent.dds")));
    EXPECT_FALSE(claims.is_source(at("car")));
}

TEST_F(Placement, AfterAllNumbersComesCopyAndThenNothing) {
    fs::path out = root() / "out";
    fs::create_directories(out);
    write_file(out / "p.dds", "");
    for (int n = 1; n <= 9999; ++n) std::ofstream(out / ("p_" + std::to_string(n) + ".dds"));
    auto free_name = [&] {
        return TargetClaims({}).claim_free_name(PathParts(at("out/p.dds")), "/s");
    };
    EXPECT_EQ(free_name(), at("out/p_copy.dds"));
    write_file(out / "p_copy.dds", "");
    EXPECT_EQ(free_name(), std::nullopt);
    fs::remove(out / "p_10.dds");
    EXPECT_EQ(free_name(), at("out/p_10.dds"));
}

TEST_F(Placement, FindEngineOutputTakesAnyDdsInAnyCase) {
    fs::path work = root() / "work";
    fs::create_directories(work);
    EXPECT_EQ(find_engine_output(work), std::nullopt);
    write_file(work / "paint.png", "");
    write_file(work / "paint.ddsx", "");
    write_file(work / ".dds", "");
    EXPECT_EQ(find_engine_output(work), std::nullopt);
    write_file(work / "PAINT.DDS", "");
    EXPECT_EQ(find_engine_output(work), work / "PAINT.DDS");
    EXPECT_EQ(find_engine_output(root() / "absent"), std::nullopt);
}

TEST_F(Placement, PlaceMovesIntoAFreeOrExistingTarget) {
    write_file(root() / "work" / "a.dds", "new");
    // The output folder is the driver's to create.
    EXPECT_TRUE(
        place_output(root() / "work" / "a.dds", root() / "out" / "paint.dds", kReplace).problem);
    fs::create_directories(root() / "out");
    ASSERT_TRUE(
        !place_output(root() / "work" / "a.dds", root() / "out" / "paint.dds", kReplace).problem);
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "new");
    EXPECT_FALSE(fs::exists(root() / "work" / "a.dds"));

    write_file(root() / "work" / "b.dds", "newer");
    ASSERT_TRUE(
        !place_output(root() / "work" / "b.dds", root() / "out" / "paint.dds", kReplace).problem);
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "newer");
    EXPECT_EQ(entries_of(root() / "out"), std::vector<std::string>{"paint.dds"});
}

TEST_F(Placement, WithoutReplacingATakenNameIsLeftAloneInOneStep) {
    write_file(root() / "out" / "paint.dds", "someone else's");
    fs::create_symlink(root() / "nowhere", root() / "out" / "dangling.dds");
    for (const char* name : {"paint.dds", "dangling.dds"}) {
        write_file(root() / "work" / "a.dds", "new");
        const PlaceResult placed =
            place_output(root() / "work" / "a.dds", root() / "out" / name, kNoReplace);
        ASSERT_TRUE(placed.problem) << name;
        EXPECT_EQ(*placed.problem, PlaceProblem::kTaken) << name;
        EXPECT_TRUE(fs::exists(root() / "work" / "a.dds")) << name;
    }
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "someone else's");
    EXPECT_TRUE(fs::is_symlink(root() / "out" / "dangling.dds"));
    EXPECT_FALSE(
        place_output(root() / "work" / "a.dds", root() / "out" / "free.dds", kNoReplace).problem);
    EXPECT_EQ(read_file(root() / "out" / "free.dds"), "new");
}

TEST_F(Placement, ALinkAtTheTargetIsReplacedNotFollowed) {
    write_file(root() / "keep.dds", "someone else's");
    fs::create_directories(root() / "out");
    fs::create_symlink(root() / "keep.dds", root() / "out" / "paint.dds");
    write_file(root() / "work" / "a.dds", "new");
    ASSERT_TRUE(
        !place_output(root() / "work" / "a.dds", root() / "out" / "paint.dds", kReplace).problem);
    EXPECT_FALSE(fs::is_symlink(root() / "out" / "paint.dds"));
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "new");
    EXPECT_EQ(read_file(root() / "keep.dds"), "someone else's");
}

TEST_F(Placement, AFolderAtTheTargetFailsAndStays) {
    fs::create_directories(root() / "out" / "paint.dds" / "inside");
    write_file(root() / "work" / "a.dds", "new");
    const PlaceResult placed =
        place_output(root() / "work" / "a.dds", root() / "out" / "paint.dds", kReplace);
    ASSERT_TRUE(placed.problem);
    EXPECT_EQ(placed.message.rfind("Could not replace existing DDS: ", 0), 0u) << placed.message;
    EXPECT_TRUE(fs::is_directory(root() / "out" / "paint.dds" / "inside"));
    EXPECT_EQ(entries_of(root() / "out"), std::vector<std::string>{"paint.dds"});
}

TEST_F(Placement, AMissingProducedFileFailsAndKeepsTheTarget) {
    write_file(root() / "out" / "paint.dds", "old");
    const PlaceResult placed =
        place_output(root() / "work" / "gone.dds", root() / "out" / "paint.dds", kReplace);
    ASSERT_TRUE(placed.problem);
    EXPECT_EQ(placed.message.rfind("Could not", 0), 0u) << placed.message;
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), "old");
    EXPECT_EQ(entries_of(root() / "out"), std::vector<std::string>{"paint.dds"});
}

TEST_F(Placement, FailuresNameTheOutputFolder) {
    write_file(root() / "work" / "a.dds", "new");
    const PlaceResult gone =
        place_output(root() / "work" / "a.dds", root() / "gone" / "paint.dds", kReplace);
    ASSERT_TRUE(gone.problem);
    EXPECT_EQ(*gone.problem, PlaceProblem::kFolderMissing);
    EXPECT_EQ(gone.message, "The output folder no longer exists: " + (root() / "gone").string());

    struct Case {
        std::error_code error;
        std::string message;
    };
    const Case cases[] = {
        {std::make_error_code(std::errc::no_space_on_device),
         "No space left on device: /mods/DDS Output"},
        {std::error_code(EDQUOT, std::generic_category()),
         "Could not create the output folder /mods/DDS Output: Disk quota exceeded"},
        {std::make_error_code(std::errc::permission_denied),
         "Could not create the output folder /mods/DDS Output: Permission denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(output_folder_failure("/mods/DDS Output", c.error), c.message);
    }
}

// A folder on another device than the test's tree, when the machine has one.
std::optional<fs::path> other_device_folder(const fs::path& here) {
    struct stat a {
    }, b{};
    if (::stat("/dev/shm", &b) != 0 || ::stat(here.c_str(), &a) != 0) return std::nullopt;
    if (a.st_dev == b.st_dev || ::access("/dev/shm", W_OK) != 0) return std::nullopt;
    std::string pattern = "/dev/shm/texmint-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

TEST_F(Placement, AcrossDevicesTheResultIsCopiedInOneStep) {
    std::optional<fs::path> shm = other_device_folder(root());
    if (!shm) GTEST_SKIP() << "no writable /dev/shm on another device";
    write_file(*shm / "a.dds", std::string(1 << 20, 'x'));
    write_file(root() / "out" / "paint.dds", "old");
    std::vector<fs::path> noted;  // the temporaries, told before they are made
    const PlaceResult placed = place_output(*shm / "a.dds", root() / "out" / "paint.dds", kReplace,
                                            [&](const fs::path& temporary) {
                                                EXPECT_FALSE(fs::exists(temporary));
                                                noted.push_back(temporary);
                                            });
    EXPECT_FALSE(placed.problem) << placed.message;
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].parent_path(), root() / "out");
    EXPECT_TRUE(noted[0].filename().string().starts_with(".tm-")) << noted[0];
    EXPECT_TRUE(noted[0].filename().string().ends_with(".part")) << noted[0];
    EXPECT_EQ(read_file(root() / "out" / "paint.dds"), std::string(1 << 20, 'x'));
    EXPECT_FALSE(fs::exists(*shm / "a.dds"));
    EXPECT_EQ(entries_of(root() / "out"), std::vector<std::string>{"paint.dds"});

    // Into a folder that cannot be written: the old file stays, no temporary is left.
    write_file(*shm / "b.dds", "newer");
    fs::permissions(root() / "out", fs::perms::owner_read | fs::perms::owner_exec);
    const PlaceResult refused =
        place_output(*shm / "b.dds", root() / "out" / "paint.dds", kReplace);
    fs::permissions(root() / "out", fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_TRUE(refused.problem);
        EXPECT_EQ(read_file(root() / "out" / "paint.dds"), std::string(1 << 20, 'x'));
        EXPECT_EQ(entries_of(root() / "out"), std::vector<std::string>{"paint.dds"});
        EXPECT_TRUE(fs::exists(*shm / "b.dds"));
    }
    fs::remove_all(*shm);
}

}  // namespace
}  // namespace texmint::convert
