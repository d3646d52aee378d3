/*
 * Turns what is known about a texture into a MipChoice, and a MipMode into engine options. Facts
 * are gathered into MipFacts first, from the name, the type, the alpha and, when needed, the
 * pixels; choose_mips then walks kRules from the top and stops at the first rule that holds.
 * mips_need_pixels repeats the table's conditions in short form so that decide_mips can avoid
 * reading a file, and the two have to be changed together. Nothing is kept between calls.
 */
#include "convert/mip_decision.h"

#include <array>

#include "platform/path_parts.h"
#include "platform/text.h"

namespace texmint::convert {
namespace {

// A normal map's pixels: three texels in four hold a unit vector, and the map is mostly blue (the
// surface's own direction).
constexpr double kUnitVectorShare = 0.75;
constexpr double kNormalMeanBlue = 0.7;
// A cutout: three texels in four are fully clear or fully opaque (soft alpha such as smoke is
// not one).
constexpr double kBinaryAlphaShare = 0.75;

// Entries have to be in lower case, because name_facts lowers the stem before comparing.
constexpr std::string_view kNormalSuffixes[] = {"_n", "_nm", "_nrm", "_normal", "_nor"};
constexpr std::string_view kDataSuffixes[] = {"_s",    "_spec",   "_specular", "_gloss",
                                              "_mask", "_height", "_dudv"};

// The stem must be longer than the suffix: "wall_n" matches "_n", but a file called just "_n" does
// not.
template <std::size_t N>
bool ends_with_any(std::string_view stem, const std::string_view (&suffixes)[N]) {
    for (std::string_view suffix : suffixes) {
        if (stem.size() > suffix.size() && stem.ends_with(suffix)) return true;
    }
    return false;
}

// False both when the pixels were not read and when they fail a threshold; the rules that need to
// tell these cases apart test f.pixels themselves.
bool normal_pixels(const MipFacts& f) {
    return f.pixels && f.pixels->unit_vector_share() >= kUnitVectorShare &&
           f.pixels->mean_blue() >= kNormalMeanBlue;
}

// A name counts only while the type is unclassified, so a type set by the user outranks a suffix
// such as "_n".
bool normal_candidate(const MipFacts& f) {
    return f.type == TextureType::kNormal ||
           (f.type == TextureType::kUnclassified && f.normal_name);
}

// One rule: when it holds, the mode and the reason the inspector shows.
struct MipRule {
    bool (*holds)(const MipFacts&);
    MipMode mode;
    std::string_view reason;
};

// Order carries meaning, since later rules rely on earlier ones having failed. Take an
// unclassified "wall_n" with a unit vector share of 0.8 and a mean blue of 0.6: the third rule
// fails because 0.6 is below 0.7, the fourth because pixels are present, and the fifth gives
// kPlain. Moved higher, that fifth rule would swallow confirmed normal maps too.
constexpr MipRule kRules[] = {
    {[](const MipFacts& f) { return f.type == TextureType::kSpecular; }, MipMode::kPlain,
     "A specular map holds data, not colour: each level filtered as stored."},
    {[](const MipFacts& f) { return f.type == TextureType::kNormal && normal_pixels(f); },
     MipMode::kNormal,
     "Type Normal, and its pixels hold unit vectors: renormalised in every level."},
    {[](const MipFacts& f) { return normal_candidate(f) && normal_pixels(f); }, MipMode::kNormal,
     "Named as a normal map, and its pixels hold unit vectors: renormalised in every level."},
    {[](const MipFacts& f) { return normal_candidate(f) && !f.pixels; }, MipMode::kPlain,
     "Meant as a normal map, but its pixels could not be read to confirm it: each level filtered "
     "as stored."},
    {[](const MipFacts& f) { return normal_candidate(f); }, MipMode::kPlain,
     "Meant as a normal map, but its pixels do not hold unit vectors: each level filtered as "
     "stored."},
    {[](const MipFacts& f) { return f.type == TextureType::kUnclassified && f.data_name; },
     MipMode::kPlain,
     "Named as a data map (specular, gloss, mask, height): each level filtered as stored."},
    {[](const MipFacts& f) {
         // Fully opaque texels count towards the binary share, so an image with no clear texel
         // could reach it as well; the test for transparent texels keeps it out.
         return f.alpha == true && f.pixels && f.pixels->transparent > 0 &&
                f.pixels->binary_alpha_share() >= kBinaryAlphaShare;
     },
     MipMode::kCutout,
     "A cutout (most texels fully clear or fully opaque): linear light, and every level keeps "
     "the top level's coverage."},
    {[](const MipFacts&) { return true; }, MipMode::kColour,
     "Colour: every level filtered in linear light, so bright detail keeps its brightness."},
};

std::string lower_stem(std::string_view path) {
    return platform::ascii_lower(platform::PathParts{std::string(path)}.stem());
}

}  // namespace

MipFacts name_facts(std::string_view path) {
    const std::string stem = lower_stem(path);
    MipFacts facts;
    facts.normal_name = ends_with_any(stem, kNormalSuffixes);
    facts.data_name = ends_with_any(stem, kDataSuffixes);
    return facts;
}

// Answering false where a rule does want pixels would make that rule see them as unreadable: a
// real normal map would then end as kPlain.
bool mips_need_pixels(const MipFacts& facts) {
    if (facts.type == TextureType::kSpecular) return false;
    if (normal_candidate(facts)) return true;
    // Such a texture is settled as kPlain before the cutout rule is reached, so reading it could
    // not change the result.
    if (facts.type == TextureType::kUnclassified && facts.data_name) return false;
    return facts.alpha != false;
}

MipChoice choose_mips(const MipFacts& facts) {
    for (const MipRule& rule : kRules) {
        if (rule.holds(facts)) return {rule.mode, std::string(rule.reason)};
    }
    return {MipMode::kColour, {}};  // not reached: the last rule always holds
}

MipChoice decide_mips(const TextureInput& texture, AlphaKnowledge alpha) {
    // A mode chosen by hand returns before the name, the alpha or the file is looked at.
    if (texture.mips != MipMode::kAuto) return {texture.mips, "Chosen by hand."};
    MipFacts facts = name_facts(texture.path);
    facts.type = read_choice<TextureType>(texture.type);
    facts.alpha = alpha;
    if (mips_need_pixels(facts)) {
        facts.pixels = intake::pixel_stats(platform::path_from_text(texture.path));
    }
    return choose_mips(facts);
}

MipChoicesByType mips_by_type(std::string_view path, AlphaKnowledge alpha) {
    MipFacts facts = name_facts(path);
    facts.alpha = alpha;
    // Read without asking mips_need_pixels, and outside the loop: the pixels do not depend on the
    // type, and the Normal type needs them whatever the name says.
    facts.pixels = intake::pixel_stats(platform::path_from_text(path));
    MipChoicesByType choices;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Only the type changes from one round to the next. choices[i] belongs to
        // kTextureTypes[i], so readers must use the same order.
        facts.type = kTextureTypes[i].value;
        choices[i] = choose_mips(facts);
    }
    return choices;
}

// The value of -keepcoverage is an element of its own, as the engine takes it as a separate
// argument. Modes without a case, kPlain among them, add no options.
std::vector<std::string> mip_arguments(MipMode mode) {
    switch (mode) {
        case MipMode::kColour:
            return {"-srgb"};
        case MipMode::kCutout:
            return {"-srgb", "-keepcoverage", "0.5"};
        case MipMode::kNormal:
            return {"-nmap-mips"};
        default:
            return {};
    }
}

}  // namespace texmint::convert
