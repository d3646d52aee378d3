#include "colour_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "color565.h"

namespace texmint::engine::bc {
namespace {

using Vec = std::array<float, 3>;

constexpr std::array<std::uint8_t, 256> make_snap_table(int bits) {
    std::array<std::uint8_t, 256> t{};
    const int levels = 1 << bits;
    for (int v = 0; v < 256; ++v) {
        int best = 0, best_err = 1 << 30;
        for (int q = 0; q < levels; ++q) {
            const int x = bits == 5 ? expand5(q) : expand6(q);
            const int err = x > v ? x - v : v - x;
            if (err < best_err) best_err = err, best = q;
        }
        t[v] = static_cast<std::uint8_t>(best);
    }
    return t;
}

constexpr auto kSnap5 = make_snap_table(5);
constexpr auto kSnap6 = make_snap_table(6);

int to_byte(float v) {
    return std::clamp(static_cast<int>(v + 0.5f), 0, 255);
}

float dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Sums over the first k colours of the ordered set.
struct Prefix {
    std::array<float, 17> weight{};
    std::array<Vec, 17> sum{};
};

Prefix prefix_sums(const ColourSet& set, const std::array<int, 16>& order) {
    Prefix p;
    for (int k = 0; k < set.count; ++k) {
        const int i = order[k];
        p.weight[k + 1] = p.weight[k] + set.weight[i];
        for (int c = 0; c < 3; ++c)
            p.sum[k + 1][c] = p.sum[k][c] + set.weight[i] * set.colour[i][c];
    }
    return p;
}

// Least-squares endpoints for one split, described by its moments: x_i ≈ α_i a + (1-α_i) b.
struct Moments {
    float aa, bb, ab;  // Σwα², Σwβ², Σwαβ
    Vec ax, bx;        // Σwαx, Σwβx
};

struct Candidate {
    QuantEndpoints q;
    float error;  // up to a constant shared by all splits of the set
};

Candidate solve(const Moments& m) {
    const float det = m.aa * m.bb - m.ab * m.ab;
    Candidate c{{}, 0.0f};
    if (det <= 1e-6f) {
        c.error = INFINITY;
        return c;
    }
    const float inv = 1.0f / det;
    for (int ch = 0; ch < 3; ++ch) {
        const float a = (m.ax[ch] * m.bb - m.bx[ch] * m.ab) * inv;
        const float b = (m.bx[ch] * m.aa - m.ax[ch] * m.ab) * inv;
        const bool six = ch == 1;
        const int qa = six ? kSnap6[to_byte(a)] : kSnap5[to_byte(a)];
        const int qb = six ? kSnap6[to_byte(b)] : kSnap5[to_byte(b)];
        const float xa = static_cast<float>(six ? expand6(qa) : expand5(qa));
        const float xb = static_cast<float>(six ? expand6(qb) : expand5(qb));
        c.q.a[ch] = qa;
        c.q.b[ch] = qb;
        c.error += xa * xa * m.aa + xb * xb * m.bb + 2.0f * xa * xb * m.ab -
                   2.0f * (xa * m.ax[ch] + xb * m.bx[ch]);
    }
    return c;
}

Vec diff(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Moments moments4(const Prefix& p, int i, int j, int k, int n) {
    const float w0 = p.weight[i], w1 = p.weight[j] - p.weight[i], w2 = p.weight[k] - p.weight[j],
                w3 = p.weight[n] - p.weight[k];
    const Vec s0 = p.sum[i], s1 = diff(p.sum[j], p.sum[i]), s2 = diff(p.sum[k], p.sum[j]);
    Moments m;
    m.aa = w0 + (4.0f / 9.0f) * w1 + (1.0f / 9.0f) * w2;
    m.bb = w3 + (4.0f / 9.0f) * w2 + (1.0f / 9.0f) * w1;
    m.ab = (2.0f / 9.0f) * (w1 + w2);
    for (int c = 0; c < 3; ++c) {
        m.ax[c] = s0[c] + (2.0f / 3.0f) * s1[c] + (1.0f / 3.0f) * s2[c];
        m.bx[c] = p.sum[n][c] - m.ax[c];
    }
    return m;
}

Moments moments3(const Prefix& p, int i, int j, int n) {
    const float w0 = p.weight[i], w1 = p.weight[j] - p.weight[i], w2 = p.weight[n] - p.weight[j];
    const Vec s1 = diff(p.sum[j], p.sum[i]);
    Moments m;
    m.aa = w0 + 0.25f * w1;
    m.bb = w2 + 0.25f * w1;
    m.ab = 0.25f * w1;
    for (int c = 0; c < 3; ++c) {
        m.ax[c] = p.sum[i][c] + 0.5f * s1[c];
        m.bx[c] = p.sum[n][c] - m.ax[c];
    }
    return m;
}

std::array<int, 16> order_along(const ColourSet& set, const Vec& axis) {
    std::array<int, 16> order{};
    std::array<float, 16> key{};
    for (int i = 0; i < set.count; ++i) order[i] = i, key[i] = dot(set.colour[i], axis);
    std::sort(order.begin(), order.begin() + set.count,
              [&](int x, int y) { return key[x] > key[y]; });
    return order;
}

// A split of the ordered colours into the palette's runs: [0,i) [i,j) [j,k) [k,n) for four
// colours, [0,i) [i,j) [j,n) for three (k = n).
struct Split {
    int i, j, k;
    friend bool operator==(const Split&, const Split&) = default;
};

// Moves of the boundaries tried in each round of the walk: each boundary alone, and neighbouring
// pairs together (which moves a whole run along the axis).
constexpr std::array<Split, 12> kMoves = {{{-1, 0, 0},
                                           {1, 0, 0},
                                           {0, -1, 0},
                                           {0, 1, 0},
                                           {0, 0, -1},
                                           {0, 0, 1},
                                           {-1, -1, 0},
                                           {1, 1, 0},
                                           {0, -1, -1},
                                           {0, 1, 1},
                                           {-1, 0, 1},
                                           {1, 0, -1}}};
constexpr int kMaxRounds = 8;  // the walk usually settles in two or three

// The split that projecting the colours onto the axis and rounding to the nearest palette
// position gives (the colours are ordered from the axis's high end).
Split initial_split(const ColourSet& set, const std::array<int, 16>& order, const Vec& axis,
                    bool four_colour) {
    const int n = set.count;
    const float hi = dot(set.colour[order[0]], axis), lo = dot(set.colour[order[n - 1]], axis);
    const int steps = four_colour ? 3 : 2;
    std::array<int, 4> runs{};
    for (int k = 0; k < n; ++k) {
        const float t = hi > lo ? (hi - dot(set.colour[order[k]], axis)) / (hi - lo) : 0.0f;
        runs[std::clamp(static_cast<int>(t * steps + 0.5f), 0, steps)]++;
    }
    const int i = runs[0], j = i + runs[1];
    return {i, j, four_colour ? j + runs[2] : n};
}

}  // namespace

int snap5(float v) {
    return kSnap5[to_byte(v)];
}
int snap6(float v) {
    return kSnap6[to_byte(v)];
}

ColourSet gather_colours(const std::uint8_t rgba[64], std::uint16_t mask) {
    ColourSet set;
    for (int t = 0; t < 16; ++t) {
        if (!((mask >> t) & 1)) continue;
        const Vec c{float(rgba[4 * t]), float(rgba[4 * t + 1]), float(rgba[4 * t + 2])};
        int i = 0;
        while (i < set.count && set.colour[i] != c) ++i;
        if (i == set.count) set.colour[set.count++] = c;
        set.weight[i] += 1.0f;
    }
    return set;
}

Vec principal_axis(const ColourSet& set) {
    float total = 0.0f;
    Vec mean{};
    for (int i = 0; i < set.count; ++i) {
        total += set.weight[i];
        for (int c = 0; c < 3; ++c) mean[c] += set.weight[i] * set.colour[i][c];
    }
    if (total <= 0.0f) return {1.0f, 0.0f, 0.0f};
    for (float& m : mean) m /= total;
    std::array<float, 6> cov{};  // rr rg rb gg gb bb
    for (int i = 0; i < set.count; ++i) {
        const Vec d = diff(set.colour[i], mean);
        const float w = set.weight[i];
        cov[0] += w * d[0] * d[0], cov[1] += w * d[0] * d[1], cov[2] += w * d[0] * d[2];
        cov[3] += w * d[1] * d[1], cov[4] += w * d[1] * d[2], cov[5] += w * d[2] * d[2];
    }
    // Power iteration, started from the row of the largest diagonal entry.
    Vec v = cov[0] >= cov[3] && cov[0] >= cov[5] ? Vec{cov[0], cov[1], cov[2]}
            : cov[3] >= cov[5]                   ? Vec{cov[1], cov[3], cov[4]}
                                                 : Vec{cov[2], cov[4], cov[5]};
    for (int iter = 0; iter < 8; ++iter) {
        const Vec next{cov[0] * v[0] + cov[1] * v[1] + cov[2] * v[2],
                       cov[1] * v[0] + cov[3] * v[1] + cov[4] * v[2],
                       cov[2] * v[0] + cov[4] * v[1] + cov[5] * v[2]};
        const float len = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
        if (len <= 0.0f) break;
        v = {next[0] / len, next[1] / len, next[2] / len};
    }
    const float len = std::sqrt(dot(v, v));
    if (len <= 1e-12f) return {1.0f, 0.0f, 0.0f};
    return {v[0] / len, v[1] / len, v[2] / len};
}

QuantEndpoints axis_span_endpoints(const ColourSet& set, const Vec& axis) {
    assert(set.count > 0);
    int hi = 0, lo = 0;
    for (int i = 1; i < set.count; ++i) {
        if (dot(set.colour[i], axis) > dot(set.colour[hi], axis)) hi = i;
        if (dot(set.colour[i], axis) < dot(set.colour[lo], axis)) lo = i;
    }
    const Vec &a = set.colour[hi], &b = set.colour[lo];
    return {{snap5(a[0]), snap6(a[1]), snap5(a[2])}, {snap5(b[0]), snap6(b[1]), snap5(b[2])}};
}

QuantEndpoints cluster_fit(const ColourSet& set, const Vec& axis, bool four_colour) {
    const int n = set.count;
    const auto order = order_along(set, axis);
    const Prefix p = prefix_sums(set, order);
    const auto evaluate = [&](const Split& s) {
        return solve(four_colour ? moments4(p, s.i, s.j, s.k, n) : moments3(p, s.i, s.j, n));
    };
    Split at = initial_split(set, order, axis, four_colour);
    Candidate best = evaluate(at);
    // Walk from the projection's split to better neighbouring splits (one or two boundaries moved
    // by one colour) until none is better.
    for (int round = 0; round < kMaxRounds; ++round) {
        const Split from = at;
        for (const Split& d : kMoves) {
            const Split s{from.i + d.i, from.j + d.j, four_colour ? from.k + d.k : n};
            if (s.i < 0 || s.i > s.j || s.j > s.k || s.k > n || s == from) continue;
            const Candidate c = evaluate(s);
            if (c.error < best.error) best = c, at = s;
        }
        if (at == from) break;
    }
    if (!(best.error < INFINITY)) return axis_span_endpoints(set, axis);
    return best.q;
}

}  // namespace texmint::engine::bc
