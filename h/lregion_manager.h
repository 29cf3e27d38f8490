#pragma once
// Placement regions of the current design: named lists of boxes of grid
// points that an atom must be placed in. The design file lists each
// region with its boxes and its members (instance paths); an atom belongs
// to the region of its own name, else of the nearest instance above it
// that is a member.
//
//   const LREGION::MANAGER* m = LREGION::MANAGER::get();
//   auto it = m->get_region_iter(atom);
//   if (it != m->end_regions()) for (const auto& box : it->boxes) ...
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "ytl_bbox_sys.h"

namespace LREGION {

struct REGION {
    std::string name;
    // Corners inclusive, in the order the design lists them.
    std::vector<YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>> boxes;
    bool floating = false;
};

class HOST_API MANAGER {
public:
    using REGION_ITER = std::vector<REGION>::const_iterator;

    // The regions of the current design (none without a design). The
    // manager follows the design: a design loaded later is read on the
    // next call, and positions taken before it no longer hold.
    static const MANAGER* get();

    // The position of the atom's region, or end_regions() when it has none.
    REGION_ITER get_region_iter(const CDB_ATOM_NODE* atom) const;
    REGION_ITER end_regions() const { return m_regions.end(); }
    const std::vector<REGION>& regions() const { return m_regions; }

private:
    friend struct MANAGER_ACCESS;
    std::vector<REGION> m_regions;
    // Member path -> index into m_regions.
    std::vector<std::pair<std::string, std::size_t>> m_members;
};

} // namespace LREGION
