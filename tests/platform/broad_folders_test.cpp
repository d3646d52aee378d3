#include "platform/broad_folders.h"

#include <gtest/gtest.h>

namespace texmint::platform {
namespace {

TEST(BroadFolders, TheTopOfADiskTheHomesAndTheSystemsFolders) {
    const SystemFolders known{{"/home/me", "/home"}, {"/usr", "/usr/share", "/etc"}};
    const std::pair<const char*, BroadFolder> cases[] = {
        {"/", BroadFolder::kDiskRoot},
        {"/home/me", BroadFolder::kHome},
        {"/home/me/", BroadFolder::kHome},
        {"/home", BroadFolder::kHomes},
        {"/usr", BroadFolder::kSystem},
        {"/usr/share", BroadFolder::kSystem},
        {"/etc/", BroadFolder::kSystem},
        {"/home/me/mods", BroadFolder::kNone},
        {"/home/me/mods/car", BroadFolder::kNone},
        {"/usr/share/games", BroadFolder::kNone},
        {"/home/meat", BroadFolder::kNone},
        {"/srv/mods", BroadFolder::kNone},
    };
    for (const auto& [folder, kind] : cases) {
        EXPECT_EQ(classify_folder(folder, known), kind) << folder;
    }
}

TEST(BroadFolders, ThisSystemKnowsItsHomeAndSystemFolders) {
    const SystemFolders known = system_folders();
    ASSERT_FALSE(known.system.empty());
    EXPECT_EQ(classify_folder("/usr", known), BroadFolder::kSystem);
    if (!known.homes.empty()) {
        EXPECT_EQ(classify_folder(known.homes.front(), known), BroadFolder::kHome);
    }
}

}  // namespace
}  // namespace texmint::platform
