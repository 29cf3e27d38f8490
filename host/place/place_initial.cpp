// The initial placement: legal, deterministic, not yet good.
//
//   1. constrained units go where their constraints say (units held to
//      one site before units held to a block);
//   2. clock controls and sector gates take free sites, each clock control
//      on a global clock no other clock source holds; they stay there
//      through annealing (the site decides the clock line, hardly any wire
//      length);
//   3. the other units, scarce classes first, take the first free site
//      of their class that keeps the LAB rule; LAB registers go in
//      order of control set, so each LAB fills with few sets.
// After annealing, each clock input moves to a pad that drives a global
// clock (place_clock_inputs) and each sector gate to the sector that
// holds most of the sinks it clocks (place_sector_gates).
// A unit that finds no site ends the placement with a message naming
// what does not fit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "place/place_initial.h"

namespace HOST {

namespace {

// Rings of tiles searched around a unit's target before it takes the
// first free site anywhere.
constexpr int NEAR_RINGS = 12;

// Places a unit's leader at `site` and its followers in the block;
// false (nothing changed) when they do not fit.
bool try_unit(PLACE_MODEL& m, int lead, int site)
{
    if (m.site_atom[site] >= 0 || !m.lab_ok_for(lead, site)) return false;
    if (m.has_constraint[lead] && !m.constraint[lead].allows(*m.place, m.site_gid[site])) return false;
    std::vector<int> fs;
    if (!m.follower_sites(lead, site, -1, fs)) return false;
    m.put(lead, site);
    for (size_t k = 0; k < fs.size(); ++k) m.put(m.followers[lead][k], fs[k]);
    return true;
}

bool place_constrained(PLACE_MODEL& m, int lead, std::string& error)
{
    const auto& sites = m.class_sites[static_cast<int>(m.cls[lead])];
    for (int s : sites) {
        // Only sites within a constrained member's reach.
        if (m.has_constraint[lead] && !m.constraint[lead].allows(*m.place, m.site_gid[s])) continue;
        if (try_unit(m, lead, s)) return true;
    }
    int who = lead;
    for (int f : m.followers[lead])
        if (m.has_constraint[f] && !m.has_constraint[who]) who = f;
    error = "cannot honour location \"" + m.constraint[who].text + "\" of " + m.atoms[who]->get_string_hpath() +
            ": the site is taken or its LAB cannot hold more";
    return false;
}

std::string no_fit_message(const PLACE_MODEL& m, LBLK_SITE_CLASS c, const std::string& part)
{
    const auto& sites = m.class_sites[static_cast<int>(c)];
    if (c == LBLK_SITE_CLASS::FF) {
        size_t regs = 0;
        for (LBLK_SITE_CLASS k : m.cls) regs += k == LBLK_SITE_CLASS::FF;
        return "design needs more LABs for its " + std::to_string(regs) + " registers in " +
               std::to_string(m.num_csets) + " control sets (at most " + std::to_string(LBLK_LAB::max_control_sets) +
               " per LAB) than part " + part + " has (" + std::to_string(m.num_labs) + ")";
    }
    return "no free " + std::string(LBLK_LAB::class_name(c)) + " site left for the design on part " + part + " (" +
           std::to_string(sites.size()) + " sites)";
}

// A pad unit whose buffer drives a clock port.
bool carries_clock(const PLACE_MODEL& m, int i)
{
    return m.leader[i] == i && m.cls[i] == LBLK_SITE_CLASS::IO_PAD && m.unit_drives_clock(i);
}

// A clock input already on a pad that drives a global clock.
bool on_clock_pad(const PLACE_MODEL& m, int i)
{
    return carries_clock(m, i) && m.atom_site[i] >= 0 && m.site_clock[m.atom_site[i]] >= 0;
}

// Clock lines held by the clock sources placed so far (clock controls,
// and clock inputs on pads that drive a global clock).
std::vector<char> held_lines(const PLACE_MODEL& m)
{
    int lines = 0;
    for (int8_t c : m.site_clock) lines = std::max(lines, c + 1);
    std::vector<char> held(static_cast<size_t>(lines), 0);
    for (int i = 0; i < static_cast<int>(m.atoms.size()); ++i) {
        const int s = m.atom_site[i];
        if (s >= 0 && m.site_clock[s] >= 0 && (m.cls[i] == LBLK_SITE_CLASS::CLOCK_CONTROL || on_clock_pad(m, i)))
            held[m.site_clock[s]] = 1;
    }
    return held;
}

// A free site of `sites` that passes `usable`, one on a clock line not yet
// held first; -1 for none.
template <class F>
int free_clock_site(const PLACE_MODEL& m, const std::vector<int>& sites, const std::vector<char>& held, F usable)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int s : sites) {
            const int line = m.site_clock[s];
            if (m.site_atom[s] < 0 && usable(s) && !(pass == 0 && line >= 0 && held[line])) return s;
        }
    return -1;
}

// Clock controls and sector gates, before the other units: the site
// decides the clock line, not the wire length. They stay put through
// annealing.
void place_clock_controls(PLACE_MODEL& m)
{
    std::vector<char> held = held_lines(m);
    for (LBLK_SITE_CLASS c : {LBLK_SITE_CLASS::CLOCK_CONTROL, LBLK_SITE_CLASS::SECTOR_GATE}) {
        const auto& sites = m.class_sites[static_cast<int>(c)];
        for (int i = 0; i < static_cast<int>(m.atoms.size()); ++i) {
            if (m.leader[i] != i || m.cls[i] != c || m.atom_site[i] >= 0) continue;
            const int s = free_clock_site(m, sites, held, [](int) { return true; });
            if (s < 0 || !try_unit(m, i, s)) continue;   // the class pass below names what does not fit
            if (c == LBLK_SITE_CLASS::CLOCK_CONTROL && m.site_clock[s] >= 0) held[m.site_clock[s]] = 1;
            m.locked[i] = 1;
        }
    }
}

