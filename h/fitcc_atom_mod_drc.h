#pragma once
// The checker of netlist modifications: before the fit it records what
// must not change (every don't-touch atom with its input connections), so
// that a check after the fit can tell whether an operation touched them;
// during the fit it answers whether an operation may change an atom, with
// the reasons when not. FITCC_ENV::get_atom_mod_drc gives the
// environment's one.
//
// Journal: "FITCC_ATOM_MOD_DRC::<operation>(...)"; verify_dont_touch_sets
// and atom_mod_allowed_for_operation fail by fault injection under those
// names.
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "host_api.h"

// Operations the rules are asked about (e_AMM_ATOM_MOD_OPS): the number an
// operation names itself by. The stand-in's rules tell one apart.
enum : int {
    AMM_ATOM_MOD_OP_DELAY_CHAIN = 24, // the delay-chain settings of a pin change
    AMM_ATOM_MOD_OP_MAC_MERGE = 39, // two multiply blocks become one on a DSP site
    AMM_ATOM_MOD_OP_DUPLICATE = 41, // a copy of the atom takes over part of its fanout
    AMM_ATOM_MOD_OP_RESYNTHESIS = 42, // the resynthesis engine may re-map the atom
};

// Reasons the rules give, one bit each of the reason set. The stand-in's
// rules know these; a refusing reason makes the answer false, a soft one
// is reported and refuses nothing by itself.
enum : uint32_t {
    FITCC_ATOM_MOD_REASON_NO_SUCH_ATOM = 0,   // refusing: the id names no atom of the netlist
    FITCC_ATOM_MOD_REASON_FROZEN_NETLIST = 1, // refusing: the atom's netlist is not modifiable
    FITCC_ATOM_MOD_REASON_DONT_TOUCH = 2,     // refusing: the atom carries the don't-touch mark
    FITCC_ATOM_MOD_REASON_LOCKED_SITE = 3,    // refusing, duplication only: a copy would be locked to the
                                              // atom's own exact site
    FITCC_ATOM_MOD_REASON_PLACEMENT_HINT = 10, // soft: the atom carries prior-placement coordinates, which
                                               // a change may leave stale and a copy does not keep
    FITCC_ATOM_MOD_NUM_REASONS = 64
};
using FITCC_ATOM_MOD_REASONS = std::bitset<FITCC_ATOM_MOD_NUM_REASONS>;

// One reason in words, for the caller that asks for messages.
class HOST_API FITCC_ATOM_MOD_MSG {
public:
    FITCC_ATOM_MOD_MSG(uint32_t reason, std::string text) : m_reason(reason), m_text(std::move(text)) {}
    uint32_t get_reason() const { return m_reason; }
    const char* get_text() const { return m_text.c_str(); }

private:
    uint32_t m_reason;
    std::string m_text;
};
using FITCC_ATOM_MOD_MSG_LIST = std::vector<std::unique_ptr<FITCC_ATOM_MOD_MSG>>;

class CDB_ATOM_NODE;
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

    // Whether `operation` may change the atom of the environment's netlist
    // (its child netlists included) with that id: false when a refusing
    // reason holds. `reasons` is set to the reasons that hold and, when
    // `messages` is given, each is appended to it in words (both may be
    // null). The
    // name (may be null) names the asking operation in the journal and the
    // messages; the flag is the host's and changes nothing here.
    bool atom_mod_allowed_for_operation(uint32_t atom_id, int operation, const char* operation_name,
                                        FITCC_ATOM_MOD_REASONS* reasons, FITCC_ATOM_MOD_MSG_LIST* messages,
                                        bool flag);
    // Whether atoms may become one: each in a modifiable netlist without
    // the don't-touch mark, all in one netlist (the merge edits their
    // connections there). `reason`, when given, receives why not. Journaled
    // as "FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge(ids, verdict)".
    bool atoms_are_compatible_for_merge(const std::vector<CDB_ATOM_NODE*>* atoms, std::string* reason);
    // Soft reasons are reported and refuse nothing by themselves.
    static bool is_soft_reason(uint32_t reason) { return reason == FITCC_ATOM_MOD_REASON_PLACEMENT_HINT; }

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
