#pragma once
// The one gate through which every change of an atom netlist passes.
//
// Each mutator keeps the netlist's links consistent (fanout chains, slot
// lists, id maps), bumps the cookie of the changed netlist and of every
// netlist above it, and, while an undo log is active, records the exact
// inverse of what it did. Term setters, the atom-modification utility,
// the parameter and metadata interfaces and the change engine all end
// here, so an undo restores everything they changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

// Inverses of changes, newest last. Deleted atoms are detached, not freed,
// while the log holds them, so an undo can put them back.
class HOST_API CDB_UNDO_LOG {
public:
    CDB_UNDO_LOG() = default;
    CDB_UNDO_LOG(const CDB_UNDO_LOG&) = delete;
    CDB_UNDO_LOG& operator=(const CDB_UNDO_LOG&) = delete;
    // Deactivates itself when active and frees the atoms it keeps.
    ~CDB_UNDO_LOG();

    // The number of recorded inverses (a mark for `undo_to`).
    size_t size() const { return m_undo.size(); }
    // Runs the inverses recorded after `mark`, newest first, without
    // recording them; the atoms they re-attach leave the log's keeping.
    void undo_to(size_t mark);
    void undo_all() { undo_to(0); }
    // Forgets every inverse and frees the detached atoms.
    void commit();

    // The log that mutators record into (null: none).
    static CDB_UNDO_LOG* active();
    static void set_active(CDB_UNDO_LOG* log);
    // Whether mutators record now (a log is active and no undo runs).
    static bool recording();

    void record(std::function<void()> inverse);
    void keep(CDB_ATOM_NODE* detached);
    void release(CDB_ATOM_NODE* reattached);

    // Atoms added, removed or moved since `mark`, each once, oldest change
    // first: what an undo to `mark` can bring back, take away or move, found
    // without walking the netlist.
    void note_touched(CDB_ATOM_NODE* atom);
    std::vector<CDB_ATOM_NODE*> touched_since(size_t mark) const;

    // A point to return to. Once a log has marks, `undo_to` returns only to
    // them (anything else is an internal error): a point between two marks
    // belongs to no checkpoint its owner handed out.
    size_t mark();

private:
    std::vector<std::function<void()>> m_undo;
    std::vector<std::pair<size_t, CDB_ATOM_NODE*>> m_touched; // (log position, atom), in position order
    std::vector<size_t> m_marks;                              // ascending
    std::vector<CDB_ATOM_NODE*> m_kept;
    bool m_undoing = false;
};

// Makes a log active for a scope and restores the previous one after.
class HOST_API CDB_UNDO_SCOPE {
public:
    explicit CDB_UNDO_SCOPE(CDB_UNDO_LOG* log) : m_prev(CDB_UNDO_LOG::active()) { CDB_UNDO_LOG::set_active(log); }
    ~CDB_UNDO_SCOPE() { CDB_UNDO_LOG::set_active(m_prev); }
    CDB_UNDO_SCOPE(const CDB_UNDO_SCOPE&) = delete;
    CDB_UNDO_SCOPE& operator=(const CDB_UNDO_SCOPE&) = delete;

private:
    CDB_UNDO_LOG* m_prev;
};

class HOST_API CDB_ATOM_MUTATOR {
public:
    // Connections. `connect` moves a sink from its old source (or tie) to
    // `source`, appending it to the end of the source's fanout chain.
    static void connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink);
    static void disconnect(CDB_ATOM_ITERM* sink);
    static void set_tie(CDB_ATOM_ITERM* sink, CDB_ATOM_ITERM::TIE tie);
    static void set_inverted(CDB_ATOM_ITERM* sink, bool inverted);
    static void set_connection_kind(CDB_ATOM_ITERM* sink, uint8_t kind);
    static void set_usage(CDB_ATOM_ITERM* sink, DB_INPUT_PORT_TYPE usage);
    static void set_usage(CDB_ATOM_OTERM* source, DB_OUTPUT_PORT_TYPE usage);
    static void set_may_stay_unconnected(CDB_ATOM_ITERM* sink, bool may);
    static void set_oterm_name(CDB_ATOM_OTERM* source, HDB_INSTANCE_NAME* name);

    // Terms in slots. Creation answers the existing term when the slot is
    // already occupied, null when the atom has no such port. Deletion
    // disconnects first.
    static CDB_ATOM_ITERM* create_iterm(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE type, uint16_t index);
    static CDB_ATOM_OTERM* create_oterm(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE type, uint16_t index);
    static void delete_iterm(CDB_ATOM_ITERM* term);
    static void delete_oterm(CDB_ATOM_OTERM* term);

    // Atoms. `add_atom` gives the netlist ownership; `remove_atom`
    // disconnects every term, detaches the atom and frees it, or hands it
    // to the active undo log.
    static void add_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_NODE* atom, bool at_front = false);
    static void remove_atom(CDB_ATOM_NODE* atom);

    // A black-box port with its term and its boundary atom (see
    // CDB_ATOM_BLACKBOX::set_port_by_name).
    static uint32_t add_box_port(CDB_ATOM_BLACKBOX* box, YSYM name, bool is_input);

    // Atom data.
    static void set_bit(CDB_ATOM_NODE* atom, uint32_t bit, bool value);
    static void set_mode(CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM mode);
    static void set_location(CDB_ATOM_NODE* atom, uint16_t element, uint32_t gid);
    static void set_prior_xy(CDB_ATOM_NODE* atom, float x, float y);
    static void set_name(CDB_ATOM_NODE* atom, HDB_INSTANCE_NAME* name);
    static void set_lutmask(CDB_ATOM_LCELL_COMB* atom, CDB_LUTMASK mask);
    static void set_contents(CDB_ATOM_RAM* atom, std::vector<uint64_t> words);
    // Parameters: `value` null erases.
    static void set_parameter(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param,
                              const CDB_ATOM_PARAM_VALUE* value);
    // Metadata: a null value erases the key.
    static void set_metadata(CDB_ATOM_NODE* atom, YSYM key, YSYM value);
    static void set_term_mapping(CDB_ATOM_NODE* atom, uint32_t term_key, YSYM value);

    // Loaders only (not recorded): give an atom a chosen id (answers false
    // when its netlist has that id already), and move an atom to the end of
    // its netlist's list.
    static bool set_id(CDB_ATOM_NODE* atom, uint32_t id);
    static void move_to_end(CDB_ATOM_NODE* atom);

    // Bumps the cookie of a netlist and of every netlist above it.
    static void touch(CDB_ATOM_NETLIST* netlist);
    // The same, for a change of which atoms (or ids) a netlist holds: also
    // bumps the atom-set cookie of the netlist and of every netlist above it.
    static void touch_atoms(CDB_ATOM_NETLIST* netlist);

private:
    static void link_after(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink, CDB_ATOM_ITERM* prev);
    static void unlink(CDB_ATOM_ITERM* sink);
    static void insert_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_NODE* atom, CDB_ATOM_NODE* before);
    static void detach_atom(CDB_ATOM_NODE* atom);
};
