#pragma once
// The atom-modification utility that netlist operations edit through, one
// per algorithm. Every edit is real, goes through the netlist mutators
// (so the change engine can undo it), is journaled, and refuses atoms
// that may not change; a refused edit answers false and changes nothing.
#include <cstdint>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class FITCC_ENV;

class HOST_API AMM_ATOM_MOD_UTILITY {
public:
    // `env` (may be null) is the fitter environment the utility tells of
    // the atoms it makes; FITCC_ENV::create_atom_mod_utility_for_algorithm
    // gives its own.
    AMM_ATOM_MOD_UTILITY(CDB_ATOM_NETLIST* netlist, int algorithm, FITCC_ENV* env = nullptr);
    virtual ~AMM_ATOM_MOD_UTILITY();
    AMM_ATOM_MOD_UTILITY(const AMM_ATOM_MOD_UTILITY&) = delete;
    AMM_ATOM_MOD_UTILITY& operator=(const AMM_ATOM_MOD_UTILITY&) = delete;

    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist; }
    FITCC_ENV* get_env() const { return m_env; }
    int get_algorithm() const { return m_algorithm; }
    // Atoms changed, created or deleted through this utility, by id, in
    // the order first touched.
    const std::vector<uint32_t>& get_modified_atom_ids() const { return m_modified; }

    // Connects `sink` to `source` (both in one netlist), moving it off its
    // old source or tie.
    virtual bool connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink);
    virtual bool disconnect(CDB_ATOM_ITERM* sink, bool remove_routing = false);
    // Like connect, but the sink must have a source or tie already.
    virtual bool reconnect(CDB_ATOM_ITERM* sink, CDB_ATOM_OTERM* new_source, int mode = 0);
    virtual bool tie(CDB_ATOM_ITERM* sink, bool vcc);
    // Moves every local fanout of `from` to `to`, keeping their order.
    // With `carry_name` the signal keeps its name: `to` takes the name of
    // `from` (its own, or its atom's), as when a signal moves to another
    // atom that stands in for the first.
    virtual bool move_fanouts(CDB_ATOM_OTERM* from, CDB_ATOM_OTERM* to, bool carry_name = false);

    // A copy of `atom` in its netlist: same kind and data, every input
    // connected (or tied) as the original's, outputs without fanout, named
    // "<name>~DUP" (made unique), unplaced; the environment is told of the
    // new atom. Black boxes are not duplicated.
    virtual bool duplicate(CDB_ATOM_NODE* atom, CDB_ATOM_NODE** copy, int flags = 0);
    // A new combinational cell with one output (COMBOUT) and the mask,
    // named `name` (made unique); placed in the netlist of `near`, or in
    // the utility's netlist.
    virtual CDB_ATOM_LCELL_COMB* create_comb_cell(const std::string& name, CDB_LUTMASK mask,
                                                  const CDB_ATOM_NODE* near = nullptr);
    // A new atom of a kind name (see CDB_ATOM_FACTORY) with all its terms.
    virtual CDB_ATOM_NODE* create_atom(const std::string& kind, const std::string& name,
                                       CDB_ATOM_NETLIST* netlist = nullptr);
    // Deletes an atom; with `disconnect_first` false an atom that still
    // has fanout or fanin is refused.
    virtual bool delete_atom(CDB_ATOM_NODE* atom, bool disconnect_first = true);
    // Merges `candidate` into `kept`: both of one kind with identical
    // inputs (same sources, ties and inversions per slot) and parameters;
    // the candidate's fanouts move to the kept atom's matching outputs and
    // the candidate is deleted.
    virtual bool merge(CDB_ATOM_NODE* kept, CDB_ATOM_NODE* candidate);
    // Whether two atoms compute the same value by the merge rule.
    static bool are_equivalent(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b);

    // A configuration value of the utility's algorithm (the host's keys);
    // the stand-in's algorithms have none to change, so it is recorded.
    void configure(int key, int value);
    // Whether the utility's edits are recorded as rows of the environment's
    // netlist-modification table (on for a new utility). The stand-in's
    // utility writes no rows of its own, so the setting is kept and
    // journaled.
    void set_record_in_report(bool on);
    bool get_record_in_report() const { return m_record_in_report; }
    // Told that an input term was changed directly (not through this
    // utility): its atom counts as modified.
    void notify_port_change(CDB_ATOM_ITERM* term);

private:
    void note(const CDB_ATOM_NODE* atom);
    CDB_ATOM_NETLIST* m_netlist;
    int m_algorithm;
    FITCC_ENV* m_env;
    std::vector<uint32_t> m_modified;
    bool m_record_in_report = true;
};
