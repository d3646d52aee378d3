#include "ytd/write_dictionary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "budget/pages.h"
#include "platform/text.h"
#include "ytd/bytes.h"
#include "ytd/deflate.h"
#include "ytd/read_dictionary.h"
#include "ytd/resource.h"

namespace texmint::ytd {
namespace {

constexpr std::uint64_t kAlignment = budget::kBlockAlignment;
constexpr std::uint64_t kPagesInfoSize = 16;  // then 8 bytes per page
constexpr std::uint32_t kGraphicsVersionNibble = kDictionaryVersion & 0xF;
constexpr std::uint32_t kSystemVersionNibble = kDictionaryVersion >> 4;

std::uint64_t aligned(std::uint64_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

std::string quoted(const DictionaryTexture& texture) {
    return "\"" + platform::utf8_lossy(texture.name) + "\"";
}

// Offsets of the system segment's blocks, all in its one page.
struct SystemLayout {
    std::uint64_t pages_info = kRootSize;
    std::uint64_t keys = 0;
    std::uint64_t pointers = 0;
    std::uint64_t textures = 0;
    std::vector<std::uint64_t> names;
    std::uint64_t end = 0;
    std::uint64_t page = 0;
    std::uint32_t shift = 0;
};

SystemLayout lay_out_system(const std::vector<const DictionaryTexture*>& textures,
                            std::size_t graphics_pages) {
    SystemLayout layout;
    const std::uint64_t count = textures.size();
    layout.keys = aligned(layout.pages_info + kPagesInfoSize + 8 * (1 + graphics_pages));
    layout.pointers = aligned(layout.keys + 4 * count);
    layout.textures = aligned(layout.pointers + 8 * count);
    std::uint64_t at = layout.textures + kTextureStructSize * count;
    for (const DictionaryTexture* texture : textures) {
        layout.names.push_back(at);
        at = aligned(at + texture->name.size() + 1);
    }
    layout.end = at;
    // One base page that holds it all: never less than 8 KiB.
    layout.page = std::max(budget::kSmallestBasePage, std::bit_ceil(layout.end));
    layout.shift =
        static_cast<std::uint32_t>(std::countr_zero(layout.page / budget::kSmallestBasePage));
    return layout;
}

Status check_textures(const std::vector<const DictionaryTexture*>& textures) {
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const DictionaryTexture& t = *textures[i];
        if (i > 0 && textures[i - 1]->key == t.key) {
            return make_error("textures " + quoted(*textures[i - 1]) + " and " + quoted(t) +
                              " have the same key; the game could find only one of them");
        }
        if (t.width == 0 || t.height == 0 || t.width > 0xFFFF || t.height > 0xFFFF) {
            return make_error("texture " + quoted(t) + " is " + std::to_string(t.width) + "x" +
                              std::to_string(t.height) +
                              "; a dictionary holds sides from 1 to 65535");
        }
        if (t.levels == 0 || t.levels > most_levels(t.width, t.height)) {
            return make_error("texture " + quoted(t) + " has " + std::to_string(t.levels) +
                              " mip levels, which its size does not allow");
        }
        if (t.data.size != expected_data_bytes(t)) {
            return make_error("texture " + quoted(t) + " has " + std::to_string(t.data.size) +
                              " bytes of data where its size and levels call for " +
                              std::to_string(expected_data_bytes(t)));
        }
        if (t.name.find('\0') != std::string::npos) {
            return make_error("texture " + quoted(t) + " has a name with a NUL character");
        }
    }
    return Done{};
}

// Zeroes what no block covers in a segment whose blocks are at `offsets` with `sizes`.
void zero_gaps(std::span<std::uint8_t> segment, const std::vector<std::uint64_t>& offsets,
               const std::vector<std::uint64_t>& sizes) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
    for (std::size_t i = 0; i < offsets.size(); ++i) blocks.emplace_back(offsets[i], sizes[i]);
    std::sort(blocks.begin(), blocks.end());
    std::uint64_t at = 0;
    for (const auto& [offset, size] : blocks) {
        if (offset > at) std::fill(segment.begin() + at, segment.begin() + offset, 0);
        at = std::max(at, offset + size);
    }
    std::fill(segment.begin() + std::min<std::uint64_t>(at, segment.size()), segment.end(), 0);
}

}  // namespace

std::vector<const DictionaryTexture*> in_key_order(const Dictionary& dictionary) {
    std::vector<const DictionaryTexture*> textures;
    for (const DictionaryTexture& texture : dictionary.textures) textures.push_back(&texture);
    std::stable_sort(textures.begin(), textures.end(),
                     [](const auto* a, const auto* b) { return a->key < b->key; });
    return textures;
}

