// The initial placement: legal, deterministic, not yet good.
//
//   1. constrained units go where their constraints say (units held to
//      one site before units held to a block);
//   2. the other units, scarce classes first, take the first free site
//      of their class that keeps the LAB rule; LAB registers go in
//      order of control set, so each LAB fills with few sets.
// A unit that finds no site ends the placement with a message naming
// what does not fit.
#include <algorithm>

#include "place/place_initial.h"

namespace HOST {

namespace {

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

} // namespace

bool place_initial(PLACE_MODEL& m, const std::string& part, std::string& error)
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

    static const LBLK_SITE_CLASS order[] = {LBLK_SITE_CLASS::DSP,     LBLK_SITE_CLASS::RAM,     LBLK_SITE_CLASS::PLL,
                                            LBLK_SITE_CLASS::IO_PAD,  LBLK_SITE_CLASS::IO_IBUF, LBLK_SITE_CLASS::IO_OBUF,
                                            LBLK_SITE_CLASS::FF_IO,   LBLK_SITE_CLASS::FF_TEPI, LBLK_SITE_CLASS::LUTRAM,
                                            LBLK_SITE_CLASS::FF,      LBLK_SITE_CLASS::LUT};
    for (LBLK_SITE_CLASS c : order) {
        std::vector<int> units;
        for (int i = 0; i < n; ++i)
            if (m.cls[i] == c && m.leader[i] == i && m.atom_site[i] < 0) units.push_back(i);
        std::stable_sort(units.begin(), units.end(), [&m](int a, int b) { return m.cset[a] < m.cset[b]; });
        const auto& sites = m.class_sites[static_cast<int>(c)];
        // One cursor per control set (sites before it are no use to that set).
        std::vector<size_t> cursor(static_cast<size_t>(std::max(1, m.num_csets)), 0);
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
