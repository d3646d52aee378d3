// The window's first size: the settings' sizes where they fit, the work area's otherwise.
#include "app/window/first_size.h"

#include <gtest/gtest.h>

namespace texmint::app {
namespace {

TEST(FirstSize, TheSettingsHoldWhereTheyFitAndTheWorkAreaBoundsThem) {
    const Extent wanted{1440, 900};
    const Extent least{1000, 700};
    struct Case {
        const char* label;
        Extent area;
        Extent frame;
        FirstSize expected;
    };
    const Case cases[] = {
        {"a large screen", {1920, 1040}, {2, 37}, {{1440, 900}, {1000, 700}}},
        {"just room for it", {1442, 937}, {2, 37}, {{1440, 900}, {1000, 700}}},
        {"a 1366x768 laptop with a panel", {1366, 728}, {2, 37}, {{1364, 691}, {1000, 691}}},
        // 1920 x 1200 at a scale of 2: 960 x 600 logical pixels, less a 32-pixel panel.
        {"scale 2 on 1920x1200", {960, 568}, {0, 0}, {{960, 568}, {960, 568}}},
        {"a tiny screen", {640, 480}, {10, 40}, {{630, 440}, {630, 440}}},
        {"a frame larger than the area", {20, 20}, {30, 30}, {{1, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_size(wanted, least, c.area, c.frame), c.expected) << c.label;
    }
}

}  // namespace
}  // namespace texmint::app
