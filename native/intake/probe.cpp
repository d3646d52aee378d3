// probe_header: picks the rule by extension, then reads only what that rule needs.
#include "intake/probe.h"

#include <array>
#include <vector>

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

// Indexed PNGs need the first 256 KiB to look for tRNS; the rest needs only the 26 bytes.
HeaderFacts read_png_file(platform::InputFile& file) {
    std::vector<std::uint8_t> head(kPngRule.needed);
    const auto got = file.read(head);
    if (!got || *got < kPngRule.needed) return {};
    const HeaderFacts facts = read_png(head);
    if (!facts.width || head[25] != kPngIndexedColour) return facts;
    head.resize(kPngTrnsWindow);
    const auto more = file.read(std::span(head).subspan(kPngRule.needed));
    if (!more) return {};
    head.resize(kPngRule.needed + *more);
    return read_png(head);
}

HeaderFacts read_fixed(platform::InputFile& file, const HeaderRule& rule) {
    std::array<std::uint8_t, 128> head{};
    const auto got = file.read(std::span(head).first(rule.needed));
    if (!got || *got < rule.needed) return {};
    return rule.read(std::span(head).first(rule.needed));
}

}  // namespace

bool has_probe_rule(std::string_view ext) {
    return fixed_rule_for(ext) != nullptr || is_jpeg(ext);
}

HeaderFacts probe_open_file(platform::InputFile& file, std::string_view ext) {
    if (ext == "png") return read_png_file(file);
    if (is_jpeg(ext)) return read_jpeg_frame(file);
    if (const HeaderRule* rule = fixed_rule_for(ext)) return read_fixed(file, *rule);
    return {};
}

HeaderFacts probe_header(const std::filesystem::path& path, std::string_view ext) {
    if (!has_probe_rule(ext)) return {};
    auto file = platform::InputFile::open(path);
    if (!file) return {};
    return probe_open_file(*file, ext);
}

}  // namespace texmint::intake
