// The region manager over the current design's regions
// (DESIGN_DATA::regions, read from the design file).
#include "lregion_manager.h"

#include <algorithm>
#include "cdb/cdb_design_file.h"
#include "gen/host_journal.h"

namespace LREGION {

// Holds a copy of the current design's regions and finds an atom's region by its hierarchical
// path. MANAGER::get refills the copy through fill when the design's regions have changed, and
// get_region_iter searches the member list that fill leaves sorted.
struct MANAGER_ACCESS {
    static void fill(MANAGER& m, const std::vector<HOST::DESIGN_REGION>& regions)
    {
        m.m_regions.clear();
        m.m_members.clear();
        for (const HOST::DESIGN_REGION& r : regions) {
            REGION out;
            out.name = r.name;
            out.floating = r.floating;
            for (const auto& b : r.boxes) out.boxes.emplace_back(b[0], b[1], b[2], b[3]);
            // The size before the push below is the index this region will get, 0 for the first.
            for (const std::string& path : r.members) m.m_members.emplace_back(path, m.m_regions.size());
            m.m_regions.push_back(std::move(out));
        }
        std::sort(m.m_members.begin(), m.m_members.end());
    }
};

const MANAGER* MANAGER::get()
{
    static MANAGER s_manager;
    static std::vector<HOST::DESIGN_REGION> s_read;
    HOST::DESIGN_DATA* d = HOST::current_design();
    static const std::vector<HOST::DESIGN_REGION> none;
    const std::vector<HOST::DESIGN_REGION>& now = d ? d->regions : none;
    // Compares contents, so a refill happens only on a real difference; it invalidates region
    // iterators handed out earlier.
    if (!(now == s_read) || s_manager.m_regions.size() != now.size()) {
        s_read = now;
        MANAGER_ACCESS::fill(s_manager, s_read);
    }
    return &s_manager;
}

MANAGER::REGION_ITER MANAGER::get_region_iter(const CDB_ATOM_NODE* atom) const
{
    if (!atom || m_members.empty()) return end_regions();
    // The atom's own path first, then each instance above it.
    std::string p = atom->get_string_hpath();
    while (!p.empty()) {
        // Index 0 sorts before any other, so the search lands on the path's first entry.
        auto it = std::lower_bound(m_members.begin(), m_members.end(), std::make_pair(p, std::size_t(0)));
        if (it != m_members.end() && it->first == p) return m_regions.begin() + static_cast<std::ptrdiff_t>(it->second);
        const std::size_t bar = p.rfind('|');
        if (bar == std::string::npos) break;
        // Cuts the last level, so a|b|c is followed by a|b and then a; the nearest listed instance
        // wins.
        p.resize(bar);
    }
    return end_regions();
}

} // namespace LREGION
