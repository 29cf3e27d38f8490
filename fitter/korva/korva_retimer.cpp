// The retiming entry points of the flow around the pipeline-register
// (tepi) sites: early retiming, depopulation before placement,
// repopulation and merging after routing, the dedicated depopulation of
// periphery-transfer registers and the restriction report.
//
// Each needs the retimer set up for this fit (the environment's retimer
// environment); without it there is nothing to depopulate, repopulate or
// merge, and the operation succeeds at once.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "a2c_interface.h"
#include "acf.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_atom_dumper.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_rdb_table.h"
#include "fitcc_vell_recompile.h"
#include "fitter_ffv_stages.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "h/korva_dedicated_repopulation_mgr.h"
#include "h/korva_dup_reg_for_retiming.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "h/korva_retimer.h"
#include "h/korva_util.h"
#include "hdb_option.h"
#include "rtm_utility.h"
#include "rdb_report_sys.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"
#include "tdc_taint_manager.h"
#include "vd_drc.h"
#include "vlgo_netlist_writer.h"
#include "watm_env.h"
#include "yhd_design_sys.h"
#include "ysym_sys.h"

namespace {

// A null environment counts as having no retimer, so this can be the first test a caller makes on
// its argument.
bool has_retimer(const FITCC_ENV* env) { return env != nullptr && env->get_rtm_env() != nullptr; }

// The project's hold-timing optimisation is off (option value 3).
bool hold_optimization_off(const CMP_FACADE* cmp)
{
    using ENUM_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>;
    // A missing facade, option interface or option gives false, meaning hold optimisation is not
    // known to be off. Depopulation then goes ahead instead of stopping with a warning.
    const HDB_OPTION_INTERFACE* options = cmp ? cmp->get_option_interface() : nullptr;
    if (options == nullptr) return false;
    const ENUM_OPTION* option = ENUM_OPTION::get_single_option(options, OPTIMIZE_HOLD_TIMING, true);
    return option != nullptr && option->get_value() == 3;
}

// Reads a boolean project option. A missing facade, option interface or option reads as off, the
// same as an option set to false.
bool bool_option_on(const CMP_FACADE* cmp, ACF_VARIABLE_TYPE_ENUM variable)
{
    using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
    const HDB_OPTION_INTERFACE* options = cmp ? cmp->get_option_interface() : nullptr;
    const BOOL_OPTION* option = options ? BOOL_OPTION::get_single_option(options, variable, true) : nullptr;
    return option != nullptr && option->get_value();
}

// Timing for the engine: reused when it reflects the netlist.
void ensure_timing(FITCC_ENV* env)
{
    // The call that creates the timing utility is the checked expression itself, so the check has
    // to be evaluated in each build. Taking it out as a mere assertion would leave callers without
    // timing.
    INTERNAL_CHECK(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, nullptr, false,
                                                               false) != nullptr,
                   "tdc_utility", "KORVA");
}

// Drops the timing utility and makes a new one, for callers that changed the netlist. Unlike
// ensure_timing it never reuses an existing utility, so it costs a full rebuild.
void rebuild_timing(FITCC_ENV* env)
{
    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    // The WTA nodes and assignments hang on a loaded timing netlist, so they are removed while it
    // is still there, ahead of the utility's own deletion. With no netlist loaded there is nothing
    // to remove.
    if (accessories->has_tdb_netlist_loaded()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "TDC utility: deleting WTA utility nodes and assignments");
        accessories->delete_wta_utility_nodes_and_assignments();
    }
    env->delete_tdc_utility_completely();
    INTERNAL_CHECK(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, true, true, nullptr, false,
                                                               false) != nullptr,
                   "tdc_utility", "KORVA");
}

void dump_atoms(const char* name) { KORVA_EXPERT::get()->dump_netlists("", name); }

// The timing netlist of the timing accessories, into the output folder.
void dump_timing_netlist(const char* name)
{
    // Without a timing netlist the dump is skipped silently, so a missing output file does not
    // mean that the flow stopped.
    if (const TDB_NETLIST* tdb = tdc_get_accessories()->get_tdb_netlist())
        tdb->dump_to_file(FITTER_FILES::output_file_path(name), true);
}

// The netlist-modification table handed to the engine.
struct REPORT_TABLE {
    // Owns the table and keeps a reason pushed on it for the object's lifetime. An engine gets the
    // raw pointer, so the object has to be declared before the engine and outlive it.
    explicit REPORT_TABLE(FITCC_ENV* env) : table(new FITCC_RDB_TABLE(env))
    {
        table->set_fitcc_rdb_table_algorithm(5);
        table->push_reason(17);
    }
    ~REPORT_TABLE()
    {
        // The reason pushed in the constructor is popped while the table still exists; the delete
        // must come second.
        table->pop_reason();
        delete table;
    }
    // A copy would pop the reason and delete the same table a second time, so copying is ruled
    // out.
    REPORT_TABLE(const REPORT_TABLE&) = delete;
    REPORT_TABLE& operator=(const REPORT_TABLE&) = delete;
    FITCC_RDB_TABLE* table;
};

// The engine comes from the given retimer environment and the caller owns it. Declare the
// environment first and the engine after it, so that the engine is destroyed first on each way
// out. The table may be null, which means no netlist-modification report.
std::unique_ptr<RTM_UTILITY> make_engine(KORVA_RTM_ENV& rtm_env, FITCC_RDB_TABLE* table)
{
    std::unique_ptr<RTM_UTILITY> engine(rtm_env.create_rtm_utility(table));
    INTERNAL_CHECK(engine != nullptr, "rtm_util", "KORVA");
    return engine;
}

YHD_DESIGN* current_yhd_design()
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    return design;
}

