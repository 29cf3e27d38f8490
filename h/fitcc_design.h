#pragma once
// The design side of the fitter environment: the netlist cookie, atoms by
// id, and the atoms' location constraints, read from the design's
// NODE_LOCATION assignments (a device location name such as
// "FF_X3_Y4_N2", which locks the atom to that exact site), and the
// placement regions of the design file with the region of each atom.
//
// Calls are journaled under "FITCC_DESIGN::<operation>"; operations with a
// verdict fail by name.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "host_api.h"
#include "ytl_bbox_sys.h"

class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class FITCC_ENV;
class HDB_INSTANCE_NAME;

// A locked location: where a constraint holds an atom, either one site or
// a rectangle of grid cells.
class HOST_API FMAIN_LOCKED_CONSTRAINT {
public:
    FMAIN_LOCKED_CONSTRAINT() = default;
    // One site, specified down to the sub-location (every constraint read
    // from a device location name is one).
    FMAIN_LOCKED_CONSTRAINT(int element, int x, int y, int sub_location, uint32_t gid)
        : m_element(element), m_x(x), m_y(y), m_sub(sub_location), m_gid(gid),
          m_xmin(x), m_xmax(x), m_ymin(y), m_ymax(y) {}
    // A region: any site of the element in columns xmin..xmax and rows
    // ymin..ymax.
    static FMAIN_LOCKED_CONSTRAINT region(int element, int xmin, int ymin, int xmax, int ymax)
    {
        FMAIN_LOCKED_CONSTRAINT c;
        c.m_element = element;
        c.m_exact = false;
        c.m_xmin = xmin;
        c.m_ymin = ymin;
        c.m_xmax = xmax;
        c.m_ymax = ymax;
        return c;
    }
    bool is_exact() const { return m_exact; }
    bool is_specified_exactly() const { return m_exact; }
    int get_element() const { return m_element; }
    // The site of an exact constraint (-1 for a region).
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_sub_location() const { return m_sub; }
    uint32_t get_gid() const { return m_gid; }
    // The bounds; an exact constraint's are its site's column and row.
    int get_xmin() const { return m_xmin; }
    int get_xmax() const { return m_xmax; }
    int get_ymin() const { return m_ymin; }
    int get_ymax() const { return m_ymax; }

private:
    int m_element = 0, m_x = -1, m_y = -1, m_sub = -1;
    uint32_t m_gid = 0xFFFFFFFFu;
    bool m_exact = true;
    int m_xmin = -1, m_xmax = -1, m_ymin = -1, m_ymax = -1;
};

// What constrains one atom's location: at most one locked constraint,
// which answers for the sources in its mask, the region the atom is
// confined to, and the user's lock field.
class HOST_API FMAIN_LOCATION_CONSTRAINT {
public:
    // Sources. A NODE_LOCATION assignment is the user's (128), a location
    // assignment (512), a locked constraint (0x100) and the one placement
    // honours (0x4000): it answers all four. Where the fit put an atom
    // answers only SOURCE_FIT_RESULT.
    static constexpr int SOURCE_FIT_RESULT = 1;
    static constexpr int SOURCE_USER = 128;
    static constexpr int SOURCE_ANY_LOCKED = 0x100;
    static constexpr int SOURCE_LOCATION_ASSIGNMENT = 0x200;
    static constexpr int SOURCE_PLACEMENT = 0x4000;
    static constexpr int SOURCES_OF_ASSIGNMENT =
        SOURCE_USER | SOURCE_ANY_LOCKED | SOURCE_LOCATION_ASSIGNMENT | SOURCE_PLACEMENT;
    static bool is_known_source(int source)
    {
        return source == SOURCE_USER || source == SOURCE_ANY_LOCKED || source == SOURCE_PLACEMENT ||
               source == SOURCE_LOCATION_ASSIGNMENT || source == SOURCE_FIT_RESULT;
    }
    // The user lock field's value when nothing sets it.
    static constexpr uint32_t USER_LOCK_UNSET = 0xFFFFFFFFu;

