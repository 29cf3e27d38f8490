#pragma once
// The clock manager of the pipeline-register (tepi) sites: after the
// retimer moved registers into the routing, it commits the clocks that
// those registers need.
//
// The stand-in's clock network ends at the spine taps, so committing
// checks that every pipeline register (kind 401) of the entry's netlist
// has its clock input driven and records how many there are:
// "LCHIP_TEPI_MANAGER::commit_clock_routing(registers, unclocked)"; the
// verdict is false when one is unclocked, or by fault injection.
//
// Clock regions. A clock routed on the clock network reaches the sectors
// whose sector clocks its routing uses; those sectors' boxes are its
// routed clock region (a clock routed on fabric wires, or not routed, has
// none). A pipeline register, and a core register, takes its clock from
// the sector clock of its sector, so it can sit only inside the region of
// its clock; the pipeline registers' clock muxes take the clock
// uninverted.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "host_api.h"
#include "ytl_bbox_sys.h"

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_RE_ROUTING;
class DYGR_DIE_INFO;

class HOST_API LCHIP_TEPI_MANAGER {
public:
    using BOX = YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>;

    // On a chip database entry (its netlist and routing) and the current
    // device; or on a routing and a die (null: the current device's).
    explicit LCHIP_TEPI_MANAGER(CDB_CHIP_DB_ENTRY* entry);
    LCHIP_TEPI_MANAGER(const CDB_RE_ROUTING* routing, const DYGR_DIE_INFO* die);
    bool commit_clock_routing();

    // The sector boxes the clock's routing reaches, in sector order.
    std::vector<BOX> get_routed_clock_region(const CDB_ATOM_OTERM* clock) const;
    // Whether a pipeline register clocked by `clock` (inverted or not) may
    // sit on the pipeline-register site `gid`; when not, why. The flag is
    // the host's and changes nothing here.
    std::pair<bool, std::string> can_place(uint32_t gid, const CDB_ATOM_OTERM* clock, bool inverted, bool flag) const;
    // Whether a core register at the placement site `gid` can take its
    // clock: a clock with no routed region (not on the clock network) can
    // always be routed to it, one with a region only inside it.
    bool supports_core_atom_clock(const CDB_ATOM_NODE* atom, uint32_t gid) const;

private:
    const CDB_RE_ROUTING* routing() const;
    const DYGR_DIE_INFO* die() const;
    bool inside(const std::vector<BOX>& region, int x, int y) const;

    CDB_CHIP_DB_ENTRY* m_entry;
    const CDB_RE_ROUTING* m_routing = nullptr;
    const DYGR_DIE_INFO* m_die = nullptr;
};
