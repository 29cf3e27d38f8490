// Simulated annealing on half-perimeter wire length.
//
//   1. the starting temperature is the spread of the cost change of
//      random moves, which are tried and taken back;
//   2. at each temperature, effort x (movable units) moves: a unit goes to
//      a random site of its class within the range limit, swapping with
//      the unit there; a move that breaks a rule is not made; the others
//      are kept by the Metropolis test;
//   3. the temperature falls faster when most moves pass or few do, and
//      the range limit follows the acceptance rate;
//   4. the schedule ends when the temperature is small against the cost
//      per net, or after a bounded number of temperatures, with a final
//      greedy round; the best placement seen is the one kept.
// All draws come from one seeded generator, so a run repeats exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gen/gen_progress.h"
#include "place/place_initial.h"
#include "ytl_random.h"

namespace HOST {

namespace {

class ANNEALER {
public:
    ANNEALER(PLACE_MODEL& m, const ANNEAL_SETTINGS& s) : m(m), s(s), rng(s.seed), stamp(m.net_atoms.size(), 0)
    {
        for (int i = 0; i < static_cast<int>(m.atoms.size()); ++i)
            if (m.leader[i] == i && !m.locked[i] && !m.class_sites[static_cast<int>(m.cls[i])].empty()) movable.push_back(i);
        net_cost.resize(m.net_atoms.size());
        net_bb.resize(m.net_atoms.size());
        for (size_t k = 0; k < net_cost.size(); ++k) refresh(static_cast<int>(k));
        lab_cap.assign(static_cast<size_t>(m.num_labs), 0);
        for (size_t site = 0; site < m.site_lab.size(); ++site)
            if (m.site_lab[site] >= 0) ++lab_cap[static_cast<size_t>(m.site_lab[site])];
        count_labs();
        rlim = std::max(m.nx, m.ny);
        if (s.start_range > 0) rlim = std::min<double>(rlim, s.start_range);
    }

    ANNEAL_STATS work()
    {
        ANNEAL_STATS st;
        if (movable.empty() || s.effort <= 0) return st;
        double t = starting_temperature();
        const double t0 = t;
        const size_t per_t = static_cast<size_t>(s.effort) * movable.size();
        const double nets = std::max<size_t>(1, m.net_atoms.size());
        std::vector<int> best = m.atom_site;
        double best_cost = cost();
        for (int k = 0; k < s.max_temperatures; ++k) {
            size_t ok = 0, legal = 0;
            for (size_t i = 0; i < per_t; ++i) {
                const int r = try_move(t);
                legal += r >= 0;
                ok += r > 0;
            }
            st.moves += legal;
            st.accepted += ok;
            ++st.temperatures;
            const double rate = legal ? static_cast<double>(ok) / static_cast<double>(legal) : 0.0;
            t *= rate > 0.96 ? 0.5 : rate > 0.8 ? 0.85 : rate > 0.15 ? 0.9 : 0.8;
            rlim = std::clamp(rlim * (1.0 - 0.44 + rate), 1.0, static_cast<double>(std::max(m.nx, m.ny)));
            if (cost() < best_cost) {
                best_cost = cost();
                best = m.atom_site;
            }
            const double t_end = 0.005 * static_cast<double>(wire_cost()) / nets;
            report_progress(k, t0, t, t_end);
            if (t < t_end) break;
        }
        for (size_t i = 0; i < per_t; ++i) {
            const int r = try_move(0.0);
            st.moves += r >= 0;
            st.accepted += r > 0;
        }
        if (cost() > best_cost) restore(best);
        return st;
    }

private:
    // Progress: how far the temperature has fallen towards where the
    // schedule ends, on a log scale.
    void report_progress(int k, double t0, double t, double t_end) const
    {
        if (!engine_progress_wanted()) return;
        int percent = 99;
        if (t0 > t_end && t > t_end && t_end > 0) percent = static_cast<int>(100.0 * std::log(t0 / t) / std::log(t0 / t_end));
        report_engine_progress("placement", std::min(percent, 99),
                               "annealing temperature " + std::to_string(k + 1) + ", wire length " + std::to_string(wire_cost()));
    }

