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

// One input's former connection, as disconnect_iterm records it: the
// source (null when the input had none, a tie kept in `tie`), the
// inversion and connection kind, and the sink by atom and port. Pointing
// `atom`, `port_type` and `port_index` at another input and handing the
// record to connect() connects that input the same way.
struct AMM_CONNECTION_RECORD {
    CDB_ATOM_OTERM* oterm = nullptr;
    CDB_ATOM_NODE* atom = nullptr;
    DB_INPUT_PORT_TYPE port_type = DB_IPORT_I;
    uint16_t port_index = 0;
    CDB_ATOM_ITERM::TIE tie = CDB_ATOM_ITERM::TIE_NONE;
    bool inverted = false;
    uint8_t connection_kind = 0;
};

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
    // Disconnects `sink` and records what it was connected to (a fresh
    // record is filled whatever it held). False, with nothing changed and
    // the record as a fresh one, when the input may not change.
    virtual bool disconnect_iterm(CDB_ATOM_ITERM* sink, AMM_CONNECTION_RECORD* record);
    // Connects the record's input (atom, port type, index) as the record
    // says: to its source with its inversion and connection kind, or to
    // its tie. False, and nothing changes, when the input does not exist,
    // the record holds neither a source nor a tie, or the edit is refused.
    virtual bool connect(const AMM_CONNECTION_RECORD& record);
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
    // The same by primitive and atom type for an atom that stands in for a
    // connection of `near`: the cell is named after `near` with `suffix`
    // appended (made unique) and computes constant 0 until its mask is set.
    // Only CDB_WYSIWYG_LCELL_COMB with CDB_ATOM_TYPE_LCELL_COMB makes one;
    // any other pair, or no `near`, answers null.
    virtual CDB_ATOM_LCELL_COMB* create_comb_cell(CDB_WYSIWYG_TYPE wysiwyg, CDB_ATOM_TYPE type,
                                                  const CDB_ATOM_NODE* near, const std::string& suffix);
    // A new atom of a kind name (see CDB_ATOM_FACTORY) with all its terms.
    virtual CDB_ATOM_NODE* create_atom(const std::string& kind, const std::string& name,
                                       CDB_ATOM_NETLIST* netlist = nullptr);
    // The same by primitive and atom type; only pairs that name a kind
    // (CDB_WYSIWYG_LCELL_COMB with CDB_ATOM_TYPE_LCELL_COMB: a combinational
    // cell) create one, any other pair answers null.
    virtual CDB_ATOM_NODE* create_atom(CDB_WYSIWYG_TYPE wysiwyg, CDB_ATOM_TYPE type, const std::string& name,
                                       CDB_ATOM_NETLIST* netlist = nullptr);
    // Sets a combinational cell's LUT mask; false for any other atom or an
    // atom that may not change.
    virtual bool set_lutmask(CDB_ATOM_NODE* atom, CDB_LUTMASK mask);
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
    // Ends a batch of edits (the host's own clean-up after many deletions;
    // the stand-in's utility has nothing pending, so it is recorded).
    void end_batch();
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
