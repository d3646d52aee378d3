// Output sizes for -w, -h and -pow2, and the length of a full mipmap chain.
#include <gtest/gtest.h>

#include "sizes.h"

namespace texmint::engine {
namespace {

struct SizeCase {
    friend void PrintTo(const SizeCase& c, std::ostream* os) {
        *os << c.source.width << "x" << c.source.height;
    }
    Size source;
    SizeRequest request;
    Size expected;
};

class TargetSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TargetSize, MatchesTexconv) {
    const SizeCase& c = GetParam();
    const Size got = target_size(c.source, c.request);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetSize,
    ::testing::Values(
        // Nothing asked: the source's size, whatever it is.
        SizeCase{{1000, 300}, {}, {1000, 300}},
        // -w and -h each replace their own side only.
        SizeCase{{1000, 300}, {512, std::nullopt, false}, {512, 300}},
        SizeCase{{1000, 300}, {std::nullopt, 64, false}, {1000, 64}},
        SizeCase{{1000, 300}, {2048, 2048, false}, {2048, 2048}},
        // -pow2: the larger side to the power of two not above it, the other by aspect ratio.
        SizeCase{{1000, 300}, {std::nullopt, std::nullopt, true}, {512, 128}},
        SizeCase{{300, 1000}, {std::nullopt, std::nullopt, true}, {128, 512}},
        SizeCase{{1024, 1024}, {std::nullopt, std::nullopt, true}, {1024, 1024}},
        SizeCase{{1023, 1023}, {std::nullopt, std::nullopt, true}, {512, 512}},
        SizeCase{{1920, 1080}, {std::nullopt, std::nullopt, true}, {1024, 512}},
        SizeCase{{4096, 1}, {std::nullopt, std::nullopt, true}, {4096, 1}},
        SizeCase{{3, 5}, {std::nullopt, std::nullopt, true}, {2, 4}},
        SizeCase{{1, 1}, {std::nullopt, std::nullopt, true}, {1, 1}},
        // Equal distance from 2:1 and 4:1 (aspect 3): the larger power of two wins.
        SizeCase{{768, 256}, {std::nullopt, std::nullopt, true}, {512, 256}},
        // -w/-h first, then -pow2.
        SizeCase{{64, 64}, {300, 200, true}, {256, 256}},  // 1:1 and 2:1 tie at 1.5
        SizeCase{{64, 64}, {300, 180, true}, {256, 128}},
        // Sides above 16384 are clamped.
        SizeCase{{20000, 100}, {}, {16384, 100}},
        SizeCase{{20000, 20000}, {std::nullopt, std::nullopt, true}, {16384, 16384}}));

TEST(FullMipCount, CountsLevelsDownToOneByOne) {
    EXPECT_EQ(full_mip_count({1, 1}), 1u);
    EXPECT_EQ(full_mip_count({4096, 4096}), 13u);
    EXPECT_EQ(full_mip_count({1000, 300}), 10u);  // 1000, 500, 250, 125, 62, 31, 15, 7, 3, 1
    EXPECT_EQ(full_mip_count({1, 16384}), 15u);
}

}  // namespace
}  // namespace texmint::engine