// Moves pad unit `u` to pad block `to`, and the unit there, if any, to
// u's block; false (nothing changed) when the members do not fit.
bool trade_pads(PLACE_MODEL& m, int u, int to)
{
    const int from = m.atom_site[u];
    const int v = m.site_atom[to] >= 0 ? m.leader[m.site_atom[to]] : -1;
    std::vector<int> fu, fv;
    if (!m.follower_sites(u, to, v, fu) || (v >= 0 && !m.follower_sites(v, from, u, fv))) return false;
    auto lift_unit = [&m](int w) {
        m.lift(w);
        for (int f : m.followers[w]) m.lift(f);
    };
    auto put_unit = [&m](int w, int site, const std::vector<int>& fs) {
        m.put(w, site);
        for (size_t k = 0; k < fs.size(); ++k) m.put(m.followers[w][k], fs[k]);
    };
    lift_unit(u);
    if (v >= 0) lift_unit(v);
    put_unit(u, to, fu);
    if (v >= 0) put_unit(v, from, fv);
    return true;
}

// The members of units `a` and `b` (-1: none) with their sites, and
// the wire length of their nets.
struct UNITS_STATE {
    std::vector<std::pair<int, int>> sites;
    std::vector<int> nets;
    void take(const PLACE_MODEL& m, int a, int b)
    {
        sites.clear();
        nets.clear();
        for (int u : {a, b}) {
            if (u < 0) continue;
            sites.emplace_back(u, m.atom_site[u]);
            for (int f : m.followers[u]) sites.emplace_back(f, m.atom_site[f]);
        }
        for (const auto& p : sites) nets.insert(nets.end(), m.atom_nets[p.first].begin(), m.atom_nets[p.first].end());
        std::sort(nets.begin(), nets.end());
        nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
    }
    long long cost(const PLACE_MODEL& m) const
    {
        long long c = 0;
        for (int n : nets) c += m.net_cost(n);
        return c;
    }
    void restore(PLACE_MODEL& m) const
    {
        for (const auto& p : sites) m.lift(p.first);
        for (const auto& p : sites) m.put(p.first, p.second);
    }
};

} // namespace

void place_clock_inputs(PLACE_MODEL& m)
{
    const auto& pads = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::IO_PAD)];
    const int n = static_cast<int>(m.atoms.size());
    std::vector<char> held = held_lines(m);
    // Whether another clock source holds the line of clock input i's pad:
    // annealing may leave a clock input on a clock pad whose line a clock
    // control already drives, and then one of the two misses the network.
    auto line_shared = [&m, n](int i) {
        const int line = m.site_clock[m.atom_site[i]];
        for (int j = 0; j < n; ++j) {
            const int s = m.atom_site[j];
            if (j != i && s >= 0 && m.site_clock[s] == line && (m.cls[j] == LBLK_SITE_CLASS::CLOCK_CONTROL || on_clock_pad(m, j)))
                return true;
        }
        return false;
    };
    UNITS_STATE state;
    for (int i = 0; i < n; ++i) {
        if (!carries_clock(m, i) || m.atom_site[i] < 0 || m.locked[i]) continue;
        // One on a shared line moves only to a free one.
        const bool shared = on_clock_pad(m, i) && line_shared(i);
        if (on_clock_pad(m, i) && !shared) continue;
        // The trade that lengthens the wires least, on a free clock line if any.
        int best = -1;
        long long best_delta = 0;
        bool best_free_line = false;
        for (int s : pads) {
            const int v = m.site_atom[s] >= 0 ? m.leader[m.site_atom[s]] : -1;
            if (m.site_clock[s] < 0 || (v >= 0 && (m.locked[v] || on_clock_pad(m, v)))) continue;
            const bool free_line = !held[m.site_clock[s]];
            if ((shared || (best >= 0 && best_free_line)) && !free_line) continue;
            state.take(m, i, v);
            const long long before = state.cost(m);
            if (!trade_pads(m, i, s)) continue;
            const long long delta = state.cost(m) - before;
            state.restore(m);
            if (best < 0 || (free_line && !best_free_line) || delta < best_delta) {
                best = s;
                best_delta = delta;
                best_free_line = free_line;
            }
        }
        if (best < 0 || !trade_pads(m, i, best)) continue;
        held[m.site_clock[best]] = 1;
    }
}

void place_sector_gates(PLACE_MODEL& m)
{
    const int n = static_cast<int>(m.atoms.size());
    const auto& sites = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::SECTOR_GATE)];
    for (int g = 0; g < n; ++g) {
        if (m.cls[g] != LBLK_SITE_CLASS::SECTOR_GATE || m.has_constraint[g] || m.atom_site[g] < 0) continue;
        std::map<int, int> count;
        for (int a : m.clock_sinks[g])
            if (m.atom_site[a] >= 0) ++count[m.site_sector[m.atom_site[a]]];
        int best = -1, most = 0;
        for (const auto& c : count)
            if (c.first >= 0 && c.second > most) {
                best = c.first;
                most = c.second;
            }
        const int from = m.atom_site[g];
        if (best < 0 || m.site_sector[from] == best) continue;
        // A free gate of that sector, on the same clock line when there is one.
        int to = -1;
        for (int s : sites)
            if (m.site_sector[s] == best && m.site_atom[s] < 0 && (to < 0 || m.site_clock[s] == m.site_clock[from])) {
                to = s;
                if (m.site_clock[s] == m.site_clock[from]) break;
            }
        if (to < 0) continue;
        m.lift(g);
        m.put(g, to);
    }
    gather_sector_sinks(m);
}

void gather_sector_sinks(PLACE_MODEL& m)
{
    const int n = static_cast<int>(m.atoms.size());
    for (int g = 0; g < n; ++g) {
        if (m.cls[g] != LBLK_SITE_CLASS::SECTOR_GATE || m.atom_site[g] < 0) continue;
        const int sector = m.site_sector[m.atom_site[g]];
        if (sector < 0) continue;
        for (int a : m.clock_sinks[g]) {
            const int from = m.atom_site[a];
            if (from < 0 || m.site_sector[from] == sector || m.leader[a] != a || m.locked[a] || !m.followers[a].empty())
                continue;
            // The free site of the sector nearest the sink that keeps the LAB rule.
            int best = -1, best_d = 0;
            for (int s : m.all_class_sites[static_cast<int>(m.cls[a])]) {
                if (m.site_sector[s] != sector || m.site_atom[s] >= 0) continue;
                if (m.has_constraint[a] && !m.constraint[a].allows(*m.place, m.site_gid[s])) continue;
                const int d = std::abs(m.site_x[s] - m.site_x[from]) + std::abs(m.site_y[s] - m.site_y[from]);
                if (best >= 0 && d >= best_d) continue;
                if (!m.lab_ok_for(a, s)) continue;
                best = s;
                best_d = d;
            }
            if (best < 0) continue;
            m.lift(a);
            m.put(a, best);
        }
    }
}

