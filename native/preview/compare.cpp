/*
 * Measures how far each level of a DDS result is from its source, in decibels. compare_textures
 * reads both files, then walks the levels from the largest down, keeping a Reference: the source
 * averaged to the current level's size, from which the next level's is made. Texels are averaged
 * as light or as vectors, as the result's channels demand, and measure turns them back into stored
 * values just before it takes the difference. Pictures, when asked for, are stored in the same
 * pass from the same decoded texels.
 */
#include "preview/compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "intake/pixel_stats.h"
#include "platform/system.h"
#include "platform/text.h"
#include "preview/cache.h"
#include "preview/dds_levels.h"
#include "preview/render.h"
#include "runner/work_folders.h"

namespace texmint::preview {

namespace fs = std::filesystem;

namespace {

// A source texel as a level is measured against it: for colour, linear light times alpha
// (three) and alpha, 0 to 1; for a normal map's x and y, the vector (three, -1 to 1) and its
// length. Averages of either stay meaningful: light adds up, and so do vectors, whose averaged
// length says how long their average is to be.
using Texel = std::array<float, 4>;

// The sRGB decoding curve for the 256 possible bytes, so that no power is computed per texel. A
// stored 128 is 0.502, above the straight part of the curve, and decodes to about 0.216; a stored
// 10 is 0.039, on the straight part, and is just divided by 12.92.
struct LinearTable {
    std::array<float, 256> decode{};
    LinearTable() {
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            decode[i] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
    }
};

// The table is built at the first call and shared afterwards; the language makes that first
// construction happen once even when threads race for it.
const LinearTable& linear() {
    static const LinearTable table;
    return table;
}

// A stored value (0 to 255, not rounded) of linear light.
double encoded(double light) {
    // Averaging and dividing by alpha in floating point can land a hair outside 0 to 1, so the
    // light is clamped before the curve is applied.
    light = std::clamp(light, 0.0, 1.0);
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return v * 255.0;
}

Texel light_texel(const std::uint8_t* t) {
    const float a = t[3] / 255.0f;
    const auto& d = linear().decode;
    return {d[t[0]] * a, d[t[1]] * a, d[t[2]] * a, a};
}

// Dividing by 127.5 and subtracting 1 maps 0 to -1 and 255 to 1. The length travels as a fourth
// value because averaging vectors that point different ways shortens the vector but not the mean
// of their lengths.
Texel vector_texel(const std::uint8_t* t) {
    const float x = t[0] / 127.5f - 1, y = t[1] / 127.5f - 1, z = t[2] / 127.5f - 1;
    return {x, y, z, std::sqrt(x * x + y * y + z * z)};
}

// The source averaged down: width x height texels.
struct Reference {
    std::uint32_t width = 0, height = 0;
    std::vector<Texel> texels;
};

// The share of source cells [i * scale, (i + 1) * scale) that each source index covers.
struct Cover {
    // weights[k] belongs to source index first + k.
    std::uint32_t first = 0;
    std::vector<float> weights;
};

// Splits `from` source indices evenly among `to` cells; neither may be zero. For 5 to 2 the scale
// is 2.5: cell 0 spans 0 to 2.5 with weights 0.4, 0.4, 0.2 from index 0, and cell 1 spans 2.5 to 5
// with 0.2, 0.4, 0.4 from index 2. The weights of a cell add up to 1, apart from rounding. It also
// holds when `to` is larger: from 1 to 2, both cells take index 0 whole.
std::vector<Cover> covers(std::uint32_t from, std::uint32_t to) {
    std::vector<Cover> all(to);
    const double scale = double(from) / double(to);
    for (std::uint32_t i = 0; i < to; ++i) {
        const double lo = i * scale, hi = (i + 1) * scale;
        Cover& c = all[i];
        c.first = static_cast<std::uint32_t>(std::floor(lo));
        // The last index is the one just below the cell's upper edge. Capping it at from - 1 keeps
        // a product rounded slightly upwards from naming a texel past the end.
        const auto last =
            std::min<std::uint32_t>(from - 1, static_cast<std::uint32_t>(std::ceil(hi)) - 1);
        for (std::uint32_t j = c.first; j <= last; ++j) {
            const double overlap = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
            c.weights.push_back(float(std::max(0.0, overlap) / scale));
        }
    }
    return all;
}

// Area averages of a from_width x from_height image (its texels by `fetch(x, y)`).
template <class Fetch>
Reference area_average(std::uint32_t from_width, std::uint32_t from_height, const Fetch& fetch,
                       std::uint32_t width, std::uint32_t height) {
    Reference out{width, height, std::vector<Texel>(std::size_t{width} * height, Texel{})};
    const std::vector<Cover> columns = covers(from_width, width),
                             rows = covers(from_height, height);
    // The average is done in two steps: one source row is first averaged across into `row`, then
    // added to the target row by its vertical weight. A source row that straddles two target rows
    // is averaged for both.
    std::vector<Texel> row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        Texel* target = out.texels.data() + std::size_t{y} * width;
        for (std::size_t k = 0; k < rows[y].weights.size(); ++k) {
            const std::uint32_t sy = rows[y].first + static_cast<std::uint32_t>(k);
            for (std::uint32_t x = 0; x < width; ++x) {
                Texel sum{};
                const Cover& c = columns[x];
                for (std::size_t m = 0; m < c.weights.size(); ++m) {
                    const Texel t = fetch(c.first + static_cast<std::uint32_t>(m), sy);
                    for (int p = 0; p < 4; ++p) sum[p] += c.weights[m] * t[p];
                }
                row[x] = sum;
            }
            const float w = rows[y].weights[k];
            for (std::uint32_t x = 0; x < width; ++x) {
                for (int p = 0; p < 4; ++p) target[x][p] += w * row[x][p];
            }
        }
    }
    return out;
}

// Decibels relative to a peak of 255, capped at kIdenticalPsnr, which also stands in when there is
// no error, since the logarithm would be infinite. A mean squared error of 1 gives about 48.1.
double psnr(double squared_error, double count) {
    if (count <= 0) return kIdenticalPsnr;
    const double mse = squared_error / count;
    if (mse <= 0) return kIdenticalPsnr;
    return std::min(kIdenticalPsnr, 10.0 * std::log10(255.0 * 255.0 / mse));
}

// Squared errors and how much they weigh.
struct Errors {
    // `squared` holds errors already multiplied by their weights, so squared / weight is the
    // weighted mean that psnr works from.
    double squared = 0, weight = 0;
    void add(double error, double w) {
        squared += w * error * error;
        weight += w;
    }
};

// The figures of one decoded level against its reference texels (`ref(x, y)`).
template <class Ref>
void measure(const intake::DecodedImage& level, const Ref& ref, const DdsFormat& format,
             LevelComparison& out) {
    Errors colour, alpha;
    for (std::uint32_t y = 0; y < level.height; ++y) {
        for (std::uint32_t x = 0; x < level.width; ++x) {
            const Texel r = ref(x, y);
            const std::uint8_t* t = level.rgba.data() + (std::size_t{y} * level.width + x) * 4;
            switch (format.colour) {
                case ColourChannels::kRgb:
                    // A fully clear texel has no colour to recover and would divide by zero. The
                    // rest count by their averaged alpha, so a nearly clear texel hardly moves the
                    // figure.
                    if (r[3] > 0) {
                        for (int c = 0; c < 3; ++c) colour.add(encoded(r[c] / r[3]) - t[c], r[3]);
                    }
                    break;
                case ColourChannels::kGrey:
                    if (r[3] > 0) {
                        // The Rec. 709 luminance weights add up to 1 and apply to linear light.
                        // The channels still carry alpha here, so a single division on the next
                        // line removes it.
                        const double luminance = 0.2126 * r[0] + 0.7152 * r[1] + 0.0722 * r[2];
                        colour.add(encoded(luminance / r[3]) - t[0], r[3]);
                    }
                    break;
                case ColourChannels::kNormalXy: {
                    // The average vector at the length of the vectors it averages.
                    const double n =
                        std::sqrt(double(r[0]) * r[0] + double(r[1]) * r[1] + double(r[2]) * r[2]);
                    // For (0.6, 0, 0.8) and (0, 0, 1) the average is (0.3, 0, 0.9), of length
                    // 0.949, while the mean length is 1. Scaling by 1.054 gives x = 0.316, which
                    // is compared as 167.8. Vectors that cancel out have no direction to stretch,
                    // so they keep a scale of 1 instead of dividing by almost zero.
                    const double scale = n > 1e-6 ? r[3] / n : 1.0;
                    for (int c = 0; c < 2; ++c) colour.add((r[c] * scale + 1) * 127.5 - t[c], 1);
                    break;
                }
                case ColourChannels::kNone:
                    break;
            }
            if (format.alpha) alpha.add(r[3] * 255.0 - t[3], 1);
        }
    }
    // Without this test a level whose texels are all clear would get psnr's figure for zero
    // weight, which reads as identical.
    if (colour.weight > 0) out.colour_psnr = psnr(colour.squared, colour.weight);
    if (format.alpha) out.alpha_psnr = psnr(alpha.squared, alpha.weight);
}

// The first bytes decide how the source is read, not its extension. Of a DDS source only the top
// level is used.
Result<intake::DecodedImage> read_source(const std::string& source) {
    const fs::path path = platform::path_from_text(source);
    if (starts_as_dds(path)) {
        Result<DdsLevels> dds = read_dds_levels(path, "The source");
        if (!dds) return dds.failure();
        return decode_level(*dds, 0);
    }
    if (auto image = intake::decode_rgba(path)) return std::move(*image);
    return make_error(
        "The source could not be read for a comparison (PNG, JPEG, TGA, BMP or DDS).");
}

bool exists_at(const fs::path& path) {
    // A status that cannot be read counts as not there; nothing is thrown.
    std::error_code ec;
    return fs::exists(fs::status(path, ec)) && !ec;
}

// The folder of the result's level pictures in the cache (named by its path, size and write
// time).
Result<fs::path> pictures_folder(const std::string& result) {
    const fs::path file = platform::path_from_text(result);
    // The words before the path give these pictures a different key from one made of the bare
    // path. Without a readable stamp the key rests on the text alone.
    const std::string key = preview_key("level pictures of " + result, stamp_of(file));
    Result<fs::path> root = runner::private_temp_area(runner::kPreviewRootName);
    if (!root) return make_error("Could not create preview folder: " + root.error());
    const fs::path folder = *root / key;
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error("Could not create preview folder: " + made.error());
    }
    return folder;
}

}  // namespace