    bool has_locked_constraint() const { return m_locked; }
    // The sources the locked constraint answers for (0 without one).
    int get_source() const { return m_locked ? m_sources : 0; }
    bool has_locked_constraint(int source) const { return m_locked && (m_sources & source) != 0; }
    // The locked constraint from `source` (null when none).
    const FMAIN_LOCKED_CONSTRAINT* get_locked_constraint(int source = SOURCE_USER) const
    {
        return has_locked_constraint(source) ? &m_constraint : nullptr;
    }
    // The id of the region the atom is confined to (its index in the
    // design's region list: the region of the atom's nearest member path),
    // -1 for none.
    int get_region_id() const { return m_region_id; }
    void set_region_id(int id) { m_region_id = id; }
    void set_locked(const FMAIN_LOCKED_CONSTRAINT& c, int sources = SOURCES_OF_ASSIGNMENT)
    {
        m_constraint = c;
        m_locked = true;
        m_sources = sources;
    }
    // The 32-bit field after the locked records: a lock the user put on
    // the atom without naming a site (a lock to whatever location the
    // fitter gives it); USER_LOCK_UNSET when there is none.
    uint32_t user_lock_field = USER_LOCK_UNSET;
    bool has_user_lock() const { return user_lock_field != USER_LOCK_UNSET; }
    void clear()
    {
        m_locked = false;
        m_sources = 0;
        m_region_id = -1;
        user_lock_field = USER_LOCK_UNSET;
    }

private:
    bool m_locked = false;
    int m_sources = 0;
    int m_region_id = -1;
    FMAIN_LOCKED_CONSTRAINT m_constraint;
};

// A user region of the design, as the design file lists it (the region
// manager's, h/lregion_manager.h): its name, the two flags that let it
// float (its rectangles then only size it) and its rectangles, corners
// inclusive. The design format has one floating flag; it is the first
// here, and the second (a floating origin) is never set by it.
struct FMAIN_XACTO_REGION {
    using RECT = YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>;
    std::string name;
    bool floating = false;
    bool floating_origin = false;
    std::vector<RECT> rects;
};

// The design's regions; a region's id is its index here, the index of the
// region in the design file.
class HOST_API FMAIN_XACTO_REGION_LIST {
public:
    int get_num_xacto_regions() const { return static_cast<int>(m_regions.size()); }
    // The region of an id, or null outside the list.
    const FMAIN_XACTO_REGION* get_xr(int id) const
    {
        return id >= 0 && id < get_num_xacto_regions() ? &m_regions[static_cast<std::size_t>(id)] : nullptr;
    }

private:
    friend class FITCC_DESIGN;
    std::vector<FMAIN_XACTO_REGION> m_regions;
};

class HOST_API FITCC_DESIGN {
public:
    explicit FITCC_DESIGN(FITCC_ENV* env);
    ~FITCC_DESIGN();
    FITCC_DESIGN(const FITCC_DESIGN&) = delete;
    FITCC_DESIGN& operator=(const FITCC_DESIGN&) = delete;

    // The netlist's cookie: it changes with every edit of the netlist.
    uint64_t get_cookie() const;
    // The largest atom id of the netlist and everything below it (0 when
    // empty). The flag is the host's and changes nothing here.
    uint32_t get_max_atom_id(bool flag = false) const;
    // The atom of an id anywhere in the netlist, or null.
    CDB_ATOM_NODE* get_cdb_atom_node(uint32_t id) const;

