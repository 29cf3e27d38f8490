// Simulated annealing on half-perimeter wire length.
//
//   1. the starting temperature is the spread of the cost change of
//      random moves, which are tried and taken back, times the caller's
//      factor;
//   2. at each temperature, effort x (movable units) moves, of random
//      units or, in a large design, in passes over the units block of
//      tiles by block (visiting_order): a unit goes to a random site of its
//      class within the range limit, swapping with the unit there (with
//      packing, while the window spans a few tiles, one move in
//      LAB_MOVE_ONE_IN takes the unit's whole LAB there instead, trading
//      places with that LAB's atoms; with directed moves, a share of the
//      moves go to the median of the unit's nets instead, within the range
//      limit); a move that breaks a rule is not made; the others are kept
//      by the Metropolis test;
//   3. the temperature falls faster when most moves pass or few do, and
//      the range limit follows the acceptance rate of the random moves;
//   4. the schedule ends when the temperature is small against the cost
//      per net, when temperatures at a window of a tile or two no longer
//      shorten the cost, or after a bounded number of them, with a final
//      greedy round; the best placement seen is the one kept.
// All draws come from one seeded generator, so a run repeats exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gen/gen_progress.h"
#include "msg_internal_error.h"
#include "place/place_initial.h"
#include "ytl_random.h"

namespace HOST {

namespace {

class ANNEALER {
    // Where an atom is: its site, the site's LAB, the classes the site
    // accepts and its position, with the atom's own class and what the
    // move rules ask of it, read together when the atom is drawn or found
    // on the site a move goes to.
    struct PLACE {
        int32_t site, lab;
        uint16_t classes;
        uint8_t cls, flags;
        PLACE_MODEL::XY xy;
    };
    static_assert(static_cast<int>(LBLK_SITE_CLASS::COUNT) <= 16, "a site's classes fit PLACE::classes");
    // PLACE::flags.
    static constexpr uint8_t UNIT = 1,      // leads its unit
        LOCKED = 2,                          // of a leader: the unit never moves
        FOLLOWED = 4,                        // a leader with followers
        CONSTRAINED = 8;                     // has a location constraint
    // A site as one entry of a tile's list (tile_sites order) with its
    // occupant, which follows the kept moves; the tile gives the position
    // and mostly the LAB (TILE).
    struct SLOT {
        int32_t site, atom;
    };
    // A tile's entries of one class in slot, and the one LAB they all lie
    // in, in one 8-byte record: a draw reads them with one load.
    struct TILE {
        int32_t first;
        uint16_t count;
        int16_t lab; // MIXED also for a LAB whose index does not fit
    };

public:
    ANNEALER(PLACE_MODEL& m, const ANNEAL_SETTINGS& s) : m(m), s(s), rng(s.seed)
    {
        flatten();
        for (int i = 0; i < static_cast<int>(m.atoms.size()); ++i)
            if (m.leader[i] == i && !m.locked[i] && !m.class_sites[static_cast<int>(m.cls[i])].empty()) movable.push_back(i);
        nets.resize(m.net_atoms.size());
        median_box.resize(m.net_atoms.size());
        refresh_all();
        lab_cap.assign(static_cast<size_t>(m.num_labs), 0);
        for (size_t site = 0; site < m.site_lab.size(); ++site)
            if (m.site_lab[site] >= 0) ++lab_cap[static_cast<size_t>(m.site_lab[site])];
        count_labs();
        if (s.lab_swaps) index_lab_sites();
        if (s.lab_swaps && s.cell_lab_headroom > 0) cap_cells();
        rlim = std::max(m.nx, m.ny);
        if (s.start_range > 0) rlim = std::min<double>(rlim, s.start_range);
    }