namespace {

// The first site `try_tile` answers, ring by ring of tiles around (tx, ty).
template <class F>
int rings(int tx, int ty, int reach, F try_tile)
{
    for (int r = 0; r <= reach; ++r) {
        if (r == 0) {
            const int s = try_tile(tx, ty);
            if (s >= 0) return s;
            continue;
        }
        for (int d = -r; d <= r; ++d) {
            int s;
            if ((s = try_tile(tx + d, ty - r)) >= 0 || (s = try_tile(tx + d, ty + r)) >= 0) return s;
            if (d == -r || d == r) continue;
            if ((s = try_tile(tx - r, ty + d)) >= 0 || (s = try_tile(tx + r, ty + d)) >= 0) return s;
        }
    }
    return -1;
}


// The free site nearest (x, y) where unit `u` fits, searched ring by ring
// of tiles; -1 when none within `reach` rings. A LAB unit first tries the
// LABs already open within `pack_reach` rings, so LABs fill up to their
// rule before new ones open.
int nearest_site(PLACE_MODEL& m, int u, const PLACE_TARGET& t, int reach, int pack_reach)
{
    const auto& tiles = m.class_tile_sites[static_cast<int>(m.cls[u])];
    const int tx = std::clamp(static_cast<int>(std::lround(t.x)), 0, m.nx - 1);
    const int ty = std::clamp(static_cast<int>(std::lround(t.y)), 0, m.ny - 1);
    bool open_only = false;
    auto try_tile = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= m.nx || y >= m.ny) return -1;
        for (int s : tiles[static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x)]) {
            if (open_only && (m.site_lab[s] < 0 || m.lab_atoms[m.site_lab[s]] == 0)) break;
            if (try_unit(m, u, s)) return s;
        }
        return -1;
    };
    for (int pass = pack_reach > 0 ? 0 : 1; pass < 2; ++pass) {
        open_only = pass == 0;
        const int s = rings(tx, ty, open_only ? pack_reach : reach, try_tile);
        if (s >= 0) return s;
    }
    return -1;
}

// Packs the LUTs and registers that take LAB sites near their targets
// into groups that keep the LAB rule, then puts each group in one free
// LAB near the mean of its targets, so LABs open full. A group starts from
// the first free atom in order of target position and takes, one at a
// time, the connected atom that brings the fewest new input signals (input
// pins run out first, as every signal read counts), the one sharing most
// small nets with the group among equals, then atoms whose targets lie
// near (within LOOSE_REACH), until the rule or the LAB's sites say full.
// Sparse groups then fold into near ones, the few registers of a control
// set cut off from the rest of their set join a group holding it, and a
// group still sparse spreads atom by atom over near groups it connects to.
// Growth stops at the packing's share of the input pins; what follows may
// fill a LAB up to the pins annealing allows.
// Answers the units left over for the per-unit pass.
class LAB_FILL {
public:
    LAB_FILL(PLACE_MODEL& m, const std::vector<PLACE_TARGET>& targets, int inputs, int reach, int spread_reach,
             const std::vector<float>* criticality)
        : m(m), t(targets), fill_inputs(inputs), near(std::max(1, reach)), reach(near), spread_reach(std::max(1, spread_reach)),
          crit(criticality)
    {
    }

    std::vector<int> run(const std::vector<int>& units)
    {
        index_labs();
        std::vector<int> rest;
        if (labs.empty()) return units;
        const int n = static_cast<int>(m.atoms.size());
        group.assign(n, -1);
        eligible.assign(n, 0);
        gain.assign(n, 0.0);
        gain_stamp.assign(n, -1);
        int signals = 0;
        for (int i = 0; i < n; ++i)
            for (int s : m.in_signals[i]) signals = std::max(signals, s + 1);
        sig_stamp.assign(static_cast<size_t>(signals), -1);
        bucket.assign(static_cast<size_t>(m.nx) * static_cast<size_t>(m.ny), {});
        std::vector<int> order;
        for (int u : units) {
            if (t[u].x < 0 || !m.followers[u].empty() || m.has_constraint[u] ||
                (m.cls[u] != LBLK_SITE_CLASS::LUT && m.cls[u] != LBLK_SITE_CLASS::FF)) {
                rest.push_back(u);
                continue;
            }
            eligible[u] = 1;
            order.push_back(u);
            bucket[tile_of(u)].push_back(u);
        }
        // Bands of two rows, alternately left to right and back, so that
        // consecutive groups start near each other; LUTs before registers
        // within a tile, so groups grow from logic.
        auto key = [&](int u) {
            const int band = static_cast<int>(t[u].y) / 2;
            const double x = band % 2 ? -t[u].x : t[u].x;
            return std::make_tuple(band, x, m.cls[u] == LBLK_SITE_CLASS::LUT ? 0 : 1, t[u].y, u);
        };
        std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
        std::vector<std::vector<int>> groups;
        for (int seed : order)
            if (group[seed] < 0) groups.push_back(grow(seed, static_cast<int>(groups.size())));
        merge(groups);
        regroup_tails(groups);
        merge(groups);
        consolidate(groups);
        merge(groups);
        dissolve(groups);
        cap_cells(groups);
        for (const auto& members : groups)
            if (!members.empty() && !settle(members)) rest.insert(rest.end(), members.begin(), members.end());
        return rest;
    }

private:
    struct LAB_SITES {
        int x = 0, y = 0;
        std::vector<int> luts, regs;
    };

