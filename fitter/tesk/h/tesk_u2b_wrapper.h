#pragma once
// TESK_U2B_WRAPPER: the design's atom netlist, the chip-model utility of
// the current die and the U2B2 port-map database, for the port-map report
// and the placement-database check of ::orvane::fitter_utilities.
//
// One process-wide object (TESK_U2B_WRAPPER_INST), built at the first use.
// Every use first re-binds it (rebind): after another device becomes
// current or a stage is loaded again it takes the netlist, utility and
// port-map database then current, so no pointer of an earlier design is
// kept.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class CUT_DEV_DYGR_DBCM_UTIL;
class DYGR_DIE_INFO;
class U2B2_LOGICAL_PORT;
class U2B2_PORT_MAP_DB;

class TESK_U2B_WRAPPER {
public:
    TESK_U2B_WRAPPER();
    TESK_U2B_WRAPPER(const TESK_U2B_WRAPPER&) = delete;
    TESK_U2B_WRAPPER& operator=(const TESK_U2B_WRAPPER&) = delete;

    // Re-takes what changed since the last use; false when no chip-model
    // bundle is loaded (nothing is held then).
    bool rebind();
    bool hasPortMapDb() const { return m_db != nullptr; }

    // The port of the first atom, in netlist order, whose full
    // hierarchical path is `atom` with that port name and bus index
    // (exact, case-sensitive); null when there is none.
    CDB_ATOM_ITERM* getIterm(const std::string& atom, const std::string& port, int index) const;
    CDB_ATOM_OTERM* getOterm(const std::string& atom, const std::string& port, int index) const;

    // Appends the routing GID of every routing port-map value of the port,
    // in the database's order.
    bool getPortNodes(const U2B2_LOGICAL_PORT& port, std::vector<uint32_t>& gids) const;
    bool getTermNodes(const CDB_ATOM_ITERM* term, std::vector<uint32_t>& gids) const;
    bool getTermNodes(const CDB_ATOM_OTERM* term, std::vector<uint32_t>& gids) const;
    // False when the port does not exist.
    bool getTermNodes(const std::string& atom, const std::string& port, bool is_output, int index,
                      std::vector<uint32_t>& gids) const;

    // Checks the placement database against the atoms' own locations and
    // against the grouping of the atoms by chip-model block; reports every
    // difference and the counts on standard output. True when they agree.
    bool verify_placedb() const;

private:
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> m_util;
    U2B2_PORT_MAP_DB* m_db = nullptr;
    const DYGR_DIE_INFO* m_die = nullptr;
    bool m_bound = false;
};

TESK_U2B_WRAPPER& TESK_U2B_WRAPPER_INST();