    // Flat copies of the model's nested tables the hot loop reads, so a
    // move costs no chain of dependent loads through vectors of vectors.
    void flatten()
    {
        const int tiles = m.nx * m.ny;
        const int nclass = static_cast<int>(m.class_tile_sites.size());
        tile_start.assign(static_cast<size_t>(nclass) * static_cast<size_t>(tiles) + 1, 0);
        tile_sites.clear();
        for (int c = 0; c < nclass; ++c)
            for (int t = 0; t < tiles; ++t) {
                tile_start[static_cast<size_t>(c) * static_cast<size_t>(tiles) + static_cast<size_t>(t)] = static_cast<int>(tile_sites.size());
                const auto& list = m.class_tile_sites[c][static_cast<size_t>(t)];
                tile_sites.insert(tile_sites.end(), list.begin(), list.end());
            }
        tile_start.back() = static_cast<int>(tile_sites.size());
        auto csr = [](const std::vector<std::vector<int>>& in, std::vector<int>& start, std::vector<int>& flat) {
            start.assign(in.size() + 1, 0);
            flat.clear();
            for (size_t i = 0; i < in.size(); ++i) {
                start[i] = static_cast<int>(flat.size());
                flat.insert(flat.end(), in[i].begin(), in[i].end());
            }
            start.back() = static_cast<int>(flat.size());
        };
        csr(m.net_atoms, net_start, net_pins);
        csr(m.atom_nets, atom_start, atom_net_list);
        has_followers.assign(m.atoms.size(), 0);
        for (size_t i = 0; i < m.atoms.size(); ++i) has_followers[i] = !m.followers[i].empty();
        site.resize(m.site_gid.size());
        for (size_t k = 0; k < site.size(); ++k)
            site[k] = SITE{m.site_x[k], m.site_y[k], m.site_lab[k]};
        place.resize(m.atoms.size());
        for (size_t i = 0; i < m.atoms.size(); ++i) {
            place[i].cls = static_cast<uint8_t>(m.cls[i]);
            place[i].flags = static_cast<uint8_t>((m.leader[i] == static_cast<int>(i) ? UNIT : 0) | (m.locked[i] ? LOCKED : 0) |
                                                  (has_followers[i] ? FOLLOWED : 0) | (m.has_constraint[i] ? CONSTRAINED : 0));
            locate(static_cast<int>(i), m.atom_site[i]);
        }
        // The tile lists as slots that carry what a draw reads of the site.
        slot.resize(tile_sites.size());
        slot_start.assign(site.size() + 1, 0);
        for (int st : tile_sites) ++slot_start[static_cast<size_t>(st) + 1];
        for (size_t k = 0; k < site.size(); ++k) slot_start[k + 1] += slot_start[k];
        slot_list.assign(tile_sites.size(), 0);
        {
            std::vector<int> next(slot_start.begin(), slot_start.end() - 1);
            for (size_t k = 0; k < tile_sites.size(); ++k) {
                const int st = tile_sites[k];
                slot[k] = SLOT{st, m.site_atom[static_cast<size_t>(st)]};
                slot_list[static_cast<size_t>(next[static_cast<size_t>(st)]++)] = static_cast<int>(k);
            }
        }
        // The one LAB all of a tile's sites of a class lie in: -1 for none,
        // MIXED for several (or some sites outside LABs), so a draw mostly
        // knows its site's LAB without reading the site.
        tile.assign(tile_start.size() - 1, TILE{0, 0, -1});
        for (size_t t = 0; t + 1 < tile_start.size(); ++t) {
            const int count = tile_start[t + 1] - tile_start[t];
            INTERNAL_CHECK(count <= UINT16_MAX, "more sites of one class in a tile than a tile record counts", "HOST");
            tile[t].first = tile_start[t];
            tile[t].count = static_cast<uint16_t>(count);
            if (count == 0) continue;
            const int lab = site[static_cast<size_t>(tile_sites[static_cast<size_t>(tile_start[t])])].lab;
            tile[t].lab = static_cast<int16_t>(lab <= INT16_MAX ? lab : MIXED);
            for (int k = tile_start[t]; k < tile_start[t + 1]; ++k)
                if (site[static_cast<size_t>(tile_sites[static_cast<size_t>(k)])].lab != lab) tile[t].lab = MIXED;
        }
    }

    void occupy(int st, int atom)
    {
        for (int k = slot_start[static_cast<size_t>(st)]; k < slot_start[static_cast<size_t>(st) + 1]; ++k)
            slot[static_cast<size_t>(slot_list[static_cast<size_t>(k)])].atom = atom;
    }

    void locate(int atom, int st)
    {
        PLACE& p = place[static_cast<size_t>(atom)];
        p.site = st;
        if (st < 0) {
            p.lab = -1;
            p.classes = 0;
            p.xy = PLACE_MODEL::XY();
            return;
        }
        const SITE& e = site[static_cast<size_t>(st)];
        p.lab = e.lab;
        p.classes = static_cast<uint16_t>(m.site_classes[static_cast<size_t>(st)]);
        p.xy = PLACE_MODEL::XY{e.x, e.y};
    }

