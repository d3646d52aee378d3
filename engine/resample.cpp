#include "resample.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>
#include "ascii.h"

namespace texmint::engine {
namespace {

float box(float x) {
    return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f;
}
float tent(float x) {
    return std::max(0.0f, 1.0f - std::fabs(x));
}
// Catmull-Rom (a = -0.5): sharp, interpolating, the usual "bicubic".
float catmull_rom(float x) {
    x = std::fabs(x);
    if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
    if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
    return 0.0f;
}

struct FilterInfo {
    std::string_view name;
    Filter filter;
    float (*kernel)(float);  // nullptr: nearest texel
    float support;
};
// LINEAR and TRIANGLE are both the tent; FANT and BOX both average the covered area.
constexpr std::array<FilterInfo, 6> kFilters = {{
    {"POINT", Filter::kPoint, nullptr, 0.0f},
    {"LINEAR", Filter::kLinear, tent, 1.0f},
    {"CUBIC", Filter::kCubic, catmull_rom, 2.0f},
    {"FANT", Filter::kFant, box, 0.5f},
    {"BOX", Filter::kBox, box, 0.5f},
    {"TRIANGLE", Filter::kTriangle, tent, 1.0f},
}};

const FilterInfo& info_of(Filter filter) {
    return *std::find_if(kFilters.begin(), kFilters.end(),
                         [&](const FilterInfo& f) { return f.filter == filter; });
}

Taps nearest_tap(std::uint32_t i, float scale, std::uint32_t source_size) {
    const auto j = static_cast<std::uint32_t>(std::floor((i + 0.5f) * scale));
    return {std::min(j, source_size - 1), {1.0f}};
}

std::vector<Taps> taps_for(std::uint32_t source_size, std::uint32_t size, const FilterInfo& f) {
    const float scale = float(source_size) / float(size);
    const float stretch = std::max(1.0f, scale);
    const float reach = f.support * stretch;
    std::vector<Taps> all(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        if (!f.kernel) {
            all[i] = nearest_tap(i, scale, source_size);
            continue;
        }
        const float centre = (i + 0.5f) * scale - 0.5f;
        const int lo = int(std::floor(centre - reach)), hi = int(std::ceil(centre + reach));
        const int last = int(source_size) - 1;
        Taps taps{std::uint32_t(std::clamp(lo, 0, last)), {}};
        taps.weights.assign(std::clamp(hi, 0, last) - taps.first + 1, 0.0f);
        float total = 0.0f;
        for (int j = lo; j <= hi; ++j) {
            const float w = f.kernel((j - centre) / stretch);
            taps.weights[std::clamp(j, 0, last) - taps.first] += w;
            total += w;
        }
        if (total == 0.0f) {  // a box narrower than the texel spacing hit nothing
            all[i] = nearest_tap(i, scale, source_size);
            continue;
        }
        for (float& w : taps.weights) w /= total;
        all[i] = std::move(taps);
    }
    return all;
}

// Per texel: alpha-weighted colour (3), alpha, plain colour (3), padding.
constexpr int kLanes = 8;

void accumulate_row(const std::uint8_t* row, float weight, std::uint32_t width, float* acc) {
    constexpr float kToUnit = 1.0f / 255.0f;
    for (std::uint32_t x = 0; x < width; ++x, row += 4, acc += kLanes) {
        const float a = row[3] * kToUnit * weight;
        const float r = row[0], g = row[1], b = row[2];
        acc[0] += a * r, acc[1] += a * g, acc[2] += a * b, acc[3] += a;
        acc[4] += weight * r, acc[5] += weight * g, acc[6] += weight * b;
    }
}

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

void resolve_texel(const float* sum, std::uint8_t* out) {
    // Below this alpha the weighted colour is noise; the plain average serves instead.
    constexpr float kVisible = 0.5f / 255.0f;
    const float a = sum[3];
    for (int c = 0; c < 3; ++c) out[c] = to_byte(a > kVisible ? sum[c] / a : sum[4 + c]);
    out[3] = to_byte(a * 255.0f);
}

void filter_rows(const Image& source, Image& out, const std::vector<Taps>& columns,
                 const std::vector<Taps>& rows, std::uint32_t first_row, std::uint32_t end_row) {
    std::vector<float> acc(std::size_t{source.width} * kLanes);
    const std::size_t source_stride = std::size_t{source.width} * 4;
    for (std::uint32_t y = first_row; y < end_row; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const Taps& vertical = rows[y];
        for (std::size_t k = 0; k < vertical.weights.size(); ++k) {
            if (vertical.weights[k] == 0.0f) continue;
            const std::uint8_t* row = source.rgba.data() + (vertical.first + k) * source_stride;
            accumulate_row(row, vertical.weights[k], source.width, acc.data());
        }
        std::uint8_t* target = out.rgba.data() + std::size_t{y} * out.width * 4;
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const Taps& horizontal = columns[x];
            float sum[kLanes] = {};
            for (std::size_t k = 0; k < horizontal.weights.size(); ++k) {
                const float* texel = acc.data() + (horizontal.first + k) * kLanes;
                const float w = horizontal.weights[k];
                for (int lane = 0; lane < 7; ++lane) sum[lane] += w * texel[lane];
            }
            resolve_texel(sum, target + std::size_t{x} * 4);
        }
    }
}

}  // namespace

std::optional<Filter> filter_named(std::string_view name) {
    for (const auto& f : kFilters) {
        if (equal_ignoring_case(name, f.name)) {
            return f.filter;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> filter_names() {
    std::vector<std::string_view> names;
    for (const auto& f : kFilters) names.push_back(f.name);
    return names;
}

std::string_view name_of(Filter filter) {
    return info_of(filter).name;
}

std::vector<Taps> resampling_taps(std::uint32_t source_size, std::uint32_t size, Filter filter) {
    assert(source_size > 0 && size > 0);
    return taps_for(source_size, size, info_of(filter));
}

HalvingTaps halving_taps(Filter filter) {
    // Any even size far from the edges gives the interior weights.
    constexpr std::uint32_t kSize = 64, kAt = kSize / 4;
    const Taps taps = taps_for(kSize, kSize / 2, info_of(filter))[kAt];
    HalvingTaps halving{static_cast<int>(taps.first) - static_cast<int>(2 * kAt), taps.weights};
    // Kernels that vanish at the ends of their reach leave zero weights there.
    while (halving.weights.size() > 1 && halving.weights.back() == 0.0f) halving.weights.pop_back();
    while (halving.weights.size() > 1 && halving.weights.front() == 0.0f) {
        halving.weights.erase(halving.weights.begin());
        ++halving.first_offset;
    }
    return halving;
}

Image resize(const Image& source, std::uint32_t width, std::uint32_t height, Filter filter,
             ThreadPool* pool) {
    assert(source.width > 0 && source.height > 0 && width > 0 && height > 0);
    const FilterInfo& f = info_of(filter);
    const auto columns = taps_for(source.width, width, f);
    const auto rows = taps_for(source.height, height, f);
    Image out = make_image(width, height);
    constexpr std::uint32_t kRowsPerTask = 16;
    const std::uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    const auto work = [&](std::uint32_t task) {
        filter_rows(source, out, columns, rows, task * kRowsPerTask,
                    std::min(height, (task + 1) * kRowsPerTask));
    };
    if (pool) {
        pool->for_each(tasks, work);
    } else {
        for (std::uint32_t task = 0; task < tasks; ++task) work(task);
    }
    return out;
}

}  // namespace texmint::engine
