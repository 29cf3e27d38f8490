#pragma once
// The placement database: the location of every placed atom of the
// design's netlist in use (the chip database entry's, through the
// hierarchy), and the atoms at each location. The host builds it after
// placement; while partition contents change it is reset and then
// updated from the netlists then in place. An updated database is the
// chip database entry's placement (CDB_CHIP_DB_ENTRY::get_placement).
//
// Journal: "PLACE_DB::is_initted(ANSWER)", "PLACE_DB::reset()",
// "PLACE_DB::update(FULL, ATOMS)" with the number of placed atoms read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "host_api.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class DYGR_DIE_INFO;

class HOST_API PLACE_DB {
public:
    // The one instance (made empty at the first request).
    static PLACE_DB* get();
    // Whether the instance holds a placement (updated since the last reset).
    static bool is_initted();
    // Empties the instance; it is not initted afterwards.
    static void reset();

    // Reads the placement of the design's netlist in use. `full` asks for
    // every atom to be read again; the stand-in's database is small and
    // always reads everything, so the flag is only recorded.
    void update(bool full);

    // The location GID of an atom (by id), or 0xFFFFFFFF when it is not
    // placed or not in the database.
    uint32_t get_location_of(uint32_t atom_id) const;
    // The ids of the atoms at a location GID, in netlist order.
    std::vector<uint32_t> get_atom_ids_at(uint32_t gid) const;
    std::size_t get_num_placed_atoms() const { return m_location.size(); }
    // How many updates the instance has had (for the host's own checks).
    int get_update_count() const { return m_updates; }

    // Atoms by location, over the netlist the database describes (null
    // when it describes none or the atom is gone).
    CDB_ATOM_NODE* get_atom(uint32_t gid) const;
    std::vector<CDB_ATOM_NODE*> get_atoms_at(uint32_t gid) const;
    uint32_t get_atom_gid(const CDB_ATOM_NODE* atom) const;
    // The grid point of a placement GID on the current device, or (-1, -1).
    std::pair<int, int> get_xy_from_gid(uint32_t gid) const;
    // The origin of the top-level block the atom sits in, or (-1, -1).
    std::pair<int, int> get_base_xy_from_atom(const CDB_ATOM_NODE* atom) const;
    // The atoms of the half logic element (a LUT site and its two register
    // sites) that holds the site `gid`, in sub-location order; none for a
    // site that is not a LUT or register site of a logic block.
    std::vector<CDB_ATOM_NODE*> get_ale_atoms_of(uint32_t gid) const;
    // The atoms placed in the top-level block that holds `gid` (the block
    // and every site of it), in GID order.
    std::vector<CDB_ATOM_NODE*> get_atoms_in_bcm(uint32_t gid) const;
    // One line per placed atom, "<atom id> <gid>", in atom id order.
    std::string dump() const;

    // Whether the database describes this netlist (it was read from it).
    bool describes(const CDB_ATOM_NETLIST* netlist) const { return m_initted && netlist && m_netlist == netlist; }
    // The die it was read on (null: the current device's).
    const DYGR_DIE_INFO* get_die() const { return m_die; }
    // Keeps one atom's entry in step with its location (the change engine's
    // edits); no journal line.
    void refresh_atom(const CDB_ATOM_NODE* atom);
    void forget_atom(uint32_t atom_id);

    // Reads the placement without a journal line (the host's own use).
    void read();
    // The same over a given netlist on a die (null: the current device's).
    void read(CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die = nullptr);
    // Empties the instance without a journal line: the host's own use when
    // the design it described goes.
    void clear();

private:
    const DYGR_DIE_INFO* die() const;

    bool m_initted = false;
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    const DYGR_DIE_INFO* m_die = nullptr;
    int m_updates = 0;
    std::map<uint32_t, uint32_t> m_location;           // atom id -> GID
    std::map<uint32_t, std::vector<uint32_t>> m_atoms; // GID -> atom ids
};

namespace HOST {
// Builds the placement database from the current placement without a
// journal line: the host's own call after its placer ran.
HOST_API void place_db_build();
} // namespace HOST
