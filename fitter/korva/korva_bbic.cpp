// Partition preservation: which partitions are black-boxed, the refusals,
// the black-boxing itself and the switch between full and reduced
// contents, with the drop and rebuild of the host's global data around a
// change of contents. The keep sets, the reduced states and the routing
// work of one preservation come from the operations below the driver
// (the keep-set computation, the routing to keep, the black-box states);
// until the black-box states are built no reduced state is made, so an
// active preservation fits the full design.
#include "h/korva_bbic.h"

#include <cctype>
#include <locale>
#include <string>

#include "a2c_interface.h"
#include "acf.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitcc_yhd_pr_utility.h"
#include "fitter_notice.h"
#include "fitter_profile_bins.h"
#include "h/korva_bbic_compute_keep_sets.h"
#include "h/korva_bbic_keep_set.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "h/korva_util.h"
#include "hdb_option.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "place_db.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"
#include "u2b2_port_map_interface.h"

namespace {

using STATE = YHD_PARTITION::STATE_ENUM;
using namespace KORVA_BBIC_DETAIL;

const char* const TAG = "KORVA";

// True while partitions are black-boxed.
bool s_bbic_active = false;

// The result can be null. The selection, the active test and the shutdown treat that as nothing to
// do, while the steps that change contents stop with an internal error.
YHD_DESIGN* current_design() { return YHD_ROOT::get()->get_design(""); }

// The active netlist of a partition, or null when it has none.
CDB_ATOM_NETLIST* active_netlist(const YHD_PARTITION& p)
{
    // This test has to come first: the state fetched on the next line is dereferenced without a
    // check of its own, so a partition with no active state must leave here.
    if (!p.get_active_state()) return nullptr;
    const YHD_STATE* s = p.get_state(YHD_PARTITION::s_unspecified);
    return s->has_atom_netlist() ? s->get_atom_netlist() : nullptr;
}

// A partition whose active netlist may not change is preserved.
bool is_preserved(const YHD_PARTITION& p)
{
    // A partition without an active netlist counts as not preserved, so the census below adds it
    // to the recompiled ones.
    const CDB_ATOM_NETLIST* n = active_netlist(p);
    return n != nullptr && !n->is_modifiable();
}

// Callers fetch this again at each use instead of keeping the pointer, because switching the top
// partition's active state changes which netlist is returned. A missing top partition and a top
// without an active netlist end in the same internal error.
CDB_ATOM_NETLIST* top_netlist(const YHD_DESIGN& design)
{
    YHD_PARTITION* top = design.get_top_partition();
    CDB_ATOM_NETLIST* n = top ? active_netlist(*top) : nullptr;
    INTERNAL_CHECK(n != nullptr, "top_netlist", TAG);
    return n;
}

// A design that arrives with the reduced contents of a partition active
// (the design file marks it black-boxed) is black-boxed from the start.
bool is_active()
{
    // Once set, the flag answers without a scan, even while the full contents are active again. A
    // restore before the final snapshot relies on this: it leaves the flag set, so
    // korva_bbic_empty_state can still switch back to the reduced contents.
    if (s_bbic_active) return true;
    const YHD_DESIGN* design = current_design();
    if (design == nullptr) return false;
    for (const YHD_PARTITION& p : design->partitions()) {
        const YHD_PARTITION::ACTIVE_STATE active = p.get_active_state();
        if (active && *active == STATE::BBIC_DEPOPULATED) {
            // Only a positive answer is remembered. A scan that finds nothing is repeated on the
            // next call, so a reduced state activated later is still noticed.
            s_bbic_active = true;
            return true;
        }
    }
    return false;
}

// ---- the operations below the driver ----------------------------------------------------------
// Each keeps the call shape its caller relies on; those not built yet do
// nothing, which leaves every partition with its full contents.

// The design routing from the partitions' routing models.
void merge_re_networks() {}
// The slacks of the preserved routing, merged into the design.
void build_preserved_slacks() {}
// Runs only with yhd_inherit_preservation on, ahead of the keep sets, which are therefore computed
// from whatever it leaves.
void remove_cross_partition_routing() {}
void detect_placement_dead_zones() {}
// The routing elements the kept logic needs.
void determine_routing_to_keep(const KORVA_BBIC_PARTITION_SET& /*selected*/, const KORVA_BBIC_KEEP_SETS& /*keep*/,
                               YTL_HASH_SET_LITE<uint32_t>& /*routing*/)
{
}
// Called before clear_global_data, while the partitions are still linked to their boxes.
void korva_store_preserved_slacks_on_hidden_routing(CDB_CHIP_DB_ENTRY* /*entry*/,
                                                    const YTL_HASH_SET_LITE<uint32_t>& /*routing*/)
{
}
// The reduced state of a partition, made active.
void create_bbic_states_for_partition(YHD_PARTITION* /*partition*/, const KORVA_BBIC_KEEP_SET& /*keep*/,
                                      const YTL_HASH_SET_LITE<uint32_t>& /*routing*/)
{
}
// The U2B2 port maps and locations from the partitions' mapping models.
void process_hybrid_and_u2b2_models(bool /*merge_models*/) {}
// The numbered debug dumps.
void dump_netlist(const CDB_ATOM_NETLIST& /*netlist*/, const char* /*label*/) {}
void dump_directives(const CDB_ATOM_NETLIST& /*netlist*/, A2C_INTERFACE* /*directives*/, const char* /*label*/) {}
void dump_routing(const char* /*label*/) {}

// ---- selection --------------------------------------------------------------------------------

// "AUTO" in any case; an empty value does not match.
bool equals_auto(const std::string& value)
{
    static const char* const AUTO = "AUTO";
    // The length test keeps the index within both strings and rejects longer words that merely
    // start alike: "auto" and "Auto" match, "AUTOMATIC" with its 9 characters does not.
    if (value.size() != 4) return false;
    const std::locale locale;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(value[i], locale) != AUTO[i]) return false;
    return true;
}