    ANNEAL_STATS work()
    {
        ANNEAL_STATS st;
        if (movable.empty() || s.effort <= 0) return st;
        // The temperature suits wire length; timing then only reorders
        // what that temperature lets through.
        double t = starting_temperature();
        t *= s.start_temperature_factor;
        // The starting temperature is measured on random moves only.
        directing = s.directed_share > 0;
        reweigh();
        const double t0 = t;
        const double nets = std::max<size_t>(1, m.net_atoms.size());
        std::vector<int> best = m.atom_site;
        double best_cost = cost();
        // Once the window is down to a tile or two, most accepted moves
        // change nothing: six temperatures in a row that shorten the cost
        // by under 0.2 % each end the schedule.
        int flat_runs = 0;
        for (int k = 0; k < s.max_temperatures; ++k) {
            const double before = cost();
            TALLY n;
            temperature_moves(t, n);
            st.moves += n.legal;
            st.accepted += n.ok;
            ++st.temperatures;
            // Directed moves pass far more often than random ones: counted,
            // they would open the window the random moves need narrowed.
            const size_t legal = n.legal - n.directed_legal, ok = n.ok - n.directed_ok;
            const double rate = legal ? static_cast<double>(ok) / static_cast<double>(legal) : 0.0;
            t *= rate > 0.96 ? 0.5 : rate > 0.8 ? 0.85 : rate > 0.15 ? 0.9 : 0.8;
            rlim = std::clamp(rlim * (1.0 - 0.44 + rate), 1.0, static_cast<double>(std::max(m.nx, m.ny)));
            if (cost() < best_cost) {
                best_cost = cost();
                best = m.atom_site;
            }
            // New weights price every placement anew, the best seen too.
            if (s.net_weights && s.reweigh_every > 0 && (k + 1) % s.reweigh_every == 0) {
                const bool weighed = !weight.empty();
                reweigh();
                if (weighed || !weight.empty()) {
                    best_cost = cost_of(best);
                    if (cost() < best_cost) {
                        best_cost = cost();
                        best = m.atom_site;
                    }
                }
            }
            const double t_end = 0.005 * static_cast<double>(wire_cost()) / nets;
            report_progress(k, t0, t, t_end);
            if (t < t_end) break;
            flat_runs = rlim < 3.0 && before - cost() < 0.002 * before ? flat_runs + 1 : 0;
            if (flat_runs >= 6) break;
        }
        TALLY n;
        temperature_moves(0.0, n);
        st.moves += n.legal;
        st.accepted += n.ok;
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

    long long wire_cost() const { return wire_total; }
    double cost() const { return static_cast<double>(wire_cost()) + pack_total + timing_total; }

    // The nets' timing weights from the placement as it stands; what they
    // add to the wire length is kept apart from it.
    void reweigh()
    {
        if (!s.net_weights) return;
        s.net_weights(m, weight);
        if (weight.size() != nets.size()) weight.clear();
        count_timing();
    }
    // The cost of an assignment by atom (the best seen), with the weights
    // of now: each net's box from its pins' sites, each LAB's fill.
    double cost_of(const std::vector<int>& sites) const
    {
        double c = 0;
        for (size_t k = 0; k < m.net_atoms.size(); ++k) {
            int x0 = INT16_MAX, x1 = -1, y0 = INT16_MAX, y1 = -1;
            for (int a : m.net_atoms[k]) {
                const int site = sites[static_cast<size_t>(a)];
                if (site < 0) continue;
                x0 = std::min<int>(x0, m.site_x[site]);
                x1 = std::max<int>(x1, m.site_x[site]);
                y0 = std::min<int>(y0, m.site_y[site]);
                y1 = std::max<int>(y1, m.site_y[site]);
            }
            if (x1 >= 0) c += (weight.empty() ? 1.0 : weight[k]) * static_cast<double>(x1 - x0 + y1 - y0);
        }
        std::vector<int> count(static_cast<size_t>(m.num_labs), 0);
        for (int site : sites)
            if (site >= 0 && m.site_lab[site] >= 0) ++count[static_cast<size_t>(m.site_lab[site])];
        for (int l = 0; l < m.num_labs; ++l) c += lab_cost(l, count[static_cast<size_t>(l)]);
        return c;
    }
    void count_timing()
    {
        timing_total = 0;
        for (size_t k = 0; k < weight.size(); ++k) timing_total += (weight[k] - 1.0) * static_cast<double>(nets[k].box.cost());
    }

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

    // A move of `unit` (-1: a random one): 1 kept, 0 taken back, -1 no
    // legal move drawn.
    int try_move(double t, int unit)
    {
        double delta = 0;
        directed = false;
        inside = false;
        if (!propose(delta, unit)) return -1;
        if (inside) {
            swap_inside();
            return 1;
        }
        if (delta <= 0 || (t > 0 && rng.unit() < std::exp(-delta / t))) {
            commit();
            if (!cell_used.empty())
                for (const MOVED& e : moved) {
                    recount_cell(e.from_lab);
                    recount_cell(e.to_lab);
                }
            for (size_t k = 0; k < touched.size(); ++k) set_box(touched[k], trial[k].box);
            wire_total += wire_delta;
            for (const auto& d : lab_moves) lab_count[static_cast<size_t>(d.first)] += d.second;
            pack_total += pack_delta;
            timing_total += timing_delta;
            return 1;
        }
        undo();
        return 0;
    }

    // Legal and kept moves of one temperature, and how many of each were
    // directed.
    struct TALLY {
        size_t legal = 0, ok = 0, directed_legal = 0, directed_ok = 0;
    };
    // One temperature's moves, `effort` per movable unit: units drawn at
    // random while the tables a move reads fit in the cache, else passes in
    // the visiting order.
    void temperature_moves(double t, TALLY& n)
    {
        auto tally = [&](int r) {
            n.legal += r >= 0;
            n.ok += r > 0;
            n.directed_legal += r >= 0 && directed;
            n.directed_ok += r > 0 && directed;
        };
        if (movable.size() < LOCAL_ORDER_UNITS) {
            for (size_t i = 0, n = static_cast<size_t>(s.effort) * movable.size(); i < n; ++i) tally(try_move(t, -1));
            return;
        }
        visiting_order();
        for (int pass = 0; pass < s.effort; ++pass)
            for (int unit : order) tally(try_move(t, unit));
    }
    // Below this many units (picorv32 has about 4000) the tables fit.
    static constexpr size_t LOCAL_ORDER_UNITS = 8192;

    // The order a temperature's passes visit the units in: square blocks
    // of tiles in a random order, the units of a block together in a
    // random order, so that consecutive moves, which stay short, read the
    // tables of neighbouring sites and LABs while they are still in the
    // cache (a random order over the whole die misses it on almost every
    // move once a design outgrows it), with no sweep direction for the
    // placement to drift along.
    void visiting_order()
    {
        constexpr int B = 8; // tiles
        const int bx = (m.nx + B - 1) / B, nb = bx * ((m.ny + B - 1) / B);
        auto block = [&](int u) { return (m.atom_xy[u].y / B) * bx + m.atom_xy[u].x / B; };
        block_start.assign(static_cast<size_t>(nb) + 1, 0);
        for (int u : movable) ++block_start[static_cast<size_t>(block(u)) + 1];
        for (int b = 0; b < nb; ++b) block_start[static_cast<size_t>(b) + 1] += block_start[static_cast<size_t>(b)];
        block_fill.assign(block_start.begin(), block_start.end() - 1);
        by_block.resize(movable.size());
        for (int u : movable) by_block[static_cast<size_t>(block_fill[static_cast<size_t>(block(u))]++)] = u;
        block_order.resize(static_cast<size_t>(nb));
        for (int b = 0; b < nb; ++b) block_order[static_cast<size_t>(b)] = b;
        shuffle(block_order.begin(), block_order.end());
        order.clear();
        for (int b : block_order) {
            const auto first = order.size();
            order.insert(order.end(), by_block.begin() + block_start[static_cast<size_t>(b)],
                         by_block.begin() + block_start[static_cast<size_t>(b) + 1]);
            shuffle(order.begin() + static_cast<std::ptrdiff_t>(first), order.end());
        }
    }
    template <class IT>
    void shuffle(IT first, IT last)
    {
        for (auto n = last - first; n > 1; --n) std::swap(first[n - 1], first[static_cast<std::ptrdiff_t>(rng.below(static_cast<size_t>(n)))]);
    }

    // Goes back to a saved assignment (the best seen).
    void restore(const std::vector<int>& sites)
    {
        for (int i = 0; i < static_cast<int>(sites.size()); ++i) m.lift(i);
        for (int i = 0; i < static_cast<int>(sites.size()); ++i) m.put(i, sites[i]);
        for (size_t k = 0; k < site.size(); ++k) occupy(static_cast<int>(k), m.site_atom[k]);
        for (size_t i = 0; i < m.atoms.size(); ++i) locate(static_cast<int>(i), m.atom_site[i]);
        refresh_all();
        count_labs();
        count_timing();
    }

    // A random legal move, planned: only the moved atoms' positions change
    // until try_move keeps it, so a rejected move costs no LAB bookkeeping;
    // `delta` is its change of cost. False when the draw gives no legal move.
    // The unit moved is `unit`, or a random one.
    bool propose(double& delta, int unit = -1)
    {
        if (s.lab_swaps && rlim >= LAB_MOVE_WINDOW && rng.below(LAB_MOVE_ONE_IN) == 0) return propose_lab(delta, unit);
        const int a = unit >= 0 ? unit : movable[rng.below(movable.size())];
        const PLACE here = place[static_cast<size_t>(a)];
        const int c = here.cls;
        const int from = here.site;
        const PLACE_MODEL::XY at = here.xy;
        const int r = static_cast<int>(rlim);
        // Packed LABs stay packed: no atom leaves for an empty LAB. Most
        // LABs of a packed placement are empty, so a few draws look for an
        // open one.
        const bool closed = !s.open_labs && here.lab >= 0;
        const SLOT* to_slot = nullptr;
        PLACE_MODEL::XY to_xy;
        int to_lab = -1;
        // A directed move draws next to the median instead of anywhere in
        // the window.
        PLACE_MODEL::XY centre = at;
        int reach = r;
        if (directing && rng.unit() < s.directed_share && median_of(a, at, centre)) {
            reach = std::min(r, 1);
            directed = true;
        }
        for (int draw = 0; draw < (closed ? 4 : 1); ++draw) {
            const int x = std::clamp<int>(centre.x + static_cast<int>(rng.between(-reach, reach)), 0, m.nx - 1);
            const int y = std::clamp<int>(centre.y + static_cast<int>(rng.between(-reach, reach)), 0, m.ny - 1);
            const size_t t = static_cast<size_t>(c) * static_cast<size_t>(m.nx * m.ny) + static_cast<size_t>(y * m.nx + x);
            const TILE tl = tile[t];
            if (tl.count == 0) continue;
            const size_t pick = static_cast<size_t>(tl.first) + rng.below(static_cast<size_t>(tl.count));
            int lab = tl.lab;
            if (closed && lab >= 0 && m.lab_atoms[lab] == 0) continue;
            // Most moves fail at the LAB rule of the LAB they go to: its
            // lookups start loading now, alongside the site's and its
            // occupant's records.
            if (lab >= 0 && lab != here.lab) m.prefetch_lab_ok(lab, a);
            const SLOT& sl = slot[pick];
            if (lab == MIXED) lab = site[static_cast<size_t>(sl.site)].lab;
            if (closed && lab >= 0 && m.lab_atoms[lab] == 0) continue;
            to_slot = &sl;
            to_xy = PLACE_MODEL::XY{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            to_lab = lab;
            break;
        }
        if (!to_slot || to_slot->site == from) return false;
        const SLOT to = *to_slot;
        // A unit trades places only with a unit whose leader holds `to`.
        int b = -1;
        PLACE there{};
        if (to.atom >= 0) {
            there = place[static_cast<size_t>(to.atom)];
            if (!(there.flags & UNIT) || to.atom == a || (there.flags & LOCKED)) return false;
            b = to.atom;
        }
        if (!legal_swap(a, here, b, there, to, to_lab)) return false;
        moved.clear();
        // Sites of one LAB are alike to every cost: a swap inside a LAB
        // changes none and is always kept, and it leaves the LAB's
        // bookkeeping as it was, so it is made without either.
        if (here.lab >= 0 && to_lab == here.lab && to_xy.x == at.x && to_xy.y == at.y && !((here.flags | there.flags) & FOLLOWED)) {
            inside = true;
            inside_move = INSIDE{a, b, from, to.site};
            delta = 0;
            return true;
        }
        // A unit's leader moves between `here` and `to`, whose records are
        // at hand; followers read their sites' records.
        auto plan = [&](int u, const PLACE& p, int to_site, PLACE_MODEL::XY to_xy, int to_lab, const std::vector<int>& follower_dest) {
            moved.push_back(MOVED{u, p.site, to_site, p.xy, to_xy, p.lab, to_lab});
            if (!(p.flags & FOLLOWED)) return;
            const auto& fs = m.followers[u];
            for (size_t k = 0; k < fs.size(); ++k) {
                const SITE& e = site[static_cast<size_t>(follower_dest[k])];
                const PLACE& f = place[static_cast<size_t>(fs[k])];
                moved.push_back(MOVED{fs[k], f.site, follower_dest[k], f.xy, PLACE_MODEL::XY{e.x, e.y}, f.lab, e.lab});
            }
        };
        plan(a, here, to.site, to_xy, to_lab, dest_a);
        if (b >= 0) plan(b, there, from, at, here.lab, dest_b);
        for (const MOVED& e : moved) m.atom_xy[static_cast<size_t>(e.atom)] = e.now;
        delta = evaluate();
        delta += timing_delta;
        return true;
    }

    // Where unit `a` would shorten its nets most: the median of its nets'
    // box edges, each box without `a` where `a` alone holds one of its
    // edges (a net too large to rescan then counts not at all), kept
    // within the range limit. False when no net gives a box.
    bool median_of(int a, PLACE_MODEL::XY at, PLACE_MODEL::XY& out)
    {
        int n = 0;
        // Only a unit with followers has pins of other atoms on its nets.
        const bool followed = place[static_cast<size_t>(a)].flags & FOLLOWED;
        for (int k = atom_start[static_cast<size_t>(a)], e = atom_start[static_cast<size_t>(a) + 1]; k < e && n < MEDIAN_EDGES; ++k) {
            const int net = atom_net_list[static_cast<size_t>(k)];
            const MEDIAN_BOX q = median_box[static_cast<size_t>(net)];
            if (q.x1 < 0) continue;
            // The edges `a` lies on against those one pin alone holds, in
            // one test: a chain of branches would mispredict.
            const unsigned on = static_cast<unsigned>(at.x == q.x0) | static_cast<unsigned>(at.x == q.x1) << 1 |
                                static_cast<unsigned>(at.y == q.y0) << 2 | static_cast<unsigned>(at.y == q.y1) << 3;
            const bool alone = (on & q.lone & 15u) != 0;
            int16_t x0 = q.x0, x1 = q.x1, y0 = q.y0, y1 = q.y1;
            if (alone) {
                if (!(q.lone & 16)) continue;
                x0 = y0 = INT16_MAX;
                x1 = y1 = -1;
                for (int j = net_start[static_cast<size_t>(net)], f = net_start[static_cast<size_t>(net) + 1]; j < f; ++j) {
                    const int pin = net_pins[static_cast<size_t>(j)];
                    if (pin == a || (followed && m.leader[pin] == a)) continue;
                    const PLACE_MODEL::XY p = m.atom_xy[static_cast<size_t>(pin)];
                    if (p.x < 0) continue;
                    x0 = std::min(x0, p.x);
                    x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y);
                    y1 = std::max(y1, p.y);
                }
                if (x1 < 0) continue;
            }
            edge_x[n] = x0;
            edge_y[n++] = y0;
            edge_x[n] = x1;
            edge_y[n++] = y1;
        }
        if (n == 0) return false;
        const int r = static_cast<int>(rlim);
        out.x = static_cast<int16_t>(std::clamp<int>(middle(edge_x, n), at.x - r, at.x + r));
        out.y = static_cast<int16_t>(std::clamp<int>(middle(edge_y, n), at.y - r, at.y + r));
        return true;
    }
    // The value of rank n / 2. Most units have a handful of nets: counting
    // each value's rank there costs fewer mispredicted branches than the
    // general selection or a sort. The count runs over whole vectors of
    // eight; the padding lies above every coordinate, so it adds to
    // neither total.
    static int16_t middle(int16_t* v, int n)
    {
        const int k = n / 2;
        if (n <= MEDIAN_RANK_EDGES) {
            const int w = (n + 7) & ~7;
            std::fill_n(v + n, 8, INT16_MAX);
            for (int i = 0; i < n; ++i) {
                int16_t less = 0, most = 0;
                for (int j = 0; j < w; ++j) {
                    less = static_cast<int16_t>(less + (v[j] < v[i]));
                    most = static_cast<int16_t>(most + (v[j] <= v[i]));
                }
                if (less <= k && k < most) return v[i];
            }
        }
        std::nth_element(v, v + k, v + n);
        return v[k];
    }
    static constexpr int MEDIAN_RANK_EDGES = 24;
    // Edges a median reads at most (two per net), and the largest net
    // rescanned without the unit.
    static constexpr int MEDIAN_EDGES = 64, MEDIAN_RESCAN_PINS = 16;
    static_assert(MEDIAN_RANK_EDGES + 8 <= MEDIAN_EDGES, "the rank count pads the edges by eight");
    int16_t edge_x[MEDIAN_EDGES], edge_y[MEDIAN_EDGES];

    // The most LABs a whole-LAB move may open in each cell of CELL tiles:
    // what the cell holds at the start, or the share of its LABs that the
    // region holds on average times the headroom, whichever is more. A
    // large design's wire length alone gathers its LABs into dense patches
    // whose wires cannot carry their nets; atom moves only fill LABs that
    // are open already, so the LABs a cell uses grow only by these moves.
    void cap_cells()
    {
        const int gw = (m.nx + CELL - 1) / CELL, gh = (m.ny + CELL - 1) / CELL;
        const size_t cells = static_cast<size_t>(gw) * static_cast<size_t>(gh);
        cell_of_lab.assign(static_cast<size_t>(m.num_labs), 0);
        lab_used.assign(static_cast<size_t>(m.num_labs), 0);
        cell_used.assign(cells, 0);
        cell_cap.assign(cells, 0);
        std::vector<int> labs(cells, 0);
        std::vector<char> in_region(static_cast<size_t>(m.num_labs), 0);
        for (int st : m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)])
            if (m.site_lab[st] >= 0) in_region[static_cast<size_t>(m.site_lab[st])] = 1;
        size_t used = 0, region = 0;
        for (size_t l = 0; l < lab_sites.size(); ++l) {
            if (lab_sites[l].empty()) continue;
            const int st = lab_sites[l].front();
            const int c = (m.site_y[st] / CELL) * gw + m.site_x[st] / CELL;
            cell_of_lab[l] = c;
            ++labs[static_cast<size_t>(c)];
            lab_used[l] = m.lab_atoms[l] > 0;
            cell_used[static_cast<size_t>(c)] += lab_used[l];
            used += static_cast<size_t>(lab_used[l]);
            region += in_region[l];
        }
        const double share = std::min(1.0, s.cell_lab_headroom * static_cast<double>(used) / static_cast<double>(std::max<size_t>(1, region)));
        // Cells with more LABs than most have no more wires: they take a
        // mean cell's share.
        size_t full = 0;
        for (size_t c = 0; c < cells; ++c) full += labs[c] > 0;
        const double mean = static_cast<double>(lab_sites.size()) / static_cast<double>(std::max<size_t>(1, full));
        for (size_t c = 0; c < cells; ++c)
            cell_cap[c] = std::max(cell_used[c], static_cast<int>(std::ceil(share * std::min<double>(labs[c], mean))));
    }
    void recount_cell(int l)
    {
        if (l < 0) return;
        const char now = m.lab_atoms[l] > 0;
        if (now == lab_used[static_cast<size_t>(l)]) return;
        lab_used[static_cast<size_t>(l)] = now;
        cell_used[static_cast<size_t>(cell_of_lab[static_cast<size_t>(l)])] += now ? 1 : -1;
    }

