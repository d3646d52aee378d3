// Compares our BC1/BC3 encoder (its default search and the exhaustive one of -bc x) with libsquish
// (cluster fit), stb_dxt (high quality) and, when given its output, nvcompress: RGB PSNR of the
// decoded top level for BC1, alpha PSNR for BC3, and throughput with the same number of threads.
// Every result is decoded with our decoder. Ends with the figures the encoder is held to.
//
// usage: texmint_bc_bench THREADS COLOUR_LIST ALPHA_LIST [NV_BC1_DIR NV_BC1_SECONDS NV_BC3_DIR
//        NV_BC3_SECONDS]
// The lists name PNG files, one a line; NV_*_DIR hold nvcompress's DDS files named N.dds after
// the line number N (from 0) of the list.
#include <squish.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bc/bc.h"

namespace {

using texmint::engine::bc::BlockCodec;
using texmint::engine::bc::BlockFormat;
using texmint::engine::bc::ColourSearch;

struct Image {
    std::string path;
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
};

std::vector<Image> load_list(const std::string& list, bool want_alpha) {
    std::vector<Image> images;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        Image img{line};
        int n = 0;
        std::uint8_t* px = stbi_load(line.c_str(), &img.w, &img.h, &n, 4);
        if (!px) {
            std::cerr << "cannot read " << line << "\n";
            std::exit(1);
        }
        img.rgba.assign(px, px + std::size_t(img.w) * img.h * 4);
        stbi_image_free(px);
        bool has_alpha = false;
        for (std::size_t i = 3; i < img.rgba.size(); i += 4) has_alpha |= img.rgba[i] != 255;
        // Opaque images in the alpha set get their luminance as alpha: natural, detailed content.
        if (want_alpha && !has_alpha) {
            for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
                img.rgba[i + 3] = static_cast<std::uint8_t>(
                    (299 * img.rgba[i] + 587 * img.rgba[i + 1] + 114 * img.rgba[i + 2] + 500) /
                    1000);
            }
        }
        if (!want_alpha) {
            for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
        }
        images.push_back(std::move(img));
    }
    return images;
}

using BlockEncoder = std::function<void(const std::uint8_t* rgba16, std::uint8_t* out)>;