// Whether a partition asks for preservation: its instance's FAST_PRESERVE
// when it has one, else the global one.
bool has_asked(const YHD_PARTITION& p)
{
    // An instance assignment decides alone. If its value is not AUTO the answer is no and the
    // global assignment is not read, so one partition can opt out of a global AUTO.
    if (const ACF_ASSIGNMENT* a = YHD_UTILS::get_acf_instance_assignment(FAST_PRESERVE, p.get_instance_name())) {
        if (!equals_auto(a->get_unmodified_value(false))) return false;
        msg_vdebug_impl(MSG_D_LEVEL_2, "... Found FAST_PRESERVE inst assignment for Partition %s", p.get_name().c_str());
        return true;
    }
    const ACF_ASSIGNMENT* g = YHD_UTILS::get_acf_global_assignment(FAST_PRESERVE);
    if (g == nullptr || !equals_auto(g->get_unmodified_value(false))) return false;
    msg_vdebug_impl(MSG_D_LEVEL_2, "... Found FAST_PRESERVE global assignment for Partition %s", p.get_name().c_str());
    return true;
}

// ---- the census of preserved and recompiled partitions ----------------------------------------

// Whether the census lets preservation go on (its refusals are posted).
bool census_allows(const YHD_DESIGN& design)
{
    // Example: a preserved top with one preserved and one modifiable child gives top_preserved 1,
    // top_recompiled 0 and other_recompiled 1, which passes both tests below. If that last child
    // were preserved too, the sum in the second test would be 0 and preservation would be refused.
    int top_preserved = 0, top_recompiled = 0, other_recompiled = 0;
    for (const YHD_PARTITION& p : design.partitions()) {
        const bool preserved = is_preserved(p);
        if (p.is_top()) (preserved ? top_preserved : top_recompiled) += 1;
        else if (!preserved) ++other_recompiled;
    }
    // The second half of the condition catches a design in which no partition reports itself as
    // top: both top counters are then 0, and top_recompiled alone would let it through.
    if ((top_recompiled > 0 || top_preserved == 0) && !cfg_is_on("yhd_bbic_allow_recompile_top", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC not supported: top partition not preserved");
        msg_post(MSG_KORVA::W::BBIC_DISABLED_TOP_PARTITION_NOT_PRESERVED(), nullptr);
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC is not active, and warning was outputted");
        return false;
    }
    // A recompiled top that the setting above let through also counts here, so a design whose only
    // change is in the top partition is not taken for an unchanged one.
    if (top_recompiled + other_recompiled == 0 && !cfg_is_on("yhd_bbic_allow_no_change_flow", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC not supported: nothing recompiled!?");
        msg_post(MSG_KORVA::W::BBIC_DISABLED_ALL_PARTITIONS_PRESERVED(), nullptr);
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC is not active, and warning was outputted");
        return false;
    }
    return true;
}

bool family_allows(const YHD_DESIGN& design, DEV_FAMILY_ENUM family)
{
    using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
    // The option is read from the design's own state. A null result is treated like an option that
    // is off, so it does not widen the set of families.
    const BOOL_OPTION* any_family =
        BOOL_OPTION::get_single_option(design.get_state().get_option_interface(), ALLOW_FAST_PRESERVE_ON_ANY_FAMILY, true);
    const int code = static_cast<int>(family);
    // These two family codes pass whatever the option says; any other family needs the option on,
    // and otherwise gets the warning and a full fit.
    if (code == 48 || code == 28 || (any_family != nullptr && any_family->get_value())) return true;
    msg_post(MSG_KORVA::W::BBIC_UNSUPPORTED_FAMILY_WARNING(dstr_get_user_string(family)), nullptr);
    return false;
}

// The announcement: the selected partitions in design order.
void announce(const YHD_DESIGN& design, const KORVA_BBIC_PARTITION_SET& selected)
{
    MSG_POST* msg = MSG_KORVA::I::BBIC_ENABLED_FOR_PARTITIONS();
    // The loop runs over the design and only looks partitions up in the set, so the order of the
    // messages does not depend on the set's iteration order. The cast is needed because the set
    // holds pointers to non-const; nothing is changed through it.
    for (const YHD_PARTITION& p : design.partitions())
        if (selected.exists(const_cast<YHD_PARTITION*>(&p)))
            msg->add_sub_message(MSG_KORVA::I::BBIC_PARTITION(p.get_display_name()));
    msg_post(msg, nullptr);
}

// The device data the reduced fit reads.
void request_device_data()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "dev_device", TAG);
    const DYGR_DIE_INFO* die = device->get_die_info();
    INTERNAL_CHECK(die != nullptr, "di", TAG);
    die->load_die_data(4, "");
    die->load_die_data(2, "");
}

