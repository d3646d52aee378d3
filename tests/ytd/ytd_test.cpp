// Texture dictionaries against the real files in tests/ytd/samples (never changed: every test
// reads them and writes elsewhere) and small dictionaries made here for the edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "budget/pages.h"
#include "support/files.h"
#include "ytd/bytes.h"
#include "ytd/dds_file.h"
#include "ytd/deflate.h"
#include "ytd/deflate_join.h"
#include "ytd/deflate_zlib_stream.h"
#include "ytd/fit.h"
#include "ytd/fit_file.h"
#include "ytd/pack.h"
#include "ytd/read_dictionary.h"
#include "ytd/resource.h"
#include "ytd/safe_name.h"
#include "ytd/save_dictionary.h"
#include "ytd/unpack.h"
#include "ytd/write_dictionary.h"

namespace texmint::ytd {
namespace {

namespace fs = std::filesystem;
using Bytes = ByteBuffer;

const fs::path kSamples = TEXMINT_YTD_SAMPLES;

// The expected facts of one sample. The graphics figure counts whole declared pages, so it can
// exceed the sum of the texture sizes.
struct Sample {
    std::string file;
    std::size_t textures;
    std::uint64_t graphics;  // what the header declares
};

// From the samples' README (the graphics figures in bytes).
const std::vector<Sample> kAllSamples = {
    {"ThatMadCap_minimal-hud_minimap.ytd", 11, 3293184},
    {"vida1678_the-r-vehiclefix_panto.ytd", 8, 1835008},
    {"zapprr_republic-core_mapimages.ytd", 67, 1097728},
    {"Project-Sloth_ps-hud_squaremap.ytd", 1, 262144},
    {"Zerofour04_FiveM-ClothingPack_mp_m_freemode_01^task_diff_006_a_uni.ytd", 1, 16777216},
    {"25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd", 62, 17825792},
    {"zapprr_republic-core_plates.ytd", 36, 2686976},
};

// EXPECT is used because ASSERT needs a function returning void. A failed read is reported here
// and yields an empty buffer, so the caller goes on and its own checks fail too.
Bytes sample_bytes(const std::string& file) {
    const auto bytes = read_whole_file(kSamples / file);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : Bytes{};
}

Dictionary sample(const std::string& file) {
    const auto dictionary = read_dictionary_file(kSamples / file);
    EXPECT_TRUE(dictionary) << dictionary.error();
    return dictionary ? *dictionary : Dictionary{};
}

// The four-iterator form of std::equal compares lengths as well, so a shorter span that matches
// the start of a longer one is not equal.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The map points into dictionary.textures, so that dictionary must outlive it and its vector must
// not be resized meanwhile. Names are compared with their case, and of two equal names the later
// one wins, which is why callers compare the map sizes too.
std::map<std::string, const DictionaryTexture*> by_name(const Dictionary& dictionary) {
    std::map<std::string, const DictionaryTexture*> textures;
    for (const DictionaryTexture& texture : dictionary.textures) textures[texture.name] = &texture;
    return textures;
}

TEST(Samples, ReadAsTheirReadmeSays) {
    for (const Sample& s : kAllSamples) {
        const Dictionary dictionary = sample(s.file);
        EXPECT_EQ(dictionary.textures.size(), s.textures) << s.file;
        EXPECT_EQ(dictionary.graphics_bytes, s.graphics) << s.file;
        // The summary reader must list the same textures in the same order as the full reader. The
        // size is asserted before the loop indexes into the summary.
        const auto summary = read_dictionary_summary_file(kSamples / s.file);
        ASSERT_TRUE(summary) << summary.error();
        ASSERT_EQ(summary->textures.size(), s.textures);
        for (std::size_t i = 0; i < s.textures; ++i) {
            EXPECT_EQ(summary->textures[i].data.size, dictionary.textures[i].data.size);
            EXPECT_EQ(summary->textures[i].key, texture_key(summary->textures[i].name));
        }
    }
}

// The key is the Jenkins one-at-a-time hash of the lower-cased name, as the samples store it.
TEST(Samples, KeysAreTheHashOfTheLowerCasedName) {
    EXPECT_EQ(texture_key("Belt_1"), 0x010bd2aau);
    // Two spellings that differ in case share one key, which is what makes the writer refuse such
    // a pair in RefusesTexturesThatWouldCollide.
    EXPECT_EQ(texture_key("BELT_1"), texture_key("belt_1"));
    EXPECT_EQ(texture_key("radarmasksm"), 0x06dd9a16u);
}

TEST(Samples, UnpackThenPackKeepsEveryTextureAndNeverTakesMorePages) {
    for (const Sample& s : kAllSamples) {
        SCOPED_TRACE(s.file);
        const Dictionary original = sample(s.file);
        testing::TempFolder folder;
        // The results come back in the dictionary's order, so index i names the same texture on
        // both sides.
        const auto unpacked = unpack_dictionary(original, folder.path());
        ASSERT_TRUE(unpacked) << unpacked.error();
        ASSERT_EQ(unpacked->size(), original.textures.size());
        for (std::size_t i = 0; i < unpacked->size(); ++i) {
            const std::string file = testing::read_file((*unpacked)[i].file);
            const DictionaryTexture& texture = original.textures[i];
            const Bytes header = dds_header_for(texture);
            // Asserted before the span below is built, since that span reads texture.data.size
            // bytes after the header and would run past a shorter file.
            ASSERT_EQ(file.size(), header.size() + texture.data.size);
            EXPECT_TRUE(same_bytes(
                std::span(reinterpret_cast<const std::uint8_t*>(file.data()) + header.size(),
                          texture.data.size),
                texture.data.span()))
                << texture.name;
        }
        // Packing starts from the folder alone, so names, sizes, formats and levels have to
        // survive through the DDS files and their file names.
        const auto inputs = pack_inputs({folder.path().string()});
        ASSERT_TRUE(inputs) << inputs.error();
        const auto packed = pack_textures(*inputs, {});
        ASSERT_TRUE(packed) << packed.error();
        const auto written = write_dictionary(packed->dictionary);
        ASSERT_TRUE(written) << written.error();
        const auto back = read_dictionary(written->file);
        ASSERT_TRUE(back) << back.error();
        // At most, not equal: the new layout may need fewer pages than the one in the sample, but
        // a round trip must not make the dictionary larger.
        EXPECT_LE(back->graphics_bytes, original.graphics_bytes);
        // The packed order may differ from the sample's, so textures are matched by name. With
        // equal counts and each old name found, no texture was lost or added.
        const auto before = by_name(original);
        const auto after = by_name(*back);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, was] : before) {
            ASSERT_TRUE(after.contains(name)) << name;
            const DictionaryTexture& now = *after.at(name);
            EXPECT_EQ(now.key, was->key) << name;
            EXPECT_EQ(now.width, was->width) << name;
            EXPECT_EQ(now.height, was->height) << name;
            EXPECT_EQ(now.format, was->format) << name;
            EXPECT_EQ(now.levels, was->levels) << name;
            EXPECT_TRUE(same_bytes(now.data.span(), was->data.span())) << name;
        }
    }
}

