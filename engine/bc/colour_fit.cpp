#include "colour_fit.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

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

Vec diff(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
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

// The prefix sums at the boundaries of up to 16 splits, one array per quantity.
struct Bounds {
    alignas(32) float wi[16], wj[16], wk[16], wn[16];
    alignas(32) float si[3][16], sj[3][16], sk[3][16], sn[3][16];
};

void gather(Bounds& g, int c, const Prefix& p, const Split& s, int n) {
    g.wi[c] = p.weight[s.i], g.wj[c] = p.weight[s.j], g.wk[c] = p.weight[s.k];
    g.wn[c] = p.weight[n];
    for (int ch = 0; ch < 3; ++ch) {
        g.si[ch][c] = p.sum[s.i][ch], g.sj[ch][c] = p.sum[s.j][ch];
        g.sk[ch][c] = p.sum[s.k][ch], g.sn[ch][c] = p.sum[n][ch];
    }
}

// The moments of each split's least-squares problem, x_i ≈ α_i a + (1-α_i) b: runs [0,i) [i,j)
// [j,k) [k,n) at α = 1, 2/3, 1/3, 0 for four colours, [0,i) [i,j) [j,n) at α = 1, 1/2, 0 for
// three. Written as loops over all 16 slots, which compilers turn into vector code.
void moments(const Bounds& g, bool four_colour, MomentBatch& m) {
    if (four_colour) {
        for (int c = 0; c < 16; ++c) {
            const float w0 = g.wi[c], w1 = g.wj[c] - g.wi[c], w2 = g.wk[c] - g.wj[c],
                        w3 = g.wn[c] - g.wk[c];
            m.aa[c] = w0 + (4.0f / 9.0f) * w1 + (1.0f / 9.0f) * w2;
            m.bb[c] = w3 + (4.0f / 9.0f) * w2 + (1.0f / 9.0f) * w1;
            m.ab[c] = (2.0f / 9.0f) * (w1 + w2);
        }
        for (int ch = 0; ch < 3; ++ch) {
            for (int c = 0; c < 16; ++c) {
                const float s0 = g.si[ch][c], s1 = g.sj[ch][c] - g.si[ch][c],
                            s2 = g.sk[ch][c] - g.sj[ch][c];
                const float ax = s0 + (2.0f / 3.0f) * s1 + (1.0f / 3.0f) * s2;
                m.ax[ch][c] = ax, m.bx[ch][c] = g.sn[ch][c] - ax;
            }
        }
    } else {
        for (int c = 0; c < 16; ++c) {
            const float w0 = g.wi[c], w1 = g.wj[c] - g.wi[c], w2 = g.wn[c] - g.wj[c];
            m.aa[c] = w0 + 0.25f * w1;
            m.bb[c] = w2 + 0.25f * w1;
            m.ab[c] = 0.25f * w1;
        }
        for (int ch = 0; ch < 3; ++ch) {
            for (int c = 0; c < 16; ++c) {
                const float ax = g.si[ch][c] + 0.5f * (g.sj[ch][c] - g.si[ch][c]);
                m.ax[ch][c] = ax, m.bx[ch][c] = g.sn[ch][c] - ax;
            }
        }
    }
}

// The splits the walk has solved already (boundaries up to 16 each). Solving one again cannot
// beat the best so far, so the walk skips it.
class Visited {
  public:
    bool insert(const Split& s) {
        const int key = (s.i * 17 + s.j) * 17 + s.k;
        const std::uint64_t bit = std::uint64_t{1} << (key & 63);
        if (bits_[key >> 6] & bit) return false;
        bits_[key >> 6] |= bit;
        return true;
    }

  private:
    std::array<std::uint64_t, (17 * 17 * 17 + 63) / 64> bits_{};
};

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
    float share[4];  // of the high end in each run
    for (int run = 0; run < 4; ++run) share[run] = 1.0f - float(run) / steps;
    for (int k = 0, run = 0; k < n; ++k) {
        while (k >= bounds[run]) ++run;
        const float a = share[run], b = 1.0f - a;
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
    // The distinct colours so far in an open-addressed table: 32 slots for at most 16 colours.
    // A slot holds the packed RGB with bit 24 set (0 = free) and the colour's entry in the set.
    std::array<std::uint32_t, 32> key{};
    std::array<std::uint8_t, 32> entry{};
    for (int t = 0; t < 16; ++t) {
        if (!((mask >> t) & 1)) continue;
        const std::uint32_t k =
            rgba[4 * t] | (rgba[4 * t + 1] << 8) | (rgba[4 * t + 2] << 16) | (1u << 24);
        std::uint32_t slot = (k * 2654435761u) >> 27;
        while (key[slot] != 0 && key[slot] != k) slot = (slot + 1) & 31;
        if (key[slot] == 0) {
            key[slot] = k;
            entry[slot] = static_cast<std::uint8_t>(set.count);
            set.colour[set.count++] = {float(rgba[4 * t]), float(rgba[4 * t + 1]),
                                       float(rgba[4 * t + 2])};
        }
        set.weight[entry[slot]] += 1.0f;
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
    Visited visited;
    Bounds bounds{};
    // Walk from the projection's split to better neighbouring splits (one or two boundaries moved
    // by one colour) until none is better; each round's new neighbours are solved as one batch.
    visited.insert(at);
    splits[0] = at, gather(bounds, 0, p, at, n);
    int count = 1;
    for (int round = 0; round < kMaxRounds; ++round) {
        const Split from = at;
        for (const Split& d : kMoves) {
            const Split s{from.i + d.i, from.j + d.j, four_colour ? from.k + d.k : n};
            if (s.i < 0 || s.i > s.j || s.j > s.k || s.k > n || !visited.insert(s)) continue;
            splits[count] = s, gather(bounds, count, p, s, n);
            ++count;
        }
        if (count == 0) break;
        moments(bounds, four_colour, batch);
        batch.count = count;
        solve_batch(batch, solved);
        for (int c = 0; c < batch.count; ++c) {
            if (!(solved.error[c] < best_error)) continue;
            best_error = solved.error[c];
            at = splits[c];
            for (int ch = 0; ch < 3; ++ch)
                best.a[ch] = solved.qa[ch][c], best.b[ch] = solved.qb[ch][c];
        }
        count = 0;
        if (at == from) break;
    }
    if (!(best_error < INFINITY)) return span_endpoints(p);
    return best;
}

}  // namespace texmint::engine::bc