// The final restore of a partition recompiled under a preserved parent
// makes that parent writable, so its new contents can be stored.
void make_parent_of_recompiled_partition_writable(YHD_DESIGN& design)
{
    // A set, because several recompiled children may share one parent and it must count once. The
    // parents are changed only after the loop, so each is_preserved test sees the status from
    // before any of these changes.
    YTL_HASH_SET_LITE<YHD_PARTITION*> work;
    for (YHD_PARTITION& p : design.partitions()) {
        if (p.has_clock_routing()) continue;
        const CDB_ATOM_NETLIST* n = active_netlist(p);
        YHD_PARTITION* parent = p.get_parent();
        // Only a child with a modifiable active netlist under a parent with a read-only one
        // qualifies. The top partition drops out when it has no parent, and a child without a
        // netlist has no new contents to account for.
        if (n == nullptr || !n->is_modifiable() || parent == nullptr || !is_preserved(*parent)) continue;
        work.insert(parent);
    }
    // Recompiled children may share one preserved parent, but two of them under different
    // preserved parents make the size 2 and stop the fit here.
    INTERNAL_CHECK(work.size() <= 1U, "work.size() <= 1U", TAG);
    for (YHD_PARTITION* parent : work)
        YHD_UTILS::set_read_only_status(parent->get_state(YHD_PARTITION::s_unspecified)->get_ydb_state(), false);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Selection

namespace KORVA_BBIC_DETAIL {

bool check_partition_is_bbic_able(const YHD_PARTITION& partition)
{
    FITTER_ONE_TIME_NOTICE(KORVA_NOTICE_OWNER, KORVA_NOTICE_CASE, "User message when BBIC cannot be applied on partition");
    FITTER_ONE_TIME_NOTICE(KORVA_NOTICE_OWNER, KORVA_NOTICE_CASE, "Forbid split-fit + BBIC");

    // Neither test returns early, so the debug log names both reasons when a partition fails both.
    bool acceptable = true;
    if (partition.is_top() && !cfg_is_on("korva_bbic_support_root", true)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC skipping top partition %s", partition.get_name().c_str());
        acceptable = false;
    }
    const YHD_STATE* state = partition.get_state(YHD_PARTITION::s_unspecified);
    YHD_SNAPSHOT_ENUM snapshot;
    snapshot.set_from_str(state->get_ydb_state().get_snapshot_name());
    // All three parts must hold: the snapshot is final, a netlist exists, and it is read-only. The
    // existence test precedes the access, so the netlist is not asked for when the state has none.
    const bool preserved_at_final = snapshot == YHD_SNAPSHOT::FINAL && state->has_atom_netlist() &&
                                    !state->get_atom_netlist()->is_modifiable();
    if (!preserved_at_final && !cfg_is_on("korva_bbic_support_any_preserved", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC skipping partition %s because it is not preserved @ final",
                        partition.get_display_name().c_str());
        acceptable = false;
    }
    return acceptable;
}

// An empty set is a normal result, also for a missing design, and makes korva_bbic_initialize
// succeed without black-boxing anything.
KORVA_BBIC_PARTITION_SET get_partitions_to_bbic()
{
    // Read once per process: later changes of the setting have no effect.
    static const bool force_bbic = cfg_is_on("yhd_enable_bbic", false);
    KORVA_BBIC_PARTITION_SET selected;
    YHD_DESIGN* design = current_design();
    if (design == nullptr) return selected;
    for (YHD_PARTITION& p : design->partitions()) {
        // The forcing setting replaces only the request; the partition must still pass the test
        // below. Asking first also keeps the skip messages to partitions that were requested or
        // forced.
        if (!force_bbic && !has_asked(p)) continue;
        if (check_partition_is_bbic_able(p)) selected.insert(&p);
    }
    return selected;
}

// ---------------------------------------------------------------------------------------------------
// Global data and the switch

GLOBAL_DATA_SET clear_global_data()
{
    // Records which singletons were really dropped. The caller hands it to
    // rebuild_global_data_from_partition_state, which refreshes only those, so one that did not
    // exist before is not brought to life by the switch.
    GLOBAL_DATA_SET data;
    // The utility has to go before the check below, which insists that no TDB netlist is left when
    // the netlists are taken apart. Without an environment the deletion is skipped, but the check
    // still applies.
    if (FITCC_ENV* env = FITCC_ENV::s_env) env->delete_tdc_utility_completely();
    INTERNAL_CHECK(TDB_MANAGER::get().get_tdb_netlist() == nullptr,
                   "TDB_MANAGER::get() == nullptr || TDB_MANAGER::get()->get_tdb_netlist() == nullptr", TAG);
    VELL_RECOMPILE_OP::clear_spar_modified_atom_ids();
    {
        FITTER_PROFILE_BIN(bin, "unlink_partitions");
        YHD_DESIGN* design = current_design();
        INTERNAL_CHECK(design != nullptr, "design", TAG);
        // The boxes are collected first and unlinked in a second loop, because the traversal
        // descends through the very links that unlinking cuts.
        std::vector<CDB_ATOM_BLACKBOX*> boxes;
        for (CDB_ATOM_NODE* node : top_netlist(*design)->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
            if (!node->is_box()) continue;
            auto* box = dynamic_cast<CDB_ATOM_BLACKBOX*>(node);
            // A node that calls itself a box but is not a CDB_ATOM_BLACKBOX is an internal error.
            // Skipping it instead would leave its child netlist linked during the change of
            // contents.
            INTERNAL_CHECK(box != nullptr, "box", TAG);
            boxes.push_back(box);
        }
        // Each box comes after its contents, so inner netlists come loose first.
        for (CDB_ATOM_BLACKBOX* box : boxes) design->keep_unlinked_netlist(box->set_child_netlist(nullptr));
    }
    U2B2_PORT_MAP_INTERFACE::destroy_instance();
    // The reset happens only for an initialised database, and the entry in the set is what later
    // triggers its update.
    if (PLACE_DB::is_initted()) {
        PLACE_DB::reset();
        data.insert(GLOBAL_DATA_TO_REBUILD::PLACE_DB_SINGLETON);
    }
    return data;
}

// The counterpart of the unlinking in clear_global_data, also used alone by the shutdown. It links
// according to the active states, so these must be switched before the call.
void relink_partitions_to_boxes()
{
    FITTER_PROFILE_BIN(bin, "relink_partitions_to_boxes");
    YHD_DESIGN* design = current_design();
    INTERNAL_CHECK(design != nullptr, "design", TAG);
    design->link_partitions_to_boxes();
    // The bundle keeps its own netlist setting, so it is pointed at the chip database entry's
    // netlist after the linking. Without a bundle there is nothing to redirect.
    if (DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle())
        bundle->set_atom_netlist(design->get_state().get_chip_db_entry()->get_atom_netlist());
}

// The flag from_states is true when korva_bbic_initialize has just made the reduced states, and
// false when a switch of contents rebuilds the full design.
void rebuild_global_data_from_partition_state(const GLOBAL_DATA_SET& data, bool from_states)
{
    // Linking comes first, because the steps after it work on the whole design and need the
    // partitions joined to their boxes again.
    relink_partitions_to_boxes();
    process_hybrid_and_u2b2_models(from_states);
    merge_re_networks();
    // On the way back to full contents the U2B2 data dropped by clear_global_data is produced by a
    // fresh run. The netlist is reported as modified before that run, not after it.
    if (!from_states) {
        FITCC_ENV* env = FITCC_ENV::s_env;
        INTERNAL_CHECK(env != nullptr, "env", TAG);
        env->indicate_that_atom_netlist_is_modified();
        env->run_u2b2(tdc_get_atom_netlist_taint_manager());
    }
    // True only if clear_global_data found the database initialised and reset it; otherwise it
    // stays untouched.
    if (data.count(GLOBAL_DATA_TO_REBUILD::PLACE_DB_SINGLETON) != 0) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC is pushing new data to the PLACE_DB Singleton.");
        PLACE_DB::get()->update(true);
    }
}

// With rebuild the global data is dropped, the states are switched and the data is made anew,
// which also ends the preservation. Without it only the active states and the bundle's netlist
// change, and the flag stays as it was, so the contents can be switched again later.
void set_active_state_for_all_bbic_partitions(STATE state, bool rebuild)
{
    FITTER_PROFILE_BIN_CAT(bin, "set_active_state_for_all_bbic_partitions", "BBIC");
    YHD_DESIGN* design = current_design();
    INTERNAL_CHECK(design != nullptr, "design", TAG);
    GLOBAL_DATA_SET data;
    // Must run before the states change: it finds the boxes through the active top netlist, so
    // after the switch it would walk the new contents and leave the old ones linked.
    if (rebuild) data = clear_global_data();
    // Partitions that were not given a reduced state are passed over in both directions and keep
    // whatever state is active.
    for (YHD_PARTITION& p : design->partitions())
        if (p.has_state(STATE::BBIC_DEPOPULATED)) p.set_active_state(state);
    if (rebuild) {
        rebuild_global_data_from_partition_state(data, false);
        // Cleared only after the rebuild. A second restore then returns early, unless a partition
        // still has its reduced state active, in which case is_active finds it and sets the flag
        // again.
        s_bbic_active = false;
        if (cfg_is_on("yhd_bbic_debug", false)) {
            dump_netlist(*top_netlist(*design), "done");
            dump_routing("done");
        }
        return;
    }
    // If the top partition was switched itself, its active netlist is now a different one, so the
    // bundle has to be given the current one.
    if (DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle()) bundle->set_atom_netlist(top_netlist(*design));
}

uint32_t get_number_of_real_atoms(CDB_ATOM_NETLIST::range atoms)
{
    // Boxes and hierarchy ports are structure, not logic. Leaving them out keeps the counts before
    // and after black-boxing comparable, since a box that replaces contents does not add to the
    // total.
    uint32_t n = 0;
    for (const CDB_ATOM_NODE* a : atoms) {
        const CDB_ATOM_BASIC_TYPE type = a->get_basic_type();
        if (type != CDB_BASIC_BLACKBOX && type != CDB_BASIC_HIER_PORT) ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Banners

void bbic_print_banner_init()
{
    static const char* const lines[] = {
        " _______________________________________________",
        "|   _( )__    _( )__    _( )__    _( )__    _( )|",
        "| _|     _| _|     _| _|     _| _|     _| _|    |",
        "|(_   _ (_ (_   _ (_ (_   _ (_ (_   _ (_ (_   _ |",
        "| |__( )__| |__( )__| |__( )__| |__( )__| |__( )|",
        "|   _( )__    _( )__    _( )__    _( )__    _( )|",
        "| _|     _| _|     _| _|     _| _|     _| _|    |",
        "|(_   _ (_ (_   _ (_ (_   _ (_ (_   _ (_ (_   _ |",
        "| |__( )__| |__( )__| |__( )__| |__( )__| |__( )|",
        "|   _( )__    _( )__    _( )__    _( )__    _( )|",
        "| _|     _| _|     _| _|     _| _|     _| _|    |",
        "|(_   _ (_ (_   _ (_ (_   _ (_ (_   _ (_ (_   _ |",
        "| |__( )__| |__( )__| |__( )__| |__( )__| |__( )|",
        "|   _( )__    _( )__    _( )__    _( )__    _( )|",
        "| _|     _| _|       B B i C    _|     _| _|    |",
        "|(_   _ (_ (_   _ (_ (_   _ (_ (_   _ (_ (_   _ |",
        "| |__( )__| |__( )__| |__( )__| |__( )__| |__( )|",
        "|   _( )__    _( )__    _( )__    _( )__    _( )|",
        "| _|     _| _|     _| _|     _| _|     _| _|    |",
        "|_______________________________________________|",
        "How Fast Preservation works: README.md, section \"Partition preservation\".",
    };
    // The text is passed as an argument and not as the format, so a percent sign added to a line
    // would be printed as it stands.
    for (const char* line : lines) msg_vdebug_impl(MSG_D_LEVEL_2, "%s", line);
}

void bbic_print_banner_active(int before, int after)
{
    // The share of atoms still present, rounded down: 2000 before and 500 after give 25, and 7
    // before and 3 after give 300 / 7 = 42. An empty design gives 0 instead of a division by zero.
    const int percent = before == 0 ? 0 : after * 100 / before;
    static const char* const EMPTY = "|                                               |";
    static const char* const BORDER = " _______________________________________________";
    static const char* const BOTTOM = "|_______________________________________________|";
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", BORDER);
    for (int i = 0; i < 10; ++i) msg_vdebug_impl(MSG_D_LEVEL_2, "%s", EMPTY);
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "|                _____( )_____                  |");
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "|               |             |                 |");
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "|              _|             |_                |");
    // The one row of the drawing that is itself a format, hence the doubled percent sign. A share
    // of 7 prints as 07%, while 100 takes three digits and moves the right border by one column.
    msg_vdebug_impl(MSG_D_LEVEL_2, "|             (_  B B i C %02d%% (_                |", percent);
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "|               |             |                 |");
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "|               |_____( )_____|                 |");
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", EMPTY);
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s Before: %d", EMPTY, before);
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s After : %d", BOTTOM, after);
}

