// UTF-16 <-> UTF-8 by hand: the standard library's converters throw on an unpaired
// surrogate, and the Windows ones replace it silently, so neither can tell the caller.
#include "platform/utf16_win.h"

#include <cstdint>

namespace texmint::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::wstring& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (code >> 10));
        out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    }
}

// Walks `units`, calling `emit` with each code point; an unpaired surrogate is
// emitted as U+FFFD. Returns false when one was met.
template <class Emit>
bool decode_utf16(std::wstring_view units, Emit emit) {
    bool valid = true;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = static_cast<std::uint16_t>(units[i]);
        if (is_high_surrogate(unit) && i + 1 < units.size() &&
            is_low_surrogate(static_cast<std::uint16_t>(units[i + 1]))) {
            const char32_t low = static_cast<std::uint16_t>(units[++i]);
            emit(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            valid = false;
            emit(kReplacement);
        } else {
            emit(unit);
        }
    }
    return valid;
}

// Length of the well-formed UTF-8 sequence at the start of `bytes` and its code
// point, or the length of its maximal ill-formed subpart (at least 1) and U+FFFD.
std::pair<std::size_t, char32_t> decode_utf8_one(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, kReplacement};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {i, kReplacement};
        const unsigned char next = byte(i);
        const bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) return {i, kReplacement};
        code = (code << 6) | (next & 0x3F);
    }
    return {length, code};
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::wstring_view units) {
    std::string out;
    if (!decode_utf16(units, [&](char32_t code) { append_utf8(out, code); })) return std::nullopt;
    return out;
}

std::string utf16_to_utf8_lossy(std::wstring_view units) {
    std::string out;
    decode_utf16(units, [&](char32_t code) { append_utf8(out, code); });
    return out;
}

std::wstring utf8_to_utf16(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto [length, code] = decode_utf8_one(text);
        append_utf16(out, code);
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace texmint::platform