    // Each LAB's sites in order, and a kind per layout: a LAB's atoms may
    // trade places whole only with a LAB of the same kind, site for site.
    void index_lab_sites()
    {
        lab_sites.assign(static_cast<size_t>(m.num_labs), {});
        for (size_t site = 0; site < m.site_lab.size(); ++site)
            if (m.site_lab[site] >= 0) lab_sites[static_cast<size_t>(m.site_lab[site])].push_back(static_cast<int>(site));
        std::vector<std::vector<uint32_t>> layouts;
        lab_kind.assign(static_cast<size_t>(m.num_labs), -1);
        for (size_t l = 0; l < lab_sites.size(); ++l) {
            std::vector<uint32_t> layout;
            for (int site : lab_sites[l]) layout.push_back(m.site_classes[static_cast<size_t>(site)]);
            const auto it = std::find(layouts.begin(), layouts.end(), layout);
            lab_kind[l] = static_cast<int>(it - layouts.begin());
            if (it == layouts.end()) layouts.push_back(std::move(layout));
        }
    }

    // Whether every atom of LAB `l` may move with it: leaders without
    // followers that nothing holds.
    bool lab_free(int l) const
    {
        for (int site : lab_sites[static_cast<size_t>(l)]) {
            const int a = m.site_atom[static_cast<size_t>(site)];
            if (a < 0) continue;
            const PLACE& p = place[static_cast<size_t>(a)];
            const auto c = static_cast<LBLK_SITE_CLASS>(p.cls);
            if ((p.flags & (UNIT | LOCKED | CONSTRAINED | FOLLOWED)) != UNIT ||
                (c != LBLK_SITE_CLASS::LUT && c != LBLK_SITE_CLASS::FF && c != LBLK_SITE_CLASS::LUTRAM))
                return false;
        }
        return true;
    }