void bbic_print_banner_shutdown()
{
    static const char* const lines[] = {
        "          ___________",
        "         /          /|",
        "        /          / |",
        "       /__________/  |",
        "       |          |  |",
        "       |    ______|__|____",
        "       |   /      |  |   /|",
        "       |  /       |  /  / |",
        "       | /        | /  /  |",
        "       |/_________|/__/   |",
        "           |          |   |",
        "           |          |   /",
        "           |          |  /",
        "           |          | /",
        "           |__________|/   BBiC",
    };
    for (const char* line : lines) msg_vdebug_impl(MSG_D_LEVEL_2, "%s", line);
}

} // namespace KORVA_BBIC_DETAIL

// ---------------------------------------------------------------------------------------------------
// What the flow driver calls

bool KORVA_BBIC::any_partitions_blackboxed() { return is_active(); }

void KORVA_BBIC::push_routing_to_partitions()
{
    // Until the routing push lands, the design routing stays the only
    // routing of the recompiled partitions.
}

void KORVA_BBIC::restore_all_blackbox_contents()
{
    // Has to come first, since everything below reads the netlists it makes active. It returns at
    // once when nothing is black-boxed, but the refresh below runs even then.
    korva_bbic_restore_state();
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC: Done - restored all original partition contents!");
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", TAG);
    // The restored netlists replace the reduced ones: the design indexes its
    // atoms and reads their constraints again.
    if (FITCC_DESIGN* design = env->get_design()) design->load_basic_atom_information();
    // The utility is destroyed and made again only now, so that the new instance is created with
    // the restored netlists in place.
    FITCC_YHD_PR_UTILITY::destroy_instance();
    FITCC_YHD_PR_UTILITY* pr_util = FITCC_YHD_PR_UTILITY::get_new_instance();
    INTERNAL_CHECK(pr_util != nullptr, "pr_util", TAG);
    // A restore at the final snapshot has already reported this during its rebuild. An earlier one
    // changes only the active states, so the report has to be made here.
    env->indicate_that_atom_netlist_is_modified();
}