// The Verilog netlist around the early pass, in the output folder.
void write_onespin_netlist(const CDB_ATOM_NETLIST* netlist, const std::string& root_name, const char* suffix)
{
    // The suffix keeps the two netlists of one run apart. With the root name "top", the early flow
    // asks for "top_golden" before retiming and "top_revised" after it.
    VLGO_NETLIST_WRITER::write(netlist, FITTER_FILES::output_file_path("onespin_vo"),
                               FITTER_FILES::safe_file_name(root_name + suffix));
}

// The clock-enable and asynchronous-clear experiment: both inputs of every
// register are cut, and with gobbling the logic cells left driving nothing
// go too.
void korva_retimer_disconnect_ce_and_aclr_signals(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Early Retiming HACK");
    // Both settings are read once and kept for the life of the process; changing them after the
    // first call has no effect.
    static const bool delete_iterms = cfg_is_on("fit_hack_ce_aclr_delete_iterms", false);
    static const bool gobble = cfg_is_on("fit_hack_ce_aclr_gobble", false);
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    // The registers are gathered first, since the loop below cuts and may delete input terms, and
    // the netlist should not be edited while it is being walked.
    std::vector<CDB_ATOM_NODE*> registers;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->is_ff()) registers.push_back(atom);
    int ce_count = 0, aclr_count = 0;
    std::vector<CDB_ATOM_NODE*> dangling;
    std::unordered_set<const CDB_ATOM_NODE*> listed;
    for (CDB_ATOM_NODE* atom : registers) {
        for (DB_INPUT_PORT_TYPE kind : {DB_IPORT_ENA, DB_IPORT_ACLR}) {
            CDB_ATOM_ITERM* port = atom->get_input_term_by_type(kind, 0);
            if (port == nullptr) continue;
            // The source has to be fetched before the cut, because afterwards the port no longer
            // leads to it.
            CDB_ATOM_OTERM* source = port->get_source(CDB_TRAVERSE::FLATTEN);
            port->disconnect_from_source(2);
            if (delete_iterms) {
                // The slot is checked against the ordered inputs while the port still exists;
                // after delete_input_term the port must not be used again.
                INTERNAL_CHECK(port->get_slot() < atom->get_ordered_input_count(),
                               "index < atom->get_ordered_input_count()", "KORVA");
                atom->delete_input_term(port);
            }
            env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
            CDB_ATOM_NODE* source_atom = source ? source->get_my_node() : nullptr;
            // Fanout is tested after the cut, so a cell is listed when its last load goes. A cell
            // feeding two clock enables still has fanout after the first cut and is listed at the
            // second. The set keeps it from being listed, and later deleted, twice.
            if (source_atom && source_atom->is_lcell_comb() && !source_atom->has_fanout(CDB_TRAVERSE::FLATTEN) &&
                listed.insert(source_atom).second)
                dangling.push_back(source_atom);
            // Counts the ports that exist on the registers, including those that had no source.
            ++(kind == DB_IPORT_ENA ? ce_count : aclr_count);
        }
    }
    if (gobble) {
        std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(env->create_atom_mod_utility_for_algorithm(9, nullptr));
        msg_vdebug_impl(MSG_D_LEVEL_2, "Deleting %d luts left dangling by ce/alcr removal", static_cast<int>(dangling.size()));
        FITCC_ATOM_MOD_DRC* drc = env->get_atom_mod_drc();
        // The list grows while it is worked through, so the loop goes by index and reads the size
        // afresh each time; an iterator would be invalidated by push_back.
        for (std::size_t i = 0; i < dangling.size(); ++i) {
            CDB_ATOM_NODE* cell = dangling[i];
            // A cell that the rule check refuses stays with its inputs connected. The cells
            // feeding it therefore keep their fanout and stay too.
            if (!drc->atom_mod_allowed_for_operation(cell->get_id(), 39, "fit_hack_ce_aclr_gobble", nullptr, nullptr,
                                                     false))
                continue;
            // Works on a copy of the input terms, so that disconnecting them cannot disturb the
            // walk.
            std::vector<CDB_ATOM_ITERM*> inputs;
            for (CDB_ATOM_ITERM* in : cell->iterms()) inputs.push_back(in);
            for (CDB_ATOM_ITERM* in : inputs) {
                CDB_ATOM_OTERM* source = in->get_source(CDB_TRAVERSE::FLATTEN);
                if (!in->is_connected()) continue;
                amu->disconnect(in);
                CDB_ATOM_NODE* source_atom = source ? source->get_my_node() : nullptr;
                // Carries the deletion upstream. In a chain A -> B -> clock enable, B is listed
                // when the enable is cut; cutting B's input leaves A without fanout, so A joins
                // the end of the list and is deleted in a later round.
                if (source_atom && source_atom->is_lcell_comb() && !source_atom->has_fanout(CDB_TRAVERSE::FLATTEN) &&
                    listed.insert(source_atom).second)
                    dangling.push_back(source_atom);
            }
            // The cell goes after its inputs have been cut, so no source still counts it as
            // fanout.
            amu->delete_atom(cell);
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Info: Removed %d CE iterms and %d ACLR iterms", ce_count, aclr_count);
}

// ---- pipeline-register merging ---------------------------------------------------------------

bool is_waiting_tepi(const CDB_ATOM_NODE* atom)
{
    // Waiting means marked as a pipeline register but without a location yet. These are the
    // registers that merging may still remove.
    return CUT_ATOM_UTIL::is_tepi_marked_reg(atom) && atom->get_location_index() == DEV_ILLEGAL_GLOBAL_ID;
}

// The output that feeds a pipeline register's data input, across hierarchy.
CDB_ATOM_OTERM* tepi_driver(const CDB_ATOM_NODE* reg)
{
    // Null both when the register has no data input and when that input has no source; the caller
    // has to check.
    const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D, 0);
    return d ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

YSYM metadata_symbol(const char* text) { return YSYM::use(A2C_METADATA_NAMESPACE, text); }

void dump_atom_netlist(FITCC_ENV* env, const char* name)
{
    CUT_ATOM_DUMPER dumper(env->get_chip_db_entry());
    dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(name)), true);
}