// A dictionary written here, then read by the reader: its keys in order, and the pages its
// header declares are the ones the shared rule gives for its data.
TEST(Writer, WritesKeysInOrderAndThePagesTheSharedRuleGives) {
    const Dictionary original = sample("zapprr_republic-core_plates.ytd");
    const auto written = write_dictionary(original);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(check_written(original, *written));
    const auto back = read_dictionary(written->file);
    ASSERT_TRUE(back);
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < back->textures.size(); ++i) {
        sizes.push_back(back->textures[i].data.size);
        // Strictly less, so two equal keys fail here as well as keys out of order.
        if (i > 0) {
            EXPECT_LT(back->textures[i - 1].key, back->textures[i].key);
        }
    }
    EXPECT_EQ(back->graphics_bytes, budget::graphics_bytes(sizes));
    // Other fields are kept: the texture structures differ only where they must.
    for (std::size_t i = 0; i < back->textures.size(); ++i) {
        // The map is a temporary, but the pointer taken from it refers to original, which lives to
        // the end of the test.
        const auto* was = by_name(original).at(back->textures[i].name);
        // One byte is compared at each listed offset. Offsets such as 0x28 and 0x70, which the
        // bad-input cases below use for the name and data pointers, are left out because a rewrite
        // may move what they point to.
        for (std::size_t at : {0x00u, 0x04u, 0x30u, 0x32u, 0x40u, 0x48u, 0x54u}) {
            EXPECT_EQ(back->textures[i].fields[at], was->fields[at]) << at;
        }
    }
}

TEST(Writer, RefusesTexturesThatWouldCollide) {
    Dictionary dictionary = new_dictionary();
    // A 4x4 DXT1 level is one block of 8 bytes, so both textures have data of the right size and
    // the equal keys are what is left to refuse.
    Bytes block(8, 0);
    dictionary.textures.push_back(
        new_texture("Paint", TextureFormat::kDxt1, 4, 4, 1, own_bytes(block)));
    dictionary.textures.push_back(
        new_texture("paint", TextureFormat::kDxt1, 4, 4, 1, own_bytes(block)));
    const auto written = write_dictionary(dictionary);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("same key"), std::string::npos) << written.error();
}

// With no textures there is nothing to lay out, yet the result must still be a file the reader
// accepts, declaring 0 graphics bytes.
TEST(Writer, AnEmptyDictionaryHasNoGraphicsPages) {
    const auto written = write_dictionary(new_dictionary());
    ASSERT_TRUE(written) << written.error();
    const auto back = read_dictionary(written->file);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->textures.empty());
    EXPECT_EQ(back->graphics_bytes, 0u);
}

