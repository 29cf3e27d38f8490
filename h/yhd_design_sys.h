#pragma once
// The hierarchical design database: the design being fitted, its
// partitions, the states of each partition and the current snapshot.
//
// Start here: YHD_ROOT::get()->get_design("") is the design. Its first
// partition is the top partition "|" (the whole top netlist); every black
// box with a child netlist is a partition of its own, child of the
// partition whose netlist holds the box, named by the box's instance path.
// A partition keeps up to two states: DEFAULT, its full contents, and
// BBIC_DEPOPULATED, a reduced copy. Each state's YDB_STATE holds the
// models "netlist" (CDB_ATOM_YDB_MODEL) and, once routing is stored in the
// partition, "routing" (CDB_ROUTING_MODEL). get_state(s_unspecified) is
// the active state. YHD_DESIGN::link_partitions_to_boxes puts every active
// netlist in its place (the box of the partition, the chip database entry
// for the top) and moves netlist ownership with it, so switching states
// back and forth loses and leaks nothing. A preserved partition that the
// design file marks black-boxed (docs/design-format.md) arrives with
// BBIC_DEPOPULATED active; that reduced state keeps the whole netlist.
//
// YHD_DATABASE_UTILS sets and reads the current snapshot and commits the
// design into the project output folder (host/yhd/yhd_snapshot.cpp).
#include <memory>
#include <string>
#include <vector>
#include <boost/iterator/indirect_iterator.hpp>
#include <boost/optional.hpp>
#include <boost/range/iterator_range.hpp>
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_network_sys.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "host_api.h"
#include "yhd_enum_sys.h"
#include "ydb_state_sys.h"

// ---------------------------------------------------------------------------
// Models

// The netlist of a state (type "atom", model name "netlist"). The model
// owns its netlist unless the netlist is linked into the design (a black
// box's child, or the loaded design's top netlist), whose owner then holds it.
class HOST_API CDB_ATOM_YDB_MODEL : public YDB_MODEL {
public:
    static const char* const s_model_type_string; // "atom"
    static const char* const s_model_name;        // "netlist"

    explicit CDB_ATOM_YDB_MODEL(CDB_ATOM_NETLIST* linked);
    explicit CDB_ATOM_YDB_MODEL(std::unique_ptr<CDB_ATOM_NETLIST> owned);
    ~CDB_ATOM_YDB_MODEL() override;

    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist; }
    bool owns_netlist() const { return m_owned != nullptr; }
    // Hands the netlist to a new owner (the model keeps pointing at it).
    std::unique_ptr<CDB_ATOM_NETLIST> release_netlist() { return std::move(m_owned); }
    // Takes the netlist back; it must be the model's own netlist.
    void take_netlist(std::unique_ptr<CDB_ATOM_NETLIST> netlist);
    // An owned clone of the netlist (same ids, names and contents).
    YDB_MODEL* clone_model() const override;

private:
    CDB_ATOM_NETLIST* m_netlist;
    std::unique_ptr<CDB_ATOM_NETLIST> m_owned;
};

// A routing model of a partition state with three new, empty
// routing-element networks of its own.
class HOST_API YHD_ROUTING_MODEL : public CDB_ROUTING_MODEL {
public:
    static const char* const s_model_name; // "routing"
    YHD_ROUTING_MODEL();
    ~YHD_ROUTING_MODEL() override;
};

// ---------------------------------------------------------------------------
// Partitions and their states

class YHD_PARTITION;
class YHD_DESIGN;

class HOST_API YHD_STATE {
public:
    YHD_STATE(YHD_PARTITION* partition, int kind);
    ~YHD_STATE();
    YHD_STATE(const YHD_STATE&) = delete;
    YHD_STATE& operator=(const YHD_STATE&) = delete;

    YHD_PARTITION* get_partition() const { return m_partition; }
    int get_kind() const { return m_kind; }
    YDB_STATE& get_ydb_state() { return m_ydb; }
    const YDB_STATE& get_ydb_state() const { return m_ydb; }

