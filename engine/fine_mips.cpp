#include "fine_mips.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "coverage.h"
#include "normal_vectors.h"

namespace texmint::engine {
namespace {

constexpr float kByteToUnit = 1.0f / 255.0f;
constexpr float kWideToUnit = 1.0f / 65535.0f;
constexpr int kAlpha = 3;

std::uint8_t plain_byte(std::uint16_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
}

bool all_opaque(const Image& image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != 255) return false;
    }
    return true;
}

// Splits a level's rows among the pool's threads, or runs them on the caller without one.
template <class Work>
void for_rows(ThreadPool* pool, std::uint32_t height, const Work& work) {
    constexpr std::uint32_t kRowsPerTask = 32;
    const std::uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    const auto task = [&](std::uint32_t t) {
        for (std::uint32_t y = t * kRowsPerTask; y < std::min(height, (t + 1) * kRowsPerTask); ++y)
            work(y);
    };
    if (pool) {
        pool->for_each(tasks, task);
    } else {
        for (std::uint32_t t = 0; t < tasks; ++t) task(t);
    }
}

}  // namespace

FineMips::FineMips(const MipSettings& settings, Filter filter, ThreadPool* pool,
                   const Image& source)
    : settings_(settings), filter_(filter), pool_(pool), opaque_(all_opaque(source)) {
    if (settings.normal_map) {
        layout_ = blue_holds_z(source) ? Layout::kVectors : Layout::kVectorsAndBlue;
    } else {
        layout_ = Layout::kColour;
    }
    if (settings.linear_light && layout_ == Layout::kColour) light_.emplace();
    if (settings.coverage_reference) {
        alpha_cut_ = coverage_threshold(*settings.coverage_reference);
    }
}

bc::Refinement FineMips::refinement() const {
    if (light_) return bc::Refinement::kMeanLight;
    if (layout_ == Layout::kVectors) return bc::Refinement::kUnitLength;
    return bc::Refinement::kNone;
}

// The top level as 0..1 values in the chain's channels: colour (in linear light with -srgb) and
// alpha; or vectors and alpha; or vectors, alpha and blue alone, with the vectors' third component
// rebuilt from red and green.
LevelRows FineMips::rows_of_top(const Image& top) const {
    LevelRows rows{top.width, top.height, layout_ == Layout::kVectorsAndBlue ? 5 : 4, {}};
    const LinearLight* light = light_ ? &*light_ : nullptr;
    const Layout layout = layout_;
    rows.read = [&top, light, layout](std::uint32_t y, float* out) {
        const std::uint8_t* t = top.rgba.data() + std::size_t{y} * top.width * 4;
        for (std::uint32_t x = 0; x < top.width; ++x, t += 4) {
            if (light) {
                for (int c = 0; c < 3; ++c) *out++ = light->decode(t[c]);
            } else {
                for (int c = 0; c < 3; ++c) *out++ = t[c] * kByteToUnit;
            }
            if (layout == Layout::kVectorsAndBlue) {
                out[-1] = implied_z(t[0] * kByteToUnit, t[1] * kByteToUnit);
                *out++ = t[3] * kByteToUnit;
                *out++ = t[2] * kByteToUnit;
            } else {
                *out++ = t[3] * kByteToUnit;
            }
        }
    };
    return rows;
}

void FineMips::write(const WideImage& level, const std::vector<std::uint8_t>* alpha, Image& out) {
    out.width = level.width, out.height = level.height;
    out.rgba.resize(level.texel_count() * 4);
    const int channels = level.channels;
    for_rows(pool_, level.height, [&](std::uint32_t y) {
        const std::uint16_t* in = level.values.data() + std::size_t{y} * level.width * channels;
        std::uint8_t* o = out.rgba.data() + std::size_t{y} * level.width * 4;
        for (std::uint32_t x = 0; x < level.width; ++x, in += channels, o += 4) {
            if (layout_ == Layout::kColour) {
                for (int c = 0; c < 3; ++c)
                    o[c] = light_ ? light_->encode(in[c]) : plain_byte(in[c]);
            } else {
                const auto v = unit_vector_bytes(in[0] * kWideToUnit, in[1] * kWideToUnit,
                                                 in[2] * kWideToUnit);
                o[0] = v[0], o[1] = v[1];
                o[2] = layout_ == Layout::kVectors ? v[2] : plain_byte(in[4]);
            }
            o[3] = alpha ? (*alpha)[in[kAlpha]] : plain_byte(in[kAlpha]);
        }
    });
}

Image FineMips::resized_top(const Image& source, Size size) {
    const bool weighted = layout_ == Layout::kColour && !opaque_;
    wide_ = filter_wide(rows_of_top(source), size.width, size.height, filter_, weighted, pool_);
    Image top;
    write(*wide_, nullptr, top);
    return top;
}

void FineMips::next_level(const Image& above, Image& next) {
    assert(&above != &next && above.width > 0 && above.height > 0);
    // The top level's coverage, counted once and only where it is kept.
    if (settings_.coverage_reference && !coverage_) coverage_ = coverage_of(above, alpha_cut_);
    const bool weighted = layout_ == Layout::kColour && !opaque_;
    const std::uint32_t width = std::max(1u, above.width / 2);
    const std::uint32_t height = std::max(1u, above.height / 2);
    // Every level below the top is the box average of the level above: what linear light, kept
    // coverage and renormalised vectors are exact for. Sides that halve exactly take the 2 x 2
    // kernel; an odd side the box filter's general taps.
    const LevelRows rows = wide_ ? rows_of(*wide_) : rows_of_top(above);
    WideImage level = halves_exactly(above.width, above.height)
                          ? halve_wide(rows, weighted, pool_)
                          : filter_wide(rows, width, height, Filter::kBox, weighted, pool_);
    wide_ = std::move(level);
    if (settings_.coverage_reference) {
        const auto table = coverage_alpha_table(*wide_, kAlpha, *coverage_, alpha_cut_);
        write(*wide_, &table, next);
    } else {
        write(*wide_, nullptr, next);
    }
}

}  // namespace texmint::engine