// One step of the unlocked-register search: true when a fanout pipeline
// register of `port` can still move (in no site, or on a location that
// carries no pipeline-register sites); otherwise the outputs of the
// placed ones, to look below.
bool fanout_has_movable_tepi(CDB_ATOM_OTERM* port, std::vector<CDB_ATOM_OTERM*>& below)
{
    // Returns at the first movable register, so `below` may be half filled when the result is
    // true. It is complete only when the result is false, which is the one case where the caller
    // uses it.
    for (CDB_ATOM_ITERM* in : port->fanout(CDB_TRAVERSE::FLATTEN)) {
        CDB_ATOM_NODE* atom = in->get_my_node();
        if (!CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) continue;
        const uint32_t location = atom->get_location_index();
        if (location == DEV_ILLEGAL_GLOBAL_ID) return true;
        if (!VELL_RECOMPILE_OP::is_routing_resource_containing_tepis(location)) return true;
        // A seated register is looked through by way of its single output. Without one the path
        // ends here.
        if (CDB_ATOM_OTERM* q = atom->get_single_oterm()) below.push_back(q);
    }
    return false;
}

// Whether a movable pipeline register sits anywhere below `port`, through
// chains of seated ones. Iterative with a visited set, so a loop of
// pipeline registers ends and a long chain does not exhaust the stack.
bool korva_retimer_contains_unlocked_tepis(CDB_ATOM_OTERM* port)
{
    std::unordered_set<const CDB_ATOM_OTERM*> visited;
    std::vector<CDB_ATOM_OTERM*> work{port};
    while (!work.empty()) {
        CDB_ATOM_OTERM* current = work.back();
        work.pop_back();
        // A port can be reached along several paths or around a loop; the second arrival is
        // dropped here, which is what bounds the search.
        if (!visited.insert(current).second) continue;
        std::vector<CDB_ATOM_OTERM*> below;
        if (fanout_has_movable_tepi(current, below)) return true;
        // Pushed in reverse so that the first fanout ends up on top of the stack and is searched
        // first.
        work.insert(work.end(), below.rbegin(), below.rend());
    }
    return false;
}

// Merges equivalent waiting pipeline registers fed by `port`, then goes on
// from each survivor's output and each locked register's, in that order.
// A depth-first work list stands in for the recursion; each output port
// is visited once, so loops end.
void korva_retimer_merge_tepis(CDB_ATOM_OTERM* port, AMM_ATOM_MOD_UTILITY* amu, int& checks, int& merges)
{
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c", "KORVA");
    // When on, a locked register that also carries the P2C mark may still be merged. When off, the
    // lock holds for all registers.
    static const bool manage_p2c = cfg_is_on("route_tepi_manage_p2c_tepi", true);
    const YSYM no_touch = metadata_symbol("RETIMER_NO_TOUCH");
    const YSYM locked_value = metadata_symbol("LOCKED");
    const YSYM p2c_key = metadata_symbol("P2C_TEPI");
    const YSYM p2c_value = metadata_symbol("P2C");

    std::unordered_set<const CDB_ATOM_OTERM*> visited;
    std::vector<CDB_ATOM_OTERM*> work{port};
    while (!work.empty()) {
        CDB_ATOM_OTERM* current = work.back();
        work.pop_back();
        if (!visited.insert(current).second) continue;
        // Merging edits the fanout chain, so the walk works on a copy.
        std::vector<CDB_ATOM_NODE*> considered;
        // Registers that already have a location are neither merged nor followed. One that feeds
        // further pipeline registers is a starting driver of its own in retimer_merge_tepis, so
        // what lies below it is still reached.
        for (CDB_ATOM_ITERM* in : current->fanout(CDB_TRAVERSE::FLATTEN)) {
            CDB_ATOM_NODE* atom = in->get_my_node();
            if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom) && atom->is_modifiable() &&
                atom->get_location_index() == DEV_ILLEGAL_GLOBAL_ID)
                considered.push_back(atom);
        }
        std::vector<CDB_ATOM_NODE*> kept, locked;
        for (CDB_ATOM_NODE* reg : considered) {
            // A locked register is kept out of the comparisons but its output is still followed,
            // so the registers behind it can merge among themselves.
            const bool is_locked = a2c->get_atom_metadata(reg, no_touch) == locked_value;
            if (is_locked && !(manage_p2c && a2c->get_atom_metadata(reg, p2c_key) == p2c_value)) {
                locked.push_back(reg);
                continue;
            }
            bool merged = false;
            // Each candidate is tried against the survivors so far and stops at the first merge.
            // With r1, r2, r3 where only r1 and r3 are equivalent, r2 fails against r1, r3 merges
            // with r1, and the survivors are r3 and r2: two checks, one merge.
            for (CDB_ATOM_NODE*& survivor : kept) {
                ++checks;
                // The candidate survives and takes the kept register's fanout.
                if (amu->merge(reg, survivor)) {
                    // The slot has to be overwritten, since the register it named has been merged
                    // away and must not be compared or followed again.
                    survivor = reg;
                    ++merges;
                    merged = true;
                    break;
                }
            }
            if (!merged) kept.push_back(reg);
        }
        // The outputs are collected after all merges at this level. A survivor then drives the
        // fanout of the registers it absorbed, so equivalent registers one stage down meet on a
        // single port and can merge in their turn.
        std::vector<CDB_ATOM_OTERM*> next;
        for (CDB_ATOM_NODE* reg : kept)
            if (CDB_ATOM_OTERM* q = reg->get_single_oterm()) next.push_back(q);
        for (CDB_ATOM_NODE* reg : locked)
            if (CDB_ATOM_OTERM* q = reg->get_single_oterm()) next.push_back(q);
        // Reversed so that the survivors come off the stack first, in order, and the locked
        // registers after them.
        work.insert(work.end(), next.rbegin(), next.rend());
    }
}