    long long wire_cost() const
    {
        long long c = 0;
        for (long long v : net_cost) c += v;
        return c;
    }
    double cost() const { return static_cast<double>(wire_cost()) + pack_total; }

    // The packing cost of a LAB holding `c` atoms: an open LAB costs
    // `open`, and each atom less the fuller its LAB, so atoms drift from
    // sparse LABs into full ones and the emptied LABs close.
    double lab_cost(int lab, int c) const
    {
        if (c <= 0 || s.pack_weight <= 0) return 0.0;
        const double cap = std::max(1, lab_cap[static_cast<size_t>(lab)]);
        return s.pack_weight * (PACK_OPEN + PACK_PULL * (c - c * c / (2.0 * cap)));
    }
    void count_labs()
    {
        lab_count.assign(static_cast<size_t>(m.num_labs), 0);
        for (int site : m.atom_site)
            if (site >= 0 && m.site_lab[site] >= 0) ++lab_count[static_cast<size_t>(m.site_lab[site])];
        pack_total = 0;
        for (int l = 0; l < m.num_labs; ++l) pack_total += lab_cost(l, lab_count[static_cast<size_t>(l)]);
    }

    double starting_temperature()
    {
        // Measured on short moves: long ones say how bad a random move is,
        // not how much a good start can bear.
        const double keep = rlim;
        rlim = std::min(rlim, 3.0);
        const size_t n = std::min<size_t>(1000, 4 * movable.size());
        double sum = 0, sq = 0;
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            double delta = 0;
            if (!propose(delta)) continue;
            undo();
            sum += static_cast<double>(delta);
            sq += static_cast<double>(delta) * static_cast<double>(delta);
            ++count;
        }
        rlim = keep;
        if (count < 2) return 1.0;
        const double mean = sum / static_cast<double>(count);
        const double var = std::max(0.0, sq / static_cast<double>(count) - mean * mean);
        // The initial placement is built, not random: starting as hot as
        // for a random one would only undo it.
        return std::max(1.0, std::sqrt(var));
    }

    // 1 kept, 0 taken back, -1 no legal move drawn.
    int try_move(double t)
    {
        double delta = 0;
        if (!propose(delta)) return -1;
        if (delta <= 0 || (t > 0 && rng.unit() < std::exp(-delta / t))) {
            for (size_t k = 0; k < touched.size(); ++k) {
                net_cost[touched[k]] = new_cost[k];
                net_bb[touched[k]] = new_bb[k];
            }
            for (const auto& d : lab_moves) lab_count[static_cast<size_t>(d.first)] += d.second;
            pack_total += pack_delta;
            return 1;
        }
        undo();
        return 0;
    }

    // Goes back to a saved assignment (the best seen).
    void restore(const std::vector<int>& sites)
    {
        for (int i = 0; i < static_cast<int>(sites.size()); ++i) m.lift(i);
        for (int i = 0; i < static_cast<int>(sites.size()); ++i) m.put(i, sites[i]);
        for (size_t k = 0; k < net_cost.size(); ++k) refresh(static_cast<int>(k));
        count_labs();
    }

    // A random legal move, made; `delta` is its change of cost. False when
    // the draw gives no legal move (nothing changed).
    bool propose(double& delta)
    {
        const int a = movable[rng.below(movable.size())];
        const int c = static_cast<int>(m.cls[a]);
        const int from = m.atom_site[a];
        const int r = static_cast<int>(rlim);
        // Packed LABs stay packed: no atom leaves for an empty LAB. Most
        // LABs of a packed placement are empty, so a few draws look for an
        // open one.
        const bool closed = !s.open_labs && m.site_lab[from] >= 0;
        int to = -1;
        for (int draw = 0; draw < (closed ? 4 : 1); ++draw) {
            const int x = std::clamp<int>(m.site_x[from] + static_cast<int>(rng.between(-r, r)), 0, m.nx - 1);
            const int y = std::clamp<int>(m.site_y[from] + static_cast<int>(rng.between(-r, r)), 0, m.ny - 1);
            const auto& tile = m.class_tile_sites[c][y * m.nx + x];
            if (tile.empty()) continue;
            const int site = tile[rng.below(tile.size())];
            if (closed && m.lab_atoms[m.site_lab[site]] == 0) continue;
            to = site;
            break;
        }
        if (to < 0 || to == from) return false;
        const int b = m.site_atom[to] >= 0 ? m.leader[m.site_atom[to]] : -1;
        if (b >= 0 && (b == a || m.locked[b])) return false;
        if (!legal_swap(a, from, b, to)) return false;
        make_swap(a, from, b, to);
        delta = evaluate();
        return true;
    }