// ---------------------------------------------------------------------------------------------------
// What the host calls

bool korva_bbic_initialize(YHD_SNAPSHOT_ENUM /*snapshot*/, bool split_fit, bool leapfold, DEV_FAMILY_ENUM family)
{
    FITTER_PROFILE_BIN_CAT(bin, "bbic_initialize", "BBIC");

    // Selecting first means that the messages and refusals below appear only if at least one
    // partition qualifies. Nearly every way out returns true, meaning that the fit goes on with
    // full contents; only the snapshot refusal returns false.
    const KORVA_BBIC_PARTITION_SET selected = get_partitions_to_bbic();
    if (selected.size() == 0) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Nothing to BBIC!");
        return true;
    }
    if (cfg_is_on("yhd_disable_bbic", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC off due to INI");
        return true;
    }
    if (leapfold) {
        msg_post(MSG_KORVA::I::BBIC_LEAP_FOLD_NOT_ALLOWED(), nullptr);
        return true;
    }
    if (split_fit) {
        msg_post(MSG_KORVA::I::BBIC_SPLIT_FIT_NOT_ALLOWED(), nullptr);
        return true;
    }
    YHD_DESIGN* design = current_design();
    INTERNAL_CHECK(design != nullptr, "design", TAG);
    // Covers all partitions of the design, not just the selected ones, and returns before the flag
    // is set, so the rest of the flow sees no active preservation.
    if (cfg_is_on("bbic_test_blackboxify", false)) {
        // Test mode: the keep sets are computed and thrown away.
        for (YHD_PARTITION& p : design->partitions()) {
            KORVA_BBIC_KEEP_SET keep;
            determine_keep_set(&p, active_netlist(p), keep);
        }
        return true;
    }
    // The census runs first and a refusal there skips the family test, so the user gets one
    // warning and not two. Both refusals leave the fit running without preservation.
    if (!census_allows(*design) || !family_allows(*design, family)) return true;

    announce(*design, selected);
    std::string reason;
    // This error can occur only after yhd_bbic_allow_splitfit has been turned off, because it is
    // on by default. The text in reason goes into the message.
    if (korva_write_intermediate_snapshot(&reason) && !cfg_is_on("yhd_bbic_allow_splitfit", true)) {
        msg_post(MSG_KORVA::E::BBIC_WRITE_INTERMEDIATE_SNAPSHOT_NOT_ALLOWED(reason), nullptr);
        return false;
    }
    // Left until after the last refusal, so a fit that goes on without preservation does not load
    // this data here.
    request_device_data();

    bbic_print_banner_init();
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC activated - buckle up!");
    // Set before any state is made, and not tied to the number of reduced states. From here on
    // korva_bbic_is_active answers true, even if no partition ends up with reduced contents.
    s_bbic_active = true;

    merge_re_networks();
    build_preserved_slacks();
    {
        CDB_ATOM_NETLIST* top = top_netlist(*design);
        dump_netlist(*top, "initial");
        if (cfg_is_on("yhd_bbic_debug", false)) {
            dump_directives(*top, A2C_INTERFACE::get_instance(), "initial");
            dump_routing("initial");
        }
    }
    // Counted while the full contents are still linked. After clear_global_data the top netlist no
    // longer reaches into its boxes and the number would be too small.
    const int before = static_cast<int>(get_number_of_real_atoms(top_netlist(*design)->nodes(CDB_TRAVERSE::FLATTEN)));
    if (cfg_is_on("yhd_inherit_preservation", false)) remove_cross_partition_routing();
    if (cfg_is_on("yhd_detect_placement_dead_zones", false)) detect_placement_dead_zones();

    KORVA_BBIC_KEEP_SETS keep_sets;
    // The keep sets and the routing to keep are worked out on the linked design, so both must be
    // finished before the global data is cleared below.
    compute_keep_sets(selected, keep_sets);
    YTL_HASH_SET_LITE<uint32_t> routing_to_keep;
    determine_routing_to_keep(selected, keep_sets, routing_to_keep);
    korva_store_preserved_slacks_on_hidden_routing(design->get_state().get_chip_db_entry(), routing_to_keep);

    const GLOBAL_DATA_SET data = clear_global_data();
    const bool root_only = cfg_is_on("yhd_bbic_debug_root_only", false);
    for (YHD_PARTITION* p : selected) {
        if (root_only && !p->is_top()) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, "create_bbic_states_for_partition: %d %s", p->get_id(), p->get_name().c_str());
        // The keep sets are indexed by partition id, not by position in the selection. A selected
        // partition whose entry is empty is an internal error, because its reduced state could not
        // be derived.
        std::unique_ptr<KORVA_BBIC_KEEP_SET>& keep = keep_sets.at(static_cast<std::size_t>(p->get_id()));
        INTERNAL_CHECK(keep != nullptr, "keep_set", TAG);
        create_bbic_states_for_partition(p, *keep, routing_to_keep);
        // Frees the keep set as soon as its partition is done, so they do not all stay in memory
        // until the function ends.
        keep.reset();
    }
    // The root-only setting is a debugging stop: the top partition is handled if it was selected,
    // then the run ends here on purpose, with the global data still cleared.
    if (root_only) INTERNAL_FAIL("!ini_debug_top", TAG);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Blackboxed %u partitions", selected.size());

    // Passing true skips the report of a modified netlist and the new U2B2 run, which belong to
    // the return to full contents.
    rebuild_global_data_from_partition_state(data, true);

    dump_netlist(*top_netlist(*design), "bboxed");
    dump_routing("bboxed");
    // Comparable with the earlier count because the partitions are linked again. While the
    // creation step makes no reduced state the two counts agree, and the banner shows 100% for a
    // design that has atoms.
    const int after = static_cast<int>(get_number_of_real_atoms(top_netlist(*design)->nodes(CDB_TRAVERSE::FLATTEN)));
    bbic_print_banner_active(before, after);

    msg_vdebug_impl(MSG_D_LEVEL_2, "Post-BBIC Design Stats");
    YHD_DEBUG::dump_design_partition_stat(*design);
    return true;
}

