#include "colour_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "color565.h"
#include "kernels.h"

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

using Prefix = OrderedColours;

// Least-squares endpoints for one split, described by its moments: x_i ≈ α_i a + (1-α_i) b.
struct Moments {
    float aa, bb, ab;  // Σwα², Σwβ², Σwαβ
    Vec ax, bx;        // Σwαx, Σwβx
};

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

Moments moments(const Prefix& p, const Split& s, int n, bool four_colour) {
    return four_colour ? moments4(p, s.i, s.j, s.k, n) : moments3(p, s.i, s.j, n);
}

void add(MomentBatch& batch, const Moments& m) {
    const int c = batch.count++;
    batch.aa[c] = m.aa, batch.bb[c] = m.bb, batch.ab[c] = m.ab;
    for (int ch = 0; ch < 3; ++ch) batch.ax[ch][c] = m.ax[ch], batch.bx[ch][c] = m.bx[ch];
}

// The split that projecting the colours onto the axis and rounding to the nearest palette
// position gives.
Split split_between(const OrderedColours& o, float hi, float lo, int steps) {
    std::array<int, 4> runs{};
    for (int k = 0; k < o.count; ++k) {
        const float t = hi > lo ? (hi - o.projection[k]) / (hi - lo) : 0.0f;
        runs[std::clamp(static_cast<int>(t * steps + 0.5f), 0, steps)]++;
    }
    const int i = runs[0], j = i + runs[1];
    return {i, j, steps == 3 ? j + runs[2] : o.count};
}

Split initial_split(const OrderedColours& o, bool four_colour) {
    const int n = o.count, steps = four_colour ? 3 : 2;
    const Split first = split_between(o, o.projection[0], o.projection[n - 1], steps);
    // One least-squares step along the axis: the fitted ends usually lie inside the extremes.
    float aa = 0, bb = 0, ab = 0, ax = 0, bx = 0;
    const int bounds[4] = {first.i, first.j, first.k, n};
    for (int k = 0, run = 0; k < n; ++k) {
        while (k >= bounds[run]) ++run;
        const float a = 1.0f - float(run) / steps, b = 1.0f - a;
        const float w = o.weight[k + 1] - o.weight[k], x = o.projection[k];
        aa += w * a * a, bb += w * b * b, ab += w * a * b, ax += w * a * x, bx += w * b * x;
    }
    const float det = aa * bb - ab * ab;
    if (det <= 1e-6f) return first;
    return split_between(o, (ax * bb - bx * ab) / det, (bx * aa - ax * ab) / det, steps);
}

// The first and last colours of the order as endpoints: the fallback when no split is solvable.
QuantEndpoints span_endpoints(const OrderedColours& o) {
    const int n = o.count;
    QuantEndpoints q;
    for (int c = 0; c < 3; ++c) {
        const float first = o.sum[1][c] / o.weight[1];
        const float last = (o.sum[n][c] - o.sum[n - 1][c]) / (o.weight[n] - o.weight[n - 1]);
        q.a[c] = c == 1 ? snap6(first) : snap5(first);
        q.b[c] = c == 1 ? snap6(last) : snap5(last);
    }
    return q;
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
    std::array<std::uint32_t, 16> seen{};  // packed RGB of each distinct colour so far
    for (int t = 0; t < 16; ++t) {
        if (!((mask >> t) & 1)) continue;
        const std::uint32_t key = rgba[4 * t] | (rgba[4 * t + 1] << 8) | (rgba[4 * t + 2] << 16);
        int i = 0;
        while (i < set.count && seen[i] != key) ++i;
        if (i == set.count) {
            seen[i] = key;
            set.colour[set.count++] = {float(rgba[4 * t]), float(rgba[4 * t + 1]),
                                       float(rgba[4 * t + 2])};
        }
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
    for (int iter = 0; iter < 4; ++iter) {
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

OrderedColours order_colours(const ColourSet& set, const Vec& axis) {
    struct Keyed {
        float key;
        int index;
    };
    std::array<Keyed, 16> keyed;
    const int n = set.count;
    for (int i = 0; i < n; ++i) keyed[i] = {dot(set.colour[i], axis), i};
    // Insertion sort: at most 16 entries, and ties keep their order.
    for (int i = 1; i < n; ++i) {
        const Keyed k = keyed[i];
        int j = i;
        for (; j > 0 && keyed[j - 1].key < k.key; --j) keyed[j] = keyed[j - 1];
        keyed[j] = k;
    }
    OrderedColours o;
    o.count = n;
    for (int k = 0; k < n; ++k) {
        const int i = keyed[k].index;
        o.projection[k] = keyed[k].key;
        o.weight[k + 1] = o.weight[k] + set.weight[i];
        for (int c = 0; c < 3; ++c)
            o.sum[k + 1][c] = o.sum[k][c] + set.weight[i] * set.colour[i][c];
    }
    return o;
}

QuantEndpoints cluster_fit(const OrderedColours& p, bool four_colour) {
    const int n = p.count;
    Split at = initial_split(p, four_colour);
    float best_error = INFINITY;
    QuantEndpoints best;
    MomentBatch batch;
    SolvedBatch solved;
    std::array<Split, 16> splits{};
    // Walk from the projection's split to better neighbouring splits (one or two boundaries moved
    // by one colour) until none is better; each round's neighbours are solved as one batch.
    for (int round = 0; round < kMaxRounds; ++round) {
        const Split from = at;
        batch.count = 0;
        if (round == 0) splits[batch.count] = from, add(batch, moments(p, from, n, four_colour));
        for (const Split& d : kMoves) {
            const Split s{from.i + d.i, from.j + d.j, four_colour ? from.k + d.k : n};
            if (s.i < 0 || s.i > s.j || s.j > s.k || s.k > n || s == from) continue;
            splits[batch.count] = s;
            add(batch, moments(p, s, n, four_colour));
        }
        solve_batch(batch, solved);
        for (int c = 0; c < batch.count; ++c) {
            if (!(solved.error[c] < best_error)) continue;
            best_error = solved.error[c];
            at = splits[c];
            for (int ch = 0; ch < 3; ++ch)
                best.a[ch] = solved.qa[ch][c], best.b[ch] = solved.qb[ch][c];
        }
        if (at == from) break;
    }
    if (!(best_error < INFINITY)) return span_endpoints(p);
    return best;
}

}  // namespace texmint::engine::bc