// ---- forced depopulation ---------------------------------------------------------------------

// The registers handed to the engine, each once, and what they were
// listed for.
struct FORCED_DEPOPULATION {
    std::vector<CDB_ATOM_NODE*> registers;
    std::unordered_set<const CDB_ATOM_NODE*> listed;
    // A register wanted for both reasons counts under the one that listed it first, so the two
    // counts add up to the size of the list.
    int lutram_count = 0;
    int user_count = 0;
    // Set when a user-assigned register has a clock that is not global; the engine is then not run
    // at all.
    bool error = false;

    // False when the register is listed already (two LUTRAMs on one
    // data-in register, or one also assigned by the user).
    bool add(CDB_ATOM_NODE* reg)
    {
        // The set answers whether the register is known, while the vector keeps the order in which
        // the netlist walk found them, which is the order the engine receives.
        if (!listed.insert(reg).second) return false;
        registers.push_back(reg);
        return true;
    }
};

// Whether LUTRAM port-A data-in registers are depopulated when the setting
// does not say: the family or the device of the part asks for it.
bool lutram_port_a_register_by_default(const FITCC_ENV* env)
{
    // The family trait alone is enough. The device is asked only when the family does not have the
    // trait, and without a facade there is no part to ask about, so the answer is no.
    if (DEV_FAMILY_MANAGER::test_trait_of(env->get_base_family_code(), DEV_FAMILY_TRAIT_DEPOP_LUTRAM_PORT_A))
        return true;
    const CMP_FACADE* cmp = env->get_cmp();
    return cmp != nullptr && DEV_PART_MANAGER::test_device_trait_of(DEV_PART_MANAGER::get_device_of(cmp->get_part()),
                                                                    DEV_DEVICE_TRAIT_LUTRAM_PORT_A_REGISTER);
}

// A pipeline-register site takes no constant: a register whose data input
// is tied gets a new combinational cell computing that constant instead.
void insert_constant_cell(FITCC_ENV* env, CDB_ATOM_NODE* reg, CDB_ATOM_ITERM* d)
{
    // The data input must be tied to VCC or GND on entry, which is checked below. The register
    // itself stays; only what feeds it changes from a tie to a cell.
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(env->create_atom_mod_utility_for_algorithm(9, nullptr));
    INTERNAL_CHECK(amu != nullptr, "atom_mod_util", "KORVA");
    CDB_ATOM_LCELL_COMB* cell = amu->create_comb_cell(CDB_WYSIWYG_LCELL_COMB, CDB_ATOM_TYPE_LCELL_COMB, reg,
                                                      "~FITTER_INSERTED");
    INTERNAL_CHECK(cell != nullptr, "comb_cell", "KORVA");
    FITCC_DESIGN* design = env->get_design();
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    // The new cell takes over the register's location constraints, so it stays bound to the same
    // placement limits as the register it feeds.
    design->copy_atom_location_constraints(reg, cell, false, false);
    INTERNAL_CHECK(d->is_vcc_or_gnd(), "ff_iterm->is_vcc_or_gnd()", "KORVA");
    // The tie, not its logical value: an inversion on the input stays and
    // applies to the cell's output as it applied to the tie.
    const bool vcc = d->is_tied_to_vcc();
    d->disconnect_from_source(CDB_DISCONNECT_TO_GND);
    CDB_ATOM_OTERM* out = cell->get_output_term_by_type(DB_OPORT_COMBOUT, 0);
    const bool connected = out != nullptr && amu->connect(out, d);
    INTERNAL_CHECK(connected, "connect", "KORVA");
    // A cell left at constant 0 for a tie to VCC would change the design.
    const bool masked = CUT_LCELL_UTIL::set_sum_lutmask(cell, CDB_LUTMASK(vcc ? ~0ull : 0ull), false);
    INTERNAL_CHECK(masked, "set_sum_lutmask", "KORVA");
}

// The register on a LUTRAM's port-A data input: locked against the
// retimer and, while it is an ordinary core register, listed.
void add_lutram_data_in_register(FITCC_ENV* env, A2C_INTERFACE* a2c, CDB_ATOM_NODE* lutram, bool verbose,
                                 FORCED_DEPOPULATION& forced)
{
    // A data input that is absent, unconnected or without a source has no register to move, so the
    // LUTRAM is passed over without a message.
    const CDB_ATOM_ITERM* port = lutram->get_input_term_by_type(DB_IPORT_PORTADATAIN, 0);
    if (port == nullptr || !port->is_connected()) return;
    CDB_ATOM_OTERM* source = port->get_source(CDB_TRAVERSE::FLATTEN);
    if (source == nullptr) return;
    CDB_ATOM_NODE* reg = source->get_my_node();
    const int id = static_cast<int>(reg->get_id());
    // The early returns from here on leave the register unlocked as well as unlisted; the lock at
    // the end is reached only by a simple, modifiable register with a connected data input.
    if (!reg->is_modifiable()) {
        if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "lutram depop: input ff %d is not modifiable", id);
        return;
    }
    if (!CUT_TEPI_UTIL::is_ff_atom_a_simple_ff(reg)) {
        if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "lutram depop: input ff %d is not a simple ff", id);
        return;
    }
    CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D, 0);
    if (d == nullptr || !d->is_connected()) {
        if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "lutram depop: input ff %d is unconnected or gnd", id);
        return;
    }
    // The tie is replaced before the mode is looked at, so a register that is already in a
    // pipeline-register site also gets its constant from a cell.
    if (d->is_vcc_or_gnd()) insert_constant_cell(env, reg, d);
    if (reg->get_atom_mode() == DEV_PHYS_IMPL_ALE_FF) {
        if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "preparing to depop lutram input register %d", id);
        // When two LUTRAMs share this register, the second add returns false and the count stays
        // at one.
        if (forced.add(reg)) ++forced.lutram_count;
    } else if (verbose) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "lutram depop: input ff %d is already tepi", id);
    }
    // The lock is set whether the register was listed now, listed earlier or already seated.
    // korva_retimer_merge_tepis reads the same key and leaves locked registers unmerged, apart
    // from its P2C exception.
    a2c->set_atom_metadata(reg, metadata_symbol("RETIMER_NO_TOUCH"), metadata_symbol("LOCKED"));
}