Result<Comparison> compare_textures(const std::string& source, const std::string& result,
                                    bool render, const platform::CancelSource* cancel) {
    if (!exists_at(platform::path_from_text(source)) ||
        !exists_at(platform::path_from_text(result))) {
        return make_error("Texture file was not found.");
    }
    Result<DdsLevels> dds = read_dds_levels(platform::path_from_text(result), "The result");
    if (!dds) return dds.failure();
    Result<intake::DecodedImage> original = read_source(source);
    if (!original) return original.failure();
    std::optional<fs::path> pictures;
    // The folder is made before any level is measured, so a failure here costs no comparison work.
    if (render) {
        Result<fs::path> folder = pictures_folder(result);
        if (!folder) return folder.failure();
        pictures = *folder;
    }
    const DdsFormat& format = dds->format;
    Comparison comparison{source,          result,           format.name, format.colour,
                          original->width, original->height, {}};
    // The result's format decides how the source is read too, since both sides must be in the same
    // terms.
    const bool vectors = format.colour == ColourChannels::kNormalXy;
    const auto source_texel = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* t = original->rgba.data() + (std::size_t{y} * original->width + x) * 4;
        return vectors ? vector_texel(t) : light_texel(t);
    };
    Reference reference;  // the level above's, once it is not the source itself
    for (std::size_t i = 0; i < dds->levels.size(); ++i) {
        const DdsLevel& at = dds->levels[i];
        LevelComparison level{static_cast<std::uint32_t>(i), at.width, at.height, {}, {}, {}};
        const intake::DecodedImage decoded = decode_level(*dds, i);
        // A top level of the source's own size needs no averaging. `reference` stays empty, so
        // level 1 is then averaged straight from the source.
        if (i == 0 && at.width == original->width && at.height == original->height) {
            measure(decoded, source_texel, format, level);
        } else {
            // Each level from the finest average known: the source for the top, else the level
            // above (box averages of box averages are box averages of the source).
            if (reference.texels.empty()) {
                reference = area_average(original->width, original->height, source_texel, at.width,
                                         at.height);
            } else {
                // Moving the old reference out keeps its texels alive for the averaging below, and
                // frees them when this block ends, so at most two references exist at once.
                const Reference above = std::move(reference);
                reference = area_average(
                    above.width, above.height,
                    [&](std::uint32_t x, std::uint32_t y) {
                        return above.texels[std::size_t{y} * above.width + x];
                    },
                    at.width, at.height);
            }
            measure(
                decoded,
                [&](std::uint32_t x, std::uint32_t y) {
                    return reference.texels[std::size_t{y} * reference.width + x];
                },
                format, level);
        }
        if (pictures) {
            // Each level as the comparison decodes it, made once.
            const fs::path image = *pictures / ("level-" + std::to_string(i) + ".png");
            // A picture already there can be reused because the folder's key changes with the
            // result's size and write time. Cancelling is looked at only when a picture has to be
            // made, so it does not stop a comparison without pictures.
            if (!exists_at(image)) {
                if (cancel != nullptr && cancel->cancelled()) {
                    return make_error("This texture could not be previewed.");
                }
                if (Status stored = store_picture(decoded, result, image); !stored) {
                    return stored.failure();
                }
            }
            level.image = platform::path_text_lossy(image);
        }
        comparison.levels.push_back(level);
    }
    return comparison;
}

}  // namespace texmint::preview
