#include "preview/compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "intake/pixel_stats.h"
#include "platform/system.h"
#include "platform/text.h"
#include "preview/cache.h"
#include "preview/dds_levels.h"
#include "preview/render.h"
#include "runner/engine.h"
#include "runner/work_folders.h"

namespace texmint::preview {

namespace fs = std::filesystem;

namespace {

using Texel = std::array<float, 4>;  // linear light times alpha (three), alpha: 0 to 1

struct LinearTable {
    std::array<float, 256> decode{};
    LinearTable() {
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            decode[i] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
    }
};

const LinearTable& linear() {
    static const LinearTable table;
    return table;
}

// A stored value (0 to 255, not rounded) of linear light.
double encoded(double light) {
    light = std::clamp(light, 0.0, 1.0);
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return v * 255.0;
}

// The source averaged down: width x height texels.
struct Reference {
    std::uint32_t width = 0, height = 0;
    std::vector<Texel> texels;
};

Texel texel_of(const std::uint8_t* t) {
    const float a = t[3] / 255.0f;
    const auto& d = linear().decode;
    return {d[t[0]] * a, d[t[1]] * a, d[t[2]] * a, a};
}

// The share of source cells [i * scale, (i + 1) * scale) that each source index covers.
struct Cover {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

std::vector<Cover> covers(std::uint32_t from, std::uint32_t to) {
    std::vector<Cover> all(to);
    const double scale = double(from) / double(to);
    for (std::uint32_t i = 0; i < to; ++i) {
        const double lo = i * scale, hi = (i + 1) * scale;
        Cover& c = all[i];
        c.first = static_cast<std::uint32_t>(std::floor(lo));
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

double psnr(double squared_error, double count) {
    if (count <= 0) return kIdenticalPsnr;
    const double mse = squared_error / count;
    if (mse <= 0) return kIdenticalPsnr;
    return std::min(kIdenticalPsnr, 10.0 * std::log10(255.0 * 255.0 / mse));
}

// The figures of one decoded level against its reference texels (`ref(x, y)`).
template <class Ref>
void measure(const intake::DecodedImage& level, const Ref& ref, bool with_alpha,
             LevelComparison& out) {
    double colour_error = 0, colour_weight = 0, alpha_error = 0;
    for (std::uint32_t y = 0; y < level.height; ++y) {
        for (std::uint32_t x = 0; x < level.width; ++x) {
            const Texel r = ref(x, y);
            const std::uint8_t* t = level.rgba.data() + (std::size_t{y} * level.width + x) * 4;
            const double a = r[3];
            if (a > 0) {
                for (int c = 0; c < 3; ++c) {
                    const double e = encoded(r[c] / a) - t[c];
                    colour_error += a * e * e;
                }
                colour_weight += 3 * a;
            }
            const double e = a * 255.0 - t[3];
            alpha_error += e * e;
        }
    }
    if (colour_weight > 0) out.colour_psnr = psnr(colour_error, colour_weight);
    if (with_alpha) out.alpha_psnr = psnr(alpha_error, double(level.width) * level.height);
}

Result<intake::DecodedImage> read_source(const std::string& source) {
    const fs::path path = platform::path_from_text(source);
    if (auto image = intake::decode_rgba(path)) return std::move(*image);
    if (auto dds = read_dds_levels(path)) return decode_level(*dds, 0);
    return make_error(
        "The source could not be read for a comparison (PNG, JPEG, TGA, BMP, or "
        "a DDS file in DXT1, DXT5 or 32-bit RGBA).");
}

bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec)) && !ec;
}

// Each level's PNG, rendered by the engine from a DDS file of that level alone, in one cache
// folder for the result (named by its path, size and write time).
Status render_levels(const std::string& result, const DdsLevels& dds, Comparison& comparison,
                     const platform::CancelSource* cancel) {
    Result<fs::path> engine = runner::locate_engine();
    if (!engine) return engine.failure();
    const fs::path file = platform::path_from_text(result);
    const std::string key = preview_key("levels of " + result, stamp_of(file));
    Result<fs::path> root = runner::private_temp_area(runner::kPreviewRootName);
    if (!root) return make_error("Could not create preview folder: " + root.error());
    const fs::path folder = *root / key;
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error("Could not create preview folder: " + made.error());
    }
    for (LevelComparison& level : comparison.levels) {
        const std::string stem = "level-" + std::to_string(level.level);
        const fs::path image = folder / (stem + ".png");
        if (!exists_at(image)) {
            // The level's file goes into a work folder, removed when done (or by the next run).
            const Result<runner::WorkFolder> work = runner::create_work_folder(result);
            if (!work) return work.failure();
            const fs::path alone = work->path() / (stem + ".dds");
            const std::vector<std::uint8_t> bytes = single_level_file(dds, level.level);
            {
                std::ofstream out(alone, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
                if (!out.flush()) return make_error("Could not write the level to preview.");
            }
            const Status rendered =
                render_into(*engine, platform::path_text_lossy(alone), image, {}, cancel);
            if (!rendered) return rendered.failure();
        }
        level.image = platform::path_text_lossy(image);
    }
    return Done{};
}

}  // namespace

Result<Comparison> compare_textures(const std::string& source, const std::string& result,
                                    bool render, const platform::CancelSource* cancel) {
    if (!exists_at(platform::path_from_text(source)) ||
        !exists_at(platform::path_from_text(result))) {
        return make_error("Texture file was not found.");
    }
    Result<DdsLevels> dds = read_dds_levels(platform::path_from_text(result));
    if (!dds) return dds.failure();
    Result<intake::DecodedImage> original = read_source(source);
    if (!original) return original.failure();
    Comparison comparison{source,          result,           format_name(dds->format),
                          original->width, original->height, {}};
    const bool with_alpha = dds->format != LevelFormat::kBC1;
    const auto source_texel = [&](std::uint32_t x, std::uint32_t y) {
        return texel_of(original->rgba.data() + (std::size_t{y} * original->width + x) * 4);
    };
    Reference reference;  // the level above's, once it is not the source itself
    for (std::size_t i = 0; i < dds->levels.size(); ++i) {
        const DdsLevel& at = dds->levels[i];
        LevelComparison level{static_cast<std::uint32_t>(i), at.width, at.height, {}, {}, {}};
        const intake::DecodedImage decoded = decode_level(*dds, i);
        if (i == 0 && at.width == original->width && at.height == original->height) {
            measure(decoded, source_texel, with_alpha, level);
        } else {
            // Each level from the finest average known: the source for the top, else the level
            // above (box averages of box averages are box averages of the source).
            if (reference.texels.empty()) {
                reference = area_average(original->width, original->height, source_texel, at.width,
                                         at.height);
            } else {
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
                with_alpha, level);
        }
        comparison.levels.push_back(level);
    }
    if (render) {
        if (Status rendered = render_levels(result, *dds, comparison, cancel); !rendered) {
            return rendered.failure();
        }
    }
    return comparison;
}

}  // namespace texmint::preview
