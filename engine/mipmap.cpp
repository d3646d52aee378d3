#include "mipmap.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace texmint::engine {
namespace {

// The taps of one axis: destination texel i takes source texels 2i + first + k (clamped to the
// edge) with weights[k]; a side of 1 stays 1 with one tap.
struct AxisTaps {
    int first = 0;
    std::vector<float> weights;
};

AxisTaps axis_taps(std::uint32_t side, const HalvingTaps& halving) {
    if (side == 1) return {0, {1.0f}};
    return {halving.first_offset, halving.weights};
}

// Texels as float planes: for opaque levels the colour (3 planes); otherwise the alpha-weighted
// colour, alpha and the plain colour (7 planes), as resize accumulates them.
constexpr int kOpaquePlanes = 3, kBlendPlanes = 7;

bool all_opaque(const Image& image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != 255) return false;
    }
    return true;
}

// One source row filtered horizontally: planes * width floats, plane by plane.
class RowFilter {
  public:
    RowFilter(const Image& source, std::uint32_t width, const AxisTaps& taps, int planes)
        : source_(source), width_(width), taps_(taps), planes_(planes) {
        // Source texels 2i + first .. 2i + first + taps - 1 for i in [0, width), split into even
        // and odd columns so that every tap reads a contiguous run.
        pad_ = static_cast<int>(taps.weights.size()) + 2;
        span_ = static_cast<int>(width) + 2 * pad_;
        even_.resize(std::size_t(planes) * span_);
        odd_.resize(std::size_t(planes) * span_);
    }

    void filter(std::uint32_t y, float* out) {
        split(y);
        const int taps = static_cast<int>(taps_.weights.size());
        for (int p = 0; p < planes_; ++p) {
            float* o = out + std::size_t(p) * width_;
            std::fill(o, o + width_, 0.0f);
            for (int k = 0; k < taps; ++k) {
                const int offset = taps_.first + k;  // source column 2i + offset
                const int shift = offset >= 0 ? offset / 2 : -((1 - offset) / 2);
                const bool from_odd = (offset & 1) != 0;
                const float* in =
                    (from_odd ? odd_ : even_).data() + std::size_t(p) * span_ + pad_ + shift;
                const float w = taps_.weights[k];
                for (std::uint32_t i = 0; i < width_; ++i) o[i] += w * in[i];
            }
        }
    }

  private:
    // Source row y as planes, even and odd columns apart, edges repeated into the padding.
    void split(std::uint32_t y) {
        const std::uint8_t* row = source_.rgba.data() + std::size_t(y) * source_.width * 4;
        const int last = static_cast<int>(source_.width) - 1;
        // Columns 2i and 2i + 1 lie inside the row for i in [0, inner).
        const int inner = static_cast<int>(source_.width / 2);
        for (int i = -pad_; i < span_ - pad_; ++i) {
            if (i == 0 && inner > 0) {
                split_inner(row, inner);
                i = inner - 1;
                continue;
            }
            for (int parity = 0; parity < 2; ++parity) {
                const int x = std::clamp(2 * i + parity, 0, last);
                put_texel(row + std::size_t(x) * 4, (parity ? odd_ : even_).data() + pad_ + i);
            }
        }
    }

    // The columns away from the edges, plane by plane in straight loops.
    void split_inner(const std::uint8_t* row, int inner) {
        float* even = even_.data() + pad_;
        float* odd = odd_.data() + pad_;
        if (planes_ == kOpaquePlanes) {
            for (int c = 0; c < 3; ++c) {
                float* e = even + std::size_t(c) * span_;
                float* o = odd + std::size_t(c) * span_;
                for (int i = 0; i < inner; ++i) e[i] = row[8 * i + c], o[i] = row[8 * i + 4 + c];
            }
            return;
        }
        for (int i = 0; i < inner; ++i) put_texel(row + 8 * i, even + i);
        for (int i = 0; i < inner; ++i) put_texel(row + 8 * i + 4, odd + i);
    }

    void put_texel(const std::uint8_t* t, float* at) const {
        const float r = t[0], g = t[1], b = t[2];
        if (planes_ == kOpaquePlanes) {
            at[0] = r, at[span_] = g, at[2 * span_] = b;
            return;
        }
        const float a = t[3] * (1.0f / 255.0f);
        at[0] = a * r, at[span_] = a * g, at[2 * span_] = a * b, at[3 * span_] = a;
        at[4 * span_] = r, at[5 * span_] = g, at[6 * span_] = b;
    }

