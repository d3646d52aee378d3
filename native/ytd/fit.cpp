/*
 * Brings a dictionary under a limit by shrinking one texture per turn, on a copy of the input.
 * Each turn takes the texture with the most data among those can_shrink allows, then drops its top
 * level or, when it has a single level, hands it to the halver. The page total is then counted
 * again from the new sizes. The loop ends when the total fits, when no texture is left to shrink,
 * or on cancel; a texture the halver refuses is set aside, so it is not tried again.
 */
#include "ytd/fit.h"

#include <algorithm>
#include <map>

#include "platform/text.h"

namespace texmint::ytd {
namespace {

// Counts the pages from the data sizes alone, not from what the header declares.
std::uint64_t graphics_of(const std::vector<DictionaryTexture>& textures) {
    std::vector<std::uint64_t> sizes;
    for (const DictionaryTexture& texture : textures) sizes.push_back(texture.data.size);
    return budget::graphics_bytes(sizes);
}

bool whole_blocks(std::uint32_t side) {
    return side % 4 == 0;
}

std::string mib_text(std::uint64_t bytes) {
    // Hundredths of a MiB, rounded to nearest by adding half of 2^20 before the shift. 1101005
    // bytes give 105, whose remainder "5" is padded to make "1.05 MiB".
    const std::uint64_t hundredths = (bytes * 100 + (1u << 19)) >> 20;
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2) fraction.insert(fraction.begin(), '0');
    return std::to_string(hundredths / 100) + "." + fraction + " MiB";
}

}  // namespace

bool can_shrink(const DictionaryTexture& texture, bool can_halve) {
    const std::uint32_t width = std::max(1u, texture.width / 2);
    const std::uint32_t height = std::max(1u, texture.height / 2);
    if (texture.width == 1 && texture.height == 1) return false;
    if (texture.levels == 1 && !can_halve) return false;
    // The test is on the halved sides: 8x8 may become 4x4, but 12x12 would become 6x6 and is
    // refused, as is 4x4.
    if (is_block_compressed(texture.format)) return whole_blocks(width) && whole_blocks(height);
    return true;
}

// Needs a texture with more than one level. No pixels are copied: the result shares the buffer and
// starts further in. For a 256x256 DXT1 texture the offset grows by 32768 bytes and the size falls
// by as much.
DictionaryTexture without_top_level(const DictionaryTexture& texture) {
    DictionaryTexture smaller = texture;
    const std::uint64_t top = level_bytes(texture.format, texture.width, texture.height);
    smaller.width = level_side(texture.width, 1);
    smaller.height = level_side(texture.height, 1);
    smaller.levels = texture.levels - 1;
    smaller.data.offset += static_cast<std::size_t>(top);
    smaller.data.size -= static_cast<std::size_t>(top);
    return smaller;
}

Result<FitResult> fit_dictionary(const Dictionary& dictionary, std::uint64_t limit,
                                 const Halver& halve, const platform::CancelSource* cancel) {
    FitResult result;
    result.graphics_before = dictionary.graphics_bytes;
    result.dictionary = dictionary;
    if (dictionary.graphics_bytes <= limit) {
        result.within_limit_already = true;
        result.graphics_after = dictionary.graphics_bytes;
        return result;
    }
    std::vector<DictionaryTexture>& textures = result.dictionary.textures;
    std::vector<bool> stuck(textures.size(), false);  // the halver refused it
    std::string refusals;                             // and why
    std::map<std::size_t, ShrunkTexture> shrunk;
    // The recount can already be within the limit although the header's figure was not. The loop
    // is then skipped and `shrunk` stays empty.
    std::uint64_t graphics = graphics_of(textures);
    while (graphics > limit) {
        if (cancel && cancel->cancelled()) return make_error("Cancelled.");
        std::optional<std::size_t> largest;
        for (std::size_t i = 0; i < textures.size(); ++i) {
            if (stuck[i] || !can_shrink(textures[i], static_cast<bool>(halve))) continue;
            // The strict comparison keeps the first of several textures of equal size.
            if (!largest || textures[i].data.size > textures[*largest].data.size) largest = i;
        }
        if (!largest) {
            return make_error("cannot be brought within " + mib_text(limit) +
                              ": with every texture that can shrink shrunk it still takes " +
                              mib_text(graphics) + refusals);
        }
        DictionaryTexture& texture = textures[*largest];
        // One entry per texture, with the old size taken only the first time: 2048 to 1024 to 512
        // is reported as 2048 to 512. Keying by index also puts the report in the dictionary's
        // order.
        auto [entry, added] = shrunk.try_emplace(*largest);
        if (added) {
            entry->second.name = platform::utf8_lossy(texture.name);
            entry->second.old_width = texture.width;
            entry->second.old_height = texture.height;
        }
        if (texture.levels > 1) {
            texture = without_top_level(texture);
        } else {
            auto halved = halve(texture);
            if (!halved) {
                stuck[*largest] = true;
                refusals += "; \"" + platform::utf8_lossy(texture.name) +
                            "\" could not be halved: " + halved.error();
                // A refused texture is dropped from the report only if it never shrank; one that
                // lost levels in earlier turns stays.
                if (added && entry->second.new_width == 0) shrunk.erase(entry);
                continue;
            }
            texture = std::move(*halved);
            entry->second.resampled = true;
        }
        entry->second.new_width = texture.width;
        entry->second.new_height = texture.height;
        graphics = graphics_of(textures);
    }
    result.graphics_after = graphics;
    for (auto& [index, texture] : shrunk) result.shrunk.push_back(std::move(texture));
    return result;
}

}  // namespace texmint::ytd