Result<WrittenDictionary> write_dictionary(const Dictionary& dictionary) {
    const std::vector<const DictionaryTexture*> textures = in_key_order(dictionary);
    if (auto checked = check_textures(textures); !checked) return checked.failure();

    std::vector<std::uint64_t> sizes;
    for (const DictionaryTexture* texture : textures) sizes.push_back(texture->data.size);
    const auto graphics = budget::lay_out_pages(sizes);
    if (!graphics) {
        return make_error("the textures hold more data than one dictionary can: " +
                          std::to_string(textures.size()) + " textures");
    }
    std::size_t graphics_pages = 0;
    for (std::uint32_t count : graphics->counts) graphics_pages += count;
    const SystemLayout system = lay_out_system(textures, graphics_pages);

    WrittenDictionary written;
    written.system_bytes = system.page;
    written.graphics_bytes = graphics->bytes;
    ByteBuffer body;
    try {
        body.resize(system.page + graphics->bytes);
    } catch (const std::bad_alloc&) {
        return make_error("not enough memory to write the dictionary");
    }
    // The system page and the graphics bytes between blocks are zeros; the blocks themselves
    // are filled from the textures below.
    std::fill_n(body.begin(), system.page, 0);
    zero_gaps(std::span(body).subspan(system.page), graphics->offsets, sizes);
    const std::span<std::uint8_t> sys = std::span(body).first(system.page);
    const std::uint32_t count = static_cast<std::uint32_t>(textures.size());

    std::copy(dictionary.root.begin(), dictionary.root.end(), sys.begin());
    store<std::uint64_t>(sys, 0x08, kSystemBase + system.pages_info);
    const auto list = [&](std::size_t at, std::uint64_t items) {
        store<std::uint64_t>(sys, at, count == 0 ? 0 : kSystemBase + items);
        store<std::uint16_t>(sys, at + 8, static_cast<std::uint16_t>(count));
        store<std::uint16_t>(sys, at + 10, static_cast<std::uint16_t>(count));
        store<std::uint32_t>(sys, at + 12, 0);
    };
    list(0x20, system.keys);
    list(0x30, system.pointers);
    sys[system.pages_info + 8] = 1;
    sys[system.pages_info + 9] = static_cast<std::uint8_t>(graphics_pages);

    for (std::uint32_t i = 0; i < count; ++i) {
        const DictionaryTexture& t = *textures[i];
        const std::uint64_t at = system.textures + kTextureStructSize * i;
        store<std::uint32_t>(sys, system.keys + 4 * i, t.key);
        store<std::uint64_t>(sys, system.pointers + 8 * i, kSystemBase + at);
        const std::span<std::uint8_t> f = sys.subspan(at, kTextureStructSize);
        std::copy(t.fields.begin(), t.fields.end(), f.begin());
        store<std::uint64_t>(f, 0x28, kSystemBase + system.names[i]);
        store<std::uint16_t>(f, 0x50, static_cast<std::uint16_t>(t.width));
        store<std::uint16_t>(f, 0x52, static_cast<std::uint16_t>(t.height));
        store<std::uint16_t>(f, 0x56,
                             static_cast<std::uint16_t>(stride_of(t.format, t.width, t.height)));
        store<std::uint32_t>(f, 0x58, facts_of(t.format).code);
        f[0x5D] = static_cast<std::uint8_t>(t.levels);
        store<std::uint64_t>(f, 0x70, kGraphicsBase + graphics->offsets[i]);
        std::memcpy(sys.data() + system.names[i], t.name.data(), t.name.size());
        const auto data = t.data.span();
        std::copy(data.begin(), data.end(), body.begin() + system.page + graphics->offsets[i]);
    }

    ResourceHeader header;
    header.magic = kResourceMagic;
    header.version = kDictionaryVersion;
    std::array<std::uint32_t, budget::kPageClasses> system_counts{};
    system_counts[4] = 1;  // one base page
    header.system_flags = page_flags(system.shift, system_counts, kSystemVersionNibble);
    header.graphics_flags = page_flags(graphics->shift, graphics->counts, kGraphicsVersionNibble);
    const auto head = header_bytes(header);
    written.file.assign(head.begin(), head.end());
    if (auto deflated = deflate(body, writing_level(), written.file); !deflated) {
        return deflated.failure();
    }
    return written;
}

Status check_written(const Dictionary& dictionary, const WrittenDictionary& written) {
    const auto read = read_dictionary(written.file);
    if (!read) return make_error("the written dictionary does not read back: " + read.error());
    if (read->graphics_bytes != written.graphics_bytes) {
        return make_error("the written dictionary's graphics size does not read back");
    }
    const std::vector<const DictionaryTexture*> expected = in_key_order(dictionary);
    if (read->textures.size() != expected.size()) {
        return make_error("the written dictionary does not hold every texture");
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DictionaryTexture& want = *expected[i];
        const DictionaryTexture& got = read->textures[i];
        const bool same = got.name == want.name && got.key == want.key && got.width == want.width &&
                          got.height == want.height && got.format == want.format &&
                          got.levels == want.levels;
        const auto a = got.data.span(), b = want.data.span();
        if (!same || !std::equal(a.begin(), a.end(), b.begin(), b.end())) {
            return make_error("texture " + quoted(want) + " does not read back as it was written");
        }
    }
    return Done{};
}

}  // namespace texmint::ytd
