#pragma once
// The host's RAM netlist operations of placement pre-processing, and its
// prefit lcell legality check. Each is built with the fitter environment,
// run once and destroyed.
//
// FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP ties every address input of a
// RAM or LUTRAM that nothing drives to ground, so the unused address
// lines read as 0. FSAC_RAM_DUP_DATA_OP is where the host duplicates RAM
// data signals shared between ports; the stand-in's RAM blocks take every
// data bit on their own input, so there is nothing to duplicate and it
// answers true. FITCC_CHECK_LCELL_LEGALITY_OP checks every combinational
// cell: a LUT input that is used by its mask must be connected.
//
// Each work journals "<CLASS>::<op>(...)" and fails by fault injection
// under that name. Edits go through the atom-modification utility the
// operation owns, so an active change engine can undo them.
#include <memory>
#include "host_api.h"

class FITCC_ENV;
class AMM_ATOM_MOD_UTILITY;

class HOST_API FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP {
public:
    explicit FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP(FITCC_ENV* env);
    virtual ~FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP();
    FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP(const FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP&) = delete;
    FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP& operator=(const FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP&) = delete;
    bool work();
    // Address inputs tied to ground by the last work().
    int get_num_grounded() const { return m_grounded; }

private:
    FITCC_ENV* m_env;
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> m_amu;
    int m_grounded = 0;
};

class HOST_API FSAC_RAM_DUP_DATA_OP {
public:
    explicit FSAC_RAM_DUP_DATA_OP(FITCC_ENV* env);
    ~FSAC_RAM_DUP_DATA_OP();
    FSAC_RAM_DUP_DATA_OP(const FSAC_RAM_DUP_DATA_OP&) = delete;
    FSAC_RAM_DUP_DATA_OP& operator=(const FSAC_RAM_DUP_DATA_OP&) = delete;
    bool work();

private:
    FITCC_ENV* m_env;
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> m_amu;
};

class HOST_API FITCC_CHECK_LCELL_LEGALITY_OP {
public:
    explicit FITCC_CHECK_LCELL_LEGALITY_OP(FITCC_ENV* env) : m_env(env) {}
    bool check_netlist_lcells_prefit();

private:
    FITCC_ENV* m_env;
};
