#include "intake/inspect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/files.h"
#include "support/images.h"

namespace texmint::intake {
namespace {

using namespace testing;

// What is no texture to convert is said by its reason, and its pixels are not read; a texture
// has no problem.
TEST(InspectTextures, SaysWhyAFileIsNoTexture) {
    TempFolder temp;
    const auto glass = write_file(temp / "glass.dds", dds_dx10(4, 4, 77) + std::string(16, '\0'));
    const auto cube = write_file(temp / "sky.dds", dds_caps2(dds(4, 4, "DXT5", 0, 0), 0x200));
    ASSERT_EQ(::mkfifo((temp / "pipe.png").c_str(), 0600), 0);
    const auto found =
        inspect_textures({glass.string(), cube.string(), (temp / "pipe.png").string(),
                          (temp / "gone.png").string()});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].problem, std::nullopt);
    EXPECT_EQ(found[0].width, 4u);
    EXPECT_EQ(found[1].problem, "A cube map: FiveM takes 2D textures here.");
    EXPECT_EQ(found[1].has_alpha, std::nullopt);
    EXPECT_EQ(found[2].problem, "Not a regular file: a named pipe.");
    EXPECT_EQ(found[3].problem, "It could not be read: No such file or directory");
}

}  // namespace
}  // namespace texmint::intake