    // The atoms of the LAB of `unit` (or of a random atom) trade places,
    // site for site, with those of a LAB of the same layout within the
    // range limit (empty or not): packed LABs move as units, and both keep
    // the LAB rule as they keep their atoms.
    bool propose_lab(double& delta, int unit)
    {
        const int a = unit >= 0 ? unit : movable[rng.below(movable.size())];
        const int from = m.atom_site[a];
        const int la = m.site_lab[from];
        if (la < 0) return false;
        const int r = static_cast<int>(rlim);
        const PLACE_MODEL::XY at = m.atom_xy[a];
        const int x = std::clamp<int>(at.x + static_cast<int>(rng.between(-r, r)), 0, m.nx - 1);
        const int y = std::clamp<int>(at.y + static_cast<int>(rng.between(-r, r)), 0, m.ny - 1);
        const int c = static_cast<int>(m.cls[a]);
        const size_t t = static_cast<size_t>(c) * static_cast<size_t>(m.nx * m.ny) + static_cast<size_t>(y * m.nx + x);
        const int first = tile_start[t], count = tile_start[t + 1] - first;
        if (count == 0) return false;
        const int lb = m.site_lab[tile_sites[static_cast<size_t>(first) + rng.below(static_cast<size_t>(count))]];
        if (lb < 0 || lb == la || lab_kind[static_cast<size_t>(la)] != lab_kind[static_cast<size_t>(lb)]) return false;
        if (!lab_free(la) || !lab_free(lb)) return false;
        if (!cell_used.empty() && m.lab_atoms[lb] == 0 && cell_of_lab[static_cast<size_t>(lb)] != cell_of_lab[static_cast<size_t>(la)] &&
            cell_used[static_cast<size_t>(cell_of_lab[static_cast<size_t>(lb)])] >= cell_cap[static_cast<size_t>(cell_of_lab[static_cast<size_t>(lb)])])
            return false;
        moved.clear();
        const auto& sa = lab_sites[static_cast<size_t>(la)];
        const auto& sb = lab_sites[static_cast<size_t>(lb)];
        auto plan = [&](int u, int from_site, int to_site, int from_lab, int to_lab) {
            moved.push_back(MOVED{u, from_site, to_site, m.atom_xy[u], PLACE_MODEL::XY{m.site_x[to_site], m.site_y[to_site]},
                                  from_lab, to_lab});
        };
        for (size_t k = 0; k < sa.size(); ++k) {
            const int u = m.site_atom[static_cast<size_t>(sa[k])], v = m.site_atom[static_cast<size_t>(sb[k])];
            if (u >= 0) plan(u, sa[k], sb[k], la, lb);
            if (v >= 0) plan(v, sb[k], sa[k], lb, la);
        }
        for (const MOVED& e : moved) m.atom_xy[static_cast<size_t>(e.atom)] = e.now;
        delta = evaluate();
        delta += timing_delta;
        return true;
    }

