// The global placement: where each unit wants to be before it is
// legalised, from a quadratic wire-length minimisation with spreading.
//
//   1. start from the current legal placement (place_initial's); a large
//      design's LUTs and registers from a curve through its region, in
//      the netlist's order, instead (curve_start);
//   2. a few rounds of: solve the quadratic wire length of the units'
//      nets (a clique model, nets of at most CLIQUE_PINS pins; larger nets
//      pull too little per pin to matter and cost the most) by conjugate
//      gradients in x and in y, each unit also pulled towards its spread
//      position of the last round by a weight that grows with the round
//      (a large design: more rounds, a slower growth);
//      then spread: per class, units sorted by x take the x of the class's
//      sites at the same rank, and likewise in y; pads take the pad sites
//      at the same rank of angle around the die's centre (a large
//      design's LUTs and registers: split in both axes at once, in
//      proportion to the sites on each side, SPREAD_2D, wire-aware: each
//      unit weighted by the room it takes, which grows between rounds in
//      cells whose nets' estimated wires exceed the mean; a design with
//      few pads: the pad site at its own angle; a few blocks of another
//      scarce kind: their own place, for the legaliser's nearest site);
//   3. the last spread positions are the targets.
// Locked units stay where they are. Deterministic: no draws, fixed orders.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "place/place_initial.h"

namespace HOST {

namespace {

constexpr int CLIQUE_PINS = 24;
constexpr int ROUNDS = 5;
constexpr double ANCHOR_GROWTH = 3.0;        // the pull to the spread positions, per round
constexpr int LARGE_ROUNDS = 16;
constexpr double LARGE_ANCHOR_GROWTH = 1.45;
constexpr int CG_STEPS = 60;
constexpr int CELL = 8;            // tiles per side of a cell of the wire estimate
constexpr double MAX_ROOM = 2.5;   // the most sites one unit's room grows to

// A sparse symmetric matrix in rows of (column, weight), plus its diagonal.
struct SYSTEM {
    std::vector<std::vector<std::pair<int, double>>> off;
    std::vector<double> diag;

    // Rows in parallel: each row's sum is made by one thread in a fixed
    // order, so the result does not depend on the thread count.
    void multiply(const std::vector<double>& x, std::vector<double>& y) const
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, diag.size(), 2048), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i != r.end(); ++i) {
                double s = diag[i] * x[i];
                for (const auto& e : off[i]) s -= e.second * x[static_cast<size_t>(e.first)];
                y[i] = s;
            }
        });
    }
};