    // Unit `a` from site `from` to `to`, unit `b` (or none) from `to` back.
    bool legal_swap(int a, int from, int b, int to)
    {
        const auto& place = *m.place;
        if (b >= 0) {
            if (m.site_atom[to] != b) return false; // `to` holds a follower, not a unit's leader
            if (!LBLK_LAB::accepts(m.cls[b], *place.get_place_block(m.site_gid[from]))) return false;
        }
        // Pad units trade blocks whole, buffers and registers with them.
        std::vector<int>& fs = scratch;
        if (!m.follower_sites(a, to, b, fs)) return false;
        if (b >= 0 && !m.follower_sites(b, from, a, fs)) return false;
        // The LAB rule on both sides.
        const int la = m.site_lab[from], lb = m.site_lab[to];
        if (la != lb) {
            if (lb >= 0 && !m.lab_ok(lb, b, a)) return false;
            if (la >= 0 && b >= 0 && !m.lab_ok(la, a, b)) return false;
        }
        return true;
    }

    void make_swap(int a, int from, int b, int to)
    {
        saved.clear();
        auto save_unit = [&](int u) {
            saved.emplace_back(u, m.atom_site[u]);
            for (int f : m.followers[u]) saved.emplace_back(f, m.atom_site[f]);
        };
        save_unit(a);
        if (b >= 0) save_unit(b);
        for (const auto& p : saved) m.lift(p.first);
        place_unit(a, to);
        if (b >= 0) place_unit(b, from);
    }

    void place_unit(int u, int site)
    {
        m.put(u, site);
        if (m.followers[u].empty()) return;
        std::vector<int>& fs = scratch;
        m.follower_sites(u, site, -1, fs);
        for (size_t k = 0; k < fs.size(); ++k) m.put(m.followers[u][k], fs[k]);
    }

    void undo()
    {
        for (const auto& p : saved) m.lift(p.first);
        for (const auto& p : saved) m.put(p.first, p.second);
    }

    // A net's box with the number of its pins on each edge, so that a pin
    // moving off an edge that others share costs no walk over the net.
    struct BB {
        int16_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        int32_t nx0 = 0, nx1 = 0, ny0 = 0, ny1 = 0;
        bool stale = false; // an edge lost its last pin: rebuild from the pins
        long long cost() const { return x1 < 0 ? 0 : static_cast<long long>(x1 - x0) + (y1 - y0); }
    };

    BB box_of(int net) const
    {
        BB b;
        b.x0 = b.y0 = INT16_MAX;
        for (int a : m.net_atoms[net]) {
            const PLACE_MODEL::XY p = m.atom_xy[a];
            if (p.x < 0) continue;
            edge_min(b.x0, b.nx0, p.x);
            edge_max(b.x1, b.nx1, p.x);
            edge_min(b.y0, b.ny0, p.y);
            edge_max(b.y1, b.ny1, p.y);
        }
        if (b.x1 < 0) b = BB();
        return b;
    }
    static void edge_min(int16_t& e, int32_t& n, int16_t v)
    {
        if (v < e) {
            e = v;
            n = 1;
        } else if (v == e) {
            ++n;
        }
    }
    static void edge_max(int16_t& e, int32_t& n, int16_t v)
    {
        if (v > e) {
            e = v;
            n = 1;
        } else if (v == e) {
            ++n;
        }
    }
    // One coordinate of a pin moving from `o` to `v` on edges lo/hi.
    static bool shift(int16_t& lo, int32_t& nlo, int16_t& hi, int32_t& nhi, int16_t o, int16_t v)
    {
        if (v == o) return true;
        if (o == lo) {
            if (nlo == 1 && v > o) return false;
            if (v > o) --nlo;
        }
        if (o == hi) {
            if (nhi == 1 && v < o) return false;
            if (v < o) --nhi;
        }
        if (v < lo) {
            lo = v;
            nlo = 1;
        } else if (v == lo && v != o) {
            ++nlo;
        }
        if (v > hi) {
            hi = v;
            nhi = 1;
        } else if (v == hi && v != o) {
            ++nhi;
        }
        return true;
    }