void korva_bbic_shutdown()
{
    FITTER_PROFILE_BIN_CAT(bin, "bbic_shutdown", "BBIC");
    // Without a design only the banner and the reset of the flag remain, so the call also works
    // after a fit that never got one.
    if (YHD_DESIGN* design = current_design()) {
        // Reduced contents still active (a fit that stopped early) give way
        // to the full ones first, so no partition is left without contents.
        bool reduced_active = false;
        for (YHD_PARTITION& p : design->partitions()) {
            const YHD_PARTITION::ACTIVE_STATE active = p.get_active_state();
            // The full state must exist before it is made active; a partition that has none is not
            // switched here.
            if (active && *active == STATE::BBIC_DEPOPULATED && p.has_state(STATE::DEFAULT)) {
                p.set_active_state(STATE::DEFAULT);
                reduced_active = true;
            }
        }
        // Needed only if a switch took place, because the boxes then still hold the reduced
        // netlists.
        if (reduced_active) relink_partitions_to_boxes();
        // The deletion comes after the switch and the linking, so the boxes of the switched
        // partitions no longer refer to the reduced contents when these go.
        for (YHD_PARTITION& p : design->partitions())
            if (p.has_state(STATE::BBIC_DEPOPULATED)) p.delete_state(STATE::BBIC_DEPOPULATED);
    }
    bbic_print_banner_shutdown();
    // Preservation ends here: afterwards nothing is black-boxed.
    s_bbic_active = false;
}