// Every layout the page rule gives is one the reader takes: blocks 16-byte aligned, each
// within one page of the pages the flags declare, none overlapping, within the page counts.
TEST(PageRule, LayoutsHoldEveryBlockWithinOnePage) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint64_t> sizes(1 + random() % 90);
        for (std::uint64_t& size : sizes) {
            // Sides run from 1 to 2048, the width gains 0, 4 or 8, and there are 1 to 3 levels.
            // Tiny blocks and ones of several MiB therefore meet in one layout: 2056x2048 in DXT5
            // is 4210688 bytes for its top level alone.
            const std::uint32_t side = 1u << (random() % 12);
            size = chain_bytes(random() % 2 ? TextureFormat::kDxt1 : TextureFormat::kDxt5,
                               side + random() % 3 * 4, side, 1 + random() % 3);
        }
        const auto layout = budget::lay_out_pages(sizes);
        ASSERT_TRUE(layout);
        std::uint32_t pages = 0;
        for (std::size_t c = 0; c < budget::kPageClasses; ++c) {
            EXPECT_LE(layout->counts[c], budget::kMostPages[c]);
            pages += layout->counts[c];
        }
        EXPECT_LE(pages, budget::kMostGraphicsPages);
        // The layout is turned into header flags and decoded again, so the blocks are checked
        // against the pages a reader would see, not against the layout's own idea of them.
        const SegmentPages segment(declared_pages(page_flags(layout->shift, layout->counts, 0)));
        EXPECT_EQ(segment.size(), layout->bytes);
        EXPECT_EQ(layout->bytes, budget::graphics_bytes(sizes));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(layout->offsets[i] % 16, 0u);
            EXPECT_TRUE(segment.within_one_page(layout->offsets[i], sizes[i])) << i;
            spans.emplace_back(layout->offsets[i], layout->offsets[i] + sizes[i]);
        }
        // Once sorted by start, comparing neighbours is enough: if two blocks overlap, the one
        // following the earlier block in the order overlaps it too. Blocks may touch, as one that
        // ends at 4096 and one that starts there.
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first);
    }
}

// ---- fit ----------------------------------------------------------------------------------

Result<DictionaryTexture> no_halving(const DictionaryTexture&) {
    // A halver that fails on each call, so a texture shrunk in a test using it can have lost
    // levels but cannot have been resampled.
    return make_error("not in this test");
}

