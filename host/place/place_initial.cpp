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
    UNITS_STATE state;
    for (int i = 0; i < n; ++i) {
        if (!carries_clock(m, i) || m.atom_site[i] < 0 || on_clock_pad(m, i) || m.locked[i]) continue;
        // The trade that lengthens the wires least, on a free clock line if any.
        int best = -1;
        long long best_delta = 0;
        bool best_free_line = false;
        for (int s : pads) {
            const int v = m.site_atom[s] >= 0 ? m.leader[m.site_atom[s]] : -1;
            if (m.site_clock[s] < 0 || (v >= 0 && (m.locked[v] || on_clock_pad(m, v)))) continue;
            const bool free_line = !held[m.site_clock[s]];
            if (best >= 0 && best_free_line && !free_line) continue;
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

// The free site nearest (x, y) where unit `u` fits, searched ring by ring
// of tiles; -1 when none within `reach` rings.
int nearest_site(PLACE_MODEL& m, int u, const PLACE_TARGET& t, int reach)
{
    const auto& tiles = m.class_tile_sites[static_cast<int>(m.cls[u])];
    const int tx = std::clamp(static_cast<int>(std::lround(t.x)), 0, m.nx - 1);
    const int ty = std::clamp(static_cast<int>(std::lround(t.y)), 0, m.ny - 1);
    auto try_tile = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= m.nx || y >= m.ny) return -1;
        for (int s : tiles[static_cast<size_t>(y) * static_cast<size_t>(m.nx) + static_cast<size_t>(x)])
            if (try_unit(m, u, s)) return s;
        return -1;
    };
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

} // namespace

bool place_initial(PLACE_MODEL& m, const std::string& part, std::string& error, double region,
                   const std::vector<PLACE_TARGET>* targets)
{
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
            int count = 0;
            for (int i = 0; i < n; ++i) {
                const int s = m.atom_site[i];
                if (s < 0 || m.site_lab[s] >= 0 || m.site_clock[s] >= 0 || m.cls[i] == LBLK_SITE_CLASS::CLOCK_CONTROL ||
                    m.cls[i] == LBLK_SITE_CLASS::SECTOR_GATE)
                    continue;
                sx += m.site_x[s];
                sy += m.site_y[s];
                ++count;
            }
            if (count > 0)
                m.restrict_region(region, sx / count, sy / count);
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
        if (targets) {
            // Nearest the target first; the first-fit scan below takes what
            // finds nothing near (every site is tried there).
            std::vector<int> rest;
            for (int u : units)
                if ((*targets)[u].x < 0 || nearest_site(m, u, (*targets)[u], NEAR_RINGS) < 0) rest.push_back(u);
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