// A register whose instance asks for depopulation; a pipeline-register
// site is clocked from a global network only, so another clock is the
// user's error.
void add_user_assigned_register(CDB_ATOM_NODE* reg, FORCED_DEPOPULATION& forced)
{
    using ENUM_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>;
    // The assignment is looked up under the instance name of the Q output, so a register without
    // that output or without a name cannot be assigned.
    const CDB_ATOM_OTERM* q = reg->get_output_term_by_type(DB_OPORT_Q, 0);
    const HDB_INSTANCE_NAME* name = q ? q->get_instance_name() : nullptr;
    const ENUM_OPTION* option = name ? ENUM_OPTION::get_single_option(name, PLEXA_REGISTER_DEPOPULATION, true) : nullptr;
    if (option == nullptr || option->get_value() != 421) return;
    // The clock is tested below even if the register was already listed for a LUTRAM, so a user
    // assignment on it is still held to the global-clock rule.
    if (forced.add(reg)) ++forced.user_count;
    const CDB_ATOM_ITERM* clk = reg->get_input_term_by_type(DB_IPORT_CLK, 0);
    const CDB_ATOM_OTERM* clock = clk ? clk->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    // A register with no clock source passes, as does one on a global clock. Any other clock posts
    // an error naming the register and the clock.
    if (clock == nullptr || clk->is_global()) return;
    msg_post(MSG_KORVA::E::CANNOT_DEPOP_TEPI_DUE_TO_GLOBAL(reg->get_string_hpath(), clock->get_string_hpath()), nullptr);
    forced.error = true;
}
} // namespace

// Lists the registers that must leave the core, then has the engine depopulate exactly those.
// Returns true when there is nothing to do, and false on a user clock error or when the engine
// fails.
bool KORVA_RETIMER::force_depop_ffs_for_tepi(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Force Depopulate Netlist (early)");
    static const bool verbose = cfg_is_on("lutram_tepi_debug_verbose", false);
    static bool user_depop = cfg_is_on("rtm_depopulate_force_user_depop", false);
    // The device default is worked out from the environment of the first call and then kept for
    // the process, together with the setting that can override it.
    static const bool lutram_depop =
        cfg_is_on("korva_depop_lutram_port_a_data_in_register", lutram_port_a_register_by_default(env));
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c", "KORVA");

    CMP_FACADE* cmp = env->get_cmp();
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    // Once an instance asks for it, user depopulation stays on for the
    // process.
    if (CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(cmp, netlist))
        user_depop = true;
    else if (!lutram_depop && !user_depop)
        return true;

    FORCED_DEPOPULATION forced;
    // Constant cells join the netlist while it is walked: the walk works
    // on a copy of the atom list.
    std::vector<CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) atoms.push_back(atom);
    for (CDB_ATOM_NODE* atom : atoms) {
        // The two cases are exclusive per atom, but one register can come in both ways: through
        // the LUTRAM it feeds and through its own assignment. FORCED_DEPOPULATION::add sorts that
        // out.
        if (lutram_depop && atom->is_lutram())
            add_lutram_data_in_register(env, a2c, atom, verbose, forced);
        else if (user_depop && atom->is_ff())
            add_user_assigned_register(atom, forced);
    }
    // Looked at only after the whole walk, so each register with a wrong clock gets its message in
    // one run instead of one per run.
    if (forced.error) return false;
    if (forced.registers.empty()) return true;

    msg_vdebug_impl(MSG_D_LEVEL_2, "Force Depop flow depoped %d LUTRAM data in ff, and %d user assignments",
                    forced.lutram_count, forced.user_count);
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, nullptr);
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    if (verbose) KORVA_EXPERT::get()->dump_netlists("", "after_lutram_depop");
    const bool result = engine->depopulate_registers(forced.registers, taints);
    // The engine was created from rtm_env, so it is let go first. Being declared after it, the
    // engine would also be destroyed first on an early exit.
    engine.reset();
    return result;
}

bool KORVA_RETIMER::generate_plexa_reg_restriction_report(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Generate_plexa_reg_restrictions_report");
    static const bool forced = cfg_is_on("dump_retiming_capability_register_statistics", false);
    CMP_FACADE* cmp = env->get_cmp();
    const CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    const bool enabled = CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(cmp, netlist) ||
                         CUT_DEV_TEPI_UTIL::is_rfpar_enabled(cmp, netlist);
    // The setting can stand in for the enabled features but not for timing analysis: with that off
    // there is no report even when it is forced. Skipping the report counts as success.
    if (!env->tdc_is_on() || !(forced || enabled)) return true;
    ensure_timing(env);
    std::unique_ptr<RDB_TABLE_OBJECT> table(rdb_create_table(RDB_PLEXA_REGISTER_RESTRICTIONS_TABLE));
    INTERNAL_CHECK(table != nullptr, "table_object != nullptr", "KORVA");
    table->set_creator_module("FIT");
    {
        KORVA_RTM_ENV rtm_env;
        std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, nullptr);
        // The table is filled while it is still owned here; ownership passes to the report only
        // once its contents are complete.
        engine->write_restriction_report(table.get());
        RDB_REPORT* report = cmp->get_report();
        INTERNAL_CHECK(report != nullptr, "report", "KORVA");
        // From here the report folder holds the table. The report pointer is checked before
        // release, so the table is not given up without a taker.
        report->get_current_folder()->push_back(table.release());
        // The engine goes before its environment.
        engine.reset();
    }
    return true;
}

