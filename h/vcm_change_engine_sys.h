#pragma once
// The netlist change engine (VCM): the edits an ECO makes go through it so
// they can be legalised and undone. This header holds its value types (a
// connection request, the restore result, the modification record, the
// find-location and implement statuses) and the connection edits; the
// rest of the engine (checkpoints, placement, implement) grows here.
//
// Start here: VCM::connect(VCM_CONNECTION) picks between a connection and a
// tie to a constant; the host answers both through the atom mutators.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "ytl_ops_sys.h"

// Result of a find-location query; 9 is a found location, 8 means the
// implement step failed and the implement status says why.
enum class VCM_FIND_LOC_STATUS : int32_t {
    DEDICATED_WIRING = 0,
    CONSTRAINT_CONFLICT = 1,
    CLOCK_LEGALITY = 2,
    UNSUPPORTED_NODE = 3,
    NON_LAB_LOCATION = 4,
    PARTITION_MIX = 5,
    NO_EMPTY_LOCATION = 6,
    ALM_LEGALITY = 7,
    IMPLEMENT = 8,
    SUCCESS = 9,
};

// Result of the implement step (one byte); 11 is success.
enum class VCM_IMPLEMENT_STATUS : int8_t {
    CLOCK_OVERUSE = 0,
    ALM_LEGALITY = 1,
    LAB_LEGALITY = 2,
    UNSUPPORTED_ROUTE = 3,
    NO_ROUTE = 4,
    NON_GLOBAL_REGISTER_CLOCK = 5,
    GLOBAL_NOT_ON_CLOCK_NETWORK = 6,
    REGISTER_ON_ROUTING = 7,
    DONT_TOUCH_NODE = 8,
    DONT_TOUCH_ROUTING = 9,
    PERIPHERY_CONNECTION_ONLY = 10,
    OK = 11,
};

using VCM_STATUS_PAIR = std::pair<VCM_FIND_LOC_STATUS, VCM_IMPLEMENT_STATUS>;

// Placement-failure tallies key on the status pair: 7 x first + second,
// the implement status taken as a signed byte; both members compare.
template <>
struct YTL_OPS<VCM_STATUS_PAIR, void> {
    static uint32_t hash(const VCM_STATUS_PAIR& key)
    {
        int32_t first = static_cast<int32_t>(key.first);
        int32_t second = static_cast<int8_t>(key.second);
        return static_cast<uint32_t>(first) * 7u + static_cast<uint32_t>(second);
    }
    static bool equal(const VCM_STATUS_PAIR& a, const VCM_STATUS_PAIR& b)
    {
        return a.first == b.first && a.second == b.second;
    }
};

// One connection request: the source and sink logical ports, the two
// flags the engine's connect takes, then the two constant flags. With a
// constant flag set the sink is tied instead: to VCC when the first is
// set, else to GND, and the source is not used.
struct VCM_CONNECTION {
    CDB_ATOM_LOGICAL_PORT source;
    CDB_ATOM_LOGICAL_PORT sink;
    bool connect_flag_1 = false;
    bool connect_flag_2 = false;
    bool constant_vcc = false;
    bool constant_gnd = false;
};

// What a checkpoint restore brought back and took away (atom ids).
struct VCM_RESTORE_RESULT {
    std::vector<uint32_t> restored_atoms;
    std::vector<uint32_t> removed_atoms;
};

// The atoms an edit created, changed and deleted (atom ids).
struct VCM_MODIFICATION_INFO {
    std::vector<uint32_t> created_atoms;
    std::vector<uint32_t> modified_atoms;
    std::vector<uint32_t> deleted_atoms;
};

class CDB_RE_ROUTING;
class CDB_UNDO_LOG;

// What the design the engine edits already holds: a placement, or a
// placement and its routing.
enum class VCM_STATE : int32_t { PLACED = 0, ROUTED = 1 };

class HOST_API VCM {
public:
    // The location GID that unplaces an atom.
    static constexpr uint32_t UNPLACED = 0xFFFFFFFFu;

