#pragma once
// The retiming entry points the flow driver calls (early retiming,
// depopulation into pipeline-register sites and repopulation after
// routing) and the dedicated depopulation of periphery-core transfers.
class CMP_FACADE;
class FITCC_ENV;

class KORVA_RETIMER {
public:
    static bool force_depop_ffs_for_tepi(FITCC_ENV* env);
    static bool generate_plexa_reg_restriction_report(FITCC_ENV* env);
    static bool dedicated_depop_repop_for_p2c2p_tepi(FITCC_ENV* env);
    static bool run_prefit_early_retiming_flow(FITCC_ENV* env);
    static bool depopulate_netlist_for_retiming_flow(CMP_FACADE* cmp, FITCC_ENV* env);
    static void retimer_merge_tepis(FITCC_ENV* env);
    static bool retimer_prep_update_netlist_for_depopulation(bool after_routing, FITCC_ENV* env);
};

class KORVA_DEDICATED_REPOPULATION_MGR {
public:
    explicit KORVA_DEDICATED_REPOPULATION_MGR(FITCC_ENV* env) : m_env(env) {}
    bool work();

private:
    FITCC_ENV* m_env;
};
