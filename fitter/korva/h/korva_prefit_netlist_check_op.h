#pragma once
// The prefit netlist check of placement pre-processing; its verdict goes
// to the debug channel.
class FITCC_ENV;

class KORVA_PREFIT_NETLIST_CHECK_OP {
public:
    explicit KORVA_PREFIT_NETLIST_CHECK_OP(FITCC_ENV* env);
    ~KORVA_PREFIT_NETLIST_CHECK_OP();
    bool work();

private:
    FITCC_ENV* m_env;
};
