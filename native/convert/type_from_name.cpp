#include "convert/type_from_name.h"

#include <array>

#include "convert/mip_decision.h"
#include "platform/path_parts.h"

namespace texmint::convert {
namespace {

struct NameRule {
    TextureType type;
    std::array<std::string_view, 8> words;  // empty ones are passed over
    char letter;                            // 0: none
};

// Tried in this order; the first type with a match wins.
constexpr NameRule kNameRules[] = {
    {TextureType::kNormal, {"normal", "normalmap", "normal_map", "nrm", "norm"}, 'n'},
    {TextureType::kSpecular, {"specular", "spec", "specmap", "gloss"}, 's'},
    {TextureType::kEmissive, {"emissive", "emission", "emit", "glow", "illum"}, 0},
    {TextureType::kDiffuse,
     {"diffuse", "diff", "albedo", "basecolor", "base_color", "color", "colour", "col"},
     'd'},
};

constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool delimits_letter(char c) {
    return c == '_' || c == '-' || c == '.';
}
constexpr bool delimits_word(char c) {
    return delimits_letter(c) || is_space(c);
}

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_letters(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[i]) != word[i]) return false;
    }
    return true;
}

// Whether `token` stands in `stem` with a delimiter (or an end) on each side.
bool stands_in(std::string_view stem, std::string_view token, bool (*delimits)(char)) {
    if (token.empty() || token.size() > stem.size()) return false;
    for (std::size_t at = 0; at + token.size() <= stem.size(); ++at) {
        const std::size_t end = at + token.size();
        if (at > 0 && !delimits(stem[at - 1])) continue;
        if (end < stem.size() && !delimits(stem[end])) continue;
        if (same_letters(stem.substr(at, token.size()), token)) return true;
    }
    return false;
}

bool rule_holds(const NameRule& rule, std::string_view stem) {
    for (std::string_view word : rule.words) {
        if (stands_in(stem, word, delimits_word)) return true;
    }
    const char letter[] = {rule.letter, 0};
    return rule.letter != 0 && stands_in(stem, std::string_view(letter, 1), delimits_letter);
}

}  // namespace

std::string_view name_stem(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == file_name.size()) return file_name;
    return file_name.substr(0, dot);
}

TextureType type_from_name(std::string_view file_name) {
    const std::string_view stem = name_stem(file_name);
    for (const NameRule& rule : kNameRules) {
        if (rule_holds(rule, stem)) return rule.type;
    }
    return TextureType::kUnclassified;
}

std::string type_for_path(std::string_view path) {
    const platform::PathParts parts{std::string(path)};
    const auto name = parts.file_name();
    const TextureType type = name ? type_from_name(*name) : TextureType::kUnclassified;
    return std::string(choice_text(kTextureTypes, type));
}

std::string unchosen_type_for_path(std::string_view path) {
    const MipFacts named = name_facts(path);
    if (named.normal_name || named.data_name) {
        return std::string(choice_text(kTextureTypes, TextureType::kUnclassified));
    }
    return type_for_path(path);
}

}  // namespace texmint::convert
