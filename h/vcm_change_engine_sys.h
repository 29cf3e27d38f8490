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
#include <string>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "morwen_incremental_router_sys.h"
#include "ytl_dense_hash_sys.h"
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

// The atoms the edits changed (the first list: every atom changed since
// the engine was created, in order of first change), created and deleted
// (atom ids).
struct VCM_MODIFICATION_INFO {
    std::vector<uint32_t> modified_atoms;
    std::vector<uint32_t> created_atoms;
    std::vector<uint32_t> deleted_atoms;
};

class CDB_RE_ROUTING;
class CDB_UNDO_LOG;
class DYGR_DIE_INFO;
class FITCC_ENV;
class LCHIP_TEPI_MANAGER;

// A found location: the GID (UNPLACED for none) and the status pair. Find
// status 9 comes with implement status 11; 8 (the implement step failed)
// with the failing implement status; every other find status with 11.
struct VCM_FIND_LOC_RESULT {
    uint32_t gid = 0xFFFFFFFFu;
    VCM_STATUS_PAIR status{VCM_FIND_LOC_STATUS::NO_EMPTY_LOCATION, VCM_IMPLEMENT_STATUS::OK};
};

// Timing analysis after an implement step: 0 none; 1 to 4 analyse (the
// stand-in makes no difference between them).
enum class VCM_IMPLEMENT_STA_MODE : int32_t { OFF = 0, SETUP = 1, HOLD = 2, FULL = 3, FULL_ALL_CORNERS = 4 };

// An input port as an implement result names it.
struct VCM_ITERM_RECORD {
    uint32_t atom_id = 0;
    DB_INPUT_PORT_TYPE type = static_cast<DB_INPUT_PORT_TYPE>(0);
    uint16_t index = 0;
    bool operator==(const VCM_ITERM_RECORD& o) const
    {
        return atom_id == o.atom_id && type == o.type && index == o.index;
    }
};

// Delay budgets of connections: per TLP end point, one (min, max) pair per
// hop of the chain of pipeline registers in front of it, the hop that
// leaves the connection's source first.
using VCM_DELAY_BUDGETS = YTL::DENSE_HASH<const CDB_ATOM_ITERM*, std::vector<MORWEN::DELAY_BUDGET>>;

struct VCM_IMPLEMENT_ARGS {
    bool aggressive_routability = false;
    // Failing connections are listed in the result.
    bool report_no_routes = false;
    std::vector<uint32_t> list; // the host's; unread
    VCM_DELAY_BUDGETS delay_budgets;
    // A placement trial: modified atoms that are still unplaced (other than
    // the ones being tried) and their connections are left out: neither
    // checked nor routed.
    bool trial = false;
};

struct VCM_RESULT {
    VCM_IMPLEMENT_STATUS status = VCM_IMPLEMENT_STATUS::OK;
    uint8_t code = 0;
    std::unique_ptr<MORWEN::IR_RESULT> routing;
    std::vector<VCM_ITERM_RECORD> routed_iterms;
    std::vector<VCM_ITERM_RECORD> failing_iterms;
    std::vector<uint32_t> list; // unread
    std::vector<uint32_t> new_atom_ids;
    // Why it failed, for debug lines ("" on success).
    std::string problem;
    bool ok() const { return status == VCM_IMPLEMENT_STATUS::OK; }
};

// Status texts, indexed by status.
HOST_API const char* vcm_implement_status_text(VCM_IMPLEMENT_STATUS status);
HOST_API const char* vcm_find_loc_status_text(VCM_FIND_LOC_STATUS status);