    // An engine editing `netlist` (not owned), and `routing` (not owned;
    // null when the design has none). For its whole life the engine keeps
    // its own undo log active, so every netlist and routing change made
    // meanwhile, through the engine or past it, can be taken back.
    explicit VCM(CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING* routing = nullptr);
    ~VCM();
    VCM(const VCM&) = delete;
    VCM& operator=(const VCM&) = delete;

    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_netlist; }

    // Connects the sink port to the source port (moving it off its old
    // source or tie). False, with nothing changed, when either port names
    // no term of the netlist or the sink's atom may not be changed.
    bool connect(const CDB_ATOM_LOGICAL_PORT& source, const CDB_ATOM_LOGICAL_PORT& sink, bool flag_1, bool flag_2);
    // Ties the sink port to VCC (true) or GND (false), off its old source.
    bool connect_to_constant(const CDB_ATOM_LOGICAL_PORT& sink, bool vcc);
    // A request: a tie when either constant flag is set, else a connection.
    bool connect(VCM_CONNECTION c)
    {
        if (c.constant_vcc || c.constant_gnd) return connect_to_constant(c.sink, c.constant_vcc);
        return connect(c.source, c.sink, c.connect_flag_1, c.connect_flag_2);
    }

    // The atom edits take the engine's detached atoms into account: a
    // deleted atom is detached, not freed, and stays the engine's until it
    // dies, so a restore or `insert_atom` brings back the same object.
    //
    // Disconnects the sink port (from its source or tie) and answers the
    // connection it had. With `remove_routing` the sink's routing goes too;
    // without it the routing stays for a later connect. A sink that names
    // no term answers a request with neither port set.
    VCM_CONNECTION disconnect(const CDB_ATOM_LOGICAL_PORT& sink, bool remove_routing);
    // Marks the sink's connection to be routed again at the next implement.
    bool reroute(const CDB_ATOM_LOGICAL_PORT& sink);
    // Places the atom at a location GID (UNPLACED unplaces it). False, with
    // nothing changed, for an unknown or unmodifiable atom, a location
    // constrained atom or a site another atom holds.
    bool set_location(uint32_t atom_id, uint32_t gid);
    // Deletes an atom: its routing, its connections, then the atom itself.
    bool delete_atom(uint32_t atom_id);
    // Re-inserts an atom `delete_atom` detached (the same object, with its
    // id); false when the atom is not one of the engine's detached atoms or
    // its id is in use again.
    bool insert_atom(CDB_ATOM_NODE* atom);
    // The detached atom that had `atom_id`, or null.
    CDB_ATOM_NODE* get_deleted_atom(uint32_t atom_id) const;
    bool set_lutmask(uint32_t atom_id, CDB_LUTMASK mask);
    // The atoms changed through the engine, in order of first change
    // (deleted ones included).
    const std::vector<uint32_t>& get_modified_atoms() const { return m_modified; }

    // Checkpoints. An id is never reused; it names a point of the undo log.
    // Restoring replays inverses down to that point; an id can be restored
    // again and earlier ids stay usable, while ids taken after the point
    // become stale (their point was rewritten): restoring one is a host
    // internal error.
    uint64_t get_checkpoint_id();
    VCM_RESTORE_RESULT restore_checkpoint(uint64_t id);
    // Keeps every change and forgets the log: every id becomes stale and
    // the detached atoms are freed.
    void clear_checkpoint_data();
    // Whether `id` can be restored.
    bool is_checkpoint_valid(uint64_t id) const;

private:
    void note_modified(uint32_t atom_id);
    CDB_ATOM_NODE* find_atom(uint32_t atom_id) const;

    // The term of the netlist (black boxes included) that a logical port
    // names, or null.
    CDB_ATOM_ITERM* find_iterm(const CDB_ATOM_LOGICAL_PORT& port) const;
    CDB_ATOM_OTERM* find_oterm(const CDB_ATOM_LOGICAL_PORT& port) const;

    CDB_ATOM_NETLIST* m_netlist;
    CDB_RE_ROUTING* m_routing;
    std::unique_ptr<CDB_UNDO_LOG> m_log;
    CDB_UNDO_LOG* m_prev_log;
    uint64_t m_next_checkpoint = 1;
    std::map<uint64_t, size_t> m_checkpoints; // live ids -> log position
    std::vector<uint32_t> m_modified;
    std::vector<uint32_t> m_reroute;
    std::map<uint32_t, CDB_ATOM_NODE*> m_deleted; // detached atoms by id
    std::map<CDB_ATOM_NODE*, CDB_ATOM_NETLIST*> m_homes; // where each came from
};
