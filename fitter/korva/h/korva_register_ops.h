#pragma once
// Register and netlist restructuring: the operations the flow driver calls
// or installs. Their full bodies grow with the restructuring operations;
// the contract (arguments, settings gates, results) is fixed here.
#include "fitcc_env.h"
#include "fsac_utilities.h"

class CMP_FACADE;

class KORVA_REGISTER_PACKER {
public:
    static bool do_packing(FITCC_ENV* env);
};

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

class KORVA_LUTRAM_CONVERSION_MGR {
public:
    explicit KORVA_LUTRAM_CONVERSION_MGR(FITCC_ENV* env);
    bool work();

private:
    FITCC_ENV* m_env;
    bool m_convert_at_plan;
};

class KORVA_CLKGATE_FANOUT_REWIRER_IMPL;

// Installed in the host at start-up, deleted through its virtual
// destructor at shutdown.
class KORVA_CLKGATE_FANOUT_REWIRER : public FMAIN_CLKGATE_FANOUT_REWIRER {
public:
    explicit KORVA_CLKGATE_FANOUT_REWIRER(FITCC_ENV* env);
    ~KORVA_CLKGATE_FANOUT_REWIRER() override;

private:
    KORVA_CLKGATE_FANOUT_REWIRER_IMPL* m_impl;
};

class KORVA_REGISTER_PACKER_OP_INTERFACE : public FSAC_FF_REGISTER_PACKER_OP_INTERFACE {
public:
    KORVA_REGISTER_PACKER_OP_INTERFACE();
    ~KORVA_REGISTER_PACKER_OP_INTERFACE() override;
};

class KORVA_RAM_ENABLE_CONVERSION_UTIL : public FSAC_RAM_ENABLE_CONVERSION_UTIL {
public:
    // Creates the utility and installs it in the host.
    static void create_utility();

private:
    KORVA_RAM_ENABLE_CONVERSION_UTIL();
};

class KORVA_RESYN_WRAPPER {
public:
    static bool run(CMP_FACADE* cmp, FITCC_ENV* env, bool forced);
};

class KORVA_PREFIT_NETLIST_CHECK_OP {
public:
    explicit KORVA_PREFIT_NETLIST_CHECK_OP(FITCC_ENV* env);
    ~KORVA_PREFIT_NETLIST_CHECK_OP();
    bool work();

private:
    FITCC_ENV* m_env;
};