// An HDB id parameter value (its own type, so the three parameter forms
// cannot be confused).
struct VCM_HDBID {
    uint32_t id = 0;
};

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
    // `die` is the device the netlist is placed on (null: the current
    // device's).
    explicit VCM(CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING* routing = nullptr, const DYGR_DIE_INFO* die = nullptr);
    // The engine of the environment's design: its chip database entry's
    // netlist and routing on the environment's device. PLACED: the design
    // has a placement and no routing to keep; ROUTED: implement keeps the
    // routing in step with every edit. The flag is the host's and must be
    // true.
    VCM(VCM_STATE state, bool flag, FITCC_ENV* env);
    ~VCM();
    VCM(const VCM&) = delete;
    VCM& operator=(const VCM&) = delete;

    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_netlist; }
    VCM_STATE get_state() const { return m_state; }
    const DYGR_DIE_INFO* get_die() const { return m_die; }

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

    // A new atom of a basic type with one output of the kind the symbol
    // names and the physical implementation, unplaced and without inputs:
    // named `name` in `netlist`, or named "<reference>~<text>" (made
    // unique) in the reference atom's netlist. Null, with nothing changed,
    // for a type the host does not make, a symbol of no output kind, or a
    // netlist that may not change.
    CDB_ATOM_NODE* create_atom(CDB_ATOM_BASIC_TYPE basic, YSYM output_kind, HDB_INSTANCE_NAME* name,
                               CDB_ATOM_NETLIST* netlist, DEV_PHYS_IMPL_ENUM impl);
    CDB_ATOM_NODE* create_atom(CDB_ATOM_BASIC_TYPE basic, YSYM output_kind, const std::string& text,
                               CDB_ATOM_NODE* reference, DEV_PHYS_IMPL_ENUM impl);
    // A copy of an atom (its data and every input connected as the
    // original's, outputs without fanout, unplaced) with the physical
    // implementation; named `name`, or "<name>~DUP" made unique when null.
    CDB_ATOM_NODE* duplicate_atom(CDB_ATOM_NODE* atom, HDB_INSTANCE_NAME* name, DEV_PHYS_IMPL_ENUM impl);
    // Parameters: boolean, enumeration (71 is the physical implementation)
    // and HDB id. False, with nothing changed, for an atom that may not
    // change.
    bool set_atom_parameter(CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM param, bool value);
    bool set_atom_parameter(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, int32_t value);
    bool set_atom_parameter(CDB_ATOM_NODE* atom, CGA_HDBID_DATA_ENUM param, VCM_HDBID value);
    // The register's power-up value (true: 1). False for an atom that is
    // not a register or may not change.
    bool set_powers_up(CDB_ATOM_NODE* atom, bool high);
    // Whether incremental timing may not touch the atom (its don't-touch
    // bit); implement refuses an edit that affects it.
    bool is_timing_dont_touch(const CDB_ATOM_NODE* atom) const;

    // The first free site at the grid point that the atom may take and
    // that implements legally, without placing the atom (nothing changes).
    // `tried` receives the number of sites tried.
    VCM_FIND_LOC_RESULT find_location_at_xy(CDB_ATOM_NODE* atom, std::pair<int, int> xy, int* tried);
    // Whether the site `gid` holds a legal placement: its own kind and
    // occupancy and, with `check_block`, its LAB's rule; with `check_ale`
    // its logic element's.
    bool check_placement_legality(uint32_t gid, bool check_block, bool check_ale);

    // The clock legality of pipeline-register and core register sites
    // (the engine's; never null).
    LCHIP_TEPI_MANAGER* get_tepi_legality() const { return m_tepi.get(); }
    // The current (min, max) delays of each hop of the routed connection
    // that ends at the TLP end point `tlp` (through the pipeline registers
    // in front of it), into `delays[tlp]`: minimum at the fast corner,
    // maximum at the slow one. False, with nothing written, when a hop is
    // not routed.
    bool get_current_delays_for_connection(const CDB_ATOM_ITERM* tlp, VCM_DELAY_BUDGETS& delays) const;
    // The delays the connections through a register would have with the
    // register taken out: for each of its fanouts (listed in `iterms`) the
    // hops in front of its data input followed by the hop to the fanout.
    bool get_current_delays_for_remove_node(const CDB_ATOM_NODE* atom, VCM_DELAY_BUDGETS& delays,
                                            std::vector<const CDB_ATOM_ITERM*>& iterms) const;

    // Options of later implement steps (journaled).
    void set_implement_sta_option(VCM_IMPLEMENT_STA_MODE mode);
    void set_implement_skip_iu2b2(bool skip);
    VCM_IMPLEMENT_STA_MODE get_implement_sta_option() const { return m_sta_mode; }
    bool get_implement_skip_iu2b2() const { return m_skip_iu2b2; }
    // Turns the edits since the engine was created into a legal, routed and
    // timed design: placement legality, then the routing of every touched
    // connection, then timing. A failure leaves the edits for the caller
    // to restore.
    VCM_RESULT implement(const VCM_IMPLEMENT_ARGS& args);
    // The atoms changed through the engine, in order of first change
    // (deleted ones included).
    const std::vector<uint32_t>& get_modified_atoms() const { return m_modified; }
    // The same as a record: its first list holds the modified atoms, its
    // second the atoms the engine created, its third the ones deleted now.
    VCM_MODIFICATION_INFO get_modification_info() const;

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
    // The placed atoms by location GID, each list in id order. Read from
    // the netlist again whenever its cookie moved past the engine's own
    // moves and restores (so edits made past the engine count too), which
    // keep it up to date themselves.
    using OCCUPANCY = std::unordered_map<uint32_t, std::vector<const CDB_ATOM_NODE*>>;
    const OCCUPANCY& occupancy() const;
    // Before the engine moves atoms: whether the map is up to date now
    // (then `occupancy_moved` keeps it so after the move).
    bool occupancy_current() const;
    void occupancy_moved(const CDB_ATOM_NODE* atom, uint32_t from, bool was_current);
    // A failure of the placement rules at a site, or OK.
    VCM_IMPLEMENT_STATUS site_legality(const CDB_ATOM_NODE* atom, uint32_t gid, bool check_block, bool check_ale,
                                       const OCCUPANCY& at, std::string* why) const;
    bool constraint_allows(const CDB_ATOM_NODE* atom, uint32_t gid) const;
    CDB_ATOM_NODE* find_atom(uint32_t atom_id) const;

    // The term of the netlist (black boxes included) that a logical port
    // names, or null.
    CDB_ATOM_ITERM* find_iterm(const CDB_ATOM_LOGICAL_PORT& port) const;
    CDB_ATOM_OTERM* find_oterm(const CDB_ATOM_LOGICAL_PORT& port) const;

    CDB_ATOM_NETLIST* m_netlist;
    CDB_RE_ROUTING* m_routing;
    mutable OCCUPANCY m_occupancy;
    mutable uint64_t m_occupancy_cookie = 0;
    mutable bool m_occupancy_built = false;
    const DYGR_DIE_INFO* m_die = nullptr;
    FITCC_ENV* m_env = nullptr;
    VCM_STATE m_state = VCM_STATE::ROUTED;
    VCM_IMPLEMENT_STA_MODE m_sta_mode = VCM_IMPLEMENT_STA_MODE::FULL;
    bool m_skip_iu2b2 = false;
    std::vector<uint32_t> m_created;
    std::unique_ptr<LCHIP_TEPI_MANAGER> m_tepi;
    std::map<uint32_t, uint32_t> m_first_location; // atom id -> location before its first move
    std::unique_ptr<CDB_UNDO_LOG> m_log;
    CDB_UNDO_LOG* m_prev_log;
    uint64_t m_next_checkpoint = 1;
    std::map<uint64_t, size_t> m_checkpoints; // live ids -> log position
    std::vector<uint32_t> m_modified;
    std::vector<uint32_t> m_reroute;
    std::map<uint32_t, CDB_ATOM_NODE*> m_deleted; // detached atoms by id
    std::map<CDB_ATOM_NODE*, CDB_ATOM_NETLIST*> m_homes; // where each came from
};

class HOST_API VCM_UTIL {
public:
    // The input ports that reach their atoms through the same top-level
    // port (block input pin) as `iterm` in the routing, `iterm` first; just
    // `iterm` when it is routed inside its driver's block or not at all.
    static std::vector<CDB_ATOM_ITERM*> get_shared_tlp_iterms(const CDB_ATOM_ITERM* iterm, const CDB_RE_ROUTING& routing);
};
