// probe_header: picks the rule from the file's first bytes and its extension, then reads
// only what that rule needs.
#include "intake/probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "intake/jpeg_frame.h"
#include "intake/probe_internal.h"
#include "intake/probe_rules.h"

namespace texmint::intake {

namespace {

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
HeaderFacts read_png_file(ByteSource& file, std::optional<std::uint64_t>) {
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

// The legacy header, and the DX10 one after it where the first says there is one.
HeaderFacts read_dds_file(ByteSource& file, std::optional<std::uint64_t>) {
    std::array<std::uint8_t, kDdsDx10Bytes> head{};
    const auto got = file.read(head);
    if (!got || *got < kDdsRule.needed) return {};
    return read_dds(std::span(head).first(*got));
}

template <const HeaderRule& kRule>
HeaderFacts read_fixed(ByteSource& file, std::optional<std::uint64_t>) {
    std::array<std::uint8_t, 128> head{};
    static_assert(kRule.needed <= head.size());
    const auto got = file.read(std::span(head).first(kRule.needed));
    if (!got || *got < kRule.needed) return {};
    return kRule.read(std::span(head).first(kRule.needed));
}

// One row per extension: how many bytes a batch reads ahead for it (all that most files
// need), and the reader that takes the file from its start.
struct ProbeRow {
    std::string_view ext;
    std::size_t read_ahead;
    HeaderFacts (*read)(ByteSource&, std::optional<std::uint64_t> file_size);
};

constexpr std::array<ProbeRow, 6> kRows{{
    {"png", kPngFirstPieceEnd, read_png_file},
    {"jpg", kJpegWindow, read_jpeg_frame},
    {"jpeg", kJpegWindow, read_jpeg_frame},
    {"bmp", kBmpRule.needed, read_fixed<kBmpRule>},
    {"tga", kTgaRule.needed, read_fixed<kTgaRule>},
    {"dds", kDdsDx10Bytes, read_dds_file},
}};

// Enough of the start to tell the formats apart.
constexpr std::size_t kSignatureBytes = 8;

// The rule the engine would read the file by: PNG, JPEG and DDS by their signatures, TGA
// (which has none) by its extension, then BMP by its weak "BM"; otherwise the extension's.
std::string_view rule_for(std::span<const std::uint8_t> head, std::string_view ext) {
    auto starts_with = [&](const char* signature, std::size_t length) {
        return head.size() >= length && std::memcmp(head.data(), signature, length) == 0;
    };
    if (starts_with("\x89PNG\r\n\x1a\n", 8)) return "png";
    if (starts_with("\xFF\xD8\xFF", 3)) return "jpg";
    if (starts_with("DDS ", 4)) return "dds";
    if (ext == "tga") return "tga";
    if (starts_with("BM", 2)) return "bmp";
    return ext;
}

// A source whose first bytes were read to pick the rule: they are handed out again first.
class ReplaySource final : public ByteSource {
  public:
    ReplaySource(ByteSource& rest, std::span<const std::uint8_t> first, bool ended)
        : rest_(rest), first_(first), ended_(ended) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        std::size_t filled = 0;
        if (position_ < first_.size()) {
            filled = std::min(buffer.size(), first_.size() - position_);
            std::copy_n(first_.begin() + static_cast<std::ptrdiff_t>(position_), filled,
                        buffer.begin());
            position_ += filled;
        }
        if (filled == buffer.size() || ended_) return filled;
        const auto got = rest_.read(buffer.subspan(filled));
        if (!got) return std::nullopt;
        return filled + *got;
    }

    bool skip(std::uint64_t count) override {
        const std::uint64_t replayed = std::min<std::uint64_t>(count, first_.size() - position_);
        position_ += static_cast<std::size_t>(replayed);
        return replayed == count || (!ended_ && rest_.skip(count - replayed));
    }

  private:
    ByteSource& rest_;
    std::span<const std::uint8_t> first_;
    bool ended_;  // the file ends after `first_`
    std::size_t position_ = 0;
};

const ProbeRow* row_for(std::string_view ext) {
    for (const ProbeRow& row : kRows) {
        if (row.ext == ext) return &row;
    }
    return nullptr;
}

}  // namespace

bool has_probe_rule(std::string_view ext) {
    return row_for(ext) != nullptr;
}

std::size_t first_read_size(std::string_view ext) {
    const ProbeRow* row = row_for(ext);
    return row ? row->read_ahead : 0;
}

HeaderFacts probe_open_file(ByteSource& file, std::string_view ext,
                            std::optional<std::uint64_t> file_size) {
    if (!row_for(ext)) return {};
    std::array<std::uint8_t, kSignatureBytes> start{};
    const auto got = file.read(start);
    if (!got) return {};
    const auto first = std::span(start).first(*got);
    ReplaySource source(file, first, *got < start.size());
    const ProbeRow* row = row_for(rule_for(first, ext));
    return row ? row->read(source, file_size) : HeaderFacts{};
}

HeaderFacts probe_header(const std::filesystem::path& path, std::string_view ext) {
    if (!has_probe_rule(ext)) return {};
    auto file = platform::InputFile::open(path);
    if (!file) return {};
    FileSource source(*file);
    return probe_open_file(source, ext, file->size());
}

}  // namespace texmint::intake