void korva_bbic_restore_state()
{
    FITTER_PROFILE_BIN_CAT(bin, "korva_bbic_restore_state", "BBIC");
    if (!is_active()) return;
    YHD_DESIGN* design = current_design();
    INTERNAL_CHECK(design != nullptr, "design", TAG);
    YHD_SNAPSHOT_ENUM snapshot;
    snapshot.set_from_str(design->get_state().get_ydb_state().get_snapshot_name());
    // The design's snapshot decides how thorough the restore is. At final the global data is
    // rebuilt and the preservation ends; at an earlier one the full contents are active only for
    // the time being, and korva_bbic_empty_state can undo it.
    const bool at_final = snapshot == YHD_SNAPSHOT::FINAL;
    set_active_state_for_all_bbic_partitions(STATE::DEFAULT, at_final);
    // Runs after the switch, so the read-only status is tested and changed on the restored states
    // and not on the reduced ones.
    if (at_final && !cfg_is_on("yhd_inherit_preservation", false)) make_parent_of_recompiled_partition_writable(*design);
}

void korva_bbic_empty_state()
{
    // The counterpart of a restore before the final snapshot. After a final restore the flag is
    // clear, so the call normally does nothing.
    if (is_active()) set_active_state_for_all_bbic_partitions(STATE::BBIC_DEPOPULATED, false);
}

bool korva_bbic_is_active() { return is_active(); }
