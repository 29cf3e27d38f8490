#pragma once
// The resynthesis engine's environment on an atom netlist. This much is
// what the early retiming flow needs: construction and the statistics
// report (atoms by kind), which goes to the host's debug channel and the
// journal.
//
// Journal: "WATM_ENV::WATM_ENV(netlist|null)" and
// "WATM_ENV::report_stats(TITLE, ATOMS)".
#include <map>
#include <string>
#include "host_api.h"

class CMP_FACADE;
class CDB_ATOM_NETLIST;
class AMM_ATOM_MOD_UTILITY;
class PTI_DEM;

class HOST_API WATM_ENV {
public:
    // Any pointer may be null; the environment borrows them.
    WATM_ENV(CMP_FACADE* cmp, CDB_ATOM_NETLIST* netlist, AMM_ATOM_MOD_UTILITY* amu, PTI_DEM* delay_model);
    ~WATM_ENV();
    WATM_ENV(const WATM_ENV&) = delete;
    WATM_ENV& operator=(const WATM_ENV&) = delete;

    // Counts the netlist's atoms (black boxes' contents included) by kind,
    // writes one debug line per kind under the title, and keeps the counts.
    void report_stats(const std::string& title);
    // The counts of the last report, by kind name.
    const std::map<std::string, std::size_t>& get_last_stats() const { return m_stats; }

private:
    CMP_FACADE* m_cmp;
    CDB_ATOM_NETLIST* m_netlist;
    AMM_ATOM_MOD_UTILITY* m_amu;
    PTI_DEM* m_dem;
    std::map<std::string, std::size_t> m_stats;
};