bool KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "P2C Depopulation");
    static const bool depop_p2c = cfg_is_on("korva_depop_p2c_ff", true);
    // With the setting off the step is skipped and reported as successful; otherwise the manager's
    // own result is passed on.
    if (!depop_p2c) return true;
    KORVA_DEDICATED_REPOPULATION_MGR mgr(env);
    return mgr.work();
}

void KORVA_RETIMER::dedicated_repopulate_uib_esram_c2p_core_atoms(FITCC_ENV* env, CDB_RE_ROUTING_MODIFIER& modifier)
{
    FITTER_PROFILE_BIN(bin, "dedicated_repopulate_uib_esram_c2p_core_atoms");
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c", "KORVA");
    const YSYM key = metadata_symbol("P2C_TEPI");
    const YSYM marked = metadata_symbol("UIB_ESRAM_C2P_ORIG");
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    std::vector<CDB_ATOM_NODE*> registers;
    // Picks registers by their metadata mark alone, without looking at type or location. The mark
    // uses the P2C_TEPI key with a value of its own, so the P2C value tested during merging does
    // not match here.
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (a2c->get_atom_metadata(atom, key) == marked) registers.push_back(atom);

    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, nullptr);
    const std::vector<CDB_ATOM_NODE*> created = engine->repopulate_uib_esram_c2p(registers, modifier);
    FITCC_DESIGN* design = env->get_design();
    // A design is needed only when the engine created atoms. With none created, a null design is
    // allowed and the loop below does not run.
    INTERNAL_CHECK(design != nullptr || created.empty(), "design", "KORVA");
    // The new atoms join the design before the netlist is reported as modified, so whoever reacts
    // to that finds them registered.
    for (CDB_ATOM_NODE* atom : created) design->insert_atom(atom, false, true);
    engine.reset();
    if (created.empty()) return;
    // By default the whole netlist is marked as modified. With the setting off only the pipeline
    // registers are, one by one, which tells timing to update less.
    if (cfg_is_on("korva_post_uib_esram_retimer_global_taint", true)) {
        env->indicate_that_atom_netlist_is_modified();
        return;
    }
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
}

void KORVA_RETIMER::retimer_merge_tepis(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "retimer_merge_tepis");
    if (!has_retimer(env)) return;
    const bool verbose = cfg_is_on("route_fixup_flow_verbose", false);
    if (verbose) dump_atom_netlist(env, "korva_retimer_merge_tepis_before.echo");

    std::vector<CDB_ATOM_OTERM*> drivers;
    // Collects the starting points for merging: the outputs that feed pipeline registers and are
    // not themselves waiting pipeline registers.
    for (CDB_ATOM_NODE* atom : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) continue;
        CDB_ATOM_OTERM* driver = tepi_driver(atom);
        CDB_ATOM_NODE* driver_atom = driver ? driver->get_my_node() : nullptr;
        // Every marked register must have a driven data input; an undriven one stops the run here,
        // before any merge has changed the netlist.
        INTERNAL_CHECK(driver != nullptr && driver_atom != nullptr, "driver_oterm && driver_atom", "KORVA");
        // A chain is walked from its first placed or ordinary driver.
        if (is_waiting_tepi(driver_atom)) continue;
        drivers.push_back(driver);
    }
    // An output is pushed once for each pipeline register it feeds, hence the unique below.
    // Ordering by atom id and not by address keeps memory layout from deciding the order of the
    // merges.
    std::sort(drivers.begin(), drivers.end(), [](const CDB_ATOM_OTERM* a, const CDB_ATOM_OTERM* b) {
        return static_cast<uint32_t>(a->get_my_node()->get_id()) < static_cast<uint32_t>(b->get_my_node()->get_id());
    });
    drivers.erase(std::unique(drivers.begin(), drivers.end()), drivers.end());

    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(env->create_atom_mod_utility_for_algorithm(9, nullptr));
    INTERNAL_CHECK(amu != nullptr, "atom_mod_util", "KORVA");
    int checks = 0;
    int merges = 0;
    // The search spares drivers whose pipeline registers are all seated, for which a merge walk
    // has nothing to gain. It runs again for each driver, since earlier merges may have changed
    // the fanout.
    for (CDB_ATOM_OTERM* driver : drivers)
        if (korva_retimer_contains_unlocked_tepis(driver)) korva_retimer_merge_tepis(driver, amu.get(), checks, merges);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Info: TEPI FF merge performed %d checks and %d merges", checks, merges);
    if (verbose) dump_atom_netlist(env, "korva_retimer_merge_tepis_after.echo");
}