// Runs a per-block encoder over a whole image with `threads` threads (rows of blocks in turn).
std::vector<std::uint8_t> encode_blocks(const Image& img, std::size_t block_size, unsigned threads,
                                        const BlockEncoder& encode) {
    const int bw = (img.w + 3) / 4, bh = (img.h + 3) / 4;
    std::vector<std::uint8_t> out(std::size_t(bw) * bh * block_size);
    std::atomic<int> next{0};
    auto work = [&] {
        std::uint8_t block[64];
        for (int by; (by = next.fetch_add(1)) < bh;) {
            for (int bx = 0; bx < bw; ++bx) {
                for (int t = 0; t < 16; ++t) {
                    const int x = std::min(bx * 4 + t % 4, img.w - 1),
                              y = std::min(by * 4 + t / 4, img.h - 1);
                    std::memcpy(block + 4 * t, &img.rgba[(std::size_t(y) * img.w + x) * 4], 4);
                }
                encode(block, &out[(std::size_t(by) * bw + bx) * block_size]);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return out;
}

double psnr(const Image& img, const std::vector<std::uint8_t>& blocks, BlockCodec codec, int first,
            int last) {
    const int bw = (img.w + 3) / 4;
    const std::size_t size = texmint::engine::bc::block_bytes(codec);
    double sum = 0;
    std::size_t n = 0;
    std::uint8_t px[64];
    for (int by = 0; by < (img.h + 3) / 4; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            texmint::engine::bc::decode_block(codec, &blocks[(std::size_t(by) * bw + bx) * size],
                                              px);
            for (int t = 0; t < 16; ++t) {
                const int x = bx * 4 + t % 4, y = by * 4 + t / 4;
                if (x >= img.w || y >= img.h) continue;
                for (int c = first; c <= last; ++c, ++n) {
                    const double d =
                        double(px[4 * t + c]) - img.rgba[(std::size_t(y) * img.w + x) * 4 + c];
                    sum += d * d;
                }
            }
        }
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

struct Row {
    std::string name;
    double mean_psnr = 0;
    double mpix_per_s = 0;      // wall clock, all threads together
    double mpix_per_cpu_s = 0;  // per second of CPU time: steadier on a shared machine
};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

using LevelEncoder = std::function<std::vector<std::uint8_t>(const Image&)>;

struct Encoder {
    std::string name;
    LevelEncoder encode;
};

// The encoders take turns: in each of kRounds rounds every encoder runs once over the corpus, and
// each one's fastest round counts, so that a spell of other work on a shared machine slows one
// round of every encoder rather than every round of one. The output is the same every time.
constexpr int kRounds = 3;

std::vector<Row> measure(const std::vector<Encoder>& encoders, const std::vector<Image>& images,
                         BlockCodec codec, int first, int last) {
    double pixels = 0;
    for (const Image& img : images) pixels += double(img.w) * img.h;
    std::vector<double> seconds(encoders.size(), INFINITY), cpu(encoders.size(), INFINITY);
    std::vector<std::vector<std::vector<std::uint8_t>>> results(encoders.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t e = 0; e < encoders.size(); ++e) {
            results[e].clear();
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = cpu_seconds();
            for (const Image& img : images) results[e].push_back(encoders[e].encode(img));
            const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
            seconds[e] = std::min(seconds[e], wall.count());
            cpu[e] = std::min(cpu[e], cpu_seconds() - cpu_start);
        }
    }
    std::vector<Row> rows;
    for (std::size_t e = 0; e < encoders.size(); ++e) {
        double total = 0;
        for (std::size_t i = 0; i < images.size(); ++i)
            total += psnr(images[i], results[e][i], codec, first, last);
        rows.push_back({encoders[e].name, total / images.size(), pixels / seconds[e] / 1e6,
                        pixels / cpu[e] / 1e6});
    }
    return rows;
}

// nvcompress writes a 128-byte DDS header (legacy, no DX10 part) before the top level.
std::optional<Row> measure_nv(const std::vector<Image>& images, const std::string& dir,
                              double seconds, BlockCodec codec, int first, int last) {
    double total = 0, pixels = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::ifstream in(dir + "/" + std::to_string(i) + ".dds", std::ios::binary);
        std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        const std::size_t need = 128 + std::size_t((images[i].w + 3) / 4) *
                                           ((images[i].h + 3) / 4) *
                                           texmint::engine::bc::block_bytes(codec);
        if (data.size() < need) return std::nullopt;
        total += psnr(images[i], std::vector<std::uint8_t>(data.begin() + 128, data.end()), codec,
                      first, last);
        pixels += double(images[i].w) * images[i].h;
    }
    return Row{"nvcompress (process, incl. PNG load)", total / images.size(),
               pixels / seconds / 1e6};
}

// Speeds are also given per CPU-second (all threads' CPU time together), which other work on
// a shared machine disturbs far less than wall-clock time; the ratios use that figure.
void print(const std::string& title, const std::vector<Row>& rows, const Row& ours,
           const Row& reference) {
    std::printf("\n%s\n", title.c_str());
    std::printf("| %-38s | %8s | %9s | %13s | %11s | %16s |\n", "encoder", "PSNR dB", "MPix/s",
                "MPix/CPU-s", "dB vs ours", "CPU speed / ours");
    for (const Row& r : rows) {
        const bool has_cpu = r.mpix_per_cpu_s > 0;
        std::printf(
            "| %-38s | %8.3f | %9.2f | %13s | %+11.3f | %16s |\n", r.name.c_str(), r.mean_psnr,
            r.mpix_per_s, has_cpu ? std::to_string(r.mpix_per_cpu_s).substr(0, 7).c_str() : "-",
            r.mean_psnr - ours.mean_psnr,
            has_cpu ? std::to_string(r.mpix_per_cpu_s / ours.mpix_per_cpu_s).substr(0, 6).c_str()
                    : "-");
    }
    std::printf("ours - %s: %+.3f dB\n", reference.name.c_str(),
                ours.mean_psnr - reference.mean_psnr);
}

// One figure against its goal: "... 1.234 (goal at least 1.0: met)". PSNR figures are compared
// as printed, to the thousandth.
void goal(const char* what, double value, double at_least) {
    std::printf("%-58s %+8.3f (goal at least %+.3f: %s)\n", what, value, at_least,
                value >= at_least - 0.0005 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 8) {
        std::cerr
            << "usage: texmint_bc_bench THREADS COLOUR_LIST ALPHA_LIST [NV_BC1_DIR NV_BC1_SECONDS "
               "NV_BC3_DIR NV_BC3_SECONDS]\n";
        return 2;
    }
    const unsigned threads = static_cast<unsigned>(std::stoul(argv[1]));
    const auto colour = load_list(argv[2], false);
    const auto alpha = load_list(argv[3], true);
    double colour_px = 0;
    for (const auto& i : colour) colour_px += double(i.w) * i.h;
    std::printf("corpus: %zu colour images (%.2f MPix), %zu alpha images; %u threads\n",
                colour.size(), colour_px / 1e6, alpha.size(), threads);

    const auto ours_bc1 = [&](const Image& i) {
        return texmint::engine::bc::encode_level(i.rgba, i.w, i.h, BlockFormat::kBC1, threads);
    };
    const auto exhaustive_bc1 = [&](const Image& i) {
        return texmint::engine::bc::encode_level(i.rgba, i.w, i.h, BlockFormat::kBC1, threads,
                                                 {ColourSearch::kExhaustive});
    };
    const auto stb_bc1 = [&](const Image& i) {
        return encode_blocks(i, 8, threads, [](const std::uint8_t* px, std::uint8_t* out) {
            stb_compress_dxt_block(out, px, 0, STB_DXT_HIGHQUAL);
        });
    };
    const auto squish_bc1 = [&](const Image& i) {
        return encode_blocks(i, 8, threads, [](const std::uint8_t* px, std::uint8_t* out) {
            squish::Compress(px, out, squish::kDxt1 | squish::kColourClusterFit);
        });
    };
    std::vector<Row> bc1 = measure({{"ours", ours_bc1},
                                    {"stb_dxt high quality", stb_bc1},
                                    {"libsquish cluster fit", squish_bc1},
                                    {"ours, exhaustive search (-bc x)", exhaustive_bc1}},
                                   colour, BlockCodec::kBC1, 0, 2);
    if (argc == 8) {
        if (auto nv = measure_nv(colour, argv[4], std::stod(argv[5]), BlockCodec::kBC1, 0, 2))
            bc1.push_back(*nv);
    }
    print("BC1, mean RGB PSNR of the top level", bc1, bc1[0], bc1[2]);

    const auto ours_bc3 = [&](const Image& i) {
        return texmint::engine::bc::encode_level(i.rgba, i.w, i.h, BlockFormat::kBC3, threads);
    };
    const auto stb_bc3 = [&](const Image& i) {
        return encode_blocks(i, 16, threads, [](const std::uint8_t* px, std::uint8_t* out) {
            stb_compress_dxt_block(out, px, 1, STB_DXT_HIGHQUAL);
        });
    };
    const auto squish_bc3 = [&](const Image& i) {
        return encode_blocks(i, 16, threads, [](const std::uint8_t* px, std::uint8_t* out) {
            squish::Compress(px, out, squish::kDxt5 | squish::kColourClusterFit);
        });
    };
    std::vector<Row> bc3 =
        measure({{"ours", ours_bc3}, {"stb_dxt high quality", stb_bc3}, {"libsquish", squish_bc3}},
                alpha, BlockCodec::kBC3, 3, 3);
    if (argc == 8) {
        if (auto nv = measure_nv(alpha, argv[6], std::stod(argv[7]), BlockCodec::kBC3, 3, 3))
            bc3.push_back(*nv);
    }
    print("BC3, mean alpha PSNR of the top level (MPix/s: whole BC3 blocks)", bc3, bc3[0], bc3[2]);

    // The figures no search may fall below on this corpus: BC1's before its vector search (-bc x
    // keeps that search and its figure exactly), BC3 alpha's since its midpoint search (the
    // exhaustive neighbourhood search before it reached 48.447 dB at a sixth of the speed). The
    // default may not fall below libsquish by more than 0.05 dB, nor alpha below libsquish +
    // 0.5 dB, and BC1 and BC3 must each reach stb_dxt's speed.
    constexpr double kBc1Before = 36.906, kBc3AlphaBefore = 48.084;
    std::printf("\nGoals (speed: MPix per CPU-second, all threads together)\n");
    goal("BC1 ours - libsquish cluster fit, dB", bc1[0].mean_psnr - bc1[2].mean_psnr, -0.05);
    goal("BC1 speed ours / stb_dxt high quality", bc1[0].mpix_per_cpu_s / bc1[1].mpix_per_cpu_s,
         1.0);
    goal("BC3 alpha ours - libsquish, dB", bc3[0].mean_psnr - bc3[2].mean_psnr, 0.5);
    goal("BC3 speed ours / stb_dxt high quality", bc3[0].mpix_per_cpu_s / bc3[1].mpix_per_cpu_s,
         1.0);
    goal("BC3 alpha ours - midpoint search (48.084 dB), dB", bc3[0].mean_psnr - kBc3AlphaBefore,
         0.0);
    goal("BC1 -bc x - before (36.906 dB), dB", bc1[3].mean_psnr - kBc1Before, 0.0);
    goal("BC1 ours - before (36.906 dB), dB", bc1[0].mean_psnr - kBc1Before, 0.0);
    return 0;
}