    const Image& source_;
    std::uint32_t width_;
    const AxisTaps& taps_;
    int planes_;
    int pad_ = 0, span_ = 0;
    std::vector<float> even_, odd_;
};

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// One destination row from its summed planes, as resize resolves a texel.
// Opaque rows in a straight loop: whole texels as 32-bit words (R in the low byte).
void resolve_opaque_row(const float* sum, std::uint32_t width, std::uint8_t* out) {
    const float *r = sum, *g = sum + width, *b = sum + 2 * width;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t texel = std::uint32_t{to_byte(r[x])} |
                                    std::uint32_t{to_byte(g[x])} << 8 |
                                    std::uint32_t{to_byte(b[x])} << 16 | 0xFF000000u;
        std::memcpy(out + 4 * std::size_t(x), &texel, 4);
    }
}

void resolve_row(const float* sum, std::uint32_t width, int planes, std::uint8_t* out) {
    static_assert(std::endian::native == std::endian::little);
    if (planes == kOpaquePlanes) return resolve_opaque_row(sum, width, out);
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
        // Below this alpha the weighted colour is noise; the plain average serves instead.
        constexpr float kVisible = 0.5f / 255.0f;
        const float a = sum[3 * width + x];
        for (int c = 0; c < 3; ++c) {
            out[c] = to_byte(a > kVisible ? sum[c * width + x] / a : sum[(4 + c) * width + x]);
        }
        out[3] = to_byte(a * 255.0f);
    }
}

// The loops below are plain float arithmetic that compilers vectorise; where the system can pick a
// build at load time, an AVX2 one runs on CPUs that have it. Built without fused multiply-adds,
// both give the same bytes.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define TEXMINT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TEXMINT_VECTOR_CLONES
#endif

// Destination rows [first, end): each source row they reach is filtered horizontally once, into a
// ring that holds as many rows as the vertical taps.
TEXMINT_VECTOR_CLONES void halve_rows(const Image& source, Image& next, const AxisTaps& columns,
                                      const AxisTaps& rows, int planes, std::uint32_t first,
                                      std::uint32_t end) {
    RowFilter row_filter(source, next.width, columns, planes);
    const int taps = static_cast<int>(rows.weights.size());
    const std::size_t row_floats = std::size_t(planes) * next.width;
    std::vector<float> ring(row_floats * taps), sum(row_floats);
    const int last = static_cast<int>(source.height) - 1;
    // Ring slot of unclamped source row j, and the next row not yet in the ring.
    const auto slot = [&](int j) {
        return ring.data() + row_floats * (((j % taps) + taps) % taps);
    };
    int next_row = 2 * static_cast<int>(first) + rows.first;
    for (std::uint32_t y = first; y < end; ++y) {
        const int top = 2 * static_cast<int>(y) + rows.first;
        for (next_row = std::max(next_row, top); next_row < top + taps; ++next_row) {
            row_filter.filter(static_cast<std::uint32_t>(std::clamp(next_row, 0, last)),
                              slot(next_row));
        }
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int k = 0; k < taps; ++k) {
            const float* in = slot(top + k);
            const float w = rows.weights[k];
            for (std::size_t i = 0; i < row_floats; ++i) sum[i] += w * in[i];
        }
        resolve_row(sum.data(), next.width, planes,
                    next.rgba.data() + std::size_t(y) * next.width * 4);
    }
}

}  // namespace

void next_mip_level(const Image& level, Filter filter, Image& next, ThreadPool* pool) {
    assert(level.width > 0 && level.height > 0 && &level != &next);
    const std::uint32_t width = std::max(1u, level.width / 2);
    const std::uint32_t height = std::max(1u, level.height / 2);
    const bool halves =
        (level.width == 1 || level.width % 2 == 0) && (level.height == 1 || level.height % 2 == 0);
    if (!halves) {
        next = resize(level, width, height, filter, pool);
        return;
    }
    next.width = width, next.height = height;
    next.rgba.resize(next.texel_count() * 4);
    const HalvingTaps halving = halving_taps(filter);
    const AxisTaps columns = axis_taps(level.width, halving);
    const AxisTaps rows = axis_taps(level.height, halving);
    const int planes = all_opaque(level) ? kOpaquePlanes : kBlendPlanes;
    // Tasks of many rows keep the rows filtered twice (where tasks meet) few.
    constexpr std::uint32_t kRowsPerTask = 64;
    const std::uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    const auto work = [&](std::uint32_t task) {
        halve_rows(level, next, columns, rows, planes, task * kRowsPerTask,
                   std::min(height, (task + 1) * kRowsPerTask));
    };
    if (pool) {
        pool->for_each(tasks, work);
    } else {
        for (std::uint32_t task = 0; task < tasks; ++task) work(task);
    }
}

}  // namespace texmint::engine