bool KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(bool do_repopulate, FITCC_ENV* env)
{
    if (!has_retimer(env)) return true;
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, nullptr);
    // Runs whether or not the netlist holds pipeline registers, since the test for them and its
    // early return come after it.
    engine->prepare_depopulation_update();
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    bool any_tepi = false;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) {
            any_tepi = true;
            break;
        }
    // Without a single pipeline register there is nothing to repopulate or to mark as modified,
    // and the step succeeds.
    if (!any_tepi) return true;

    FITTER_PROFILE_BIN(bin, "Depopulation Atom Netlist Modifications");
    const bool tepi_device = CUT_DEV_TEPI_UTIL::is_tepi_device(env->get_cmp(), 0);
    static const bool force_repop = cfg_is_on("rtm_depopulate_force_repop_ea", true);
    bool result = true;
    std::vector<CDB_ATOM_NODE*> created;
    // With repopulation asked for, the device must have pipeline-register sites. Without it, the
    // step still repopulates when the forcing setting is on, which is its default, and then the
    // device is not considered.
    if ((do_repopulate && tepi_device) || (!do_repopulate && force_repop)) {
        if (!engine->repopulate(&created)) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Error: Repopulation failed to find locations for depop FF!");
            msg_post(MSG_KORVA::E::KORVA_PLEXA_RETIMER_FAILED_RETMING_PREPERATION(), nullptr);
            // The failure is remembered instead of returned at once, because atoms already placed
            // must still be added to the design below.
            result = false;
        }
    }
    // What the engine placed joins the design even when others found no site.
    FITCC_DESIGN* design = env->get_design();
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    for (CDB_ATOM_NODE* atom : created) design->insert_atom(atom, false, true);
    engine.reset();

    // Timing is told of the change only after a successful pass on a device with pipeline-register
    // sites; after a failure the error is returned without it.
    if (result && tepi_device) {
        TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
        if (cfg_is_on("korva_post_repop_global_taint", true)) {
            taints->indicate_that_atom_netlist_is_modified();
        } else {
            for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
                if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) taints->indicate_that_atom_netlist_is_modified(atom->get_id());
        }
    }
    return result;
}

bool KORVA_RETIMER::run_prefit_early_retiming_flow(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Prefit Early Retimer Flow");
    CMP_FACADE* cmp = env->get_cmp();
    bool retime = CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(cmp);
    // In a user recompile flow, early retiming is dropped unless a setting allows it. The function
    // goes on, because the clock-enable experiment and register duplication may still be asked
    // for.
    if (retime && VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
        !cfg_is_on("korva_retimer_allow_early_retimer_with_vell_recompile", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Early Retime since we are in VR mode.");
        retime = false;
    }
    static const bool skip_in_pr = cfg_is_on("rtm_skip_early_rtm_pr", false);
    if (retime && skip_in_pr) {
        // One partial-reconfiguration partition is enough to switch retiming off for the whole
        // design, so the loop stops at the first.
        for (YHD_PARTITION& partition : current_yhd_design()->partitions()) {
            if (partition.is_partial_reconfiguration()) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Early Retime since we are in PR mode.");
                retime = false;
                break;
            }
        }
    }
    static const bool hack_ce_aclr = cfg_is_on("fit_hack_ce_aclr", false);
    static const bool pre_dup_regs = cfg_is_on("early_retiming_pre_dup_regs", false);
    // Both sets are passed empty on this path; the prefit flow puts no terms of its own into the
    // engine's early retiming.
    const ITERM_SET set_a, set_b;
    bool tdb_rebuilt = false;
    const bool result = run_early_retiming_flow(env, set_a, set_b, tdb_rebuilt, retime, hack_ce_aclr, pre_dup_regs);

    // Design-rule checking needs a timing netlist that matches the atoms. The flow may have
    // rebuilt it already, as tdb_rebuilt tells, and then a second rebuild would be wasted.
    if (!tdb_rebuilt && bool_option_on(cmp, ENABLE_DESIGN_RULE_CHECKER) && env->tdc_is_on()) {
        // Either source of rules is enough: rules enabled for this stage, or a non-empty
        // drc_options setting. With neither, the rebuild is skipped although the checker is on.
        const bool rules = vd_drc_contains_enabled_rules(QString("orvane_fit"), QString("planned")) ||
                           !cfg_get_value("drc_options").empty();
        if (rules) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Vardel is enabled, force TDB netlist update");
            rebuild_timing(env);
        }
    }
    return result;
}

