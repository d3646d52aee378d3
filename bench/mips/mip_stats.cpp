// The figures of bench/mips/run.sh: how well each level of a DDS mip chain keeps what its source
// shows at a distance, per kind of texture.
//
//   cutout: alpha-test coverage (alpha >= 128) of every level against the source's;
//   normal: mean vector length, and mean angle to the source's unit vectors averaged in float
//           over each texel's footprint and normalised;
//   colour: mean linear luminance (weighted by alpha) against the source's, and PSNR of the
//           stored values against the source averaged in linear light (weighted by alpha).
//
// usage: mip_stats LIST
//        mip_stats --classify FILE...   (one line per file: path, width, height, the share of
//        texels with alpha 0 or 255, coverage, the share of near-unit vectors, mean blue, and
//        the standard deviation of linear luminance)
// LIST has one line per texture and chain: "<kind> <source> <label> <stage> <dds>", where stage
// is "before" (uncompressed levels) or "after" (block-compressed). Sources are decoded with
// stb_image, as the chains' makers decoded the same files. Prints a line per level, then per
// label and kind the figures the goals are about, then the goals for the label "ours".
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bc/bc.h"

namespace {

using texmint::engine::bc::BlockCodec;

struct Level {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
};

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

int shift_of(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

// Every level of a legacy-header DDS: DXT1, DXT5, or 32-bit RGB(A) with masks.
std::vector<Level> read_dds(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    std::vector<Level> levels;
    if (f.size() < 128 || std::memcmp(f.data(), "DDS ", 4) != 0) return levels;
    int w = int(u32(f, 16)), h = int(u32(f, 12));
    const int count = std::max(1u, u32(f, 28));
    const bool fourcc = u32(f, 80) & 0x4;
    const std::string code(f.begin() + 84, f.begin() + 88);
    const BlockCodec codec = code == "DXT1" ? BlockCodec::kBC1 : BlockCodec::kBC3;
    std::uint32_t masks[4] = {u32(f, 92), u32(f, 96), u32(f, 100), u32(f, 104)};
    std::size_t at = 128;
    for (int i = 0; i < count; ++i) {
        Level l{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
        if (fourcc) {
            const int bw = (w + 3) / 4, bh = (h + 3) / 4;
            const std::size_t size = texmint::engine::bc::block_bytes(codec);
            if (at + std::size_t(bw) * bh * size > f.size()) return {};
            std::uint8_t px[64];
            for (int by = 0; by < bh; ++by)
                for (int bx = 0; bx < bw; ++bx, at += size) {
                    texmint::engine::bc::decode_block(codec, &f[at], px);
                    for (int t = 0; t < 16; ++t) {
                        const int x = bx * 4 + t % 4, y = by * 4 + t / 4;
                        if (x < w && y < h)
                            std::memcpy(&l.rgba[(std::size_t(y) * w + x) * 4], px + 4 * t, 4);
                    }
                }
        } else {
            if (at + std::size_t(w) * h * 4 > f.size()) return {};
            for (std::size_t t = 0; t < std::size_t(w) * h; ++t, at += 4) {
                const std::uint32_t v = u32(f, at);
                for (int c = 0; c < 4; ++c)
                    l.rgba[4 * t + c] = masks[c] ? (v & masks[c]) >> shift_of(masks[c]) : 255;
            }
        }
        levels.push_back(std::move(l));
        w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    return levels;
}

struct LinearTable {
    double value[256];
    LinearTable() {
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            value[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
    }
};
const LinearTable kLinear;

double to_linear(std::uint8_t stored) {
    return kLinear.value[stored];
}
double to_stored(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return v * 255.0;
}

// The source as float planes, and its box averages for each level of a power-of-two chain.
struct Source {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
};

bool load(const std::string& path, Source& s) {
    int n = 0;
    std::uint8_t* p = stbi_load(path.c_str(), &s.w, &s.h, &n, 4);
    if (!p) return false;
    s.rgba.assign(p, p + std::size_t(s.w) * s.h * 4);
    stbi_image_free(p);
    return true;
}

// Texel (x, y) of level i averages the source's 2^i x 2^i footprint (clamped to the source).
template <class Visit>
void footprint(const Source& s, int level, int x, int y, Visit visit) {
    const int k = 1 << level;
    for (int sy = y * k; sy < std::min(s.h, (y + 1) * k); ++sy)
        for (int sx = x * k; sx < std::min(s.w, (x + 1) * k); ++sx)
            visit(&s.rgba[(std::size_t(sy) * s.w + sx) * 4]);
}

struct Row {  // figures of one level
    int level, w, h;
    double a = 0, b = 0, c = 0;
    bool counted = true;
};

void vector_of(const std::uint8_t* p, double v[3]) {
    for (int c = 0; c < 3; ++c) v[c] = p[c] / 127.5 - 1.0;
}

// Figures the goals are about, summed per label, kind and stage.
struct Totals {
    // cutout
    int levels = 0, within = 0, vanished = 0;
    double worst = 0, sum_worst = 0;
    int textures = 0;
    // normal
    double min_length = 10, angle_sum = 0;
    int angle_levels = 0;
    double worst_angle = 0;
    // colour
    double worst_luminance = 0, worst_luminance_big = 0, psnr_sum = 0, worst_psnr = 1e9;
    int psnr_levels = 0;
};

std::map<std::string, Totals> totals;

void cutout(const Source& s, const std::vector<Level>& chain, Totals& t, const std::string& tag) {
    std::size_t covered0 = 0;
    for (std::size_t i = 3; i < s.rgba.size(); i += 4) covered0 += s.rgba[i] >= 128;
    const double c0 = double(covered0) / (double(s.w) * s.h);
    double worst = 0;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Level& l = chain[i];
        std::size_t covered = 0;
        for (std::size_t k = 3; k < l.rgba.size(); k += 4) covered += l.rgba[k] >= 128;
        const double n = double(l.w) * l.h, c = covered / n, diff = std::fabs(c - c0);
        const bool counted = c0 * n >= 50;
        std::printf("  %s level %zu %dx%d coverage %.4f (top %.4f) diff %+.4f%s%s\n", tag.c_str(),
                    i, l.w, l.h, c, c0, c - c0, counted ? "" : " (under 50 covered texels)",
                    covered == 0 && c0 > 0 ? " VANISHED" : "");
        if (covered == 0 && c0 > 0) ++t.vanished;
        if (!counted) continue;
        ++t.levels;
        t.within += diff <= 0.02;
        worst = std::max(worst, diff);
    }
    t.worst = std::max(t.worst, worst);
    t.sum_worst += worst;
    ++t.textures;
}

void normal(const Source& s, const std::vector<Level>& chain, Totals& t, const std::string& tag) {
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Level& l = chain[i];
        double length = 0, angle = 0;
        for (int y = 0; y < l.h; ++y)
            for (int x = 0; x < l.w; ++x) {
                double ref[3] = {0, 0, 0};
                footprint(s, int(i), x, y, [&](const std::uint8_t* p) {
                    double v[3];
                    vector_of(p, v);
                    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                    if (n > 0)
                        for (int c = 0; c < 3; ++c) ref[c] += v[c] / n;
                });
                double v[3];
                vector_of(&l.rgba[(std::size_t(y) * l.w + x) * 4], v);
                const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                const double nr = std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]);
                length += nv;
                if (nv > 0 && nr > 0) {
                    const double cosine =
                        (v[0] * ref[0] + v[1] * ref[1] + v[2] * ref[2]) / (nv * nr);
                    angle += std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / M_PI;
                }
            }
        const double n = double(l.w) * l.h;
        std::printf("  %s level %zu %dx%d mean length %.4f mean angle %.3f deg\n", tag.c_str(), i,
                    l.w, l.h, length / n, angle / n);
        t.min_length = std::min(t.min_length, length / n);
        t.angle_sum += angle / n;
        t.worst_angle = std::max(t.worst_angle, angle / n);
        ++t.angle_levels;
    }
}

double luminance(const std::uint8_t* p) {
    return (0.2126 * to_linear(p[0]) + 0.7152 * to_linear(p[1]) + 0.0722 * to_linear(p[2])) *
           (p[3] / 255.0);
}

void colour(const Source& s, const std::vector<Level>& chain, Totals& t, const std::string& tag,
            bool before) {
    double l0 = 0;
    for (std::size_t k = 0; k < s.rgba.size(); k += 4) l0 += luminance(&s.rgba[k]);
    l0 /= double(s.w) * s.h;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Level& l = chain[i];
        double lum = 0, se = 0;
        std::size_t samples = 0;
        for (int y = 0; y < l.h; ++y)
            for (int x = 0; x < l.w; ++x) {
                const std::uint8_t* p = &l.rgba[(std::size_t(y) * l.w + x) * 4];
                lum += luminance(p);
                double sum[3] = {0, 0, 0}, alpha = 0;
                int texels = 0;
                footprint(s, int(i), x, y, [&](const std::uint8_t* q) {
                    const double a = q[3] / 255.0;
                    for (int c = 0; c < 3; ++c) sum[c] += a * to_linear(q[c]);
                    alpha += a, ++texels;
                });
                if (alpha / texels < 0.5 / 255) continue;  // no colour to speak of
                for (int c = 0; c < 3; ++c) {
                    const double d = p[c] - to_stored(sum[c] / alpha);
                    se += d * d, ++samples;
                }
            }
        lum /= double(l.w) * l.h;
        const double rel = l0 > 0 ? lum / l0 - 1 : 0;
        const double psnr =
            samples == 0 || se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / se);
        std::printf("  %s level %zu %dx%d luminance %+.2f%% PSNR %.2f dB\n", tag.c_str(), i, l.w,
                    l.h, 100 * rel, psnr);
        t.worst_luminance = std::max(t.worst_luminance, std::fabs(rel));
        if (std::min(l.w, l.h) >= 8)
            t.worst_luminance_big = std::max(t.worst_luminance_big, std::fabs(rel));
        if (before) {
            t.psnr_sum += psnr, ++t.psnr_levels;
            t.worst_psnr = std::min(t.worst_psnr, psnr);
        }
    }
}

