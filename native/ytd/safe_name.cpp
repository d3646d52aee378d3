#include "ytd/safe_name.h"

#include <array>

#include "platform/text.h"

namespace texmint::ytd {
namespace {

constexpr std::size_t kLongestName = 200;  // bytes, leaving room for ".dds" and numbering
constexpr std::string_view kForbidden = "/\\:*?\"<>|";
constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"com", "lpt"};

bool reserved_on_windows(std::string_view name) {
    // The part before the first dot counts: "con.txt" is the console too.
    const std::string base = platform::ascii_lower(name.substr(0, name.find('.')));
    for (std::string_view device : kDevices) {
        if (base == device) return true;
    }
    for (std::string_view device : kNumberedDevices) {
        if (base.size() == 4 && base.starts_with(device) && base[3] >= '1' && base[3] <= '9') {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string safe_file_name(std::string_view name) {
    std::string text = platform::utf8_lossy(name);
    // U+FFFD from invalid bytes counts as a bad character too.
    for (std::size_t at; (at = text.find("\xEF\xBF\xBD")) != std::string::npos;) {
        text.replace(at, 3, "_");
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
            kForbidden.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    if (text.size() > kLongestName) {
        std::size_t cut = kLongestName;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    if (text.empty() || text == "." || text == "..") return "texture";
    for (std::size_t i = text.size(); i-- > 0 && (text[i] == '.' || text[i] == ' ');) text[i] = '_';
    if (reserved_on_windows(text)) text.insert(text.begin(), '_');
    return text;
}

}  // namespace texmint::ytd