    // The "netlist" model and its netlist.
    CDB_ATOM_YDB_MODEL* get_netlist_model() const;
    bool has_atom_netlist() const;
    CDB_ATOM_NETLIST* get_atom_netlist() const;
    // The "routing" model and its routing (null when the state has none).
    CDB_ROUTING_MODEL* get_routing_model() const;
    CDB_RE_ROUTING* get_routing() const;
    // Whether the state holds routing of its own (a "routing" model that is
    // not empty).
    bool has_routing() const;
    // The routing elements (GIDs in index form, bit 31 clear) that the
    // state's routing uses, in node order, each once.
    std::vector<int> get_routing_element_ids() const;

private:
    YHD_PARTITION* m_partition;
    int m_kind;
    YDB_STATE m_ydb;
};

class HOST_API YHD_PARTITION {
public:
    enum class STATE_ENUM : int { DEFAULT = 0, BBIC_DEPOPULATED = 1 };
    static constexpr int NUM_STATES = 2;
    using ACTIVE_STATE = boost::optional<STATE_ENUM>;
    // Selects the active state in get_state.
    struct UNSPECIFIED {};
    static const UNSPECIFIED s_unspecified;
    static const char* state_name(STATE_ENUM kind); // "default", "bbic_depopulated"

    YHD_PARTITION(YHD_DESIGN* design, int id, std::string name, HDB_INSTANCE_NAME* instance, YHD_PARTITION* parent);
    ~YHD_PARTITION();
    YHD_PARTITION(const YHD_PARTITION&) = delete;
    YHD_PARTITION& operator=(const YHD_PARTITION&) = delete;

    YHD_DESIGN* get_design() const { return m_design; }
    int get_id() const { return m_id; }
    // "|" for the top partition, else the box's instance path ("top|sub").
    const std::string& get_name() const { return m_name; }
    // The name in user messages: "Top" for the top partition.
    std::string get_display_name() const { return is_top() ? std::string("Top") : m_name; }
    // The black box's own instance-name object (null for the top).
    HDB_INSTANCE_NAME* get_instance_name() const { return m_instance; }
    // The name space of the partition's names.
    HDB_NAMESPACE* get_namespace() const;
    bool is_top() const { return m_parent == nullptr; }
    // A partial-reconfiguration partition: its box carries the assignment
    // PARTIAL_RECONFIGURATION_PARTITION (the top partition never is).
    // Journaled; the answer can be flipped by fault injection.
    bool is_partial_reconfiguration() const;
    YHD_PARTITION* get_parent() const { return m_parent; }
    YHD_PARTITION* get_first_child() const { return m_children.empty() ? nullptr : m_children.front(); }
    YHD_PARTITION* get_last_child() const { return m_children.empty() ? nullptr : m_children.back(); }
    YHD_PARTITION* get_next_sibling() const;
    const std::vector<YHD_PARTITION*>& get_children() const { return m_children; }

    // Clock routing of the partition belongs to the design, not to it.
    bool has_clock_routing() const { return m_clock_routing; }
    void set_clock_routing(bool on) { m_clock_routing = on; }

    // States. create_state makes the state when absent (its YDB_STATE takes
    // the partition's path); delete_state of the active state leaves none
    // active. get_state(kind) is null when absent; get_state(s_unspecified)
    // is the active state (an internal error when none is active).
    YHD_STATE* create_state(STATE_ENUM kind);
    bool has_state(STATE_ENUM kind) const { return m_states[static_cast<int>(kind)] != nullptr; }
    void delete_state(STATE_ENUM kind);
    int get_num_states() const;
    YHD_STATE* get_state(STATE_ENUM kind) const { return m_states[static_cast<int>(kind)].get(); }
    YHD_STATE* get_state(UNSPECIFIED) const;
    ACTIVE_STATE get_active_state() const { return m_active; }
    // An absent state is an internal error; an empty value leaves none active.
    void set_active_state(ACTIVE_STATE kind);

    // The database path of a model of one of the partition's states at the
    // design's current snapshot.
    YDB_PATH make_model_path(STATE_ENUM kind, const std::string& model) const;

private:
    friend class YHD_DESIGN;
    YHD_DESIGN* m_design;
    int m_id;
    std::string m_name;
    HDB_INSTANCE_NAME* m_instance;
    YHD_PARTITION* m_parent;
    std::vector<YHD_PARTITION*> m_children;
    bool m_clock_routing = false;
    std::unique_ptr<YHD_STATE> m_states[NUM_STATES];
    ACTIVE_STATE m_active;
};

