// The scan with Windows path texts: entries joined with "\\" to the folder text as given
// (either slash, a trailing separator, other letter case), relative paths with "\\".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "intake/scan.h"
#include "platform/system.h"
#include "platform/text.h"
#include "test_folder_win.h"

namespace texmint::intake {
namespace {

namespace fs = std::filesystem;

// The start of a PNG: signature and header chunk (its CRC is not checked by the probe).
std::string png_header(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    }
    bytes += std::string("\x08\x02\0\0\0", 5);  // 8 bits, RGB
    bytes += std::string(4, '\0');
    return bytes;
}

class ScanWin : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_win::test_folder(L"texmint scan");
        fs::remove_all(root_);
        fs::create_directories(root_ / L"Mods" / L"sub");
        std::ofstream(root_ / L"Mods" / L"d\u00e9cor \u20ac.png", std::ios::binary)
            << png_header(8, 4);
        std::ofstream(root_ / L"Mods" / L"sub" / L"b.png", std::ios::binary) << png_header(2, 2);
        std::ofstream(root_ / L"Mods" / L"notes.txt") << "not a texture";
        root_text_ = *platform::path_text(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    struct Found {
        std::string path, relative;
        bool operator<(const Found& other) const { return path < other.path; }
        bool operator==(const Found&) const = default;
    };
    static std::vector<Found> scan(const std::string& given) {
        std::vector<Found> found;
        for (const auto& texture : scan_paths({given})) {
            found.push_back({texture.path, texture.relative_path});
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path root_;
    std::string root_text_;
};

TEST_F(ScanWin, JoinsEntriesToTheFolderTextAsGiven) {
    const std::string e =
        "d\xC3\xA9"
        "cor \xE2\x82\xAC.png";
    std::string forward = root_text_;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const std::string base = root_text_ + "\\Mods";
    const std::string lower = platform::ascii_lower(root_text_) + "\\mods";
    const std::pair<std::string, std::string> spellings[] = {
        {base, base + "\\"},
        {base + "\\", base + "\\"},
        {forward + "/Mods/", forward + "/Mods/"},
        {forward + "/Mods", forward + "/Mods\\"},
        {lower, lower + "\\"},
    };
    for (const auto& [given, prefix] : spellings) {
        const std::vector<Found> expected = {{prefix + e, e},
                                             {prefix + "sub\\b.png", "sub\\b.png"}};
        EXPECT_EQ(scan(given), expected) << given;
    }
}

TEST_F(ScanWin, AFileGivenDirectlyKeepsItsText) {
    std::string forward = root_text_ + "/Mods/sub/b.png";
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const auto textures = scan_paths({forward});
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].path, forward);
    EXPECT_EQ(textures[0].relative_path, "b.png");
    EXPECT_EQ(textures[0].name, "b.png");
    EXPECT_EQ(textures[0].width, 2u);
}

TEST_F(ScanWin, ReadsNamesAndHeadersOfNonAsciiFiles) {
    const auto textures = scan_paths({root_text_ + "\\Mods\\d\xC3\xA9"
                                                   "cor \xE2\x82\xAC.png"});
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].name,
              "d\xC3\xA9"
              "cor \xE2\x82\xAC.png");
    EXPECT_EQ(textures[0].ext, "png");
    EXPECT_EQ(textures[0].width, 8u);
    EXPECT_EQ(textures[0].height, 4u);
}

// A name holding an unpaired surrogate cannot be written as text: it is refused by name (a
// problem in the detailed scan), never listed with a path that names no file.
TEST_F(ScanWin, ANameThatIsNotValidTextIsRefusedByName) {
    const std::wstring bad = L"bad\xD800name.png";
    std::ofstream(root_ / L"Mods" / L"sub" / bad, std::ios::binary) << png_header(2, 2);
    std::error_code ec;
    if (!fs::exists(root_ / L"Mods" / L"sub" / bad, ec)) {
        GTEST_SKIP() << "this file system takes no such name";
    }
    const auto found = scan_paths({root_text_ + "\\Mods\\sub"}, {});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->textures.size(), 1u);
    EXPECT_EQ(found->textures[0].name, "b.png");
    ASSERT_EQ(found->problems.size(), 1u);
    EXPECT_EQ(found->problems[0].path, root_text_ + "\\Mods\\sub\\bad\xEF\xBF\xBDname.png");
}

}  // namespace
}  // namespace texmint::intake