void goal(const char* what, double value, double bound, bool at_most, const char* unit) {
    const bool met = at_most ? value <= bound + 1e-9 : value >= bound - 1e-9;
    std::printf("%-66s %9.3f%s (goal %s %g%s: %s)\n", what, value, unit,
                at_most ? "at most" : "at least", bound, unit, met ? "met" : "NOT met");
}

}  // namespace

// What the corpus picker needs to know of a file.
int classify(int count, char** files) {
    for (int i = 0; i < count; ++i) {
        Source s;
        if (!load(files[i], s)) continue;
        const double n = double(s.w) * s.h;
        double binary = 0, covered = 0, unit = 0, blue = 0, sum = 0, sum2 = 0;
        for (std::size_t k = 0; k < s.rgba.size(); k += 4) {
            const std::uint8_t* p = &s.rgba[k];
            binary += p[3] == 0 || p[3] == 255;
            covered += p[3] >= 128;
            double v[3];
            vector_of(p, v);
            const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            unit += std::fabs(length - 1) <= 0.1 && v[2] >= 0;
            blue += p[2] / 255.0;
            const double y = luminance(p);
            sum += y, sum2 += y * y;
        }
        const double mean = sum / n;
        std::printf("%s %d %d %.4f %.4f %.4f %.4f %.4f\n", files[i], s.w, s.h, binary / n,
                    covered / n, unit / n, blue / n,
                    std::sqrt(std::max(0.0, sum2 / n - mean * mean)));
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--classify") return classify(argc - 2, argv + 2);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mip_stats LIST\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::map<std::string, Source> sources;
    for (std::string line; std::getline(list, line);) {
        std::istringstream in(line);
        std::string kind, source, label, stage, dds;
        if (!(in >> kind >> source >> label >> stage >> dds)) continue;
        Source& s = sources[source];
        if (s.rgba.empty() && !load(source, s)) {
            std::fprintf(stderr, "cannot read %s\n", source.c_str());
            return 1;
        }
        const auto chain = read_dds(dds);
        if (chain.empty() || chain[0].w != s.w || chain[0].h != s.h) {
            std::fprintf(stderr, "cannot read %s as a chain for %s\n", dds.c_str(), source.c_str());
            return 1;
        }
        const std::string tag = label + " " + stage;
        std::printf("%s %s (%dx%d, %zu levels): %s\n", kind.c_str(), source.c_str(), s.w, s.h,
                    chain.size(), tag.c_str());
        Totals& t = totals[label + "|" + kind + "|" + stage];
        if (kind == "cutout") cutout(s, chain, t, tag);
        if (kind == "normal") normal(s, chain, t, tag);
        if (kind == "colour") colour(s, chain, t, tag, stage == "before");
    }

    std::printf("\nSummary (levels below the top)\n");
    for (const auto& [key, t] : totals) {
        std::printf("%-28s", key.c_str());
        if (key.find("|cutout|") != std::string::npos)
            std::printf(
                " coverage within 2%%: %d of %d levels (%.1f%%), mean worst %.2f%%, worst %.2f%%, "
                "vanished levels %d\n",
                t.within, t.levels, t.levels ? 100.0 * t.within / t.levels : 0.0,
                t.textures ? 100 * t.sum_worst / t.textures : 0.0, 100 * t.worst, t.vanished);
        if (key.find("|normal|") != std::string::npos)
            std::printf(" lowest mean length %.4f, mean angle %.3f deg (worst level %.3f)\n",
                        t.min_length, t.angle_levels ? t.angle_sum / t.angle_levels : 0.0,
                        t.worst_angle);
        if (key.find("|colour|") != std::string::npos)
            std::printf(
                " worst luminance change %.2f%% (levels of 8x8 and more %.2f%%)%s\n",
                100 * t.worst_luminance, 100 * t.worst_luminance_big,
                t.psnr_levels
                    ? (", PSNR mean " + std::to_string(t.psnr_sum / t.psnr_levels).substr(0, 6) +
                       " dB, worst level " + std::to_string(t.worst_psnr).substr(0, 6) + " dB")
                          .c_str()
                    : "");
    }

    const auto get = [](const char* key) { return totals.count(key) ? totals[key] : Totals{}; };
    const Totals cut = get("ours|cutout|after"), nb = get("ours|normal|before"),
                 na = get("ours|normal|after"), cb = get("ours|colour|before"),
                 ca = get("ours|colour|after");
    std::printf("\nGoals (ours)\n");
    goal("cutouts after BC3: levels with coverage within 2% of the top's",
         cut.levels ? 100.0 * cut.within / cut.levels : 0, 90, false, "%");
    goal("cutouts after BC3: levels vanished while the top has coverage", cut.vanished, 0, true,
         "");
    goal("normal maps before BC: lowest mean length of a lower level", nb.min_length, 0.99, false,
         "");
    goal("normal maps after BC1: lowest mean length of a lower level", na.min_length, 0.96, false,
         "");
    goal("normal maps before BC: mean angle error",
         nb.angle_levels ? nb.angle_sum / nb.angle_levels : 99, 0.5, true, " deg");
    goal("normal maps after BC1: mean angle error",
         na.angle_levels ? na.angle_sum / na.angle_levels : 99, 3.8, true, " deg");
    goal("colour before BC: worst luminance change of a level", 100 * cb.worst_luminance, 1, true,
         "%");
    goal("colour after BC: worst luminance change of a level of 8x8 and more",
         100 * ca.worst_luminance_big, 4, true, "%");
    goal("colour before BC: mean PSNR against linear-light averages",
         cb.psnr_levels ? cb.psnr_sum / cb.psnr_levels : 0, 50, false, " dB");
    return 0;
}