// Conjugate gradients from x (a warm start), a bounded number of steps.
void solve(const SYSTEM& a, const std::vector<double>& b, std::vector<double>& x)
{
    const size_t n = b.size();
    std::vector<double> r(n), p(n), q(n);
    a.multiply(x, q);
    for (size_t i = 0; i < n; ++i) r[i] = b[i] - q[i];
    p = r;
    double rr = std::inner_product(r.begin(), r.end(), r.begin(), 0.0);
    const double stop = 1e-6 * std::max(1.0, std::inner_product(b.begin(), b.end(), b.begin(), 0.0));
    for (int k = 0; k < CG_STEPS && rr > stop; ++k) {
        a.multiply(p, q);
        const double pq = std::inner_product(p.begin(), p.end(), q.begin(), 0.0);
        if (pq <= 0) break;
        const double alpha = rr / pq;
        for (size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        const double rr2 = std::inner_product(r.begin(), r.end(), r.begin(), 0.0);
        const double beta = rr2 / rr;
        rr = rr2;
        for (size_t i = 0; i < n; ++i) p[i] = r[i] + beta * p[i];
    }
}

// Spreads units over sites in both axes at once: the sites are halved
// across their wider side, the units sorted along it split in proportion
// to the sites on each side, and each half again, down to one unit or one
// place. Every part of the region then holds units in proportion to its
// sites. Ranks taken per axis only even out each axis's totals: the
// copies of a large design stack their ranks into dense patches beside
// empty ones, and a patch of full LABs asks more of its wires than they
// carry. `ux`, `uy` are the units' places, `out_x`, `out_y` get their
// targets; `units` holds indices into them (reordered as they split).
struct SPREAD_2D {
    const std::vector<double>& ux;
    const std::vector<double>& uy;
    std::vector<double>& out_x;
    std::vector<double>& out_y;
    std::vector<std::pair<double, double>> sites; // (x, y)
    std::vector<int> units;
    // Room each unit takes, by unit index (null: one site each).
    const std::vector<double>* weight = nullptr;

    void run(size_t ulo, size_t uhi, size_t slo, size_t shi)
    {
        if (ulo == uhi || slo == shi) return;
        double x0 = sites[slo].first, x1 = x0, y0 = sites[slo].second, y1 = y0;
        for (size_t k = slo; k < shi; ++k) {
            x0 = std::min(x0, sites[k].first);
            x1 = std::max(x1, sites[k].first);
            y0 = std::min(y0, sites[k].second);
            y1 = std::max(y1, sites[k].second);
        }
        if (uhi - ulo == 1 || (x0 == x1 && y0 == y1)) {
            // One unit keeps its own place inside its part; several at one place share it.
            for (size_t k = ulo; k < uhi; ++k) {
                const int u = units[k];
                out_x[static_cast<size_t>(u)] = std::clamp(ux[static_cast<size_t>(u)], x0, x1);
                out_y[static_cast<size_t>(u)] = std::clamp(uy[static_cast<size_t>(u)], y0, y1);
            }
            return;
        }
        const bool by_x = x1 - x0 >= y1 - y0;
        const size_t smid = slo + (shi - slo) / 2;
        auto site_less = [by_x](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            return by_x ? std::make_pair(a.first, a.second) < std::make_pair(b.first, b.second)
                        : std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first);
        };
        std::nth_element(sites.begin() + static_cast<long>(slo), sites.begin() + static_cast<long>(smid), sites.begin() + static_cast<long>(shi),
                         site_less);
        const size_t nu = uhi - ulo, ns = shi - slo;
        size_t umid = ulo + (nu * (smid - slo) + ns / 2) / ns;
        const std::vector<double>& key = by_x ? ux : uy;
        auto unit_less = [&key](int a, int b) {
            return key[static_cast<size_t>(a)] != key[static_cast<size_t>(b)] ? key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)] : a < b;
        };
        if (weight) {
            // The split falls where the units' room reaches the low side's share of the sites.
            std::sort(units.begin() + static_cast<long>(ulo), units.begin() + static_cast<long>(uhi), unit_less);
            double total = 0;
            for (size_t k = ulo; k < uhi; ++k) total += (*weight)[static_cast<size_t>(units[k])];
            const double want = total * static_cast<double>(smid - slo) / static_cast<double>(ns);
            double sum = 0;
            umid = ulo;
            while (umid < uhi && sum + 0.5 * (*weight)[static_cast<size_t>(units[umid])] < want) sum += (*weight)[static_cast<size_t>(units[umid++])];
        } else if (umid > ulo && umid < uhi)
            std::nth_element(units.begin() + static_cast<long>(ulo), units.begin() + static_cast<long>(umid), units.begin() + static_cast<long>(uhi),
                             unit_less);
        run(ulo, umid, slo, smid);
        run(umid, uhi, smid, shi);
    }
};