    // Location constraints. They are read from the assignments on first
    // use and again by load_atom_information_which_requires_basic_information_load,
    // which answers false (with the reasons in get_constraint_errors) when an
    // atom's NODE_LOCATION does not name a site of the device.
    bool clear_existing_location_constraints();
    bool load_atom_information_which_requires_basic_information_load();
    // The atom's constraint: its locked site or box and its region (false,
    // and `out` cleared, when it has neither).
    bool get_atom_location_constraint(uint32_t id, FMAIN_LOCATION_CONSTRAINT& out);
    // The constraint before the fit or where the fit put the atom: its own;
    // else, for an IO buffer or IO register, its pad's, at the site of the
    // atom's kind in the pad's block; else, for a placed atom, its location
    // (from SOURCE_FIT_RESULT only). False, and `out` cleared, when none.
    bool get_pre_or_post_fit_location_constraint(uint32_t id, FMAIN_LOCATION_CONSTRAINT& out);
    // Host side: sets the atom's user lock field (USER_LOCK_UNSET clears it).
    void set_atom_user_lock_field(uint32_t id, uint32_t value);
    // Host side: constrains an atom (replacing what it had). The design
    // format writes only exact sites; regions come from the host's own
    // tools. Every user of an exact site must check is_specified_exactly.
    void set_atom_location_constraint(uint32_t id, const FMAIN_LOCKED_CONSTRAINT& c);
    // The design's regions (read from the region manager on each call, so
    // a design loaded later is seen); null when the design has none. The
    // list stays where it is while the regions do not change.
    const FMAIN_XACTO_REGION_LIST* get_xacto_region_list() const;
    // Gives `to` the constraint of `from` (true when `from` had one).
    // The two flags are the host's and change nothing here.
    bool copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2);
    const std::vector<std::string>& get_constraint_errors() const { return m_errors; }
    // Removes the soft-locked constraints (ones the fitter may move). Every
    // constraint of the stand-in is a user's locked one, so none goes. The
    // flag is the host's and changes nothing here.
    void destroy_all_softlocked_constraints(bool flag);
    // Writes the user's location constraints back to the design database:
    // every locked constraint becomes the atom's NODE_LOCATION assignment
    // (constraints copied onto new atoms are stored for them too).
    void write_user_location_constraints_to_db();
    // Writes every location constraint, one line per atom ("name location"),
    // into the file of that name in the project's output folder (the name is
    // reduced to safe characters). False when the file cannot be written.
    bool dump_user_location_constraints(const std::string& file_name);

    // Debug dumps (host/fitcc/fitcc_design_dumps.cpp). A relative file name
    // is written below the project output folder. False when the file
    // cannot be written or there is no netlist; fail by fault injection
    // under their journal names.
    // The current atom netlist in the host's design format, loadable again.
    bool dump_current_atom_netlist_to_atm_file(const std::string& file_name);
    // One line per atom: its name and where it is placed ("unplaced").
    bool dump_locations_annotated_on_atoms(const std::string& file_name);
    // Disconnects `iterm` from `oterm`, its driver (in the input's own
    // netlist or across hierarchy). False, and nothing changes, when the
    // input is not driven by that output or its atom may not change.
    // Journaled; fails by fault injection.
    bool break_connection_between_iterm_and_oterm(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm);
    // Connects `iterm`, which must be unconnected, to `oterm` in one
    // netlist. False, and nothing changes, when the input is connected,
    // the two lie in different netlists or the input's atom may not
    // change. Journaled; fails by fault injection.
    bool insert_fanout(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm);
    // Reads the atoms' basic information again after a netlist conversion
    // (the atom index and, on next use, the location constraints).
    void load_basic_atom_information();
    // After the fit, the atom bits the design database keeps (placed,
    // routed). The stand-in's database keeps none, so it counts the
    // placed and the routed atoms and journals the counts.
    void set_post_fit_atom_bit_info();
    // Early retiming: the atoms the retimer engine returned, kept until the
    // next early pass empties the list. The update takes them into the
    // design's records (its atom index is rebuilt on next use); the flag
    // is the host's and is journaled only.
    void clear_early_retime_atoms();
    const std::vector<CDB_ATOM_NODE*>& get_early_retime_atoms() const { return m_early_retime_atoms; }
    void update_atom_info_for_early_retime(const std::vector<CDB_ATOM_NODE*>& atoms, bool flag);
    // After a depopulation that duplicated high-fanout signals: the
    // design's atom records are read again on next use.
    void update_atom_info_for_high_fanout_depop();
    // An atom the retimer engine created or placed joins the design's
    // records (its index is rebuilt on next use). The flags are the host's
    // (`with_constraints`: read its location constraints now; `placed`:
    // the atom has its location) and are journaled only.
    // Journal: "FITCC_DESIGN::insert_atom(id, A, B)".
    void insert_atom(CDB_ATOM_NODE* atom, bool with_constraints, bool placed);
    // An atom about to be deleted by its caller leaves the design's records
    // (the atom itself stays; its index is rebuilt on next use). The flags
    // are the host's and are journaled only.
    // Journal: "FITCC_DESIGN::delete_atom_no_free(id, A, B)".
    void delete_atom_no_free(CDB_ATOM_NODE* atom, bool b1, bool b2);
    // A new name beside `base` (a sibling in its name space) whose leaf is
    // base's leaf, "~" and `suffix`, made unique with "~1", "~2", ... when
    // that is taken. Null for a null base. The flag is the host's and is
    // journaled only. Journal: "FITCC_DESIGN::create_unique_synthesized_name(PATH, FLAG)".
    HDB_INSTANCE_NAME* create_unique_synthesized_name(const HDB_INSTANCE_NAME* base, const std::string& suffix,
                                                      bool flag);
    // Host side: the location assignments changed; they are read again on
    // the next constraint query.
    void reload_location_constraints_on_next_use() { m_constraints_read = false; }

private:
    // The modification rules ask these for every atom they judge; the
    // host's own questions are not journaled.
    friend class FITCC_ATOM_MOD_DRC;
    CDB_ATOM_NODE* find_atom(uint32_t id) const;
    bool has_location_constraint(uint32_t id);

    void index_atoms() const;
    bool read_constraints();

    FITCC_ENV* m_env;
    mutable uint64_t m_indexed_cookie = ~0ull;
    mutable const void* m_indexed_netlist = nullptr;
    mutable std::unordered_map<uint32_t, CDB_ATOM_NODE*> m_by_id;
    mutable uint32_t m_max_id = 0;
    bool m_constraints_read = false;
    std::map<uint32_t, FMAIN_LOCKED_CONSTRAINT> m_constraints;
    std::map<uint32_t, uint32_t> m_user_locks;
    mutable FMAIN_XACTO_REGION_LIST m_regions;
    std::vector<std::string> m_errors;
    std::vector<CDB_ATOM_NODE*> m_early_retime_atoms;
};