    // Keeps the move under test.
    void commit()
    {
        for (const MOVED& e : moved) {
            m.lift(e.atom);
            occupy(e.from, -1);
        }
        for (const MOVED& e : moved) {
            m.put(e.atom, e.to);
            occupy(e.to, e.atom);
            locate(e.atom, e.to);
        }
    }

    // Takes the move under test back.
    void undo()
    {
        for (const MOVED& e : moved) m.atom_xy[static_cast<size_t>(e.atom)] = e.was;
    }

    // Unit `a` from site `from` to `to`, unit `b` (or none) from `to` back;
    // the followers' new sites into dest_a and dest_b.
    bool legal_swap(int a, const PLACE& here, int b, const PLACE& there, const SLOT& to_slot, int lb)
    {
        const int from = here.site, to = to_slot.site;
        if (b >= 0 && !((here.classes >> there.cls) & 1u)) return false;
        // Pad units trade blocks whole, buffers and registers with them: the
        // sites each follower takes once both units have left, `a`'s first,
        // then `b`'s around what `a` took.
        if ((here.flags & FOLLOWED) && !m.follower_sites(a, to, b, dest_a)) return false;
        if (b >= 0 && (there.flags & FOLLOWED)) {
            taken = dest_a;
            taken.push_back(to);
            if (!m.follower_sites(b, from, a, dest_b, &taken)) return false;
        }
        // The LAB rule on both sides.
        const int la = here.lab;
        if (la != lb) {
            // Most moves fail at the LAB they go to (propose has started
            // loading its lookups): the LAB they leave is looked up only
            // once that one passes.
            if (lb >= 0 && !m.lab_ok(lb, b, a)) return false;
            if (la >= 0 && b >= 0 && !m.lab_ok(la, a, b)) return false;
        }
        return true;
    }