    size_t tile_of(int u) const
    {
        const int x = std::clamp(static_cast<int>(std::lround(t[u].x)), 0, m.nx - 1);
        const int y = std::clamp(static_cast<int>(std::lround(t[u].y)), 0, m.ny - 1);
        return static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x);
    }

    // The LABs of the region with their LUT and register sites, and the
    // most of each that one LAB offers.
    void index_labs()
    {
        std::map<int, LAB_SITES> by_lab;
        for (int s : m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)])
            if (m.site_lab[s] >= 0) by_lab[m.site_lab[s]].luts.push_back(s);
        for (int s : m.class_sites[static_cast<int>(LBLK_SITE_CLASS::FF)])
            if (m.site_lab[s] >= 0) by_lab[m.site_lab[s]].regs.push_back(s);
        tile_labs.assign(static_cast<size_t>(m.nx) * static_cast<size_t>(m.ny), {});
        for (auto& e : by_lab) {
            LAB_SITES& l = e.second;
            const int any = !l.luts.empty() ? l.luts[0] : l.regs[0];
            l.x = m.site_x[any];
            l.y = m.site_y[any];
            lut_cap = std::max(lut_cap, static_cast<int>(l.luts.size()));
            reg_cap = std::max(reg_cap, static_cast<int>(l.regs.size()));
            tile_labs[static_cast<size_t>(l.y) * static_cast<size_t>(m.nx) + static_cast<size_t>(l.x)].push_back(
                static_cast<int>(labs.size()));
            labs.push_back(std::move(l));
        }
    }

    // Sparse groups of registers alone (words of registers sharing a
    // control set, spread by the global placement over more LABs than their
    // sets allow) grow again over a wider reach, registers of a member's
    // control set joining first, so that whole words share LABs.
    void regroup_tails(std::vector<std::vector<int>>& groups)
    {
        const size_t sparse = static_cast<size_t>(lut_cap + reg_cap) / 2;
        std::vector<int> tail;
        for (auto& members : groups) {
            if (members.empty() || members.size() >= sparse) continue;
            bool regs_only = true;
            for (int a : members) regs_only = regs_only && m.cls[a] == LBLK_SITE_CLASS::FF;
            if (!regs_only) continue;
            tail.insert(tail.end(), members.begin(), members.end());
            members.clear();
        }
        if (tail.empty()) return;
        std::sort(tail.begin(), tail.end());
        by_cset.assign(static_cast<size_t>(std::max(1, m.num_csets)), {});
        for (int a : tail) {
            group[a] = -1;
            by_cset[static_cast<size_t>(m.cset[a])].push_back(a);
        }
        reach = std::max(near, std::min(TAIL_REACH, std::max(m.nx, m.ny) / 3.0));
        for (int seed : tail)
            if (group[seed] < 0) groups.push_back(grow(seed, static_cast<int>(groups.size())));
        reach = near;
        by_cset.clear();
    }

    // Group `g` from `seed`: the best-scoring candidate that keeps the
    // rule, until none does.
    std::vector<int> grow(int seed, int g)
    {
        std::vector<int> members;
        use = LBLK_LAB_USE();
        sets.clear();
        pool.clear();
        luts = regs = 0;
        double cx = 0, cy = 0;
        add(seed, g, members);
        bool near_added = false;
        for (;;) {
            cx = cy = 0;
            for (int a : members) {
                cx += t[a].x;
                cy += t[a].y;
            }
            cx /= static_cast<double>(members.size());
            cy /= static_cast<double>(members.size());
            int best = -1;
            double best_score = 0;
            int best_new = 0;
            for (int b : pool) {
                if (group[b] >= 0) continue;
                int fresh = 0;
                LBLK_LAB_USE u;
                if (!fits(b, g, u, fresh)) continue;
                const double d = std::fabs(t[b].x - cx) + std::fabs(t[b].y - cy);
                if (d > (gain_of(b, g) > 0 ? reach : std::min(reach, LOOSE_REACH))) continue;
                const double score = gain_of(b, g) - 0.02 * d;
                if (best < 0 || fresh < best_new || (fresh == best_new && score > best_score)) {
                    best = b;
                    best_score = score;
                    best_new = fresh;
                }
            }
            if (best >= 0) {
                add(best, g, members);
                continue;
            }
            // Nothing connected fits: atoms whose targets lie near.
            if (near_added) break;
            near_added = true;
            const int tx = std::clamp(static_cast<int>(std::lround(cx)), 0, m.nx - 1);
            const int ty = std::clamp(static_cast<int>(std::lround(cy)), 0, m.ny - 1);
            const int r = static_cast<int>(std::min(reach, LOOSE_REACH));
            for (int y = std::max(0, ty - r); y <= std::min(m.ny - 1, ty + r); ++y)
                for (int x = std::max(0, tx - r); x <= std::min(m.nx - 1, tx + r); ++x)
                    for (int b : bucket[static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x)])
                        if (group[b] < 0) candidate(b, g, 0.0);
        }
        return members;
    }

    // The mean target of a group's members.
    std::pair<double, double> centre(const std::vector<int>& members) const
    {
        double cx = 0, cy = 0;
        for (int a : members) {
            cx += t[a].x;
            cy += t[a].y;
        }
        const double k = static_cast<double>(std::max<size_t>(1, members.size()));
        return {cx / k, cy / k};
    }

    // Whether groups `a` and `b` together keep the rule and the sites, up
    // to the input pins annealing fills LABs to: growth stops short of
    // that so that groups stay compact, but leftovers that would open a
    // LAB of their own may use the rest.
    bool union_fits(const std::vector<int>& a, const std::vector<int>& b)
    {
        const int stamp = --union_stamp;
        int nl = 0, nr = 0;
        LBLK_LAB_USE u;
        std::vector<int> cs;
        for (const auto* list : {&a, &b})
            for (int x : *list) {
                (m.cls[x] == LBLK_SITE_CLASS::LUT ? nl : nr) += 1;
                for (int s : m.in_signals[x])
                    if (sig_stamp[static_cast<size_t>(s)] != stamp) {
                        sig_stamp[static_cast<size_t>(s)] = stamp;
                        ++u.inputs;
                    }
                u.outputs += m.out_used[x];
                if (m.cset[x] >= 0 && std::find(cs.begin(), cs.end(), m.cset[x]) == cs.end()) cs.push_back(m.cset[x]);
            }
        u.control_sets = static_cast<int>(cs.size());
        return nl <= lut_cap && nr <= reg_cap && LBLK_LAB::lab_fits(u, m.lab_input_target);
    }

    // The input signals atom `a` would add to `members`.
    int fresh_inputs(int a, const std::vector<int>& members)
    {
        const int stamp = --union_stamp;
        for (int b : members)
            for (int s : m.in_signals[b]) sig_stamp[static_cast<size_t>(s)] = stamp;
        int fresh = 0;
        for (int s : m.in_signals[a]) fresh += sig_stamp[static_cast<size_t>(s)] != stamp;
        return fresh;
    }

    // Whether atom `a` shares a net of at most MAX_NET pins with one of
    // `members`.
    bool shares_net(int a, const std::vector<int>& members)
    {
        if (++net_epoch == 0) {
            std::fill(net_stamp.begin(), net_stamp.end(), 0);
            net_epoch = 1;
        }
        net_stamp.resize(m.net_atoms.size(), 0);
        for (int b : members)
            for (int n : m.atom_nets[b]) net_stamp[static_cast<size_t>(n)] = net_epoch;
        for (int n : m.atom_nets[a])
            if (net_stamp[static_cast<size_t>(n)] == net_epoch && m.net_atoms[n].size() <= MAX_NET) return true;
        return false;
    }

    // Spreads each sparse group's members, one at a time, over the groups
    // within spread_reach tiles of their targets (FAR_SPREAD_REACH for a
    // member far from critical) that take them and share a small net with
    // them (the one it brings fewest new input signals to, each tile of
    // distance costing SPREAD_TILE_COST signals), smallest groups first; a
    // group that cannot be spread whole stays as it was. Groups that
    // stopped short of a full LAB at the input pins take the last atoms,
    // and the spread group's LAB stays closed. An atom joins only a group it
    // is connected to: one that only filled room there would stretch the
    // paths through it.
    void dissolve(std::vector<std::vector<int>>& groups)
    {
        const int count = static_cast<int>(groups.size());
        std::vector<std::pair<double, double>> c(static_cast<size_t>(count));
        std::vector<std::vector<int>> at(static_cast<size_t>(m.nx) * static_cast<size_t>(m.ny));
        auto tile = [&](double x, double y) {
            const int tx = std::clamp(static_cast<int>(std::lround(x)), 0, m.nx - 1);
            const int ty = std::clamp(static_cast<int>(std::lround(y)), 0, m.ny - 1);
            return std::make_pair(tx, ty);
        };
        for (int g = 0; g < count; ++g) {
            if (groups[static_cast<size_t>(g)].empty()) continue;
            c[static_cast<size_t>(g)] = centre(groups[static_cast<size_t>(g)]);
            const auto xy = tile(c[static_cast<size_t>(g)].first, c[static_cast<size_t>(g)].second);
            at[static_cast<size_t>(xy.second) * static_cast<size_t>(m.nx) + static_cast<size_t>(xy.first)].push_back(g);
        }
        std::vector<int> order;
        const size_t sparse = static_cast<size_t>(lut_cap + reg_cap) / 2;
        for (int g = 0; g < count; ++g)
            if (!groups[static_cast<size_t>(g)].empty() && groups[static_cast<size_t>(g)].size() < sparse) order.push_back(g);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return groups[static_cast<size_t>(a)].size() < groups[static_cast<size_t>(b)].size(); });
        std::vector<char> gone(static_cast<size_t>(count), 0);
        std::vector<std::pair<int, int>> placed; // (group, atom) taken in this try
        for (int g : order) {
            placed.clear();
            bool whole = true;
            for (int a : groups[static_cast<size_t>(g)]) {
                const std::vector<int> one{a};
                const auto xy = tile(t[a].x, t[a].y);
                const int r = slack_ok(a) ? std::max(spread_reach, FAR_SPREAD_REACH) : spread_reach;
                int best = -1;
                double best_d = 0, best_cost = 0;
                for (int y = std::max(0, xy.second - r); y <= std::min(m.ny - 1, xy.second + r); ++y)
                    for (int x = std::max(0, xy.first - r); x <= std::min(m.nx - 1, xy.first + r); ++x)
                        for (int h : at[static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x)]) {
                            if (h == g || gone[static_cast<size_t>(h)] || groups[static_cast<size_t>(h)].empty()) continue;
                            const double d = std::fabs(c[static_cast<size_t>(h)].first - t[a].x) + std::fabs(c[static_cast<size_t>(h)].second - t[a].y);
                            const bool nearer = best < 0 || d < best_d || (d == best_d && h < best);
                            // Farther than this, no group can cost less.
                            if (best >= 0 && SPREAD_TILE_COST * d > best_cost) continue;
                            const double cost = fresh_inputs(a, groups[static_cast<size_t>(h)]) + SPREAD_TILE_COST * d;
                            if (best >= 0 && (cost > best_cost || (cost == best_cost && !nearer))) continue;
                            if (!union_fits(groups[static_cast<size_t>(h)], one) || !shares_net(a, groups[static_cast<size_t>(h)])) continue;
                            best = h;
                            best_d = d;
                            best_cost = cost;
                        }
                if (best < 0) {
                    whole = false;
                    break;
                }
                groups[static_cast<size_t>(best)].push_back(a);
                placed.emplace_back(best, a);
            }
            if (whole) {
                groups[static_cast<size_t>(g)].clear();
                gone[static_cast<size_t>(g)] = 1;
                continue;
            }
            for (auto it = placed.rbegin(); it != placed.rend(); ++it) groups[static_cast<size_t>(it->first)].pop_back();
        }
    }

    // Folds each sparse group into the nearest group within MERGE_REACH
    // tiles (FAR_MERGE_REACH when no member is near critical) that takes it
    // whole, smallest groups first: the tails that the growth leaves
    // (registers of control sets no full group had room for) then share
    // LABs.
    void merge(std::vector<std::vector<int>>& groups)
    {
        const int count = static_cast<int>(groups.size());
        std::vector<std::pair<double, double>> c(static_cast<size_t>(count));
        std::vector<std::vector<int>> at(static_cast<size_t>(m.nx) * static_cast<size_t>(m.ny));
        auto tile = [&](const std::pair<double, double>& p) {
            const int x = std::clamp(static_cast<int>(std::lround(p.first)), 0, m.nx - 1);
            const int y = std::clamp(static_cast<int>(std::lround(p.second)), 0, m.ny - 1);
            return std::make_pair(x, y);
        };
        for (int g = 0; g < count; ++g) {
            c[static_cast<size_t>(g)] = centre(groups[static_cast<size_t>(g)]);
            const auto xy = tile(c[static_cast<size_t>(g)]);
            at[static_cast<size_t>(xy.second) * static_cast<size_t>(m.nx) + static_cast<size_t>(xy.first)].push_back(g);
        }
        std::vector<int> order(static_cast<size_t>(count));
        for (int g = 0; g < count; ++g) order[static_cast<size_t>(g)] = g;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return groups[static_cast<size_t>(a)].size() < groups[static_cast<size_t>(b)].size(); });
        const size_t sparse = static_cast<size_t>(lut_cap + reg_cap) / 2;
        for (int g : order) {
            auto& from = groups[static_cast<size_t>(g)];
            if (from.empty() || from.size() >= sparse) continue;
            const auto xy = tile(c[static_cast<size_t>(g)]);
            int best = -1;
            double best_d = 0;
            const int mr = std::all_of(from.begin(), from.end(), [&](int a) { return slack_ok(a); }) ? FAR_MERGE_REACH : MERGE_REACH;
            for (int y = std::max(0, xy.second - mr); y <= std::min(m.ny - 1, xy.second + mr); ++y)
                for (int x = std::max(0, xy.first - mr); x <= std::min(m.nx - 1, xy.first + mr); ++x)
                    for (int h : at[static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x)]) {
                        if (h == g || groups[static_cast<size_t>(h)].empty()) continue;
                        const double d = std::fabs(c[static_cast<size_t>(h)].first - c[static_cast<size_t>(g)].first) +
                                         std::fabs(c[static_cast<size_t>(h)].second - c[static_cast<size_t>(g)].second);
                        if (best >= 0 && (d > best_d || (d == best_d && h > best))) continue;
                        if (!union_fits(groups[static_cast<size_t>(h)], from)) continue;
                        best = h;
                        best_d = d;
                    }
            if (best < 0) continue;
            auto& into = groups[static_cast<size_t>(best)];
            into.insert(into.end(), from.begin(), from.end());
            from.clear();
        }
    }

    // Moves each group's registers of one control set (smallest first) to
    // another group within TAIL_REACH tiles that already holds that set and
    // takes them whole: a word of registers cut over several groups leaves
    // a few in each, and each of those holds a control-set slot (and often
    // a LAB of its own) that the rest of the word does not need.
    void consolidate(std::vector<std::vector<int>>& groups)
    {
        struct PIECE {
            int g, cset;
            std::vector<int> atoms;
        };
        std::vector<PIECE> pieces;
        std::vector<std::vector<int>> holders(static_cast<size_t>(std::max(1, m.num_csets)));
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            std::map<int, std::vector<int>> by;
            for (int a : groups[static_cast<size_t>(g)])
                if (m.cls[a] == LBLK_SITE_CLASS::FF && m.cset[a] >= 0) by[m.cset[a]].push_back(a);
            for (auto& e : by) {
                holders[static_cast<size_t>(e.first)].push_back(g);
                pieces.push_back(PIECE{g, e.first, std::move(e.second)});
            }
        }
        std::stable_sort(pieces.begin(), pieces.end(), [](const PIECE& a, const PIECE& b) { return a.atoms.size() < b.atoms.size(); });
        std::vector<std::pair<double, double>> c(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) c[g] = centre(groups[g]);
        const size_t small = static_cast<size_t>(reg_cap) / 2;
        for (const PIECE& p : pieces) {
            if (p.atoms.size() > small) break;
            auto& from = groups[static_cast<size_t>(p.g)];
            // Still there whole (an earlier move may have taken it along).
            if (std::count_if(from.begin(), from.end(), [&](int a) { return m.cls[a] == LBLK_SITE_CLASS::FF && m.cset[a] == p.cset; }) !=
                static_cast<std::ptrdiff_t>(p.atoms.size()))
                continue;
            const auto pc = centre(p.atoms);
            int best = -1;
            double best_d = 0;
            for (int h : holders[static_cast<size_t>(p.cset)]) {
                if (h == p.g || groups[static_cast<size_t>(h)].empty()) continue;
                const double d = std::fabs(c[static_cast<size_t>(h)].first - pc.first) + std::fabs(c[static_cast<size_t>(h)].second - pc.second);
                if (d > TAIL_REACH || (best >= 0 && d >= best_d)) continue;
                if (!union_fits(groups[static_cast<size_t>(h)], p.atoms)) continue;
                best = h;
                best_d = d;
            }
            if (best < 0) continue;
            auto& into = groups[static_cast<size_t>(best)];
            into.insert(into.end(), p.atoms.begin(), p.atoms.end());
            for (int a : p.atoms) from.erase(std::find(from.begin(), from.end(), a));
            c[static_cast<size_t>(best)] = centre(into);
            if (!from.empty()) c[static_cast<size_t>(p.g)] = centre(from);
        }
    }

    // Whether atom `a`'s connections leave room to stretch them: known,
    // and none near the critical path.
    bool slack_ok(int a) const { return crit && !crit->empty() && (*crit)[static_cast<size_t>(a)] < FAR_CRITICALITY; }

    double gain_of(int b, int g) const { return gain_stamp[b] == g ? gain[b] : 0.0; }

    void candidate(int b, int g, double w)
    {
        if (gain_stamp[b] != g) {
            gain_stamp[b] = g;
            gain[b] = 0;
            pool.push_back(b);
        }
        gain[b] += w;
    }

    // Whether atom `b` joins group `g` within the rule and the LAB's
    // sites; `u` its use then, `fresh` the input signals it brings.
    bool fits(int b, int g, LBLK_LAB_USE& u, int& fresh) const
    {
        const bool lut = m.cls[b] == LBLK_SITE_CLASS::LUT;
        if (lut ? luts >= lut_cap : regs >= reg_cap) return false;
        fresh = 0;
        for (int s : m.in_signals[b]) fresh += sig_stamp[static_cast<size_t>(s)] != g;
        u = use;
        u.inputs += fresh;
        u.outputs += m.out_used[b];
        if (m.cset[b] >= 0 && std::find(sets.begin(), sets.end(), m.cset[b]) == sets.end()) ++u.control_sets;
        return LBLK_LAB::lab_fits(u, fill_inputs);
    }

    void add(int a, int g, std::vector<int>& members)
    {
        int fresh = 0;
        LBLK_LAB_USE u;
        fits(a, g, u, fresh);
        use = u;
        group[a] = g;
        members.push_back(a);
        (m.cls[a] == LBLK_SITE_CLASS::LUT ? luts : regs) += 1;
        for (int s : m.in_signals[a]) sig_stamp[static_cast<size_t>(s)] = g;
        if (m.cset[a] >= 0 && std::find(sets.begin(), sets.end(), m.cset[a]) == sets.end()) sets.push_back(m.cset[a]);
        if (m.cset[a] >= 0 && static_cast<size_t>(m.cset[a]) < by_cset.size())
            for (int b : by_cset[static_cast<size_t>(m.cset[a])])
                if (group[b] < 0) candidate(b, g, 0.5);
        for (int net : m.atom_nets[a]) {
            const auto& pins = m.net_atoms[net];
            if (pins.size() > MAX_NET) continue;
            const double w = 1.0 / static_cast<double>(pins.size() - 1);
            for (int b : pins)
                if (eligible[b] && group[b] < 0) candidate(b, g, w);
        }
    }

    // With m.lab_cell_headroom: the most groups each cell of CELL tiles
    // takes, that many times the region's mean share of its LABs. Groups
    // grown in a sweep gather their members from ahead of it, so their
    // means bunch into bands with empty ones between; a band of full LABs
    // asks more of its wires than they carry.
    void cap_cells(const std::vector<std::vector<int>>& groups)
    {
        cell_left.clear();
        if (m.lab_cell_headroom <= 0 || labs.empty()) return;
        size_t count = 0;
        for (const auto& members : groups) count += !members.empty();
        const double share = std::min(1.0, m.lab_cell_headroom * static_cast<double>(count) / static_cast<double>(labs.size()));
        cell_w = (m.nx + CELL - 1) / CELL;
        std::vector<int> in_cell(static_cast<size_t>(cell_w) * static_cast<size_t>((m.ny + CELL - 1) / CELL), 0);
        for (const LAB_SITES& l : labs) ++in_cell[cell_of(l)];
        // Cells with more LABs than most have no more wires: they take a
        // mean cell's share.
        const double mean = static_cast<double>(labs.size()) /
                            static_cast<double>(std::max<std::ptrdiff_t>(1, std::count_if(in_cell.begin(), in_cell.end(), [](int k) { return k > 0; })));
        cell_left.resize(in_cell.size());
        for (size_t c = 0; c < in_cell.size(); ++c) cell_left[c] = static_cast<int>(std::ceil(share * std::min<double>(in_cell[c], mean)));
    }
    size_t cell_of(const LAB_SITES& l) const
    {
        return static_cast<size_t>(l.y / CELL) * static_cast<size_t>(cell_w) + static_cast<size_t>(l.x / CELL);
    }

    // Puts a group in the free LAB nearest the mean of its targets that
    // takes every member (in a cell with room left, when cells are
    // capped); false (nothing placed) when none does.
    bool settle(const std::vector<int>& members)
    {
        double cx = 0, cy = 0;
        for (int a : members) {
            cx += t[a].x;
            cy += t[a].y;
        }
        cx /= static_cast<double>(members.size());
        cy /= static_cast<double>(members.size());
        const int tx = std::clamp(static_cast<int>(std::lround(cx)), 0, m.nx - 1);
        const int ty = std::clamp(static_cast<int>(std::lround(cy)), 0, m.ny - 1);
        const int reach = std::max(m.nx, m.ny);
        const int s = rings(tx, ty, reach, [&](int x, int y) {
            if (x < 0 || y < 0 || x >= m.nx || y >= m.ny) return -1;
            for (int l : tile_labs[static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x)]) {
                if (!cell_left.empty() && cell_left[cell_of(labs[static_cast<size_t>(l)])] <= 0) continue;
                if (take(l, members)) {
                    if (!cell_left.empty()) --cell_left[cell_of(labs[static_cast<size_t>(l)])];
                    return l;
                }
            }
            return -1;
        });
        return s >= 0;
    }

    // Members on LAB `l`'s free sites; false (nothing changed) when one
    // does not fit.
    bool take(int l, const std::vector<int>& members)
    {
        const LAB_SITES& lab = labs[static_cast<size_t>(l)];
        const int any = !lab.luts.empty() ? lab.luts[0] : lab.regs[0];
        if (m.lab_atoms[m.site_lab[any]] != 0) return false;
        int nl = 0, nr = 0;
        for (int a : members) (m.cls[a] == LBLK_SITE_CLASS::LUT ? nl : nr) += 1;
        if (nl > static_cast<int>(lab.luts.size()) || nr > static_cast<int>(lab.regs.size())) return false;
        std::vector<int> done;
        for (int a : members) {
            bool ok = false;
            for (int s : m.cls[a] == LBLK_SITE_CLASS::LUT ? lab.luts : lab.regs)
                if ((ok = try_unit(m, a, s))) break;
            if (!ok) {
                for (int d : done) m.lift(d);
                return false;
            }
            done.push_back(a);
        }
        return true;
    }

    // Nets above this size pull too weakly to count.
    static constexpr size_t MAX_NET = 64;
    static constexpr int MERGE_REACH = 6;
    // The reach of the registers' second growth (a third of the die at most).
    static constexpr double TAIL_REACH = 10.0;
    // The reach of atoms that share no small net with a group: they only
    // fill room, and from afar they would stretch the group's wires.
    static constexpr double LOOSE_REACH = 3.0;
    static constexpr int CELL = 8;
    // Members less critical than this (a longest path through them below
    // about 86 % of the design's) may spread and fold farther: groups that
    // stay sparse near their targets then close their LABs.
    static constexpr float FAR_CRITICALITY = 0.3f;
    static constexpr int FAR_SPREAD_REACH = 16;
    static constexpr int FAR_MERGE_REACH = 10;
    // Input pins are what fills most LABs: a spread atom goes where it
    // reads signals the group already brings in, unless that is more than
    // a tile or so farther.
    static constexpr double SPREAD_TILE_COST = 2.0;

    PLACE_MODEL& m;
    const std::vector<PLACE_TARGET>& t;
    std::vector<LAB_SITES> labs;
    std::vector<std::vector<int>> tile_labs, bucket;
    int lut_cap = 0, reg_cap = 0;
    std::vector<int> group, gain_stamp, sig_stamp, pool, sets;
    std::vector<char> eligible;
    std::vector<double> gain;
    LBLK_LAB_USE use;
    int luts = 0, regs = 0;
    int union_stamp = -1;
    int fill_inputs;
    // How far, in tiles, a member's target may lie from the group's mean.
    double near, reach;
    int spread_reach; // of a sparse group's members to the groups they join
    const std::vector<float>* crit; // by atom; null or empty: none known
    std::vector<uint32_t> net_stamp; // nets of a group, while groups spread
    uint32_t net_epoch = 0;
    std::vector<std::vector<int>> by_cset; // registers of each control set, while tails regroup
    std::vector<int> cell_left; // groups each cell still takes (cap_cells; empty: no cap)
    int cell_w = 0;
};

} // namespace

