#pragma once
// The checker of netlist modifications: before the fit it records what
// must not change (every don't-touch atom with its input connections), so
// that a check after the fit can tell whether an operation touched them.
// FITCC_ENV::get_atom_mod_drc gives the environment's one.
//
// Journal: "FITCC_ATOM_MOD_DRC::<operation>(...)"; verify_dont_touch_sets
// fails by fault injection under that name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "host_api.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_ENV;
class FITCC_TDC_UTILITY;

class HOST_API FITCC_ATOM_MOD_DRC {
public:
    explicit FITCC_ATOM_MOD_DRC(FITCC_ENV* env) : m_env(env) {}
    FITCC_ATOM_MOD_DRC(const FITCC_ATOM_MOD_DRC&) = delete;
    FITCC_ATOM_MOD_DRC& operator=(const FITCC_ATOM_MOD_DRC&) = delete;

    // Takes up the netlist and the timing utility the checks will read,
    // unless it already holds them as they are now.
    void refresh_if_necessary(FITCC_TDC_UTILITY* tdc);
    // Records every don't-touch atom (bit CDB_BIT_DONT_TOUCH) of the
    // netlist with its input connections.
    void build_dont_touch_verification_sets();
    // True when every recorded atom still exists with the connections it
    // had when the sets were built.
    bool verify_dont_touch_sets() const;
    // Writes the modification information the checker cached to the
    // design database, under the text (null: none). The stand-in keeps no
    // cache beyond the verification sets, so there is nothing to write;
    // the call is journaled.
    void write_cached_atom_mod_info(const char* text);

    // The operations whose rules the checker knows: merging two multiply
    // blocks into one DSP site.
    static constexpr int OPERATION_MAC_MERGE = 39;
    // Whether an operation may change the atom of an id in the
    // environment's netlist: an atom that is there, in a modifiable
    // netlist, without the don't-touch mark. The other atom and terms the
    // operation would touch, when given, must be modifiable too; `report`
    // asks for the refusal on the debug channel. Journaled as
    // "FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation(id, operation, verdict)".
    bool atom_mod_allowed_for_operation(uint32_t atom_id, int operation, const CDB_ATOM_NODE* other,
                                        const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* oterm, bool report);
    // Whether atoms may become one: each in a modifiable netlist without
    // the don't-touch mark, all in one netlist (the merge edits their
    // connections there). `reason`, when given, receives why not. Journaled
    // as "FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge(ids, verdict)".
    bool atoms_are_compatible_for_merge(const std::vector<CDB_ATOM_NODE*>* atoms, std::string* reason);

    bool has_verification_sets() const { return m_built; }
    std::size_t get_dont_touch_count() const { return m_signatures.size(); }
    // The netlist cookie and timing utility of the last refresh (0 and
    // null before the first).
    uint64_t get_refreshed_cookie() const { return m_cookie; }
    const FITCC_TDC_UTILITY* get_timing_utility() const { return m_tdc; }
    int get_refresh_count() const { return m_refreshes; }

private:
    FITCC_ENV* m_env;
    FITCC_TDC_UTILITY* m_tdc = nullptr;
    uint64_t m_cookie = 0;
    int m_refreshes = 0;
    bool m_built = false;
    std::map<uint32_t, std::string> m_signatures; // atom id -> its inputs
};