bool KORVA_RETIMER::run_early_retiming_flow(FITCC_ENV* env, const ITERM_SET& set_a, const ITERM_SET& set_b,
                                            bool& tdb_rebuilt, bool do_retime, bool hack_ce_aclr, bool pre_dup_regs)
{
    // Set before the early returns, so that a skipped flow tells the caller that nothing was
    // rebuilt.
    tdb_rebuilt = false;
    static const bool dumping = cfg_is_on("rtm_dump_early_retiming_netlists", false);
    static const bool legacy_netlists = cfg_is_on("rtm_early_retime_onespin_legacy", false);
    static const bool report_table = cfg_is_on("rtm_early_retime_update_fit_report", false);

    // Any one of the three jobs is enough to go on; with none of them, or without a retimer, the
    // flow is skipped and counts as success.
    if (!has_retimer(env) || !(do_retime || hack_ce_aclr || pre_dup_regs)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip early retimer (it's off)");
        return true;
    }
    if (!env->tdc_is_on()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip early retimer (TDC is off)");
        return true;
    }
    // Declared at function level so that it outlives the engine, which is given its raw pointer.
    // Null when the report is not wanted.
    std::unique_ptr<REPORT_TABLE> table(report_table ? new REPORT_TABLE(env) : nullptr);

    if (hack_ce_aclr) {
        if (dumping) dump_atoms("early_rtm_atom_dump_pre_hack");
        korva_retimer_disconnect_ce_and_aclr_signals(env);
    }
    // Cutting and duplicating change the netlist, so both come before timing is fetched for the
    // engine.
    if (pre_dup_regs) dup_regs_for_retiming(env);
    ensure_timing(env);
    if (dumping) {
        dump_atoms("early_rtm_atom_dump_pre_retime");
        dump_timing_netlist("early_rtm_pre_retime");
    }

    bool result = true;
    if (do_retime) {
        FITTER_PROFILE_BIN(retime_bin, "Early Retiming Flow");
        msg_vdebug_impl(MSG_D_LEVEL_2, "Running Early Retiming Flow");
        const bool formal = bool_option_on(env->get_cmp(), ENABLE_FORMAL_VERIFICATION);
        std::unique_ptr<WATM_ENV> watm(new WATM_ENV(nullptr, env->get_atom_netlist(), nullptr, nullptr));
        watm->report_stats("BEFORE_EARLY_RETIMING");

        // Held by pointer so that the engine, its environment and the statistics object can be let
        // go in a set order inside this block, before the netlist is marked as modified and timing
        // is rebuilt.
        std::unique_ptr<KORVA_RTM_ENV> rtm_env(new KORVA_RTM_ENV);
        std::unique_ptr<RTM_UTILITY> engine = make_engine(*rtm_env, table ? table->table : nullptr);
        if (dumping) {
            dump_atoms("early_rtm_atom_dump_post_delays");
            dump_timing_netlist("early_rtm_post_delays");
        }

        FITCC_DESIGN* design = env->get_design();
        INTERNAL_CHECK(design != nullptr, "design", "KORVA");
        // Empties the design's record of early-retimed atoms before this pass adds its own;
        // otherwise atoms from a former pass would stay in it.
        design->clear_early_retime_atoms();
        YHD_PARTITION* root = current_yhd_design()->get_partition("|");
        INTERNAL_CHECK(root != nullptr, "root_partition", "KORVA");
        const CDB_ATOM_NETLIST* root_netlist = root->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
        const std::string root_name = YHD_ROOT::get()->get_name();

        std::shared_ptr<FITTER::FFV::PLAN_EARLY_RETIME_STAGE> stage;
        if (formal) {
            if (legacy_netlists) write_onespin_netlist(root_netlist, root_name, "_golden");
            stage = FITTER::FFV::PLAN_EARLY_RETIME_STAGE::get_instance();
            // The stage is opened before the engine touches the netlist and closed after it. The
            // pointer is set only under formal verification, so each use of it has to sit behind
            // the same test.
            stage->initialize();
        }
        std::vector<CDB_ATOM_NODE*> created;
        const bool ok = engine->early_retime(set_a, set_b, created);
        if (formal && legacy_netlists) write_onespin_netlist(root_netlist, root_name, "_revised");
        // The created atoms are recorded only after success, and before the stage is finalised, so
        // a finalised success already has them in the design.
        if (ok) update_atoms_after_early_retime(design, created, true);
        if (formal) stage->finalize(ok);
        watm->report_stats("AFTER_EARLY_RETIMING");
        // The engine goes before the environment that created it; swapping these two lines would
        // leave it with a dead environment.
        engine.reset();
        rtm_env.reset();
        watm.reset();
        result = ok;
    }

    // Done whatever the result, and also when no retiming ran, because the cuts or the duplication
    // may have changed the netlist on their own.
    env->indicate_that_atom_netlist_is_modified();
    // By default the rebuild is left out and the caller learns so from tdb_rebuilt. Dumping forces
    // it, since the post-retime timing dump would otherwise show the netlist from before.
    if (!cfg_is_on("early_retiming_skip_tdc_rebuild", true) || dumping) {
        rebuild_timing(env);
        if (dumping) {
            dump_atoms("early_rtm_atom_dump_post_retime");
            dump_timing_netlist("early_rtm_post_retime");
        }
        tdb_rebuilt = true;
    }
    return result;
}

// Lets the engine depopulate the netlist before placement. Disabled depopulation and the two
// option conflicts below all return true: they skip the step without failing the fit.
bool KORVA_RETIMER::depopulate_netlist_for_retiming_flow(CMP_FACADE* cmp, FITCC_ENV* env)
{
    if (!CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(cmp, env->get_atom_netlist()) || !has_retimer(env))
        return true;
    // Depopulated registers count on the retimer to place them again. With the retimer off the
    // step is skipped with a warning, unless an instance assignment asks for depopulation
    // explicitly.
    if (!CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(cmp) &&
        !CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(cmp, env->get_atom_netlist())) {
        msg_post(MSG_KORVA::W::DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF(), nullptr);
        return true;
    }
    if (hold_optimization_off(cmp)) {
        msg_post(MSG_KORVA::W::DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF(), nullptr);
        return true;
    }
    FITTER_PROFILE_BIN(bin, "Depopulate Netlist");
    ensure_timing(env);
    // Declared before the engine, which writes to the table, so the table is still there if the
    // engine is destroyed on leaving the scope.
    REPORT_TABLE table(env);
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, table.table);
    const bool result = engine->depopulate(taints);
    // The high-fanout update follows a successful depopulation only; after a failure the design's
    // atom information is left as it was.
    if (result && cfg_is_on("duplicate_high_fanout_depop_signals", false))
        env->get_design()->update_atom_info_for_high_fanout_depop();
    engine.reset();
    return result;
}

bool KORVA_RETIMER::collect_candidate_list(CMP_FACADE* cmp, FITCC_ENV* env, std::vector<CDB_ATOM_NODE*>* candidates)
{
    (void)cmp;
    if (!has_retimer(env)) return true;
    FITTER_PROFILE_BIN(bin, "Collect Candidate List");
    ensure_timing(env);
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, nullptr);
    // The result is taken before the locals are destroyed, and these go in reverse order, the
    // engine ahead of its environment. Without a retimer the function has already returned true
    // with the caller's list untouched.
    return engine->collect_candidates(taints, candidates);
}

void KORVA_RETIMER::update_atoms_after_early_retime(FITCC_DESIGN* design, std::vector<CDB_ATOM_NODE*>& atoms, bool flag)
{
    // The one place where the early flow hands its created atoms to the design; the flow calls it
    // with the flag set, after a successful pass.
    design->update_atom_info_for_early_retime(atoms, flag);
}

void KORVA_RETIMER::dup_regs_for_retiming(FITCC_ENV* env)
{
    KORVA_DUP_REG_FOR_RETIMING dup(env);
    dup.dup_regs_for_retiming();
}
