// UTF-8 validation and repair, and ASCII lower-casing: the same on every platform.
#include "platform/text.h"

#include <cstdint>
#include <cstring>

namespace texmint::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool is_continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The range the second byte of a sequence must lie in, which depends on the lead byte
// (this excludes overlong forms, surrogates and values above U+10FFFF).
struct LeadRule {
    int length;  // 0: not a valid lead byte
    std::uint8_t second_min;
    std::uint8_t second_max;
};

LeadRule lead_rule(std::uint8_t lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

// How one sequence starting at `at` reads: `valid` and its length, or the length of the
// maximal ill-formed subpart (at least 1) that one U+FFFD stands for.
struct Sequence {
    bool valid;
    std::size_t length;
};

Sequence read_sequence(std::string_view bytes, std::size_t at) {
    const LeadRule rule = lead_rule(static_cast<std::uint8_t>(bytes[at]));
    if (rule.length == 0) return {false, 1};
    std::size_t taken = 1;
    while (taken < static_cast<std::size_t>(rule.length)) {
        if (at + taken >= bytes.size()) return {false, taken};
        const auto byte = static_cast<std::uint8_t>(bytes[at + taken]);
        const bool fits =
            taken == 1 ? byte >= rule.second_min && byte <= rule.second_max : is_continuation(byte);
        if (!fits) return {false, taken};
        ++taken;
    }
    return {true, taken};
}

// Where the run of ASCII bytes starting at `at` ends, looking at eight bytes at a time:
// names and paths are mostly ASCII.
std::size_t skip_ascii(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (at + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof(word));
        if (word & kHighBits) break;
        at += 8;
    }
    while (at < bytes.size() && static_cast<std::uint8_t>(bytes[at]) < 0x80) ++at;
    return at;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while ((at = skip_ascii(bytes, at)) < bytes.size()) {
        const Sequence sequence = read_sequence(bytes, at);
        if (!sequence.valid) return false;
        at += sequence.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Sequence sequence = read_sequence(bytes, at);
        if (sequence.valid) {
            text.append(bytes.substr(at, sequence.length));
        } else {
            text.append(kReplacement);
        }
        at += sequence.length;
    }
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace texmint::platform
