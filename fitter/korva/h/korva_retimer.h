#pragma once
// The retiming entry points the flow driver calls (early retiming,
// depopulation into pipeline-register sites and repopulation after
// routing) and the dedicated depopulation of periphery-core transfers.
#include <vector>
#include "ytl_hash_set_lite_sys.h"

class CMP_FACADE;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_RE_ROUTING_MODIFIER;
class FITCC_DESIGN;
class FITCC_ENV;

class KORVA_RETIMER {
public:
    using ITERM_SET = YTL_HASH_SET_LITE<const CDB_ATOM_ITERM*>;

    static bool force_depop_ffs_for_tepi(FITCC_ENV* env);
    static bool generate_plexa_reg_restriction_report(FITCC_ENV* env);
    // The dedicated depopulation and repopulation of periphery-transfer
    // registers; false stops the post-plan stage.
    static bool dedicated_depop_repop_for_p2c2p_tepi(FITCC_ENV* env);
    // Puts the registers the UIB/ESRAM core-to-periphery pass marked on the
    // pipeline-register sites of the routing `modifier` edits.
    static void dedicated_repopulate_uib_esram_c2p_core_atoms(FITCC_ENV* env, CDB_RE_ROUTING_MODIFIER& modifier);
    static void retimer_merge_tepis(FITCC_ENV* env);
    // Repopulation after routing: false only when the engine found no site
    // for a depopulated register.
    static bool retimer_prep_update_netlist_for_depopulation(bool do_repopulate, FITCC_ENV* env);

    // Early retiming before placement. The gate decides whether it runs on
    // this device and compile, runs the flow and, when the flow did not
    // rebuild timing, rebuilds it for the design-rule checker's rules.
    static bool run_prefit_early_retiming_flow(FITCC_ENV* env);
    // The flow: the clock-enable/clear experiment, register duplication,
    // the engine's early pass (with `do_retime`) and the atom update.
    // `tdb_rebuilt` tells whether it rebuilt the timing netlist. True when
    // the engine did not run.
    static bool run_early_retiming_flow(FITCC_ENV* env, const ITERM_SET& set_a, const ITERM_SET& set_b,
                                        bool& tdb_rebuilt, bool do_retime, bool hack_ce_aclr, bool pre_dup_regs);
    // Prefit depopulation by the engine; true when it does not apply.
    static bool depopulate_netlist_for_retiming_flow(CMP_FACADE* cmp, FITCC_ENV* env);
    // The engine's depopulation candidates (for the host).
    static bool collect_candidate_list(CMP_FACADE* cmp, FITCC_ENV* env, std::vector<CDB_ATOM_NODE*>* candidates);
    static void update_atoms_after_early_retime(FITCC_DESIGN* design, std::vector<CDB_ATOM_NODE*>& atoms, bool flag);
    static void dup_regs_for_retiming(FITCC_ENV* env);
};
