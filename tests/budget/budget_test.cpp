// native/budget against tests/support/budget_cases.json, the table ui/js/budget.js answers too.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "budget/fit.h"
#include "budget/pages.h"
#include "budget/target_size.h"
#include "budget/texture_data.h"

namespace texmint::budget {
namespace {

using nlohmann::json;

const json& cases() {
    static const json table = [] {
        std::ifstream in(TEXMINT_BUDGET_CASES);
        return json::parse(in);
    }();
    return table;
}

std::optional<Size> size_of(const json& pair) {
    if (pair.is_null()) return std::nullopt;
    return Size{pair.at(0).get<std::uint32_t>(), pair.at(1).get<std::uint32_t>()};
}

json pair_of(std::optional<Size> size) {
    if (!size) return nullptr;
    return json::array({size->width, size->height});
}

BlockFormat format_of(const json& text) {
    return text == "bc1" ? BlockFormat::kBC1 : BlockFormat::kBC3;
}

TEST(Budget, TargetSizesFollowTheEnginesRules) {
    for (const json& c : cases().at("targetSize")) {
        const json& settings = c.at("settings");
        const auto resolution =
            read_choice<Resolution>(settings.at("resolution").get<std::string>());
        const auto target =
            target_size(size_of(c.at("source")), resolution, settings.value("customWidth", 0u),
                        settings.value("customHeight", 0u));
        EXPECT_EQ(pair_of(target), c.at("expected")) << c.dump();
    }
}

TEST(Budget, TheBlockFormatFollowsCompressionAndResolvedAlpha) {
    for (const json& c : cases().at("blockFormat")) {
        const std::optional<bool> alpha =
            c.at("alpha").is_null() ? std::nullopt : std::optional(c.at("alpha").get<bool>());
        const BlockFormat format =
            block_format(read_choice<Compression>(c.at("compression").get<std::string>()), alpha);
        EXPECT_EQ(format, format_of(c.at("expected"))) << c.dump();
    }
}

TEST(Budget, TextureBytesCountEveryMipLevelInWholeBlocks) {
    for (const json& c : cases().at("textureBytes")) {
        EXPECT_EQ(texture_bytes(*size_of(c.at("size")), format_of(c.at("format"))),
                  c.at("expected").get<std::uint64_t>())
            << c.dump();
    }
}

TEST(Budget, GraphicsBytesFollowTheResourcePageRules) {
    for (const json& c : cases().at("graphicsBytes")) {
        const auto sizes = c.at("textures").get<std::vector<std::uint64_t>>();
        EXPECT_EQ(graphics_bytes(sizes), c.at("expected").get<std::uint64_t>()) << c.dump();
    }
}

TEST(Budget, FittingUnderTheLimitHalvesTheLargestTexturesFirst) {
    for (const json& c : cases().at("fitUnderLimit")) {
        std::vector<SizedTexture> textures;
        for (const json& t : c.at("textures")) {
            textures.push_back({{t.at("width"), t.at("height")}, format_of(t.at("format"))});
        }
        const auto fitted = fit_under_limit(textures, c.value("limit", kDictionaryLimit));
        json answer = nullptr;
        if (fitted) {
            answer = json::array();
            for (Size size : *fitted) answer.push_back(pair_of(size));
        }
        EXPECT_EQ(answer, c.at("expected")) << c.dump();
    }
}

}  // namespace
}  // namespace texmint::budget
