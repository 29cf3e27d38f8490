#pragma once
// Port translation: the routing trees of the design are made to reach the
// top-level routing-graph ports of the hard blocks they connect. Each
// port's top-level port GIDs come from the U2B2 port map and the chip
// model; from each, the single path of single-input single-output routing
// elements up to the core fabric is walked, and whatever part of it a
// tree lacks is spliced in: below a driver's source, above a sink.
//
// Built on the stack for one translation or a few walks and look-ups.
#include <cstdint>
#include <iterator>
#include <vector>
#include "dygr_die_info.h"
#include "ytl_dense_hash_sys.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class DBCM_CHIP;
class DEV_DEVICE;
class FITCC_ENV;
class U2B2_PORT_MAP_DB;

class KORVA_PORT_TRANSLATION_MGR {
public:
    // A neighbour range of a GID: DYGR_ROUTE_INFO::begin_fanout_gids and
    // end_fanout_gids, or the fanin pair.
    using GID_RANGE_FN = DYGR_FORWARD_ITERATOR<unsigned int> (DYGR_ROUTE_INFO::*)(uint32_t) const;

    explicit KORVA_PORT_TRANSLATION_MGR(FITCC_ENV* env);
    // The same over another die than the current device's (a hand-built
    // route graph in tests); null takes the device's.
    KORVA_PORT_TRANSLATION_MGR(FITCC_ENV* env, const DYGR_DIE_INFO* die);

    // Takes the chip-model bundle afresh and translates every routing tree.
    void perform_port_translation();
    void translate_ports_for_cdb_re_routing();
    // Whether the ports of an atom are translated.
    bool process_atom_of_type(const CDB_ATOM_NODE* atom) const;
    // The place block holding a chip-model instance.
    unsigned get_place_block_gid_from_bcm_info(int instance_id) const;
    // One debug line naming a GID (nothing for DEV_ILLEGAL_GLOBAL_ID).
    void print_re_gid_description(unsigned gid) const;
    // The single path leaving (entering) a GID, far end first, the GID
    // last; empty when the walk aborts.
    std::vector<unsigned> walk_forwards(unsigned gid) const;
    std::vector<unsigned> walk_backwards(unsigned gid) const;

    // Appends, through `out`, the GID of the top-level block port of each
    // physical port the term maps to (map kind 1), under block port type
    // `port_type` or else type 3. Vectors keep every GID, sets each once.
    void append_top_level_port_gids(std::back_insert_iterator<std::vector<unsigned>> out, const CDB_ATOM_OTERM* term,
                                    int port_type) const;
    void append_top_level_port_gids(std::back_insert_iterator<std::vector<unsigned>> out, const CDB_ATOM_ITERM* term,
                                    int port_type) const;
    void append_top_level_port_gids(std::insert_iterator<YTL::DENSE_HASH_SET<unsigned>> out, const CDB_ATOM_ITERM* term,
                                    int port_type) const;
    void append_top_level_port_gids(std::insert_iterator<YTL::DENSE_HASH_SET<unsigned>> out, const CDB_ATOM_OTERM* term,
                                    int port_type) const;

    // The single-input single-output walk from `start` along the range
    // functions, never stepping onto a GID of `stop`: appends the GIDs
    // walked (start first) to `path`, which it empties when the walk aborts.
    void siso_walk_from_port_re_gid(std::vector<unsigned>& path, unsigned start, const YTL::DENSE_HASH_SET<unsigned>& stop,
                                    GID_RANGE_FN begin, GID_RANGE_FN end) const;

private:
    template <class OUT, class TERM>
    void append_gids(OUT out, const TERM* term, int port_type, bool expanded) const;
    // The block port of one physical port (the lookup shared by all four appends).
    unsigned block_port_gid(uint32_t physical_port, int port_type, unsigned block) const;
    int element_kind(unsigned gid) const;
    std::vector<unsigned> walk(unsigned gid, GID_RANGE_FN begin, GID_RANGE_FN end) const;
    void take_bundle();

    bool m_verbose;
    bool m_ignore_te_test_atoms;
    const DYGR_DIE_INFO* m_die_info;
    const DYGR_PLACE_INFO* m_place_info;
    const DYGR_ROUTE_INFO* m_route_info;
    CDB_CHIP_DB_ENTRY* m_chip_db_entry;
    CDB_ATOM_NETLIST* m_atom_netlist;
    const DBCM_CHIP* m_dbcm_chip;
    const U2B2_PORT_MAP_DB* m_port_map_db;
    const DEV_DEVICE* m_device;
};
