// What a texture's pixels say about the mipmaps it needs: how many texels hold unit vectors (a
// normal map), how blue it is, and how many texels are fully clear or fully opaque (a cutout).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace texmint::intake {

struct PixelStats {
    std::uint64_t texels = 0;
    std::uint64_t binary_alpha = 0;  // alpha 0 or 255
    std::uint64_t transparent = 0;   // alpha below 255
    std::uint64_t unit_vectors = 0;  // RGB read as a vector: within 0.1 of unit length, z >= 0
    double blue_sum = 0.0;           // blue of every texel, 0 to 1

    // Adds texels given as RGBA bytes.
    void add(std::span<const std::uint8_t> rgba);

    double binary_alpha_share() const { return share(binary_alpha); }
    double unit_vector_share() const { return share(unit_vectors); }
    double mean_blue() const { return texels == 0 ? 0.0 : blue_sum / double(texels); }

  private:
    double share(std::uint64_t count) const {
        return texels == 0 ? 0.0 : double(count) / double(texels);
    }
};

// The largest image whose pixels are looked at (decoded whole, four bytes a texel).
inline constexpr std::uint64_t kMaxStatsTexels = std::uint64_t{8192} * 8192;

// An image decoded to 8-bit RGBA, rows top to bottom.
struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The file's top level as RGBA (PNG, JPEG, TGA and BMP); nothing when it cannot be read, is of
// another format, or is larger than kMaxStatsTexels.
std::optional<DecodedImage> decode_rgba(const std::filesystem::path& path);

// The statistics of the file's top level, decoded in one pass (PNG, JPEG, TGA, BMP, and DDS in
// the formats dds_texels.h decodes); nothing when the file cannot be read, is of another format
// (DDS in BC4, BC5 or BC7), or is larger than kMaxStatsTexels.
std::optional<PixelStats> pixel_stats(const std::filesystem::path& path);

}  // namespace texmint::intake
