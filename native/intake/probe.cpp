// probe_header: picks the rule by extension, then reads only what that rule needs.
#include "intake/probe.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>
#include <string_view>

#include "intake/jpeg_frame.h"
#include "intake/probe_internal.h"
#include "intake/probe_rules.h"

namespace texmint::intake {

namespace {

const HeaderRule* fixed_rule_for(std::string_view ext) {
    if (ext == "png") return &kPngRule;
    if (ext == "bmp") return &kBmpRule;
    if (ext == "tga") return &kTgaRule;
    if (ext == "dds") return &kDdsRule;
    return nullptr;
}

bool is_jpeg(std::string_view ext) {
    return ext == "jpg" || ext == "jpeg";
}

// The first piece of the tRNS search ends here: that covers the chunks that usually come
// first (IHDR, a palette of up to 256 colours, tRNS), and a batch reads PNGs this far ahead,
// so the search seldom goes back to the file.
constexpr std::size_t kPngFirstPieceEnd = 1024;

// Looks for "tRNS" at a position of 1 or more within the first 256 KiB, `head` being the
// first bytes already read. Reads on in small pieces and stops at the first find, so most
// indexed PNGs cost one more small read. Nothing when a read fails.
std::optional<bool> trns_in_window(ByteSource& file, std::span<const std::uint8_t> head) {
    constexpr std::string_view kTrns = "tRNS";
    constexpr std::size_t kCarry = kTrns.size() - 1;  // a match may straddle two pieces
    auto contains = [&](std::span<const std::uint8_t> bytes) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return text.find(kTrns) != std::string_view::npos;
    };
    if (contains(head.subspan(1))) return true;
    std::array<std::uint8_t, kCarry + 8192> window;  // only what was read is looked at
    std::copy(head.end() - kCarry, head.end(), window.begin());
    std::size_t seen = head.size();
    while (seen < kPngTrnsWindow) {
        const std::size_t end = seen < kPngFirstPieceEnd ? kPngFirstPieceEnd : kPngTrnsWindow;
        const std::size_t want = std::min(window.size() - kCarry, end - seen);
        const auto got = file.read(std::span(window).subspan(kCarry, want));
        if (!got) return std::nullopt;
        if (*got == 0) break;
        seen += *got;
        const auto filled = std::span(window).first(kCarry + *got);
        if (contains(filled)) return true;
        std::copy(filled.end() - kCarry, filled.end(), window.begin());
    }
    return false;
}

// Only indexed PNGs read on past the first 26 bytes, to look for a tRNS chunk.
HeaderFacts read_png_file(ByteSource& file) {
    std::array<std::uint8_t, kPngRule.needed> head{};
    const auto got = file.read(head);
    if (!got || *got < kPngRule.needed) return {};
    HeaderFacts facts = read_png(head);
    if (!facts.width || head[25] != kPngIndexedColour) return facts;
    const auto trns = trns_in_window(file, head);
    if (!trns) return {};
    facts.has_alpha = *trns;
    return facts;
}

HeaderFacts read_fixed(ByteSource& file, const HeaderRule& rule) {
    std::array<std::uint8_t, 128> head{};
    assert(rule.needed <= head.size());
    const auto got = file.read(std::span(head).first(rule.needed));
    if (!got || *got < rule.needed) return {};
    return rule.read(std::span(head).first(rule.needed));
}

}  // namespace

bool has_probe_rule(std::string_view ext) {
    return fixed_rule_for(ext) != nullptr || is_jpeg(ext);
}

std::size_t first_read_size(std::string_view ext) {
    if (ext == "png") return kPngFirstPieceEnd;
    if (is_jpeg(ext)) return kJpegWindow;
    const HeaderRule* rule = fixed_rule_for(ext);
    return rule ? rule->needed : 0;
}

HeaderFacts probe_open_file(ByteSource& file, std::string_view ext) {
    if (ext == "png") return read_png_file(file);
    if (is_jpeg(ext)) return read_jpeg_frame(file);
    if (const HeaderRule* rule = fixed_rule_for(ext)) return read_fixed(file, *rule);
    return {};
}

HeaderFacts probe_header(const std::filesystem::path& path, std::string_view ext) {
    if (!has_probe_rule(ext)) return {};
    auto file = platform::InputFile::open(path);
    if (!file) return {};
    FileSource source(*file);
    return probe_open_file(source, ext);
}

}  // namespace texmint::intake
