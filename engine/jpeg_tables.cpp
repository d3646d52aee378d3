#include "jpeg_tables.h"

#include <array>
#include <vector>

namespace texmint::engine {
namespace {

constexpr std::uint8_t kSof0 = 0xC0, kSof15 = 0xCF, kDht = 0xC4, kJpg = 0xC8, kDac = 0xCC,
                       kSos = 0xDA, kEoi = 0xD9;

struct State {
    std::array<bool, 4> dc{}, ac{};        // Huffman tables defined so far, by slot
    std::vector<std::uint8_t> components;  // component ids of the frame
    bool progressive = false;
    bool has_frame = false;
};

std::optional<std::string> read_tables(std::span<const std::uint8_t> segment, State& state) {
    std::size_t at = 0;
    while (at < segment.size()) {
        if (segment.size() - at < 17) return "a Huffman table is cut short";
        const std::uint8_t cls = segment[at] >> 4, slot = segment[at] & 0x0F;
        if (cls > 1 || slot > 3) return "a Huffman table has an unknown class or slot";
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += segment[at + i];
        if (codes > 256) return "a Huffman table has more than 256 codes";
        if (segment.size() - at - 17 < codes) return "a Huffman table is cut short";
        (cls == 0 ? state.dc : state.ac)[slot] = true;
        at += 17 + codes;
    }
    return std::nullopt;
}

std::optional<std::string> read_frame(std::span<const std::uint8_t> segment, std::uint8_t marker,
                                      State& state) {
    if (state.has_frame) return "the file has more than one frame header";
    if (segment.size() < 6) return "the frame header is cut short";
    const std::size_t count = segment[5];
    if (segment.size() < 6 + 3 * count) return "the frame header is cut short";
    for (std::size_t i = 0; i < count; ++i) state.components.push_back(segment[6 + 3 * i]);
    state.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    state.has_frame = true;
    return std::nullopt;
}

std::optional<std::string> check_scan(std::span<const std::uint8_t> segment, const State& state) {
    if (!state.has_frame) return "a scan comes before the frame header";
    if (segment.empty()) return "a scan header is cut short";
    const std::size_t count = segment[0];
    if (segment.size() < 1 + 2 * count + 3) return "a scan header is cut short";
    const std::uint8_t start = segment[1 + 2 * count], high = segment[3 + 2 * count] >> 4;
    // Baseline scans use both tables; progressive DC scans the DC table on their first pass
    // only, AC scans the AC table.
    const bool needs_dc = !state.progressive || (start == 0 && high == 0);
    const bool needs_ac = !state.progressive || start > 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t id = segment[1 + 2 * i], tables = segment[2 + 2 * i];
        bool known = false;
        for (std::uint8_t c : state.components) known = known || c == id;
        if (!known) return "a scan names a component the frame does not have";
        const std::uint8_t dc = tables >> 4, ac = tables & 0x0F;
        if ((needs_dc && (dc > 3 || !state.dc[dc])) || (needs_ac && (ac > 3 || !state.ac[ac]))) {
            return "a scan uses a Huffman table the file does not define";
        }
    }
    return std::nullopt;
}

// The offset just after a scan's entropy-coded data: the next marker that is not a stuffed
// zero or a restart marker.
std::size_t skip_entropy_data(std::span<const std::uint8_t> file, std::size_t at) {
    while (at + 1 < file.size()) {
        if (file[at] == 0xFF) {
            const std::uint8_t next = file[at + 1];
            if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
        }
        ++at;
    }
    return file.size();
}

bool is_frame(std::uint8_t marker) {
    return marker >= kSof0 && marker <= kSof15 && marker != kDht && marker != kJpg &&
           marker != kDac;
}

}  // namespace

std::optional<std::string> jpeg_structure_problem(std::span<const std::uint8_t> file) {
    State state;
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= file.size()) {
        if (file[at] != 0xFF) return "a marker is missing where one must be";
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == kEoi) return std::nullopt;
        const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (length < 2) return std::nullopt;  // the decoder says so
        // stb_image reads a cut segment on as zeros: a Huffman table's counts may then add up
        // to more codes than its tables hold.
        if (file.size() - at - 2 < length) return "a marker segment runs past the end of the file";
        const auto segment = file.subspan(at + 4, length - 2);
        std::optional<std::string> problem;
        if (marker == kDht) problem = read_tables(segment, state);
        if (is_frame(marker)) problem = read_frame(segment, marker, state);
        if (marker == kSos) problem = check_scan(segment, state);
        if (problem) return problem;
        at += 2 + length;
        if (marker == kSos) at = skip_entropy_data(file, at);
    }
    return std::nullopt;
}

}  // namespace texmint::engine
