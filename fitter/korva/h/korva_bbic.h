#pragma once
// Partition preservation ("Fast Preservation"): while a compile recompiles
// some partitions and the top partition is preserved, each preserved
// partition that asks for it (FAST_PRESERVE = AUTO) is black-boxed: its
// full contents stay in its DEFAULT state and a reduced copy, the atoms the
// rest of the design still needs (its keep set), lives in a second state,
// BBIC_DEPOPULATED, which the fit works on. The host switches every
// black-boxed partition between the two states around snapshot writes,
// and the full contents come back at the final snapshot.
//
// Start here: korva_bbic_initialize (selection, refusals, black-boxing),
// then korva_bbic_restore_state and korva_bbic_empty_state (the switch)
// and korva_bbic_shutdown. The flow driver asks any_partitions_blackboxed.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "dev_enums.h"
#include "host_api.h"
#include "yhd_enum_sys.h"
#include "yhd_design_sys.h"
#include "ytl_hash_set_lite_sys.h"

struct KORVA_BBIC_KEEP_SET_TRACKER;
template <class TRACKER>
class KORVA_BBIC_NODE_SET_TRACKING;

class KORVA_BBIC {
public:
    // The register strategy of the keep-set seeds (korva_bbic_keep_set.h).
    static void get_all_nodes_to_boundary_registers(CDB_ATOM_NETLIST* netlist,
                                                    KORVA_BBIC_NODE_SET_TRACKING<KORVA_BBIC_KEEP_SET_TRACKER>& keep);
    // Whether preservation is active: set by korva_bbic_initialize once
    // every refusal is passed, cleared by the restore at the final
    // snapshot and by shutdown. A design that arrives with reduced contents
    // active (the design file's black-boxed partitions) is active too.
    static bool any_partitions_blackboxed();
    // Stores the routing of each recompiled partition in its full state.
    static void push_routing_to_partitions();
    // The restore of korva_bbic_restore_state, then the fitter design reads
    // its atoms again and the partial-reconfiguration utility is made anew.
    static void restore_all_blackbox_contents();
};

// ---- the keep set -----------------------------------------------------------------------------

// Marks a node set as a keep set.
struct KORVA_BBIC_KEEP_SET_TRACKER {};

// A grow-only set of atoms of one partition netlist: the atoms that stay
// visible when the partition is black-boxed.
template <class TRACKER>
class KORVA_BBIC_NODE_SET_TRACKING {
public:
    using SET = YTL_HASH_SET_LITE<CDB_ATOM_NODE*>;
    // Adds an atom; true when it was not in the set yet.
    bool insert(CDB_ATOM_NODE* atom)
    {
        const bool added = m_set.insert(atom).second;
        if (added && m_additions != nullptr) m_additions->push_back(atom);
        return added;
    }
    // From now on every atom added is also appended to `additions` (null:
    // no longer); the set itself keeps no order.
    void record_additions(std::vector<CDB_ATOM_NODE*>* additions) { m_additions = additions; }
    bool exists(CDB_ATOM_NODE* atom) const { return m_set.exists(atom); }
    uint32_t size() const { return m_set.size(); }
    bool empty() const { return m_set.size() == 0; }
    SET::const_iterator begin() const { return m_set.begin(); }
    SET::const_iterator end() const { return m_set.end(); }

private:
    SET m_set;
    std::vector<CDB_ATOM_NODE*>* m_additions = nullptr;
};

using KORVA_BBIC_KEEP_SET = KORVA_BBIC_NODE_SET_TRACKING<KORVA_BBIC_KEEP_SET_TRACKER>;
// The keep sets of one preservation, indexed by partition id (null: none).
using KORVA_BBIC_KEEP_SETS = std::vector<std::unique_ptr<KORVA_BBIC_KEEP_SET>>;
using KORVA_BBIC_PARTITION_SET = YTL_HASH_SET_LITE<YHD_PARTITION*>;

// ---- the driver's parts, reachable for the tests ----------------------------------------------

namespace KORVA_BBIC_DETAIL {

// Host data dropped while partition contents change.
enum class GLOBAL_DATA_TO_REBUILD : int { PLACE_DB_SINGLETON = 0 };
using GLOBAL_DATA_SET = std::set<GLOBAL_DATA_TO_REBUILD>;

// The partitions of the current design that asked for preservation and
// may be black-boxed, in hash-set order.
KORVA_BBIC_PARTITION_SET get_partitions_to_bbic();
// Whether a partition that asked for preservation may be selected.
bool check_partition_is_bbic_able(const YHD_PARTITION& partition);

// Switches every black-boxed partition to `state`; with `rebuild` the
// host's global data are dropped before and rebuilt after, and
// preservation ends.
void set_active_state_for_all_bbic_partitions(YHD_PARTITION::STATE_ENUM state, bool rebuild);
GLOBAL_DATA_SET clear_global_data();
void rebuild_global_data_from_partition_state(const GLOBAL_DATA_SET& data, bool from_states);
// Every partition's active netlist into its box, the top's into the chip
// database entry and the chip model.
void relink_partitions_to_boxes();

// The atoms that are neither black boxes nor boundary ports.
uint32_t get_number_of_real_atoms(CDB_ATOM_NETLIST::range atoms);

// The debug banners.
void bbic_print_banner_init();
void bbic_print_banner_active(int before, int after);
void bbic_print_banner_shutdown();

} // namespace KORVA_BBIC_DETAIL

// ---- what the host calls ----------------------------------------------------------------------

extern "C" {

// Chooses the partitions, checks that preservation may run and black-boxes
// them. False only when committed intermediate snapshots refuse
// preservation; true in every other case, active or not.
FITTER_EXPORT bool korva_bbic_initialize(YHD_SNAPSHOT_ENUM snapshot, bool split_fit, bool leapfold,
                                         DEV_FAMILY_ENUM family);
// Removes every reduced state; preservation ends.
FITTER_EXPORT void korva_bbic_shutdown();
// While active: the full contents of every black-boxed partition; at the
// final snapshot also the host's global data rebuilt, and preservation ends.
FITTER_EXPORT void korva_bbic_restore_state();
// While active: the reduced contents again.
FITTER_EXPORT void korva_bbic_empty_state();
FITTER_EXPORT bool korva_bbic_is_active();

} // extern "C"
