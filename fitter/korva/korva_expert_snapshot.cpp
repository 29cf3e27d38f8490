// Intermediate snapshots: whether the host commits them (decided once per
// process, told to the user once), and the write of the timing netlist
// after a stage, which the same decision gates.
#include <cstdint>
#include <set>
#include <string>
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cut_tepi_util.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "gen_sys.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "h/korva_expert_snapshot.h"
#include "h/korva_finalize_parasitics.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "h/korva_util.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "msg_base.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;

bool assignment_is_on(const HDB_NAMESPACE* name_space, ACF_VARIABLE_TYPE_ENUM variable)
{
    // An assignment that is not found counts as off.
    const BOOL_OPTION* option = BOOL_OPTION::get_single_option(name_space, variable, true);
    return option && option->get_value();
}

// A run of one stage names it on the command line; such a run is not told
// that snapshots stay uncommitted.
bool names_a_stage(const std::string& command_line)
{
    static const char* const stage_flags[] = {"--plan", "--place", "--route", "--retime", "--final", "--leapfold"};
    // This is a plain substring search, so a longer flag such as "--finalize" also counts, through
    // "--final".
    for (const char* flag : stage_flags)
        if (command_line.find(flag) != std::string::npos) return true;
    return false;
}

// Lists the tainted atoms (at most `limit` + 1 of them) on the debug channel.
void print_tainted_atoms(const std::set<uint32_t>& ids, const FITCC_DESIGN* design)
{
    if (!msg_vdebug_is_enabled(MSG_D_LEVEL_2)) return;
    // With the default of 20, ordinals 0 to 20 are printed, which makes 21 lines.
    const int limit = cfg_get_int_value("fitcc_kd_taint_debug", 20);
    int ordinal = 0;
    for (uint32_t id : ids) {
        const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        std::string name = "unknown";
        // An id with no atom in the design prints as "unknown", while an atom without an instance
        // name prints as an empty name.
        if (atom) name = atom->get_instance_name() ? atom->get_instance_name()->get_short_hpath(HDB_HPATH_SHORT) : "";
        msg_vdebug_impl(MSG_D_LEVEL_2, "Atom %d was tainted: %s", static_cast<int>(id), name.c_str());
        if (ordinal == limit) break;
        ++ordinal;
    }
}

// The early-access flow keeps the edits made since the last timing build
// without rebuilding U2B2 and delay data. The timing netlist about to be
// written must still match the atoms: one built before the tainted edits
// is rebuilt here, so the exactness declared below is true.
void accept_tainted_atoms(FITCC_ENV* env)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Ignoring taints for EA flow since we don't want to rebuild U2B2/DAT/TDB!");
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    INTERNAL_CHECK(taints != nullptr, "tdc_taint_mgr", "KORVA");
    // This may refer to the manager's own set, so everything that reads it, including the count in
    // the message below, has to come before the clearing at the end.
    const std::set<uint32_t>& ids = taints->get_set_of_tainted_atom_ids();
    const FITCC_DESIGN* design = env->get_design();
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    print_tainted_atoms(ids, design);

    TDB_MANAGER& tdb = TDB_MANAGER::get();
    // Either sign of staleness is enough: with no tainted ids but an inexact flag, the rebuild
    // still happens and reports 0 atoms. If no timing netlist is in memory, there is nothing to
    // rebuild.
    if (tdb.is_tdb_netlist_in_memory() && (!taints->tdc_reflects_atom_netlist_exactly() || !ids.empty())) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Rebuilding the timing netlist for %u tainted atom(s) before it is written",
                        static_cast<unsigned>(ids.size()));
        tdb.rebuild_tdb_netlist();
    }
    // Clearing has to follow the rebuild, because the ids are part of what decides whether one is
    // needed.
    taints->clear_tainted_atom_ids();
    taints->indicate_tdc_reflects_atom_netlist_exactly();
}

} // namespace

