// Small generated images and quality measures shared by the block codec tests.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bc/bc.h"

namespace texmint::engine::bc::testing {

using Image = std::vector<std::uint8_t>;  // RGBA, rows top to bottom

inline Image random_image(std::uint32_t w, std::uint32_t h, std::uint32_t seed, int lo = 0,
                          int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    Image img(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = (i % 4 == 3) ? 255 : d(rng);
    return img;
}

inline std::array<std::uint8_t, 64> random_block(std::uint32_t seed) {
    const Image img = random_image(4, 4, seed);
    std::array<std::uint8_t, 64> px;
    std::copy(img.begin(), img.end(), px.begin());
    return px;
}

// Smooth colour gradients with a gentle wave: the kind of content block coders handle well.
inline Image smooth_image(std::uint32_t w, std::uint32_t h) {
    Image img(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &img[(std::size_t{y} * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05 + y * 0.02));
            p[1] = static_cast<std::uint8_t>(255.0 * x / (w - 1));
            p[2] = static_cast<std::uint8_t>(128 + 90 * std::cos(y * 0.07));
            p[3] = 255;
        }
    }
    return img;
}

inline Image decode_level(const std::vector<std::uint8_t>& blocks, std::uint32_t w, std::uint32_t h,
                          BlockCodec codec) {
    Image img(std::size_t{w} * h * 4);
    const std::uint32_t bw = (w + 3) / 4;
    std::uint8_t px[64];
    for (std::uint32_t by = 0; by < (h + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < bw; ++bx) {
            decode_block(codec, &blocks[(std::size_t{by} * bw + bx) * block_bytes(codec)], px);
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
                for (std::uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                        img[((std::size_t{by} * 4 + y) * w + bx * 4 + x) * 4 + c] =
                            px[(y * 4 + x) * 4 + c];
        }
    }
    return img;
}

// PSNR over the given channels (first..last inclusive).
inline double psnr(const Image& a, const Image& b, int first, int last) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        for (int c = first; c <= last; ++c, ++n) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
        }
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

}  // namespace texmint::engine::bc::testing