    void refresh(int net)
    {
        net_bb[net] = box_of(net);
        net_cost[net] = net_bb[net].cost();
    }

    long long evaluate()
    {
        ++epoch;
        touched.clear();
        new_cost.clear();
        new_bb.clear();
        for (const auto& p : saved) {
            const int atom = p.first;
            const PLACE_MODEL::XY now = m.atom_xy[atom];
            const PLACE_MODEL::XY was{m.site_x[p.second], m.site_y[p.second]};
            for (int net : m.atom_nets[atom]) {
                if (stamp[net] != epoch) {
                    stamp[net] = epoch;
                    slot[net] = static_cast<int>(touched.size());
                    touched.push_back(net);
                    new_bb.push_back(net_bb[net]);
                }
                BB& b = new_bb[static_cast<size_t>(slot[net])];
                if (b.stale || (was.x == now.x && was.y == now.y)) continue;
                if (!shift(b.x0, b.nx0, b.x1, b.nx1, was.x, now.x) || !shift(b.y0, b.ny0, b.y1, b.ny1, was.y, now.y))
                    b.stale = true;
            }
        }
        long long delta = 0;
        for (size_t k = 0; k < touched.size(); ++k) {
            if (new_bb[k].stale) new_bb[k] = box_of(touched[k]);
            new_cost.push_back(new_bb[k].cost());
            delta += new_cost.back() - net_cost[touched[k]];
        }
        return static_cast<double>(delta) + evaluate_packing();
    }

    // The packing cost change of the move just made: only a move onto a
    // free site changes how many atoms two LABs hold.
    double evaluate_packing()
    {
        lab_moves.clear();
        pack_delta = 0;
        if (s.pack_weight <= 0) return 0.0;
        auto add = [&](int lab, int d) {
            if (lab < 0) return;
            for (auto& e : lab_moves)
                if (e.first == lab) {
                    e.second += d;
                    return;
                }
            lab_moves.emplace_back(lab, d);
        };
        for (const auto& p : saved) {
            const int now = m.atom_site[p.first];
            const int from = m.site_lab[p.second], to = now >= 0 ? m.site_lab[now] : -1;
            if (from == to) continue;
            add(from, -1);
            add(to, 1);
        }
        for (const auto& e : lab_moves) {
            const int c = lab_count[static_cast<size_t>(e.first)];
            pack_delta += lab_cost(e.first, c + e.second) - lab_cost(e.first, c);
        }
        return pack_delta;
    }

    PLACE_MODEL& m;
    const ANNEAL_SETTINGS& s;
    YTL_RANDOM rng;
    std::vector<int> movable;
    std::vector<long long> net_cost, new_cost;
    std::vector<BB> net_bb, new_bb;
    std::vector<int> touched, slot = std::vector<int>(m.net_atoms.size(), 0), scratch;
    std::vector<uint64_t> stamp;
    uint64_t epoch = 0;
    std::vector<std::pair<int, int>> saved;
    double rlim = 1;
    // Packing: sites and atoms per LAB, the cost of the LABs' fill, and the
    // change the move under test would make.
    static constexpr double PACK_OPEN = 4.0, PACK_PULL = 1.0;
    std::vector<int> lab_cap, lab_count;
    double pack_total = 0, pack_delta = 0;
    std::vector<std::pair<int, int>> lab_moves;
};

} // namespace

ANNEAL_STATS place_anneal(PLACE_MODEL& model, const ANNEAL_SETTINGS& settings)
{
    return ANNEALER(model, settings).work();
}

} // namespace HOST