// The wires each cell of CELL x CELL tiles would need, per tile, with
// the units at (x, y): each net's half perimeter (grown for its pins, as a
// tree over many pins runs longer than its box's half perimeter) spread
// evenly over its box.
std::vector<double> cell_wire_demand(const PLACE_MODEL& m, const std::vector<int>& var, const std::vector<PLACE_TARGET>& fixed,
                                     const std::vector<double>& x, const std::vector<double>& y, int grid_w, int grid_h)
{
    const size_t w = static_cast<size_t>(m.nx) + 1;
    std::vector<double> diff(w * (static_cast<size_t>(m.ny) + 1), 0.0);
    for (const auto& net : m.net_atoms) {
        double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
        for (int a : net) {
            const int u = m.leader[a];
            const double px = var[u] >= 0 ? x[var[u]] : fixed[u].x, py = var[u] >= 0 ? y[var[u]] : fixed[u].y;
            if (px < 0 || py < 0) continue;
            x0 = std::min(x0, px);
            x1 = std::max(x1, px);
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
        }
        if (x1 < x0) continue;
        const int tx0 = std::clamp(static_cast<int>(x0), 0, m.nx - 1), tx1 = std::clamp(static_cast<int>(x1), 0, m.nx - 1);
        const int ty0 = std::clamp(static_cast<int>(y0), 0, m.ny - 1), ty1 = std::clamp(static_cast<int>(y1), 0, m.ny - 1);
        const double pins = static_cast<double>(net.size());
        const double grow = pins <= 3 ? 1.0 : std::min(2.0, 1.0 + 0.05 * (pins - 3));
        const double bw = tx1 - tx0 + 1, bh = ty1 - ty0 + 1;
        const double d = (grow * (bw + bh - 2) + 1) / (bw * bh);
        diff[static_cast<size_t>(ty0) * w + static_cast<size_t>(tx0)] += d;
        diff[static_cast<size_t>(ty0) * w + static_cast<size_t>(tx1) + 1] -= d;
        diff[(static_cast<size_t>(ty1) + 1) * w + static_cast<size_t>(tx0)] -= d;
        diff[(static_cast<size_t>(ty1) + 1) * w + static_cast<size_t>(tx1) + 1] += d;
    }
    for (int ty = 0; ty <= m.ny; ++ty)
        for (int tx = 0; tx <= m.nx; ++tx) {
            const size_t k = static_cast<size_t>(ty) * w + static_cast<size_t>(tx);
            if (tx > 0) diff[k] += diff[k - 1];
            if (ty > 0) diff[k] += diff[k - w];
            if (tx > 0 && ty > 0) diff[k] -= diff[k - w - 1];
        }
    std::vector<double> cell(static_cast<size_t>(grid_w) * static_cast<size_t>(grid_h), 0.0), tiles(cell.size(), 0.0);
    for (int ty = 0; ty < m.ny; ++ty)
        for (int tx = 0; tx < m.nx; ++tx) {
            const size_t c = static_cast<size_t>(ty / CELL) * static_cast<size_t>(grid_w) + static_cast<size_t>(tx / CELL);
            cell[c] += diff[static_cast<size_t>(ty) * w + static_cast<size_t>(tx)];
            tiles[c] += 1;
        }
    for (size_t c = 0; c < cell.size(); ++c) cell[c] /= std::max(1.0, tiles[c]);
    return cell;
}

// Grows the room of the LAB units in cells whose estimated wires exceed
// the mean of the cells that hold LAB units, in proportion to the excess,
// so that the next spread thins those cells out; bounded so that no unit
// takes more than MAX_ROOM sites.
void inflate(const PLACE_MODEL& m, const std::vector<int>& var, const std::vector<int>& units, const std::vector<PLACE_TARGET>& fixed,
             const std::vector<double>& x, const std::vector<double>& y, int grid_w, int grid_h, std::vector<double>& room)
{
    const std::vector<double> demand = cell_wire_demand(m, var, fixed, x, y, grid_w, grid_h);
    auto cell_of = [&](size_t k) {
        const int cx = std::clamp(static_cast<int>(x[k]), 0, m.nx - 1) / CELL, cy = std::clamp(static_cast<int>(y[k]), 0, m.ny - 1) / CELL;
        return static_cast<size_t>(cy) * static_cast<size_t>(grid_w) + static_cast<size_t>(cx);
    };
    auto lab_unit = [&](size_t k) {
        const LBLK_SITE_CLASS c = m.cls[units[k]];
        return c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM || c == LBLK_SITE_CLASS::FF;
    };
    std::vector<char> holds(demand.size(), 0);
    for (size_t k = 0; k < units.size(); ++k)
        if (lab_unit(k)) holds[cell_of(k)] = 1;
    double sum = 0;
    size_t n = 0;
    for (size_t c = 0; c < demand.size(); ++c)
        if (holds[c]) {
            sum += demand[c];
            ++n;
        }
    if (n == 0 || sum <= 0) return;
    const double mean = sum / static_cast<double>(n);
    for (size_t k = 0; k < units.size(); ++k) {
        if (!lab_unit(k)) continue;
        const double over = demand[cell_of(k)] / mean;
        if (over > 1) room[k] = std::min(MAX_ROOM, room[k] * over);
    }
}

