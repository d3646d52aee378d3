#include "intake/probe.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/images.h"

namespace texmint::intake {
namespace {

using namespace testing;

struct Expected {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
};

const Expected kNothing{};
Expected sized(std::uint32_t w, std::uint32_t h, AlphaKnowledge alpha) {
    return {w, h, alpha};
}
const AlphaKnowledge kUnknown = std::nullopt;

struct ProbeCase {
    std::string label;
    std::string ext;
    std::string bytes;
    Expected expected;
};

std::string cut(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// An indexed PNG with the four bytes "tRNS" starting at `offset` (at least 33).
std::string indexed_png_with_trns_at(std::size_t offset) {
    std::string bytes = png(64, 64, 3);
    bytes.resize(offset, 'z');
    return bytes + "tRNS" + std::string(100, 'z');
}

std::vector<ProbeCase> png_cases() {
    const std::string trns = png_chunk("tRNS", std::string(4, '\xFF'));
    const std::string idat = png_chunk("IDAT", "xx");
    return {
        {"png truecolour with alpha", "png", png(256, 128, 6), sized(256, 128, true)},
        {"png grey with alpha", "png", png(1, 2, 4), sized(1, 2, true)},
        {"png truecolour", "png", png(300, 200, 2), sized(300, 200, false)},
        {"png truecolour ignores tRNS", "png", png(300, 200, 2, trns), sized(300, 200, false)},
        {"png grey", "png", png(7, 9, 0), sized(7, 9, false)},
        {"png indexed with tRNS", "png", png(64, 64, 3, png_chunk("PLTE", "abc") + trns),
         sized(64, 64, true)},
        {"png indexed without tRNS", "png", png(64, 64, 3, idat), sized(64, 64, false)},
        {"png indexed, tRNS past 256 KiB", "png",
         png(64, 64, 3, png_chunk("zTXt", std::string(262144, 'z')) + trns), sized(64, 64, false)},
        {"png indexed, tRNS ends at 256 KiB", "png", indexed_png_with_trns_at(262140),
         sized(64, 64, true)},
        {"png indexed, tRNS crosses 256 KiB", "png", indexed_png_with_trns_at(262141),
         sized(64, 64, false)},
        {"png indexed, tRNS across a read boundary", "png", indexed_png_with_trns_at(26 + 8190),
         sized(64, 64, true)},
        {"png indexed, tRNS in the width field", "png", png(0x74524E53, 1, 3),
         sized(0x74524E53, 1, true)},
        {"png unknown colour type", "png", png(5, 6, 5), sized(5, 6, kUnknown)},
        {"png 26 bytes", "png", cut(png(16, 8, 6), 26), sized(16, 8, true)},
        {"png 25 bytes", "png", cut(png(16, 8, 6), 25), kNothing},
        // The content decides, as the engine's reader does.
        {"png holding a jpeg", "png", kJpegStart + kJfif + jpeg_frame(0xC0, 10, 10),
         sized(10, 10, false)},
        {"png holding a dds", "png", dds(16, 8, "DXT5", 0, 0), sized(16, 8, true)},
        {"png holding a bmp", "png", bmp(5, 3, 24), sized(5, 3, false)},
        {"png with a broken signature", "png", "\x89PNX" + png(1, 1, 6).substr(4), kNothing},
        {"png 4294967295 wide", "png", png(0xFFFFFFFF, 1, 2), sized(0xFFFFFFFF, 1, false)},
    };
}

std::vector<ProbeCase> bmp_cases() {
    return {
        {"bmp 24-bit", "bmp", bmp(640, 480, 24), sized(640, 480, false)},
        {"bmp top-down", "bmp", bmp(512, -256, 24), sized(512, 256, false)},
        {"bmp 32-bit", "bmp", bmp(32, 32, 32), sized(32, 32, kUnknown)},
        {"bmp 25-bit field", "bmp", bmp(32, 32, 25), sized(32, 32, kUnknown)},
        {"bmp 8-bit", "bmp", bmp(3, 3, 8), sized(3, 3, false)},
        {"bmp most negative height", "bmp", bmp(1, INT32_MIN, 24), sized(1, 2147483648u, false)},
        {"bmp 30 bytes", "bmp", cut(bmp(4, 5, 24), 30), sized(4, 5, false)},
        {"bmp 29 bytes", "bmp", cut(bmp(4, 5, 24), 29), kNothing},
        {"bmp without BM", "bmp", "XM" + bmp(4, 5, 24).substr(2), kNothing},
    };
}

std::vector<ProbeCase> tga_cases() {
    return {
        {"tga 32 without attribute bits", "tga", tga(128, 64, 32, 0x00), sized(128, 64, true)},
        {"tga 24 with 8 attribute bits", "tga", tga(128, 64, 24, 0x08), sized(128, 64, true)},
        {"tga 24", "tga", tga(128, 64, 24, 0x20), sized(128, 64, false)},
        {"tga 16 without attribute bits", "tga", tga(8, 8, 16, 0x00), sized(8, 8, kUnknown)},
        {"tga 16 with one attribute bit", "tga", tga(8, 8, 16, 0x01), sized(8, 8, true)},
        {"tga 8", "tga", tga(8, 8, 8, 0x00), sized(8, 8, kUnknown)},
        {"tga 17 bytes", "tga", cut(tga(8, 8, 24, 0), 17), kNothing},
    };
}

std::vector<ProbeCase> dds_cases() {
    return {
        {"dds DXT1", "dds", dds(1024, 512, "DXT1", 0, 0), sized(1024, 512, kUnknown)},
        {"dds DXT1 with alpha flags", "dds", dds(4, 4, "DXT1", 1, 0), sized(4, 4, kUnknown)},
        {"dds DXT3", "dds", dds(4, 8, "DXT3", 0, 0), sized(4, 8, true)},
        {"dds DXT5", "dds", dds(256, 256, "DXT5", 0, 0), sized(256, 256, true)},
        {"dds lower-case dxt5", "dds", dds(4, 4, "dxt5", 0, 0), sized(4, 4, false)},
        {"dds uncompressed with alpha pixels", "dds", dds(16, 16, "", 0x41, 0xFF000000),
         sized(16, 16, true)},
        {"dds alpha-only flag", "dds", dds(16, 16, "", 0x2, 0), sized(16, 16, true)},
        {"dds alpha mask alone", "dds", dds(16, 16, "", 0x40, 0xFF), sized(16, 16, true)},
        {"dds uncompressed opaque", "dds", dds(16, 16, "", 0x40, 0), sized(16, 16, false)},
        // A DX10 header: transparency by the DXGI format (the pixels tell for BC1 and BC7).
        {"dds DX10 BC3", "dds", dds_dx10(8, 8, 77), sized(8, 8, true)},
        {"dds DX10 BC2 typeless", "dds", dds_dx10(8, 8, 73), sized(8, 8, true)},
        {"dds DX10 BC7", "dds", dds_dx10(64, 32, 98), sized(64, 32, kUnknown)},
        {"dds DX10 BC1 sRGB", "dds", dds_dx10(8, 8, 72), sized(8, 8, kUnknown)},
        {"dds DX10 BC5", "dds", dds_dx10(8, 8, 83), sized(8, 8, false)},
        {"dds DX10 R8G8B8A8", "dds", dds_dx10(8, 8, 28), sized(8, 8, true)},
        {"dds DX10 B8G8R8A8 sRGB", "dds", dds_dx10(8, 8, 91), sized(8, 8, true)},
        {"dds DX10 B8G8R8X8", "dds", dds_dx10(8, 8, 88), sized(8, 8, false)},
        {"dds DX10 format unknown", "dds", dds_dx10(8, 8, 0), sized(8, 8, kUnknown)},
        {"dds DX10 header cut short", "dds", cut(dds_dx10(8, 8, 77), 147), sized(8, 8, kUnknown)},
        {"dds 127 bytes", "dds", cut(dds(4, 4, "DXT5", 0, 0), 127), kNothing},
        {"dds without magic", "dds", "DDSX" + dds(4, 4, "DXT5", 0, 0).substr(4), kNothing},
    };
}

std::vector<ProbeCase> jpeg_cases() {
    const std::string dqt = jpeg_segment(0xDB, std::string(65, '\x01'));
    const std::string dht = jpeg_segment(0xC4, std::string(28, '\x02'));
    const std::string sos = jpeg_segment(0xDA, std::string(10, '\x00'));
    const std::string big_exif = jpeg_segment(0xE1, std::string(65000, '\xFF'));
    return {
        {"jpeg baseline", "jpg", kJpegStart + kJfif + dqt + jpeg_frame(0xC0, 800, 600) + sos,
         sized(800, 600, false)},
        {"jpeg extension jpeg", "jpeg", kJpegStart + jpeg_frame(0xC1, 8, 16), sized(8, 16, false)},
        {"jpeg progressive", "jpg", kJpegStart + kJfif + dht + jpeg_frame(0xC2, 1920, 1080),
         sized(1920, 1080, false)},
        {"jpeg huffman table is no frame", "jpg", kJpegStart + dht + jpeg_frame(0xCF, 3, 4),
         sized(3, 4, false)},
        {"jpeg segment body full of FF is skipped", "jpg",
         kJpegStart + big_exif + big_exif + jpeg_frame(0xC0, 4000, 3000), sized(4000, 3000, false)},
        {"jpeg fill bytes and markers without length", "jpg",
         kJpegStart + "\xFF\xFF\xFF\x01garbage\xFF\xD3" + jpeg_frame(0xC0, 9, 7),
         sized(9, 7, false)},
        {"jpeg stored zero size", "jpg", kJpegStart + jpeg_frame(0xC0, 0, 0), sized(0, 0, false)},
        {"jpeg scan before frame", "jpg", kJpegStart + kJfif + sos + jpeg_frame(0xC0, 8, 8),
         kNothing},
        {"jpeg end before frame", "jpg", kJpegStart + kJfif + "\xFF\xD9" + jpeg_frame(0xC0, 8, 8),
         kNothing},
        {"jpeg ends before a frame", "jpg", kJpegStart + kJfif + dqt, kNothing},
        {"jpeg frame cut short", "jpg", kJpegStart + cut(jpeg_frame(0xC0, 8, 8), 7), kNothing},
        {"jpeg length below 2", "jpg",
         kJpegStart + std::string("\xFF\xE0\x00\x01", 4) + jpeg_frame(0xC0, 8, 8), kNothing},
        {"jpeg segment longer than the file", "jpg",
         kJpegStart + std::string("\xFF\xE1\xFF\xFF", 4) + "short", kNothing},
        {"jpeg without start of image", "jpg", kJfif + jpeg_frame(0xC0, 8, 8), kNothing},
        {"jpeg holding a png", "jpg", png(8, 8, 6), sized(8, 8, true)},
        {"jpeg holding a tga", "jpg", tga(8, 8, 24, 0), kNothing},
    };
}

std::vector<ProbeCase> all_cases() {
    std::vector<ProbeCase> cases;
    for (auto group : {png_cases(), bmp_cases(), tga_cases(), dds_cases(), jpeg_cases()}) {
        cases.insert(cases.end(), group.begin(), group.end());
    }
    for (const std::string ext : {"png", "jpg", "jpeg", "bmp", "tga", "dds"}) {
        cases.push_back({"zero bytes as " + ext, ext, "", kNothing});
    }
    for (const std::string ext : {"gif", "", "PNG", "webp"}) {
        cases.push_back({"a png under extension '" + ext + "'", ext, png(8, 8, 6), kNothing});
    }
    return cases;
}

TEST(ProbeHeader, ReadsEachFormatByItsRule) {
    TempFolder temp;
    int n = 0;
    for (const ProbeCase& c : all_cases()) {
        const auto file = write_file(temp / ("f" + std::to_string(n++)), c.bytes);
        const HeaderFacts facts = probe_header(file, c.ext);
        EXPECT_EQ(facts.width, c.expected.width) << c.label;
        EXPECT_EQ(facts.height, c.expected.height) << c.label;
        EXPECT_EQ(facts.has_alpha, c.expected.has_alpha) << c.label;
    }
}

// FiveM takes 2D textures here: a cube map, an array or a volume is refused with its reason,
// whatever header says so; a volume of one slice or an array of one is a 2D texture.
TEST(ProbeHeader, RefusesDdsFilesThatAreNo2DTexture) {
    struct Case {
        std::string label;
        std::string bytes;
        std::optional<std::string> refused;
    };
    const std::string dxt5 = dds(16, 16, "DXT5", 0, 0);
    const std::vector<Case> cases = {
        {"legacy 2D", dxt5, std::nullopt},
        {"legacy cube map", dds_caps2(dxt5, 0x200 | 0xFC00),
         "A cube map: FiveM takes 2D textures here."},
        {"legacy volume", dds_caps2(dxt5, 0x200000, 8),
         "A volume texture of 8 slices: FiveM takes 2D textures here."},
        {"legacy volume of one slice", dds_caps2(dxt5, 0x200000, 1), std::nullopt},
        {"DX10 2D", dds_dx10(16, 16, 77), std::nullopt},
        {"DX10 cube map", dds_dx10(16, 16, 77, 3, 0x4, 1),
         "A cube map: FiveM takes 2D textures here."},
        {"DX10 array", dds_dx10(16, 16, 98, 3, 0, 6),
         "A texture array of 6 textures: FiveM takes 2D textures here."},
        {"DX10 array of one", dds_dx10(16, 16, 98, 3, 0, 1), std::nullopt},
        {"DX10 volume", dds_dx10(16, 16, 28, 4, 0, 1, 4),
         "A volume texture of 4 slices: FiveM takes 2D textures here."},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        const auto file = write_file(temp / "t.dds", c.bytes);
        const HeaderFacts facts = probe_header(file, "dds");
        EXPECT_EQ(facts.refused, c.refused) << c.label;
        EXPECT_EQ(facts.width, 16u) << c.label;
    }
}

// A JPEG frame header that claims more than the file can hold (the engine reads no Huffman-
// coded file with less than a bit per block) is refused, its size still told; an arithmetic-
// coded frame has no such floor.
TEST(ProbeHeader, RefusesAJpegFarTooSmallForItsStatedSize) {
    TempFolder temp;
    const std::string padding = jpeg_segment(0xE1, std::string(1000, 'p'));
    struct Case {
        std::uint8_t marker;
        std::uint16_t side;
        bool refused;
    };
    for (const Case c : {Case{0xC0, 16384, true}, Case{0xC2, 16384, true}, Case{0xC9, 16384, false},
                         Case{0xC0, 1024, false}, Case{0xC0, 2048, true}}) {
        const auto file = write_file(temp / "big.jpg",
                                     kJpegStart + padding + jpeg_frame(c.marker, c.side, c.side));
        const HeaderFacts facts = probe_header(file, "jpg");
        EXPECT_EQ(facts.width, c.side);
        EXPECT_EQ(facts.refused.has_value(), c.refused) << int(c.marker) << " " << c.side;
    }
    const auto file = write_file(temp / "big.jpg", kJpegStart + jpeg_frame(0xC0, 16384, 16384));
    EXPECT_EQ(probe_header(file, "jpg").refused,
              "The file is far too small for its stated size of 16384x16384 (truncated?).");
}

TEST(ProbeHeader, AMissingFileOrAFolderGivesNothingKnown) {
    TempFolder temp;
    for (const std::string ext : {"png", "jpg", "bmp", "tga", "dds"}) {
        for (const auto& path : {temp / "missing", temp.path()}) {
            const HeaderFacts facts = probe_header(path, ext);
            EXPECT_FALSE(facts.width || facts.height || facts.has_alpha) << ext << " " << path;
        }
    }
}

}  // namespace
}  // namespace texmint::intake