TEST(Fit, BringsTheOverBudgetSampleWithinTheLimitDroppingTopLevelsOnly) {
    const std::string file = "25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd";
    const Bytes before = sample_bytes(file);
    const Dictionary original = sample(file);
    // Guards the premise: the sample declares 17825792 bytes, 17 MiB. Were the limit raised above
    // that, the rest of the test would prove nothing.
    ASSERT_GT(original.graphics_bytes, budget::kDictionaryLimit);
    const auto fitted = fit_dictionary(original, budget::kDictionaryLimit, no_halving);
    ASSERT_TRUE(fitted) << fitted.error();
    EXPECT_LE(fitted->graphics_after, budget::kDictionaryLimit);
    EXPECT_FALSE(fitted->shrunk.empty());

    testing::TempFolder folder;
    // The result is saved and read again so that the limit and the levels are checked on the
    // written file, not on the dictionary in memory.
    const auto saved =
        save_dictionary(fitted->dictionary, folder / "fitted.ytd", ExistingMode::kRename);
    ASSERT_TRUE(saved) << saved.error();
    const auto back = read_dictionary_file(saved->placed.path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_LE(back->graphics_bytes, budget::kDictionaryLimit);
    const auto after = by_name(*back);
    for (const DictionaryTexture& was : original.textures) {
        const DictionaryTexture& now = *after.at(was.name);
        EXPECT_EQ(now.key, was.key);
        EXPECT_EQ(now.format, was.format);
        EXPECT_EQ(now.fields[0x40], was.fields[0x40]);
        // Untouched, or the original's lower levels byte for byte.
        const std::uint32_t dropped = was.levels - now.levels;
        // The new top level must be the old level number dropped: a 1024-wide texture that lost
        // one level is 512 wide, and one that lost none keeps its size.
        EXPECT_EQ(now.width, level_side(was.width, dropped));
        EXPECT_EQ(now.height, level_side(was.height, dropped));
        // Levels are stored largest first, so dropping top levels leaves the tail of the data. An
        // 8x8 DXT1 texture with two levels holds 32 + 8 bytes; without its top level, the last 8
        // remain, from offset 32.
        const auto data = was.data.span();
        EXPECT_TRUE(same_bytes(now.data.span(), data.subspan(data.size() - now.data.size)))
            << was.name;
    }
    EXPECT_EQ(sample_bytes(file), before);  // the original is unchanged
}

// The sample's 262144 bytes are 256 KiB, so the fit must report that nothing was needed and shrink
// nothing.
TEST(Fit, LeavesADictionaryWithinTheLimitAlone) {
    const auto fitted = fit_dictionary(sample("Project-Sloth_ps-hud_squaremap.ytd"),
                                       budget::kDictionaryLimit, no_halving);
    ASSERT_TRUE(fitted);
    EXPECT_TRUE(fitted->within_limit_already);
    EXPECT_TRUE(fitted->shrunk.empty());
}

TEST(Fit, ShrinksOnlyWhatStaysInWholeBlocks) {
    struct Case {
        TextureFormat format;
        std::uint32_t width, height, levels;
        // Whether a halver may be used; without one, a texture with a single level has nothing to
        // drop.
        bool can_halve;
        bool expected;
    };
    // For block formats both new sides must be multiples of 4: 512x392 becomes 256x196, which is
    // 64 by 49 blocks, while 512x396 would give 198, or 49.5 blocks. The 1x1 case shows that a
    // halver does not help once there is no smaller size.
    const std::vector<Case> cases = {
        {TextureFormat::kDxt1, 8, 8, 2, false, true},       // 4x4 is one whole block
        {TextureFormat::kDxt1, 4, 4, 3, false, false},      // 2x2 would not be
        {TextureFormat::kDxt5, 160, 244, 2, false, false},  // 80x122: not whole blocks
        {TextureFormat::kDxt5, 512, 392, 1, false, false},  // one level, no halving
        {TextureFormat::kDxt5, 512, 392, 1, true, true},
        {TextureFormat::kDxt5, 512, 396, 1, true, false},  // 256x198: not whole blocks
        {TextureFormat::kA8, 3, 3, 2, false, true},        // pixel formats shrink to any size
        {TextureFormat::kL8, 1, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        // The texture carries no data, so the answer has to come from its format, size and levels.
        DictionaryTexture texture = new_texture("t", c.format, c.width, c.height, c.levels, {});
        EXPECT_EQ(can_shrink(texture, c.can_halve), c.expected)
            << facts_of(c.format).name << " " << c.width << "x" << c.height;
    }
}

TEST(Fit, HalvesASingleLevelTextureWithTheHalverAndKeepsItsFields) {
    Dictionary dictionary = new_dictionary();
    // DXT5 takes 16 bytes for a 4x4 block, one byte a pixel, so 512 * 512 bytes is exactly one
    // level.
    dictionary.textures.push_back(
        new_texture("sign", TextureFormat::kDxt5, 512, 512, 1, own_bytes(Bytes(512 * 512, 7))));
    // An arbitrary marker, there to show that the fit carries fields over to the halved texture.
    dictionary.textures[0].fields[0x40] = 0x14;
    // Set by hand because this dictionary was not read from a file; it puts the start above the
    // limit of 128 KiB used below.
    dictionary.graphics_bytes = 512 * 1024;
    int calls = 0;
    // Copying the texture first keeps its key, name and fields; then the size and the data are
    // replaced together, since they must agree. The fill changes from 7 to 9, and the result is
    // 256 * 256 = 65536 bytes.
    const Halver halve = [&](const DictionaryTexture& texture) -> Result<DictionaryTexture> {
        ++calls;
        DictionaryTexture half = texture;
        half.width /= 2;
        half.height /= 2;
        half.data = own_bytes(Bytes(half.width * half.height, 9));
        return half;
    };
    const auto fitted = fit_dictionary(dictionary, 128 * 1024, halve);
    ASSERT_TRUE(fitted) << fitted.error();
    // One halving gives 64 KiB, already within 128 KiB, so a second call would mean shrinking
    // further than needed.
    EXPECT_EQ(calls, 1);
    const DictionaryTexture& texture = fitted->dictionary.textures[0];
    EXPECT_EQ(texture.width, 256u);
    EXPECT_EQ(texture.key, texture_key("sign"));
    EXPECT_EQ(texture.fields[0x40], 0x14);
    ASSERT_EQ(fitted->shrunk.size(), 1u);
    EXPECT_TRUE(fitted->shrunk[0].resampled);
    EXPECT_EQ(fitted->shrunk[0].old_width, 512u);
}

// The limit of 64 KiB is 0.0625 MiB, which the message shows as 0.06. The sample starts at 256 KiB
// and the halver refuses, so the fit must fail with a reason rather than return a dictionary over
// the limit.
TEST(Fit, SaysWhenTheLimitCannotBeReached) {
    const auto fitted =
        fit_dictionary(sample("Project-Sloth_ps-hud_squaremap.ytd"), 64 * 1024, no_halving);
    ASSERT_FALSE(fitted);
    EXPECT_NE(fitted.error().find("cannot be brought within 0.06 MiB"), std::string::npos)
        << fitted.error();
}

TEST(Fit, InPlaceKeepsTheOriginalAndRefusesWhenItsNameIsTaken) {
    testing::TempFolder folder;
    const fs::path path = folder / "panto.ytd";
    // The test replaces a file in place, so it works on a copy and leaves the sample alone.
    fs::copy_file(kSamples / "vida1678_the-r-vehiclefix_panto.ytd", path);
    const std::string before = testing::read_file(path);
    const auto dictionary = read_dictionary_file(path);
    ASSERT_TRUE(dictionary);
    const auto replaced = replace_dictionary(*dictionary, path);
    ASSERT_TRUE(replaced) << replaced.error();
    // The kept file must hold the bytes from before the replacement, not a rewritten dictionary.
    EXPECT_EQ(testing::read_file(kept_original_path(path)), before);
    const auto now = read_dictionary_file(path);
    ASSERT_TRUE(now) << now.error();
    EXPECT_LT(now->graphics_bytes, dictionary->graphics_bytes);  // repacked tightly
    const std::string fitted = testing::read_file(path);
    // The kept name is now taken. Going on would overwrite the true original with the repacked
    // file, so the call must fail and leave both files as they were, which the last two checks
    // confirm.
    const auto again = replace_dictionary(*now, path);
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find(".orig exists already"), std::string::npos) << again.error();
    EXPECT_EQ(testing::read_file(path), fitted);
    EXPECT_EQ(testing::read_file(kept_original_path(path)), before);
}

// Parts compressed on their own and joined inflate to the parts back to back, as zlib reads
// them too, whichever bit the leading part's last block ends on; a large buffer is deflated
// that way, side by side.
TEST(Deflate, JoinedPartsInflateToTheWholeBuffer) {
    std::mt19937 random(20);
    std::vector<unsigned> ends;
    for (int round = 0; round < 48; ++round) {
        Bytes a(1 + random() % 3000), b(1 + random() % 3000);
        // The number of distinct values goes from 1 to 7 with the round: round 0 gives zeros
        // alone, round 6 gives 0 to 6. The compressed length varies with it, which moves the bit
        // the last block ends on. The second part uses the full byte range and hardly compresses.
        for (auto& byte : a) byte = static_cast<std::uint8_t>(random() % (1 + round % 7));
        for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
        Bytes first, joined;
        ASSERT_TRUE(deflate(a, writing_level(), first));
        const auto block = find_final_block(first);
        ASSERT_TRUE(block);
        // Deflate blocks end on bits, not bytes; the remainder says where in its byte this one
        // stops, and the check after the loop uses it to show the rounds were varied enough.
        ends.push_back(static_cast<unsigned>(block->end_bit % 8));
        // The leading part goes in first, and deflate then appends the second part to joined
        // instead of replacing what is there. The order of these two calls is the order of the
        // bytes after inflating.
        ASSERT_TRUE(append_leading_part(first, joined));
        ASSERT_TRUE(deflate(b, writing_level(), joined));
        Bytes whole(a.begin(), a.end());
        whole.insert(whole.end(), b.begin(), b.end());
        // Sized to the exact total, since inflate_exactly is given a buffer to fill and not one to
        // grow.
        Bytes back(whole.size());
        ASSERT_TRUE(inflate_exactly(joined, back)) << round;
        EXPECT_TRUE(same_bytes(back, whole)) << round;
        // Reading it with zlib as well shows that the joined stream is ordinary deflate, not
        // something that suits just one inflater.
        ASSERT_TRUE(zlib_inflate_exactly(joined, back, nullptr)) << round;
        EXPECT_TRUE(same_bytes(back, whole)) << round;
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    // Eight remainders are possible; at least 6 must have come up for the joining to count as
    // tried at different bit positions.
    EXPECT_GE(ends.size(), 6u) << "the leading parts end on most bits of a byte";
    Bytes nowhere;
    // As deflate, the byte 1 opens a final stored block, whose length and its complement need four
    // bytes; two follow, so no complete block can be found.
    EXPECT_FALSE(append_leading_part(Bytes{1, 2, 3}, nowhere)) << "not a deflate stream";

    // 9 MiB, far above the small buffers in the loop, so that deflate takes its path for large
    // input. The formula gives the same bytes each run, and % 23 keeps them between 0 and 22 so
    // that they compress.
    Bytes big(9u << 20);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>((i * 2654435761u >> 13) % 23);
    }
    Bytes packed, back(big.size());
    ASSERT_TRUE(deflate(big, writing_level(), packed));
    ASSERT_TRUE(inflate_exactly(packed, back));
    EXPECT_TRUE(same_bytes(back, big));
}

// A fit cancelled at any stage writes nothing, whichever output it was to go to.
TEST(Fit, ACancelledFitOfAFileWritesNothing) {
    // Three destinations by two stages make six runs, each in a new folder so that one run's
    // leftovers cannot hide or cause another's failure.
    for (const FitDestination destination :
         {FitDestination::kFitted, FitDestination::kFolder, FitDestination::kInPlace}) {
        for (const FitStage cancel_at : {FitStage::kReading, FitStage::kShrinking}) {
            testing::TempFolder folder;
            const fs::path path = folder / "car.ytd";
            fs::copy_file(kSamples / "25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd", path);
            platform::CancelSource cancel;
            FitFileSettings settings;
            settings.destination = destination;
            settings.folder = folder / "out";
            // The settings hold a pointer, so cancel has to outlive the call to fit_file.
            settings.cancel = &cancel;
            // The cancel comes from inside the fit, as it reports the stage, so its timing does
            // not depend on the machine's speed.
            settings.stage = [&](FitStage stage) {
                if (stage == cancel_at) cancel.cancel();
            };
            const auto fitted = fit_file(path, settings);
            ASSERT_FALSE(fitted);
            EXPECT_EQ(fitted.error(), "Cancelled.");
            // The folder must list just the input: no output folder, no kept original and no
            // temporary left behind.
            EXPECT_EQ(testing::entries_of(folder.path()), std::vector<std::string>{"car.ytd"});
        }
    }
}

// ---- bad input ----------------------------------------------------------------------------

// A sample with its system segment changed by `edit`, compressed again.
Bytes with_system_edit(const Bytes& file,
                       const std::function<void(std::span<std::uint8_t>)>& edit) {
    const ResourceHeader header = read_header(std::span(file).first<kHeaderSize>());
    // The body holds the system segment and then the graphics segment. Both sizes come from the
    // header's flags, which is why the edit below gets just the first part.
    Bytes body(declared_bytes(header.system_flags) + declared_bytes(header.graphics_flags));
    EXPECT_TRUE(inflate_exactly(std::span(file).subspan(kHeaderSize), body));
    edit(std::span(body).first(declared_bytes(header.system_flags)));
    // The header is copied as it was, so an edit may change bytes but not the size of a segment.
    // Deflate then appends the body after those header bytes.
    Bytes out(file.begin(), file.begin() + kHeaderSize);
    EXPECT_TRUE(deflate(body, 6, out));
    return out;
}

TEST(Reader, RefusesBadInputWithAClearReason) {
    const Bytes good = sample_bytes("Project-Sloth_ps-hud_squaremap.ytd");
    // The unchanged sample must read; otherwise the refusals below could come from the sample and
    // not from the change made to it.
    ASSERT_TRUE(read_dictionary(good));
    // Works on a copy, so each case starts from the good file. The cases use offset 0 for the
    // magic, 4 for the version, 8 for the system flags and 12 for the graphics flags.
    const auto header_word = [&](std::size_t at, std::uint32_t value) {
        Bytes bytes = good;
        store<std::uint32_t>(bytes, at, value);
        return bytes;
    };
    const auto truncated = [&](std::size_t size) {
        return Bytes(good.begin(), good.begin() + size);
    };
    const auto system = [&](std::function<void(std::span<std::uint8_t>)> edit) {
        return with_system_edit(good, edit);
    };
    // The texture structure's offset in the sample's system segment (its list's one pointer).
    const auto texture_field = [&](std::size_t at, std::uint64_t value, std::size_t width) {
        // Pointers in the segment are addresses counted from kSystemBase. The word at 0x30 leads
        // to the list, whose first entry leads to the texture structure, and the base is taken off
        // at each step to get an offset. The value is written lowest byte first: 99 in 4 bytes
        // becomes 63 00 00 00 in hex.
        return system([=](std::span<std::uint8_t> s) {
            const std::uint64_t texture =
                load<std::uint64_t>(s, load<std::uint64_t>(s, 0x30) - kSystemBase) - kSystemBase;
            for (std::size_t i = 0; i < width; ++i)
                s[texture + at + i] = std::uint8_t(value >> (8 * i));
        });
    };
    Bytes flipped = good;
    // Byte 40 lies past the 16-byte header, 24 bytes into the compressed data, and XOR with 0xFF
    // is sure to change it.
    flipped[40] ^= 0xFF;
    struct Case {
        std::string what;
        Bytes file;
        std::string reason;
    };
    // The graphics segment is 0x40000 bytes. Data set to start at 0x40000 is just outside it,
    // while data at 0x30000 starts inside with 0x10000 bytes left and runs over the end, so the
    // two need different reasons. Adding 1 << 17 declares one more page than the data fills, hence
    // "cut short".
    const std::vector<Case> cases = {
        {"empty", {}, "cut short"},
        {"inside the header", truncated(10), "cut short"},
        {"the header alone", truncated(16), "cut short"},
        {"half the data", truncated(good.size() / 2), "cut short"},
        {"one byte short", truncated(good.size() - 1), "cut short"},
        {"another magic", header_word(0, 0x12345678), "not a texture dictionary"},
        {"escrow", header_word(0, kEncryptedMagic), "encrypted"},
        {"Enhanced", header_word(4, 5), "\"Enhanced\" layout"},
        {"a drawable", header_word(4, 165), "version 165"},
        {"more graphics pages",
         header_word(12, read_header(std::span(good).first<16>()).graphics_flags + (1u << 17)),
         "cut short"},
        {"no graphics pages", header_word(12, 0xD0000000), "more than the pages"},
        {"no system pages", header_word(8, 0), "no room"},
        {"vast pages", header_word(12, 0xD000000F | (127u << 17)), "more pages than a resource"},
        {"damaged deflate", flipped, "damaged"},
        {"keys and textures differ", system([](auto s) { store<std::uint16_t>(s, 0x28, 2); }),
         "keys for"},
        {"texture list outside", system([](auto s) { store<std::uint64_t>(s, 0x30, 0x50100000); }),
         "outside its segment"},
        {"texture list in graphics",
         system([](auto s) { store<std::uint64_t>(s, 0x30, kGraphicsBase); }),
         "outside its segment"},
        {"name outside", texture_field(0x28, 0x5FFFFFFF, 8), "outside its segment"},
        {"name without end", system([](auto s) {
             const std::uint64_t texture =
                 load<std::uint64_t>(s, load<std::uint64_t>(s, 0x30) - kSystemBase) - kSystemBase;
             // The name now starts on the segment's last byte, which is made an 'x', so no
             // terminating null comes before the end and the reader must stop there.
             store<std::uint64_t>(s, texture + 0x28, kSystemBase + s.size() - 1);
             s[s.size() - 1] = 'x';
         }),
         "does not end"},
        {"width 0", texture_field(0x50, 0, 2), "size of 0"},
        {"unknown format", texture_field(0x58, 99, 4), "pixel format"},
        {"cube map", texture_field(0x5C, 1, 1), "cube map"},
        {"volume", texture_field(0x5C, 3, 1), "volume"},
        {"no levels", texture_field(0x5D, 0, 1), "mip levels"},
        {"too many levels", texture_field(0x5D, 11, 1), "mip levels"},
        {"data outside", texture_field(0x70, kGraphicsBase + 0x40000, 8), "outside its segment"},
        {"data past its page", texture_field(0x70, kGraphicsBase + 0x30000, 8),
         "past the end of its page"},
        {"data in system", texture_field(0x70, kSystemBase, 8), "outside its segment"},
    };
    for (const Case& c : cases) {
        const auto read = read_dictionary(c.file);
        ASSERT_FALSE(read) << c.what;
        // The reason is matched, not just the failure, so a file refused by some other check than
        // the intended one fails the test.
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.what << ": " << read.error();
    }
}

TEST(Reader, NamesTheFileInItsErrors) {
    testing::TempFolder folder;
    // Four bytes are shorter than the 16-byte header, so the read fails at once.
    testing::write_file(folder / "broken.ytd", "RSC7");
    const auto read = read_dictionary_file(folder / "broken.ytd");
    ASSERT_FALSE(read);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the path.
    EXPECT_EQ(read.error().rfind((folder / "broken.ytd").string() + ": ", 0), 0u) << read.error();
}

#ifndef _WIN32
// A large file named .ytd is not read whole (its memory would be the file's size): a file that
// is no dictionary is told from its header, a dictionary followed by far more than its pages
// can have been compressed to is read up to that. Sparse files of 64 GiB, more than the machine
// holds.
TEST(Reader, ReadsNoMoreOfAFileThanItsHeaderDeclares) {
    testing::TempFolder folder;
    const Bytes squaremap = sample_bytes("Project-Sloth_ps-hud_squaremap.ytd");
    struct Case {
        std::string what;
        std::string start;
        std::string reason;  // empty: read as the sample
    };
    const std::vector<Case> cases = {
        {"a video named .ytd", "\x1A\x45\xDF\xA3 matroska", "not a texture dictionary"},
        {"a dictionary and zeros", std::string(squaremap.begin(), squaremap.end()), ""},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / "big.ytd";
        testing::write_file(file, c.start);
        // Growing the file adds zeros after the start written above. The shift is done in 64 bits
        // because 64 << 30 does not fit in an int.
        fs::resize_file(file, std::uint64_t{64} << 30);
        // Both readers are tried, since the full one and the summary one must each keep from
        // loading the whole file.
        for (const bool summary : {false, true}) {
            const auto read =
                summary ? read_dictionary_summary_file(file) : read_dictionary_file(file);
            if (c.reason.empty()) {
                ASSERT_TRUE(read) << c.what << ": " << read.error();
                ASSERT_EQ(read->textures.size(), 1u);
                EXPECT_EQ(read->textures[0].name, "radarmasksm");
            } else {
                ASSERT_FALSE(read) << c.what;
                EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
            }
        }
    }
}
#endif

// Tools that sized levels below 4x4 too small left one texture's last levels running into the
// next texture's data; the game reads those bytes, and so does the reader.
TEST(Reader, ReadsLevelsThatRunIntoTheNextTexture) {
    const Dictionary plates = sample("zapprr_republic-core_plates.ytd");
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // The spans are built from the offsets the reader reports, so an overlap here means it kept
    // the data as the file places it instead of refusing it.
    for (const DictionaryTexture& texture : plates.textures) {
        spans.emplace_back(texture.data.offset, texture.data.offset + texture.data.size);
    }
    // Sorted by start, neighbours show the overlaps, and each true comparison adds 1. The writer's
    // own layouts in the PageRule test must have none; here at least one is required.
    std::sort(spans.begin(), spans.end());
    std::size_t overlapping = 0;
    for (std::size_t i = 1; i < spans.size(); ++i)
        overlapping += spans[i - 1].second > spans[i].first;
    EXPECT_GT(overlapping, 0u);
}

// ---- names and DDS files ------------------------------------------------------------------

TEST(SafeNames, MakeNamesEverySystemHolds) {
    // Replacement is one for one, so "trailing. " loses its dot and space to two underscores.
    // Names that Windows reserves for devices get a leading underscore, in either case and before
    // an extension too, while "console" merely starts like one. The byte 0xFF cannot occur in
    // UTF-8 and is replaced, but a proper "ü" stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"paint", "paint"},        {"Belt_1", "Belt_1"},      {"a/b\\c", "a_b_c"},
        {"what?*", "what__"},      {"tab\there", "tab_here"}, {"trailing. ", "trailing__"},
        {"", "texture"},           {"..", "texture"},         {"CON", "_CON"},
        {"com1.old", "_com1.old"}, {"console", "console"},    {std::string("bad\xFF", 4), "bad_"},
        {"ümlaut", "ümlaut"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(safe_file_name(name), expected) << name;
    // A bound in bytes that leaves room for an extension or a suffix within the 255 that common
    // file systems allow.
    EXPECT_LE(safe_file_name(std::string(300, 'x')).size(), 200u);
}

TEST(DdsFiles, EveryFormatReadsBackAsItWasWritten) {
    for (const FormatFacts& facts : texture_formats()) {
        // Width and height differ so that a swap of the two would show. No data is given, as the
        // facts are read from the header alone.
        const DictionaryTexture texture = new_texture("t", facts.format, 64, 32, 3, {});
        const Bytes header = dds_header_for(texture);
        const auto read = read_dds_facts(header);
        ASSERT_TRUE(read) << facts.name << ": " << read.error();
        EXPECT_EQ(read->format, facts.format) << facts.name;
        EXPECT_EQ(read->width, 64u);
        EXPECT_EQ(read->height, 32u);
        EXPECT_EQ(read->levels, 3u);
        // The header's length depends on the format, so the offset is compared with the real size
        // instead of a fixed number.
        EXPECT_EQ(read->data_offset, header.size());
    }
}

TEST(DdsFiles, CubeMapsAndArraysAreRefused) {
    Bytes cube = dds_header_for(new_texture("t", TextureFormat::kDxt1, 8, 8, 1, {}));
    // In a DDS file the second capabilities word is at 112: 0x200 marks a cube map and 0xFC00 its
    // six faces.
    store<std::uint32_t>(cube, 112, 0x200 | 0xFC00);
    EXPECT_FALSE(read_dds_facts(cube));
    // BC7 is used because it needs the extended DDS header, which follows the first 128 bytes and
    // holds the array size at 140; 6 makes it an array.
    Bytes array = dds_header_for(new_texture("t", TextureFormat::kBc7, 8, 8, 1, {}));
    store<std::uint32_t>(array, 140, 6);
    const auto read = read_dds_facts(array);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("array"), std::string::npos);
}

TEST(DdsFiles, FormatsADictionaryDoesNotHoldAreLeftToConversion) {
    Bytes rgb = dds_header_for(new_texture("t", TextureFormat::kX8R8G8B8, 8, 8, 1, {}));
    // The bit count at 88 drops from 32 to 24. Unlike a cube map, this must read without an error
    // but with no format set, so the caller can tell a file to convert from one to refuse.
    store<std::uint32_t>(rgb, 88, 24);  // 24-bit RGB
    const auto read = read_dds_facts(rgb);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->format);
}

}  // namespace
}  // namespace texmint::ytd
