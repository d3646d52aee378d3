#include "ytd/dds_file.h"

#include "ytd/bytes.h"

namespace texmint::ytd {
namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::size_t kHeaderSize = 128;      // the magic and the 124-byte header
constexpr std::size_t kDx10Size = 20;
constexpr std::uint32_t kDx10 = fourcc("DX10");

// Header flags and caps.
constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8,
                        kPixelFormat = 0x1000, kMipMapCount = 0x20000, kLinearSize = 0x80000,
                        kDepth = 0x800000;
constexpr std::uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr std::uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;
constexpr std::uint32_t kFourCcFlag = 0x4;
constexpr std::uint32_t kDimensionTexture2D = 3, kMiscTextureCube = 0x4;

}  // namespace

ByteBuffer dds_file_for(const DictionaryTexture& texture) {
    ByteBuffer bytes = dds_header_for(texture);
    const auto data = texture.data.span();
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

ByteBuffer dds_header_for(const DictionaryTexture& texture) {
    const FormatFacts& facts = facts_of(texture.format);
    const bool dx10 = texture.format == TextureFormat::kBc7;
    ByteBuffer header(kHeaderSize + (dx10 ? kDx10Size : 0), 0);
    const std::span<std::uint8_t> h(header);
    const bool blocks = is_block_compressed(texture.format);
    store<std::uint32_t>(h, 0, kMagic);
    store<std::uint32_t>(h, 4, 124);
    store<std::uint32_t>(
        h, 8,
        kCaps | kHeight | kWidth | kPixelFormat | kMipMapCount | (blocks ? kLinearSize : kPitch));
    store<std::uint32_t>(h, 12, texture.height);
    store<std::uint32_t>(h, 16, texture.width);
    store<std::uint32_t>(h, 20,
                         blocks ? static_cast<std::uint32_t>(
                                      level_bytes(texture.format, texture.width, texture.height))
                                : texture.width * facts.pixel_bytes);
    store<std::uint32_t>(h, 28, texture.levels);
    // The pixel format at 76.
    store<std::uint32_t>(h, 76, 32);
    store<std::uint32_t>(h, 80, facts.dds.flags);
    store<std::uint32_t>(h, 84, facts.dds.fourcc);
    store<std::uint32_t>(h, 88, facts.dds.bits);
    store<std::uint32_t>(h, 92, facts.dds.red);
    store<std::uint32_t>(h, 96, facts.dds.green);
    store<std::uint32_t>(h, 100, facts.dds.blue);
    store<std::uint32_t>(h, 104, facts.dds.alpha);
    store<std::uint32_t>(h, 108,
                         kCapsTexture | (texture.levels > 1 ? kCapsMipMap | kCapsComplex : 0));
    if (dx10) {
        store<std::uint32_t>(h, 128, facts.dxgi);
        store<std::uint32_t>(h, 132, kDimensionTexture2D);
        store<std::uint32_t>(h, 140, 1);  // one element
    }
    return header;
}

Result<DdsFacts> read_dds_facts(std::span<const std::uint8_t> head) {
    if (head.size() < kHeaderSize || load<std::uint32_t>(head, 0) != kMagic ||
        load<std::uint32_t>(head, 4) != 124) {
        return make_error("not a DDS file (or its header is cut short)");
    }
    DdsFacts facts;
    const std::uint32_t flags = load<std::uint32_t>(head, 8);
    facts.height = load<std::uint32_t>(head, 12);
    facts.width = load<std::uint32_t>(head, 16);
    const std::uint32_t depth = load<std::uint32_t>(head, 24);
    const std::uint32_t mips = load<std::uint32_t>(head, 28);
    facts.levels = (flags & kMipMapCount) && mips > 0 ? mips : 1;
    const std::uint32_t caps2 = load<std::uint32_t>(head, 112);
    if (caps2 & kCaps2CubeMap) return make_error("a cube map; a dictionary holds 2D textures only");
    if ((caps2 & kCaps2Volume) || ((flags & kDepth) && depth > 1)) {
        return make_error("a volume texture; a dictionary holds 2D textures only");
    }
    DdsPixelFormat pixel_format{load<std::uint32_t>(head, 80), load<std::uint32_t>(head, 84),
                                load<std::uint32_t>(head, 88), load<std::uint32_t>(head, 92),
                                load<std::uint32_t>(head, 96), load<std::uint32_t>(head, 100),
                                load<std::uint32_t>(head, 104)};
    facts.data_offset = kHeaderSize;
    if ((pixel_format.flags & kFourCcFlag) && pixel_format.fourcc == kDx10) {
        if (head.size() < kHeaderSize + kDx10Size)
            return make_error("its DX10 header is cut short");
        facts.data_offset += kDx10Size;
        const std::uint32_t dimension = load<std::uint32_t>(head, 132);
        if (load<std::uint32_t>(head, 136) & kMiscTextureCube) {
            return make_error("a cube map; a dictionary holds 2D textures only");
        }
        if (dimension == 4)
            return make_error("a volume texture; a dictionary holds 2D textures only");
        if (load<std::uint32_t>(head, 140) > 1) {
            return make_error("a texture array; a dictionary holds single 2D textures only");
        }
        facts.format = format_with_dxgi(load<std::uint32_t>(head, 128));
    } else {
        facts.format = format_of_dds(pixel_format);
    }
    if (facts.width == 0 || facts.height == 0) return make_error("its header gives a size of 0");
    return facts;
}

Result<std::optional<DdsTexture>> read_dds_texture(std::shared_ptr<const ByteBuffer> file) {
    const auto facts = read_dds_facts(*file);
    if (!facts) return facts.failure();
    if (!facts->format) return std::optional<DdsTexture>{};
    if (facts->width > 0xFFFF || facts->height > 0xFFFF) {
        return make_error("it is " + std::to_string(facts->width) + "x" +
                          std::to_string(facts->height) + "; a dictionary holds sides up to 65535");
    }
    if (facts->levels > most_levels(facts->width, facts->height)) {
        return make_error("its header gives more mip levels than its size allows");
    }
    const std::uint64_t bytes =
        chain_bytes(*facts->format, facts->width, facts->height, facts->levels);
    if (file->size() < facts->data_offset || file->size() - facts->data_offset < bytes) {
        return make_error("the file is cut short: its levels need " + std::to_string(bytes) +
                          " bytes of data");
    }
    DdsTexture texture{facts->width,
                       facts->height,
                       facts->levels,
                       *facts->format,
                       {std::move(file), facts->data_offset, static_cast<std::size_t>(bytes)}};
    return std::optional<DdsTexture>(std::move(texture));
}

}  // namespace texmint::ytd