    // A net's box with the number of its pins on each edge, so that a pin
    // moving off an edge that others share costs no walk over the net.
    struct BB {
        int16_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        int32_t nx0 = 0, nx1 = 0, ny0 = 0, ny1 = 0;
        long long cost() const { return x1 < 0 ? 0 : static_cast<long long>(x1 - x0) + (y1 - y0); }
    };
    // What a move reads and writes of a net, in one 32-byte record: its
    // box, and where the move under test keeps its trial box.
    struct NET_STATE {
        BB box;
        uint32_t stamp = 0; // the move that last touched the net
        int32_t slot = 0;   // its trial box then
    };
    struct TRIAL {
        BB box;
        int32_t was = 0;    // the box's cost before the move
        bool stale = false; // an edge lost its last pin: rebuild from the pins
    };

    // What a directed move reads of a net's box, in a table a third the
    // size of the nets' records: its edges, which of them one pin alone
    // holds (bits 0-3: x0, x1, y0, y1), and whether the net is small
    // enough to rescan without the unit (bit 4).
    struct MEDIAN_BOX {
        int16_t x0, x1, y0, y1;
        uint8_t lone;
    };
    std::vector<MEDIAN_BOX> median_box; // by net
    void set_box(int net, const BB& b)
    {
        nets[static_cast<size_t>(net)].box = b;
        const bool small = net_start[static_cast<size_t>(net) + 1] - net_start[static_cast<size_t>(net)] <= MEDIAN_RESCAN_PINS;
        median_box[static_cast<size_t>(net)] =
            MEDIAN_BOX{b.x0, b.x1, b.y0, b.y1,
                       static_cast<uint8_t>((b.nx0 == 1) | (b.nx1 == 1) << 1 | (b.ny0 == 1) << 2 | (b.ny1 == 1) << 3 | small << 4)};
    }