// ---------------------------------------------------------------------------
// The design

// The design's own state: its snapshot-database state (models such as
// "timing_netlist"), the project's option set and the chip database entry
// with the netlist and routing in use.
class HOST_API YHD_DESIGN_STATE {
public:
    YDB_STATE& get_ydb_state() { return m_ydb; }
    const YDB_STATE& get_ydb_state() const { return m_ydb; }
    const std::string& get_snapshot_name() const { return m_ydb.get_snapshot_name(); }
    HDB_OPTION_INTERFACE* get_option_interface() const;
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const { return m_entry; }
    // Another entry in use (the fitter environment's); null restores the
    // design's own.
    void set_chip_db_entry(CDB_CHIP_DB_ENTRY* entry) { m_entry = entry ? entry : &m_own_entry; }

private:
    YDB_STATE m_ydb;
    CDB_CHIP_DB_ENTRY m_own_entry;
    CDB_CHIP_DB_ENTRY* m_entry = &m_own_entry;
};

class HOST_API YHD_DESIGN {
public:
    using PARTITION_LIST = std::vector<std::unique_ptr<YHD_PARTITION>>;
    using iterator = boost::indirect_iterator<PARTITION_LIST::const_iterator, YHD_PARTITION>;
    using const_iterator = boost::indirect_iterator<PARTITION_LIST::const_iterator, const YHD_PARTITION>;
    using range = boost::iterator_range<iterator>;
    using const_range = boost::iterator_range<const_iterator>;

    // The design named `name` over a top netlist (not owned); the
    // partitions follow the netlist's black boxes, all at `snapshot`.
    YHD_DESIGN(std::string name, CDB_ATOM_NETLIST* top, const std::string& snapshot = "synthesized");
    virtual ~YHD_DESIGN();
    YHD_DESIGN(const YHD_DESIGN&) = delete;
    YHD_DESIGN& operator=(const YHD_DESIGN&) = delete;

    const std::string& get_name() const { return m_name; }

    // Every partition, top first, then depth first in netlist order.
    range partitions() { return range(iterator(m_partitions.begin()), iterator(m_partitions.end())); }
    const_range partitions() const
    {
        return const_range(const_iterator(m_partitions.begin()), const_iterator(m_partitions.end()));
    }
    std::size_t get_num_partitions() const { return m_partitions.size(); }
    // The partition of that name, or null.
    virtual YHD_PARTITION* get_partition(const std::string& name) const;
    YHD_PARTITION* get_top_partition() const { return get_partition("|"); }
    YHD_PARTITION* get_partition_by_id(int id) const;
    // The partition whose box bears this instance-name object, or null.
    YHD_PARTITION* get_partition_of_instance(const HDB_INSTANCE_NAME* instance) const;
    // The partition whose active netlist is `netlist`, or null.
    YHD_PARTITION* get_partition_of_netlist(const CDB_ATOM_NETLIST* netlist) const;

    YHD_DESIGN_STATE& get_state() { return m_state; }
    const YHD_DESIGN_STATE& get_state() const { return m_state; }
    YDB_DATABASE* get_database() const { return m_database.get(); }

    // The current snapshot (every partition state whose netlist may change
    // follows it; preserved states keep the snapshot they came from).
    const std::string& get_snapshot_name() const { return m_state.get_snapshot_name(); }
    void set_snapshot_name(const std::string& name);

    // Puts every partition's active netlist in its place: the top
    // partition's into the chip database entry, every other one into the
    // black box that bears the partition's instance name (netlist ownership
    // moves with it). Internal errors: a partition without an active
    // netlist ("netlist"), a partition without a box ("box").
    void link_partitions_to_boxes();
    // Whether every partition's active netlist is in its place now.
    bool is_linked() const;
    // Takes back a netlist that was taken out of its box (a box given a
    // null child netlist): the state model that names it owns it again; a
    // netlist no model names stays with the design until it is linked in.
    void keep_unlinked_netlist(std::unique_ptr<CDB_ATOM_NETLIST> netlist);

private:
    void build_partitions(YHD_PARTITION* parent, CDB_ATOM_NETLIST* netlist, const std::string& snapshot);
    YHD_PARTITION* add_partition(const std::string& name, HDB_INSTANCE_NAME* instance, YHD_PARTITION* parent,
                                 CDB_ATOM_NETLIST* netlist, const std::string& snapshot);