// The first match wins, and its text becomes the reason shown to the user. With formal
// verification and ENABLE_INTERMEDIATE_SNAPSHOTS both on, the reason names formal verification.
// The user's own assignment is looked at last, so leaving it off does not prevent the commit if an
// earlier condition holds.
KORVA_SNAPSHOT_DECISION korva_write_intermediate_snapshot_(const HDB_NAMESPACE* name_space)
{
    static const struct {
        ACF_VARIABLE_TYPE_ENUM variable;
        const char* reason;
    } forcing_assignments[] = {
        {PLEXA_RETIMER_LEAPFOLD_ANALYSIS, "Plexa-Retimer Leap Fold analysis is being enabled"},
        {ENABLE_FORMAL_VERIFICATION, "Formal Verification support is being enabled"},
    };
    for (const auto& a : forcing_assignments)
        if (assignment_is_on(name_space, a.variable)) return {true, a.reason};
    if (VELL_RECOMPILE_OP::is_user_vell_recompile_flow()) return {true, "Vell Recompile is being enabled"};
    if (cfg_is_on("fit2_force_intermediate_snapshot_write", false)) return {true, "it is enabled by internal ini"};
    if (assignment_is_on(name_space, ENABLE_INTERMEDIATE_SNAPSHOTS))
        return {true, "ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is enabled"};
    return {false, "ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is disabled"};
}

KORVA_SNAPSHOT_DECISION korva_write_intermediate_snapshot_and_report_reason_(const HDB_NAMESPACE* name_space,
                                                                             const std::string& command_line)
{
    KORVA_SNAPSHOT_DECISION decision = korva_write_intermediate_snapshot_(name_space);
    // A decision to commit is reported in every run; only the negative message depends on the
    // command line.
    if (decision.first)
        msg_post(MSG_KORVA::I::INTERMEDIATE_FIT_SNAPSHOT("be committed", decision.second), nullptr);
    else if (!names_a_stage(command_line))
        msg_post(MSG_KORVA::I::INTERMEDIATE_FIT_SNAPSHOT("not be committed", decision.second), nullptr);
    return decision;
}

bool korva_write_intermediate_snapshot(std::string* reason)
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    YHD_PARTITION* root = design ? design->get_top_partition() : nullptr;
    const HDB_NAMESPACE* name_space = root ? root->get_namespace() : nullptr;
    const std::string command_line = gen_get_command_line();

    // The static is initialised by the first call alone, which also posts the message. Later calls
    // still look up the namespace and the command line but do not use them, so an assignment
    // changed after the first call has no effect on the decision or the reason.
    static const KORVA_SNAPSHOT_DECISION write_out_snapshot =
        korva_write_intermediate_snapshot_and_report_reason_(name_space, command_line);
    if (reason) *reason = write_out_snapshot.second;
    return write_out_snapshot.first;
}

// The skips return true, so having nothing to write counts as success; a false result can come
// only from the final write. The order of the tests also matters for the user: the snapshot
// decision, with its message, is asked for only after the first skips have been passed.
bool KORVA_EXPERT::write_out_tdb_netlist(bool tdb_flag, bool force_write)
{
    if (tdb_flag) tdb_flag = !CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0);

    // The marker matters only at the final snapshot, where it prevents a second write; at other
    // stages it is ignored.
    if (get_yhd_snapshot() == YHD_SNAPSHOT::FINAL && KORVA_FINALIZE_PARASITICS::has_written_out_tdb) return true;
    if (CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled(m_cmp)) {
        const int snapshot = get_yhd_snapshot();
        if (snapshot == YHD_SNAPSHOT::RETIMED || snapshot == YHD_SNAPSHOT::FINAL) return true;
    }
    if (KORVA_BBIC::any_partitions_blackboxed()) return true;

    const bool committed = korva_write_intermediate_snapshot(nullptr);
    // For an uncommitted final snapshot with report creation on, a forced write becomes a removal
    // of the netlist on disk. With report creation off, the same call goes on to the write below.
    if (!committed && force_write && get_yhd_snapshot() == YHD_SNAPSHOT::FINAL &&
        cfg_is_on("korva_finalize_create_sta_reports", false)) {
        TDB_MANAGER::get().delete_tdb_netlist_from_disk();
        return true;
    }
    // A forced write gets through without a commit decision, and a committed snapshot gets through
    // without force.
    if (!committed && !force_write) return true;

    const bool write_at_leapfold = cfg_is_on("leapfold_write_tdb_netlist_to_disk", false);
    // Neither a commit decision nor force_write overrides this; at this stage only the setting
    // allows the write.
    if (get_yhd_snapshot() == YHD_SNAPSHOT::LEAPFOLD && !write_at_leapfold) return true;

    // This has to come before the write, since it may rebuild the netlist that is about to go to
    // disk. Outside this flow, or when timing already matches the atoms, the taints are left
    // alone.
    if (force_kd_ea_flow() && !m_env->tdc_utility_reflects_atom_netlist_exactly()) accept_tainted_atoms(m_env);

    return m_env->write_out_tdb_netlist(tdb_flag);
}