bool place_initial(PLACE_MODEL& m, const std::string& part, std::string& error, double region,
                   const std::vector<PLACE_TARGET>* targets, int pack_reach, int fill_inputs, int fill_reach,
                   int spread_reach, const std::vector<float>* criticality)
{
    const bool fill = fill_inputs > 0;
    const int n = static_cast<int>(m.atoms.size());
    // Units held to one site go first, so a unit held only to a block
    // cannot take a site that another unit must have.
    auto held = [&m](int a) { return m.has_constraint[a] && m.constraint[a].site != DEV_ILLEGAL_GLOBAL_ID; };
    auto exact = [&m, &held](int lead) {
        if (held(lead)) return true;
        for (int f : m.followers[lead])
            if (held(f)) return true;
        return false;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
            if (m.leader[i] == i && m.locked[i] && exact(i) == (pass == 0) && !place_constrained(m, i, error))
                return false;
    place_clock_controls(m);

    static const LBLK_SITE_CLASS order[] = {LBLK_SITE_CLASS::CLOCK_CONTROL, LBLK_SITE_CLASS::SECTOR_GATE, LBLK_SITE_CLASS::DSP,     LBLK_SITE_CLASS::RAM,     LBLK_SITE_CLASS::PLL,
                                            LBLK_SITE_CLASS::IO_PAD,  LBLK_SITE_CLASS::IO_IBUF, LBLK_SITE_CLASS::IO_OBUF,
                                            LBLK_SITE_CLASS::FF_IO,   LBLK_SITE_CLASS::FF_DSP,  LBLK_SITE_CLASS::FF_RAM,  LBLK_SITE_CLASS::FF_TEPI, LBLK_SITE_CLASS::LUTRAM,
                                            LBLK_SITE_CLASS::FF,      LBLK_SITE_CLASS::LUT};
    for (LBLK_SITE_CLASS c : order) {
        // The LAB region is chosen once the other blocks are placed: around
        // them (the pads, memories and multipliers the logic talks to).
        if (c == LBLK_SITE_CLASS::LUTRAM) {
            double sx = 0, sy = 0;
            int count = 0, x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1;
            for (int i = 0; i < n; ++i) {
                const int s = m.atom_site[i];
                if (s < 0 || m.site_lab[s] >= 0 || m.site_clock[s] >= 0 || m.cls[i] == LBLK_SITE_CLASS::CLOCK_CONTROL ||
                    m.cls[i] == LBLK_SITE_CLASS::SECTOR_GATE)
                    continue;
                sx += m.site_x[s];
                sy += m.site_y[s];
                x0 = std::min<int>(x0, m.site_x[s]);
                x1 = std::max<int>(x1, m.site_x[s]);
                y0 = std::min<int>(y0, m.site_y[s]);
                y1 = std::max<int>(y1, m.site_y[s]);
                ++count;
            }
            if (count > 0)
                m.restrict_region(region, sx / count, sy / count, std::max(x1 - x0, y1 - y0) + 1);
            else
                m.restrict_region(region);
        }
        std::vector<int> units;
        for (int i = 0; i < n; ++i)
            if (m.cls[i] == c && m.leader[i] == i && m.atom_site[i] < 0) units.push_back(i);
        std::stable_sort(units.begin(), units.end(), [&m](int a, int b) { return m.cset[a] < m.cset[b]; });
        const auto& sites = m.class_sites[static_cast<int>(c)];
        // One cursor per control set (sites before it are no use to that set).
        std::vector<size_t> cursor(static_cast<size_t>(std::max(1, m.num_csets)), 0);
        // LUTs and registers fill whole LABs by connectivity first.
        if (targets && fill && c == LBLK_SITE_CLASS::FF) {
            std::vector<int> both = units;
            for (int i = 0; i < n; ++i)
                if (m.cls[i] == LBLK_SITE_CLASS::LUT && m.leader[i] == i && m.atom_site[i] < 0) both.push_back(i);
            both = LAB_FILL(m, *targets, std::min(fill_inputs, m.lab_input_target), fill_reach, spread_reach, criticality).run(both);
            units.clear();
            for (int u : both)
                if (m.cls[u] == c) units.push_back(u);
        }
        if (targets) {
            // Nearest the target first; the first-fit scan below takes what
            // finds nothing near (every site is tried there).
            std::vector<int> rest;
            for (int u : units)
                if ((*targets)[u].x < 0 || nearest_site(m, u, (*targets)[u], NEAR_RINGS, pack_reach) < 0) rest.push_back(u);
            units.swap(rest);
        }
        for (int u : units) {
            size_t& k = cursor[m.cset[u] < 0 ? 0 : static_cast<size_t>(m.cset[u])];
            while (k < sites.size() && !try_unit(m, u, sites[k])) ++k;
            if (k == sites.size()) {
                error = no_fit_message(m, c, part);
                return false;
            }
        }
    }
    return true;
}

} // namespace HOST