    BB box_of(int net) const
    {
        BB b;
        b.x0 = b.y0 = INT16_MAX;
        for (int k = net_start[static_cast<size_t>(net)], e = net_start[static_cast<size_t>(net) + 1]; k < e; ++k) {
            const PLACE_MODEL::XY p = m.atom_xy[static_cast<size_t>(net_pins[static_cast<size_t>(k)])];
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
    // One coordinate of a pin moving from `o` to `v` on edges lo/hi; false
    // when the pin was alone on an edge it leaves (the box must be rebuilt,
    // and is left as it was). Selects rather than branches: which edges a
    // pin leaves and joins is as good as random.
    static bool shift(int16_t& lo, int32_t& nlo, int16_t& hi, int32_t& nhi, int16_t o, int16_t v)
    {
        if (v == o) return true;
        const bool up = v > o;
        const bool leaves_lo = (o == lo) & up, leaves_hi = (o == hi) & !up;
        if ((leaves_lo & (nlo == 1)) | (leaves_hi & (nhi == 1))) return false;
        int32_t l = nlo - leaves_lo, h = nhi - leaves_hi;
        const bool below = v < lo, above = v > hi;
        l = below ? 1 : l + (v == lo);
        h = above ? 1 : h + (v == hi);
        lo = below ? v : lo;
        hi = above ? v : hi;
        nlo = l;
        nhi = h;
        return true;
    }

    void refresh_all()
    {
        wire_total = 0;
        for (size_t k = 0; k < nets.size(); ++k) {
            set_box(static_cast<int>(k), box_of(static_cast<int>(k)));
            wire_total += nets[k].box.cost();
        }
    }

    long long evaluate()
    {
        if (++epoch == 0) {
            for (NET_STATE& n : nets) n.stamp = 0;
            epoch = 1;
        }
        touched.clear();
        trial.clear();
        for (const MOVED& mv : moved) {
            const int atom = mv.atom;
            const PLACE_MODEL::XY now = mv.now, was = mv.was;
            for (int k = atom_start[static_cast<size_t>(atom)], e = atom_start[static_cast<size_t>(atom) + 1]; k < e; ++k) {
                const int net = atom_net_list[static_cast<size_t>(k)];
                NET_STATE& ns = nets[static_cast<size_t>(net)];
                if (ns.stamp != epoch) {
                    ns.stamp = epoch;
                    ns.slot = static_cast<int>(touched.size());
                    touched.push_back(net);
                    trial.push_back(TRIAL{ns.box, static_cast<int32_t>(ns.box.cost()), false});
                }
                TRIAL& tr = trial[static_cast<size_t>(ns.slot)];
                if (tr.stale || (was.x == now.x && was.y == now.y)) continue;
                BB& b = tr.box;
                if (!shift(b.x0, b.nx0, b.x1, b.nx1, was.x, now.x) || !shift(b.y0, b.ny0, b.y1, b.ny1, was.y, now.y))
                    tr.stale = true;
            }
        }
        long long delta = 0;
        timing_delta = 0;
        for (size_t k = 0; k < touched.size(); ++k) {
            if (trial[k].stale) trial[k].box = box_of(touched[k]);
            const long long change = trial[k].box.cost() - trial[k].was;
            delta += change;
            if (!weight.empty()) timing_delta += (weight[static_cast<size_t>(touched[k])] - 1.0) * static_cast<double>(change);
        }
        wire_delta = delta;
        return static_cast<double>(delta) + evaluate_packing();
    }

    // The packing cost change of the move under test: only a move onto a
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
        for (const MOVED& e : moved) {
            if (e.from_lab == e.to_lab) continue;
            add(e.from_lab, -1);
            add(e.to_lab, 1);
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
    std::vector<int> order; // movable, in this temperature's visiting order
    std::vector<int> block_start, block_fill, by_block, block_order;
    std::vector<NET_STATE> nets;
    std::vector<TRIAL> trial; // by touched net
    std::vector<int> touched;
    uint32_t epoch = 0;
    long long wire_total = 0, wire_delta = 0;
    // The move under test: each moved atom with the site and LAB it leaves
    // and those it goes to; the followers' sites of the two units.
    struct MOVED {
        int atom, from, to;
        PLACE_MODEL::XY was, now;
        int from_lab, to_lab;
    };
    std::vector<MOVED> moved;
    std::vector<int> dest_a, dest_b, taken;
    // Flat tables (flatten()): sites per class and tile, pins per net, nets per atom.
    std::vector<int> tile_start, tile_sites, net_start, net_pins, atom_start, atom_net_list;
    std::vector<char> has_followers;
    // A site's position and LAB, in one record.
    struct SITE {
        int16_t x, y;
        int32_t lab;
    };
    std::vector<SITE> site;
    std::vector<SLOT> slot;
    std::vector<int> slot_start, slot_list; // a site's entries in slot
    std::vector<PLACE> place; // by atom
    std::vector<TILE> tile; // by class and tile as tile_start
    static constexpr int MIXED = -2;
    double rlim = 1;
    // Whether directed moves are drawn yet, and whether the move under test is one.
    bool directing = false, directed = false;
    // The move under test stays inside one LAB (propose), and the two
    // units and sites it exchanges.
    struct INSIDE {
        int a, b, from, to;
    };
    bool inside = false;
    INSIDE inside_move{-1, -1, -1, -1};
    void swap_inside()
    {
        const INSIDE& v = inside_move;
        m.atom_site[static_cast<size_t>(v.a)] = v.to;
        m.site_atom[static_cast<size_t>(v.to)] = v.a;
        m.site_atom[static_cast<size_t>(v.from)] = v.b;
        if (v.b >= 0) m.atom_site[static_cast<size_t>(v.b)] = v.from;
        occupy(v.from, v.b);
        occupy(v.to, v.a);
        locate(v.a, v.to);
        if (v.b >= 0) locate(v.b, v.from);
    }
    // Packing: sites and atoms per LAB, the cost of the LABs' fill, and the
    // change the move under test would make.
    static constexpr double PACK_OPEN = 4.0, PACK_PULL = 1.0;
    std::vector<int> lab_cap, lab_count;
    double pack_total = 0, pack_delta = 0;
    std::vector<std::pair<int, int>> lab_moves;
    // Whole-LAB moves: one draw in LAB_MOVE_ONE_IN when packing asks for them.
    // Once the window is under LAB_MOVE_WINDOW tiles a LAB would only trade
    // places with a neighbour; atom moves then settle what is left.
    static constexpr size_t LAB_MOVE_ONE_IN = 64;
    static constexpr double LAB_MOVE_WINDOW = 3.0;
    std::vector<std::vector<int>> lab_sites;
    std::vector<int> lab_kind;
    // The cap on LABs per cell (cap_cells; empty: none).
    static constexpr int CELL = 8;
    std::vector<int> cell_of_lab, cell_used, cell_cap;
    std::vector<char> lab_used;
    // Timing: each net's weight and what the weights add to the cost.
    std::vector<double> weight;
    double timing_total = 0, timing_delta = 0;
};

} // namespace

ANNEAL_STATS place_anneal(PLACE_MODEL& model, const ANNEAL_SETTINGS& settings)
{
    return ANNEALER(model, settings).work();
}

} // namespace HOST
