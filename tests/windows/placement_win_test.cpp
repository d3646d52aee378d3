// Output placement with Windows path texts: the same folder whatever the spelling, so a
// DDS source converted into its own folder is never its own target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/placement.h"
#include "platform/path_parts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "test_folder_win.h"

namespace texmint::convert {
namespace {

namespace fs = std::filesystem;

platform::PathParts parts(std::string text) {
    return platform::PathParts(std::move(text));
}

std::string forward_slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

class PlacementWin : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_win::test_folder(L"texmint placement");
        fs::remove_all(root_);
        fs::create_directories(root_ / L"Car");
        fs::create_directories(root_ / L"D\u00e9cor");
        std::ofstream(root_ / L"Car" / L"paint.dds") << "DDS ";
        std::ofstream(root_ / L"D\u00e9cor" / L"sign.dds") << "DDS ";
        car_ = *platform::path_text(root_ / L"Car");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string car_;
};

TEST_F(PlacementWin, OneFolderWhateverTheSpelling) {
    const std::string spellings[] = {
        car_ + "\\",      forward_slashes(car_) + "//", platform::ascii_lower(car_), car_ + "\\.\\",
        "\\\\?\\" + car_,
    };
    for (const auto& other : spellings) {
        EXPECT_TRUE(same_folder(parts(car_), parts(other))) << other;
    }
    EXPECT_FALSE(same_folder(parts(car_), parts(*platform::path_text(root_))));
    // Folders that do not exist compare by their texts.
    EXPECT_TRUE(same_folder(parts("C:\\no such\\A"), parts("c:/NO SUCH/a/")));
    EXPECT_FALSE(same_folder(parts("C:\\no such\\A"), parts("D:\\no such\\A")));
}

TEST_F(PlacementWin, ADdsSourceInItsOwnFolderGetsTheConvertedName) {
    const std::string source = car_ + "\\paint.dds";
    const std::pair<std::string, std::string> cases[] = {
        {car_, car_ + "\\paint_converted.dds"},
        {car_ + "\\", car_ + "\\paint_converted.dds"},
        {forward_slashes(car_) + "/", forward_slashes(car_) + "/paint_converted.dds"},
        {platform::ascii_lower(car_), platform::ascii_lower(car_) + "\\paint_converted.dds"},
        {car_ + "\\DDS Output", car_ + "\\DDS Output\\paint.dds"},
    };
    for (const auto& [folder, target] : cases) {
        EXPECT_EQ(target_path_for(parts(source), folder), target) << folder;
    }
}

// Letter case beyond ASCII: the folder is found by the file system, so it is the same.
TEST_F(PlacementWin, NonAsciiLetterCaseNamesTheSameFolder) {
    const std::string decor = *platform::path_text(root_ / L"D\u00e9cor");
    const std::string upper = *platform::path_text(root_ / L"D\u00c9COR");
    if (!fs::exists(root_ / L"D\u00c9COR")) GTEST_SKIP() << "this file system keeps case";
    EXPECT_TRUE(same_folder(parts(decor), parts(upper)));
    EXPECT_EQ(target_path_for(parts(decor + "\\sign.dds"), upper), upper + "\\sign_converted.dds");
}

}  // namespace
}  // namespace texmint::convert
