#include "wide_image.h"

#include <algorithm>
#include <cassert>

namespace texmint::engine {
namespace {

// Accumulated planes per texel: with alpha weighting the weighted colour (3), alpha and the
// plain colour (3); otherwise the channels themselves. Padded to eight.
constexpr int kStride = 8;
constexpr float kToUnit = 1.0f / 65535.0f;

// Adds a row's planes, times its weight, to `acc`; the first row of a sum sets them instead.
template <bool kFirst>
inline __attribute__((always_inline)) void accumulate_weighted(const float* row, float w,
                                                               std::uint32_t width, int channels,
                                                               float* acc) {
    for (std::uint32_t x = 0; x < width; ++x, row += channels, acc += kStride) {
        const float a = row[3] * w;
        const float planes[7] = {a * row[0], a * row[1], a * row[2], a,
                                 w * row[0], w * row[1], w * row[2]};
        for (int p = 0; p < 7; ++p) acc[p] = kFirst ? planes[p] : acc[p] + planes[p];
    }
}

template <bool kFirst>
inline __attribute__((always_inline)) void accumulate_plain(const float* row, float w,
                                                            std::uint32_t width, int channels,
                                                            float* acc) {
    for (std::uint32_t x = 0; x < width; ++x, row += channels, acc += kStride) {
        for (int c = 0; c < channels; ++c) acc[c] = kFirst ? w * row[c] : acc[c] + w * row[c];
    }
}

inline __attribute__((always_inline)) std::uint16_t to_wide(float v) {
    return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

inline __attribute__((always_inline)) void resolve(const float* sum, bool weighted, int channels,
                                                   std::uint16_t* out) {
    if (!weighted) {
        for (int c = 0; c < channels; ++c) out[c] = to_wide(sum[c]);
        return;
    }
    // Below this alpha the weighted colour is noise; the plain average serves instead.
    constexpr float kVisible = 0.5f * kToUnit;
    const float a = sum[3];
    for (int c = 0; c < 3; ++c) out[c] = to_wide(a > kVisible ? sum[c] / a : sum[4 + c]);
    out[3] = to_wide(a);
}

struct Job {
    const LevelRows& source;
    WideImage& out;
    const std::vector<Taps>& columns;
    const std::vector<Taps>& rows;
    bool weighted;
};

// The loops are plain float arithmetic that compilers vectorise; where the system can pick a build
// at load time, an AVX2 one runs on CPUs that have it. Built without fused multiply-adds, both give
// the same values. (Clang cannot clone function templates: its builds, the fuzzing ones, take the
// plain build.)
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TEXMINT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TEXMINT_VECTOR_CLONES
#endif

TEXMINT_VECTOR_CLONES void filter_rows(const Job& job, std::uint32_t first_row,
                                       std::uint32_t end_row) {
    const LevelRows& source = job.source;
    const int channels = source.channels;
    std::vector<float> row(std::size_t{source.width} * channels);
    std::vector<float> acc(std::size_t{source.width} * kStride);
    for (std::uint32_t y = first_row; y < end_row; ++y) {
        const Taps& vertical = job.rows[y];
        bool first = true;
        for (std::size_t k = 0; k < vertical.weights.size(); ++k) {
            const float w = vertical.weights[k];
            if (w == 0.0f && !(first && k + 1 == vertical.weights.size())) continue;
            source.read(vertical.first + static_cast<std::uint32_t>(k), row.data());
            const std::uint32_t n = source.width;
            if (job.weighted) {
                first ? accumulate_weighted<true>(row.data(), w, n, channels, acc.data())
                      : accumulate_weighted<false>(row.data(), w, n, channels, acc.data());
            } else {
                first ? accumulate_plain<true>(row.data(), w, n, channels, acc.data())
                      : accumulate_plain<false>(row.data(), w, n, channels, acc.data());
            }
            first = false;
        }
        std::uint16_t* target = job.out.values.data() + std::size_t{y} * job.out.width * channels;
        for (std::uint32_t x = 0; x < job.out.width; ++x, target += channels) {
            const Taps& horizontal = job.columns[x];
            float sum[kStride] = {};
            for (std::size_t k = 0; k < horizontal.weights.size(); ++k) {
                const float* texel = acc.data() + (horizontal.first + k) * kStride;
                const float w = horizontal.weights[k];
                for (int p = 0; p < kStride; ++p) sum[p] += w * texel[p];
            }
            resolve(sum, job.weighted, channels, target);
        }
    }
}

// Output rows [first_row, end_row) of a 2:1 box halving; `rows` one or two source rows a texel.
template <int kChannels, bool kWeighted>
TEXMINT_VECTOR_CLONES void halve_rows(const LevelRows& source, WideImage& out,
                                      std::uint32_t first_row, std::uint32_t end_row) {
    const std::size_t n = std::size_t{source.width} * kChannels;
    std::vector<float> upper(n), lower(n);
    const bool two_rows = source.height > 1, two_columns = source.width > 1;
    const float scale = 1.0f / float((two_rows ? 2 : 1) * (two_columns ? 2 : 1));
    const int step = two_columns ? 2 : 1;
    for (std::uint32_t y = first_row; y < end_row; ++y) {
        source.read(two_rows ? 2 * y : y, upper.data());
        if (two_rows) source.read(2 * y + 1, lower.data());
        const float* rows[2] = {upper.data(), two_rows ? lower.data() : upper.data()};
        const int row_count = two_rows ? 2 : 1;
        std::uint16_t* target = out.values.data() + std::size_t{y} * out.width * kChannels;
        for (std::uint32_t x = 0; x < out.width; ++x, target += kChannels) {
            float sum[kStride] = {};
            for (int r = 0; r < row_count; ++r) {
                for (int k = 0; k < step; ++k) {
                    const float* t = rows[r] + (std::size_t{x} * step + k) * kChannels;
                    if constexpr (kWeighted) {
                        const float a = t[3];
                        sum[0] += a * t[0], sum[1] += a * t[1], sum[2] += a * t[2], sum[3] += a;
                        sum[4] += t[0], sum[5] += t[1], sum[6] += t[2];
                    } else {
                        for (int c = 0; c < kChannels; ++c) sum[c] += t[c];
                    }
                }
            }
            for (float& v : sum) v *= scale;
            resolve(sum, kWeighted, kChannels, target);
        }
    }
}

}  // namespace

WideImage halve_wide(const LevelRows& source, bool alpha_weighted, ThreadPool* pool) {
    assert(source.width > 0 && source.height > 0 && halves_exactly(source.width, source.height));
    assert(source.channels == 4 || source.channels == 5);
    assert(!alpha_weighted || source.channels == 4);
    const std::uint32_t width = std::max(1u, source.width / 2);
    const std::uint32_t height = std::max(1u, source.height / 2);
    WideImage out{width, height, source.channels, {}};
    out.values.resize(out.texel_count() * source.channels);
    const auto rows = [&](std::uint32_t first, std::uint32_t end) {
        if (alpha_weighted) return halve_rows<4, true>(source, out, first, end);
        if (source.channels == 4) return halve_rows<4, false>(source, out, first, end);
        halve_rows<5, false>(source, out, first, end);
    };
    constexpr std::uint32_t kRowsPerTask = 16;
    const std::uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    const auto work = [&](std::uint32_t task) {
        rows(task * kRowsPerTask, std::min(height, (task + 1) * kRowsPerTask));
    };
    if (pool) {
        pool->for_each(tasks, work);
    } else {
        for (std::uint32_t task = 0; task < tasks; ++task) work(task);
    }
    return out;
}

LevelRows rows_of(const WideImage& image) {
    return {image.width, image.height, image.channels, [&image](std::uint32_t y, float* out) {
                const std::size_t n = std::size_t{image.width} * image.channels;
                const std::uint16_t* in = image.values.data() + y * n;
                for (std::size_t i = 0; i < n; ++i) out[i] = in[i] * kToUnit;
            }};
}

WideImage filter_wide(const LevelRows& source, std::uint32_t width, std::uint32_t height,
                      Filter filter, bool alpha_weighted, ThreadPool* pool) {
    assert(source.width > 0 && source.height > 0 && width > 0 && height > 0);
    assert(source.channels >= 1 && source.channels <= kMaxWideChannels);
    assert(!alpha_weighted || source.channels == 4);
    WideImage out{width, height, source.channels, {}};
    out.values.resize(out.texel_count() * source.channels);
    const auto columns = resampling_taps(source.width, width, filter);
    const auto rows = resampling_taps(source.height, height, filter);
    const Job job{source, out, columns, rows, alpha_weighted};
    constexpr std::uint32_t kRowsPerTask = 16;
    const std::uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    const auto work = [&](std::uint32_t task) {
        filter_rows(job, task * kRowsPerTask, std::min(height, (task + 1) * kRowsPerTask));
    };
    if (pool) {
        pool->for_each(tasks, work);
    } else {
        for (std::uint32_t task = 0; task < tasks; ++task) work(task);
    }
    return out;
}

}  // namespace texmint::engine
