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
#include <vector>
#include "host_api.h"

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

    // Reads the placement without a journal line (the host's own use).
    void read();
    // Empties the instance without a journal line: the host's own use when
    // the design it described goes.
    void clear();

private:
    bool m_initted = false;
    int m_updates = 0;
    std::map<uint32_t, uint32_t> m_location;           // atom id -> GID
    std::map<uint32_t, std::vector<uint32_t>> m_atoms; // GID -> atom ids
};

namespace HOST {
// Builds the placement database from the current placement without a
// journal line: the host's own call after its placer ran.
HOST_API void place_db_build();
} // namespace HOST
