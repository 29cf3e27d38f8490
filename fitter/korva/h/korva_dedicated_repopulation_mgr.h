#pragma once
// The dedicated depopulation and repopulation of periphery-transfer
// registers: core registers fed straight by a placed periphery output
// (p2c) or feeding a placed periphery input straight (c2p) go into the
// pipeline-register sites next to their periphery port instead of a core
// register location. Start at work(): it classifies every atom, hands the
// accepted registers to the retimer engine to take out of the core, then
// back with the routing GID of each one's periphery port.
#include <unordered_map>
#include <utility>
#include <vector>

class A2C_INTERFACE;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CGA_INTERFACE;
class FITCC_ENV;

class KORVA_DEDICATED_REPOPULATION_MGR {
public:
    // The classification of one atom; the debug report lists the refused
    // ones under the reason of their status.
    enum CANDIDATE_STATUS : int {
        NOT_CANDIDATE = 0,
        SECONDARY_SIGNAL = 1,
        DISCONNECTED_REGISTER = 2,
        MULTIPLE_FANOUT = 3,
        BOUNDARY_CROSSING = 4,
        ASSIGNMENT_CONFLICT = 5,
        DEPOP_CANDIDATE = 6
    };

    explicit KORVA_DEDICATED_REPOPULATION_MGR(FITCC_ENV* env);
    // False only when the engine's depopulation or repopulation fails, or
    // when a register carries both force assignments.
    bool work();

private:
    bool depopulation();
    bool repopulation();
    CANDIDATE_STATUS is_depop_p2c_ff_candidate(CDB_ATOM_NODE* atom);
    bool has_secondary_signal(const CDB_ATOM_NODE* atom) const;
    void process_c2p_tepi_delay_chain_setting(CDB_ATOM_NODE* atom, unsigned pulse);
    bool has_p2c_depopulation_acf_on(const CDB_ATOM_NODE* atom) const;
    bool has_c2p_depopulation_acf_on(const CDB_ATOM_NODE* atom) const;

    // The steps of the classification after the assignment checks.
    CANDIDATE_STATUS classify_p2c(CDB_ATOM_NODE* atom, bool p2c_on, bool& decided);
    CANDIDATE_STATUS classify_c2p(CDB_ATOM_NODE* atom, bool c2p_on);
    void accept_p2c(CDB_ATOM_NODE* atom, CDB_ATOM_NODE* src, CDB_ATOM_OTERM* src_oterm);

    bool m_verbose;
    FITCC_ENV* m_env;
    A2C_INTERFACE* m_a2c;
    CGA_INTERFACE* m_cga;
    std::vector<CDB_ATOM_NODE*> m_depop_candidates;
    std::vector<CDB_ATOM_NODE*> m_p2c_candidates;
    std::vector<CDB_ATOM_NODE*> m_c2p_candidates;
    std::unordered_map<CDB_ATOM_NODE*, std::pair<CDB_ATOM_NODE*, CDB_ATOM_OTERM*>>
        m_candidate_to_p2c_periphery_atom_oterm_map;
    std::unordered_map<CDB_ATOM_NODE*, std::pair<CDB_ATOM_NODE*, CDB_ATOM_ITERM*>>
        m_candidate_to_c2p_periphery_atom_iterm_map;
};