    std::string m_name;
    PARTITION_LIST m_partitions;
    YHD_DESIGN_STATE m_state;
    std::unique_ptr<YDB_DATABASE> m_database;
    // Netlists that came loose in a relink and whose model was gone.
    std::vector<std::unique_ptr<CDB_ATOM_NETLIST>> m_loose;
};

// The root of the design database: the design being fitted. The first
// request builds the design from the host's loaded design; a newly loaded
// design is picked up at the next request.
class HOST_API YHD_ROOT {
public:
    static YHD_ROOT* get();
    // The design of that name ("" is the current design); null without one.
    YHD_DESIGN* get_design(const std::string& name);
    bool has_design();
    // The name of the root (the design's name; "" without a design).
    std::string get_name();
    // A project is open while a design is loaded (by the program, a test
    // or a project the program opened). Journaled; the answer can be
    // flipped by fault injection.
    bool is_project_open() const;
};

// ---------------------------------------------------------------------------
// Utilities

class HOST_API YHD_UTILS {
public:
    // Marks a state read-only (its netlists become unmodifiable) or writable.
    static void set_read_only_status(YDB_STATE& state, bool read_only);
    // The project assignment of a variable on an instance, or null.
    static const ACF_ASSIGNMENT* get_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable,
                                                              const HDB_INSTANCE_NAME* instance);
    // The project-wide assignment of a variable, or null.
    static const ACF_ASSIGNMENT* get_acf_global_assignment(ACF_VARIABLE_TYPE_ENUM variable);
    // The deepest partition that holds both (each is its own ancestor).
    static YHD_PARTITION* get_lowest_common_ancestor_partition(YHD_PARTITION* a, YHD_PARTITION* b);
};

class HOST_API YHD_ROUTING_SPLITTER {
public:
    // The share of the design routing that a partition's netlist drives:
    // every tree whose source is an output of an atom of `netlist` (its own
    // level), copied into `out`, which is emptied first and attached to the
    // netlist. Sinks on atoms of other netlists become virtual sinks, so the
    // share names only the partition's own ports.
    static void get_routing_for_partition(const CDB_RE_ROUTING& design, CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING& out);
    // Tile settings of the routing per partition; the stand-in's routing
    // models carry none, so it only records the call.
    static void split_hslp_tiles(CDB_ROUTING_MODEL* model, YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist,
                                 CDB_CHIP_DB_ENTRY* entry, const std::string& snapshot);
};

class HOST_API YHD_DEBUG {
public:
    // One line per partition (active state, states, atoms, snapshot,
    // read-only), written to the debug channel; answers the text.
    static std::string dump_design_partition_stat(const YHD_DESIGN& design);
};

class HOST_API YHD_DATABASE_UTILS {
public:
    explicit YHD_DATABASE_UTILS(YHD_DESIGN* design = nullptr);

    // The index of the current snapshot (YHD_SNAPSHOT_BASE).
    int get_current_snapshot() const;
    // Makes `snapshot` current. With `load_from_disk` the design is first
    // read back from that committed snapshot (false, and nothing changes,
    // when there is none or it cannot be read). With `move_models` the
    // models of the design and of the partition states follow the new
    // snapshot in their paths (unless "yhd_skip_cached_model_copy" is on).
    bool set_current_snapshot(YHD_SNAPSHOT_ENUM snapshot, bool load_from_disk, bool move_models);
    // Writes the current snapshot into the project output folder
    // (snapshots/<snapshot>/); `with_models` also stores the design state's
    // models in the database. False when writing fails (the host keeps the
    // reason for the program to report).
    bool commit_design(bool with_models);
    // Readies a partition's models for a write of the current snapshot.
    // Operation 5 loads every model of the active state; the stand-in keeps
    // models in memory, so it checks the partition and records the call.
    bool update_partition(YHD_PARTITION* partition, int operation);

    YHD_DESIGN* get_design() const { return m_design; }

private:
    YHD_DESIGN* m_design;
};