// Position of tile (x, y) along a Hilbert curve over a square of side
// `side` (a power of two): tiles near each other on the curve lie near
// each other on the die, in both axes.
uint64_t hilbert_index(int side, int x, int y)
{
    uint64_t d = 0;
    for (int s = side / 2; s > 0; s /= 2) {
        const int rx = (x & s) > 0, ry = (y & s) > 0;
        d += static_cast<uint64_t>(s) * static_cast<uint64_t>(s) * static_cast<uint64_t>((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - x;
                y = s - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// A large design's start: its LAB units, in the atoms' order, laid along
// a Hilbert curve over the region's LAB sites, each taking its share of
// them. That order keeps the cells of one block (one copy of a core, one
// module) together, so each block starts in a compact patch. From the
// legaliser's first fit, which fills the region row by row, each block
// started as a band across the region, and the solves, warm-started and
// soon held by the pull to the spread positions, left it one (32 copies
// of picorv32 on VN1L: each copy three times as wide as tall, 20 % more
// wire after annealing).
void curve_start(const PLACE_MODEL& m, const std::vector<int>& units, std::vector<double>& x, std::vector<double>& y)
{
    auto lab_class = [](LBLK_SITE_CLASS c) { return c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM || c == LBLK_SITE_CLASS::FF; };
    std::vector<int> tile_sites(static_cast<size_t>(m.nx) * static_cast<size_t>(m.ny), 0);
    size_t sites = 0;
    for (LBLK_SITE_CLASS c : {LBLK_SITE_CLASS::LUT, LBLK_SITE_CLASS::LUTRAM, LBLK_SITE_CLASS::FF})
        for (int s : m.class_sites[static_cast<int>(c)]) {
            ++tile_sites[static_cast<size_t>(m.site_y[s]) * static_cast<size_t>(m.nx) + static_cast<size_t>(m.site_x[s])];
            ++sites;
        }
    std::vector<size_t> lab_units;
    for (size_t k = 0; k < units.size(); ++k)
        if (lab_class(m.cls[units[k]])) lab_units.push_back(k);
    if (sites == 0 || lab_units.empty()) return;
    int side = 1;
    while (side < std::max(m.nx, m.ny)) side *= 2;
    std::vector<std::pair<uint64_t, int>> tiles;
    for (int ty = 0; ty < m.ny; ++ty)
        for (int tx = 0; tx < m.nx; ++tx)
            if (tile_sites[static_cast<size_t>(ty) * static_cast<size_t>(m.nx) + static_cast<size_t>(tx)] > 0)
                tiles.emplace_back(hilbert_index(side, tx, ty), ty * m.nx + tx);
    std::sort(tiles.begin(), tiles.end());
    // Unit r of n takes the tile where the sites along the curve pass
    // r / n of all sites.
    const double per_unit = static_cast<double>(sites) / static_cast<double>(lab_units.size());
    size_t t = 0;
    double passed = tile_sites[static_cast<size_t>(tiles[0].second)];
    for (size_t r = 0; r < lab_units.size(); ++r) {
        const double want = (static_cast<double>(r) + 0.5) * per_unit;
        while (passed < want && t + 1 < tiles.size()) passed += tile_sites[static_cast<size_t>(tiles[++t].second)];
        x[lab_units[r]] = tiles[t].second % m.nx;
        y[lab_units[r]] = tiles[t].second / m.nx;
    }
}

} // namespace

std::vector<PLACE_TARGET> place_global(const PLACE_MODEL& m, bool wire_aware)
{
    const int n = static_cast<int>(m.atoms.size());
    std::vector<PLACE_TARGET> target(static_cast<size_t>(n));
    // Units: leaders with a site; variables for the movable ones.
    std::vector<int> var(static_cast<size_t>(n), -1), units;
    for (int i = 0; i < n; ++i) {
        if (m.atom_site[i] < 0) continue;
        target[i] = PLACE_TARGET{static_cast<double>(m.site_x[m.atom_site[i]]), static_cast<double>(m.site_y[m.atom_site[i]])};
        if (m.leader[i] != i || m.locked[i]) continue;
        var[i] = static_cast<int>(units.size());
        units.push_back(i);
    }
    const size_t nv = units.size();
    if (nv == 0) return target;

    // The net weights between units, once: a clique of each net's distinct units.
    SYSTEM base;
    base.off.assign(nv, {});
    base.diag.assign(nv, 0.0);
    std::vector<double> fixed_x(nv, 0.0), fixed_y(nv, 0.0);
    std::vector<int> members;
    for (const auto& net : m.net_atoms) {
        members.clear();
        for (int a : net) members.push_back(m.leader[a]);
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        const size_t k = members.size();
        if (k < 2 || k > CLIQUE_PINS) continue;
        const double w = 1.0 / static_cast<double>(k - 1);
        for (size_t p = 0; p < k; ++p)
            for (size_t q = p + 1; q < k; ++q) {
                const int u = members[p], v = members[q];
                const int vu = var[u], vv = var[v];
                if (vu < 0 && vv < 0) continue;
                if (vu >= 0 && vv >= 0) {
                    base.diag[vu] += w;
                    base.diag[vv] += w;
                    base.off[vu].emplace_back(vv, w);
                    base.off[vv].emplace_back(vu, w);
                } else {
                    const int mv = vu >= 0 ? vu : vv, fx = vu >= 0 ? v : u;
                    base.diag[mv] += w;
                    fixed_x[mv] += w * target[fx].x;
                    fixed_y[mv] += w * target[fx].y;
                }
            }
    }
    // Duplicate entries of a row are summed by the multiply; merge them to keep rows short.
    for (auto& row : base.off) {
        std::sort(row.begin(), row.end());
        size_t w = 0;
        for (size_t r = 0; r < row.size(); ++r) {
            if (w > 0 && row[w - 1].first == row[r].first)
                row[w - 1].second += row[r].second;
            else
                row[w++] = row[r];
        }
        row.resize(w);
    }

    // Sites by class, sorted by x and by y, for the spreading.
    const int nclass = static_cast<int>(LBLK_SITE_CLASS::COUNT);
    std::vector<std::vector<double>> site_xs(nclass), site_ys(nclass), pad_angles(nclass);
    std::vector<std::vector<int>> pad_sites(nclass);
    const double cx = (m.nx - 1) / 2.0, cy = (m.ny - 1) / 2.0;
    auto angle = [&](double x, double y) { return std::atan2(y - cy, x - cx); };
    for (int c = 1; c < nclass; ++c) {
        for (int s : m.class_sites[c]) {
            site_xs[c].push_back(m.site_x[s]);
            site_ys[c].push_back(m.site_y[s]);
        }
        std::sort(site_xs[c].begin(), site_xs[c].end());
        std::sort(site_ys[c].begin(), site_ys[c].end());
        if (c == static_cast<int>(LBLK_SITE_CLASS::IO_PAD)) {
            pad_sites[c] = m.class_sites[c];
            std::stable_sort(pad_sites[c].begin(), pad_sites[c].end(), [&](int a, int b) {
                return angle(m.site_x[a], m.site_y[a]) < angle(m.site_x[b], m.site_y[b]);
            });
        }
    }
    std::vector<std::vector<int>> by_class(nclass);
    for (int u : units) by_class[static_cast<int>(m.cls[u])].push_back(u);

    std::vector<double> x(nv), y(nv), ax(nv), ay(nv);
    for (size_t k = 0; k < nv; ++k) {
        x[k] = ax[k] = target[units[k]].x;
        y[k] = ay[k] = target[units[k]].y;
    }
    if (nv >= LARGE_DESIGN_UNITS) {
        curve_start(m, units, x, y);
        ax = x;
        ay = y;
    }
    std::vector<int> order;
    // Wire-aware spreading: the room each LAB unit takes, grown in cells
    // whose estimated wires exceed the LAB region's mean.
    const int grid_w = (m.nx + CELL - 1) / CELL, grid_h = (m.ny + CELL - 1) / CELL;
    const bool large = nv >= LARGE_DESIGN_UNITS;
    std::vector<double> room;
    if (wire_aware && large) room.assign(nv, 1.0);
    // The spread smears a large design's blocks (say, the copies of a
    // replicated core) across each other, and a pull to those places that
    // grows fast holds them so, their nets long and crossing. A gentler
    // pull over more rounds lets the solves gather each block again.
    const int rounds = large ? LARGE_ROUNDS : ROUNDS;
    const double growth = large ? LARGE_ANCHOR_GROWTH : ANCHOR_GROWTH;
    for (int round = 0; round < rounds; ++round) {
        // The pull towards the spread positions grows each round.
        const double anchor = 0.02 * std::pow(growth, round);
        SYSTEM a = base;
        std::vector<double> bx(nv), by(nv);
        for (size_t k = 0; k < nv; ++k) {
            a.diag[k] += anchor;
            bx[k] = fixed_x[k] + anchor * ax[k];
            by[k] = fixed_y[k] + anchor * ay[k];
        }
        solve(a, bx, x);
        solve(a, by, y);
        // Spreading per class by rank.
        for (int c = 1; c < nclass; ++c) {
            const auto& us = by_class[c];
            if (us.empty() || site_xs[c].empty()) continue;
            const size_t ns = site_xs[c].size(), nu = us.size();
            auto rank_to_site = [&](size_t r) { return std::min(ns - 1, (r * ns + ns / 2) / nu); };
            if (!pad_sites[c].empty() && 4 * nu <= ns) {
                // Few pads: each goes to the pad site in the direction its
                // connections pull it, near the logic; the legaliser
                // settles pads that want the same site.
                const auto& ps = pad_sites[c];
                for (int u : us) {
                    const double a = angle(x[var[u]], y[var[u]]);
                    const auto it = std::lower_bound(ps.begin(), ps.end(), a, [&](int site, double v) {
                        return angle(m.site_x[site], m.site_y[site]) < v;
                    });
                    const int s = it == ps.end() ? ps.front() : *it;
                    ax[var[u]] = m.site_x[s];
                    ay[var[u]] = m.site_y[s];
                }
                continue;
            }
            const bool lab_class = c == static_cast<int>(LBLK_SITE_CLASS::LUT) || c == static_cast<int>(LBLK_SITE_CLASS::LUTRAM) ||
                                   c == static_cast<int>(LBLK_SITE_CLASS::FF);
            if (pad_sites[c].empty() && !lab_class && 4 * nu <= ns) {
                // A few blocks of a scarce kind: spread by rank they would
                // land far apart; each wants the site nearest its place.
                for (int u : us) {
                    ax[var[u]] = x[var[u]];
                    ay[var[u]] = y[var[u]];
                }
                continue;
            }
            if (!pad_sites[c].empty()) {
                order.assign(us.begin(), us.end());
                std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
                    return angle(x[var[p]], y[var[p]]) < angle(x[var[q]], y[var[q]]);
                });
                for (size_t r = 0; r < nu; ++r) {
                    const int s = pad_sites[c][rank_to_site(r)];
                    ax[var[order[r]]] = m.site_x[s];
                    ay[var[order[r]]] = m.site_y[s];
                }
                continue;
            }
            if (lab_class && nv >= LARGE_DESIGN_UNITS) {
                SPREAD_2D sp{x, y, ax, ay, {}, {}};
                sp.sites.reserve(ns);
                for (int st : m.class_sites[c]) sp.sites.emplace_back(m.site_x[st], m.site_y[st]);
                sp.units.reserve(nu);
                for (int u : us) sp.units.push_back(var[u]);
                if (!room.empty()) sp.weight = &room;
                sp.run(0, nu, 0, ns);
                continue;
            }
            order.assign(us.begin(), us.end());
            std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return x[var[p]] < x[var[q]]; });
            for (size_t r = 0; r < nu; ++r) ax[var[order[r]]] = site_xs[c][rank_to_site(r)];
            order.assign(us.begin(), us.end());
            std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return y[var[p]] < y[var[q]]; });
            for (size_t r = 0; r < nu; ++r) ay[var[order[r]]] = site_ys[c][rank_to_site(r)];
        }
        if (!room.empty() && round + 1 < rounds) inflate(m, var, units, target, ax, ay, grid_w, grid_h, room);
    }
    for (size_t k = 0; k < nv; ++k) target[units[k]] = PLACE_TARGET{ax[k], ay[k]};
    return target;
}

} // namespace HOST
