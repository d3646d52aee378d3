// Telling a file cut short from a whole one by its structure alone.
#include "intake/completeness.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/images.h"

namespace texmint::intake {
namespace {

// Writes small hand-built PNG, JPEG and other byte strings to a temporary folder and compares the
// verdict of looks_complete with the table's. The cases vary what follows the end marker and how
// much of it is left.
TEST(LooksComplete, ByStructureAndFirstBytes) {
    using testing::png;
    using testing::png_chunk;
    // png() adds no IEND itself, which the case without one relies on.
    const std::string whole_png =
        png(4, 4, 6, png_chunk("IDAT", std::string(40, 'x'))) + png_chunk("IEND", "");
    const std::string jpeg_start("\xFF\xD8\xFF\xE0", 4);
    const std::string eoi("\xFF\xD9", 2);
    struct Case {
        std::string label;
        std::string bytes;
        bool complete;
    };
    // An empty IEND chunk takes 12 bytes, so cutting 20 removes it and 8 bytes of IDAT, while
    // cutting 2 leaves half its CRC. Literals with zero bytes need the explicit length, or the
    // string would end at the first zero.
    const Case cases[] = {
        {"a whole PNG", whole_png, true},
        {"a PNG with bytes after IEND", whole_png + "trailing", true},
        {"a PNG cut in its data", whole_png.substr(0, whole_png.size() - 20), false},
        {"a PNG cut in IEND", whole_png.substr(0, whole_png.size() - 2), false},
        {"a PNG without IEND", png(4, 4, 6, png_chunk("IDAT", "x")), false},
        {"a chunk longer than the file", png(4, 4, 6) + std::string("\x7F\0\0\0IDAT", 8), false},
        {"a JPEG ending with its marker", jpeg_start + std::string(5000, 'j') + eoi, true},
        {"a JPEG padded after its marker",
         jpeg_start + std::string(100, 'j') + eoi + std::string(64, '\0'), true},
        {"a JPEG cut short", jpeg_start + std::string(5000, 'j'), false},
        {"a JPEG whose marker lies far before the end", jpeg_start + eoi + std::string(5000, 'j'),
         false},
        {"an empty file", "", false},
        {"another format", std::string("DDS ", 4) + std::string(10, '\0'), true},
    };
    testing::TempFolder temp;
    for (const Case& c : cases) {
        // JPEG and DDS bytes get the .png name too, so the verdict must come from content.
        const auto file = testing::write_file(temp / "t.png", c.bytes);
        EXPECT_EQ(looks_complete(file), c.complete) << c.label;
    }
    // A file that does not exist must give false, not an exception.
    EXPECT_FALSE(looks_complete(temp / "missing.png"));
}

}  // namespace
}  // namespace texmint::intake
