#pragma once
// Timing-driven resynthesis of placed or unplaced logic: the gate that
// decides whether the host's resynthesis engine runs (KORVA_RESYN_WRAPPER),
// and one run of it with its timing data (KORVA_RESYN): interconnect
// delays estimated for the engine, clock skews kept across its changes,
// the fit information it must respect and the timing state it leaves.
//
// Start here: KORVA_RESYN_WRAPPER::run, then KORVA_RESYN::resynthesize_netlist.
#include <cstdint>
#include <string>
#include <vector>
#include "host_api.h"
#include "watm_env.h"
#include "ytl_hash_lite_sys.h"

class CMP_FACADE;
class FITCC_ENV;
class FITCC_TDC_UTILITY;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class AMM_ATOM_MOD_UTILITY;
class TDC_ACCESSORIES;
class CSU_TABLE_TIMING_MODEL;
class PTI_DEM;
class TRZ_FACADE;
class TDB_EDGE;

// The four delays of one timing edge, in TDB_EDGE::get_4_delays order.
struct KORVA_RESYN_DELAY_STRUCT {
    int32_t delays[4] = {0, 0, 0, 0};
};
// Register clock input -> the delays of its clock edge.
using KORVA_RESYN_SKEW_TABLE = YTL_HASH_LITE<CDB_ATOM_ITERM*, KORVA_RESYN_DELAY_STRUCT>;

class FITTER_EXPORT KORVA_RESYN_WRAPPER {
public:
    // Decides whether resynthesis or a timing-only analysis runs and runs
    // it; false only when the run itself fails.
    static bool run(CMP_FACADE* cmp, FITCC_ENV* env, bool forced);
    // True at the first combinational cell or register placed in x and y.
    static bool is_netlist_placed(CDB_ATOM_NETLIST* netlist);
    // Unplaces every atom with both coordinates set (unless kept by setting).
    static void clear_placement(CDB_ATOM_NETLIST* netlist);
};

class FITTER_EXPORT KORVA_RESYN {
public:
    KORVA_RESYN(CMP_FACADE* cmp, FITCC_ENV* env, bool physical);
    ~KORVA_RESYN();
    KORVA_RESYN(const KORVA_RESYN&) = delete;
    KORVA_RESYN& operator=(const KORVA_RESYN&) = delete;

    bool resynthesize_netlist();
    bool run_timing_analysis_only();
    void get_atom_fit_info(WATM_FIT_INFO_TABLE* fit, const KORVA_RESYN_SKEW_TABLE* skews);
    void insert_atoms(std::vector<CDB_ATOM_NODE*>* atoms);
    void delete_atoms(std::vector<CDB_ATOM_NODE*>* atoms);

    // Timing data of the engine.
    int get_ic_delay(CDB_ATOM_ITERM* iterm, int* physical_count, int* table_count);
    void set_or_reset_ic_delays(bool set, bool reset_globals);
    FITCC_TDC_UTILITY* create_timing(bool keep);
    void remove_timing();
    void remove_racad_timing();
    KORVA_RESYN_SKEW_TABLE* get_skews();
    bool set_or_reset_skews(KORVA_RESYN_SKEW_TABLE* skews, bool reset);
    void clear_timing(KORVA_RESYN_SKEW_TABLE* skews);
    bool perform_timing_analysis(FITCC_TDC_UTILITY* tdc, const std::string& name, KORVA_RESYN_SKEW_TABLE* skews,
                                 bool reset_globals);

    bool is_physical() const { return m_dem != nullptr && m_trz != nullptr; }
    bool is_racad() const { return m_racad; }
    const std::string& get_sta_command() const { return m_sta_cmd; }

private:
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    CMP_FACADE* m_cmp = nullptr;
    FITCC_ENV* m_env = nullptr;
    AMM_ATOM_MOD_UTILITY* m_amu = nullptr;
    TDC_ACCESSORIES* m_tdc_accessories = nullptr;
    CSU_TABLE_TIMING_MODEL* m_table_model = nullptr;
    bool m_racad = false;
    PTI_DEM* m_dem = nullptr;
    TRZ_FACADE* m_trz = nullptr;
    std::string m_sta_cmd;
    bool m_watm_debug = false;
};

FITTER_EXPORT bool korva_can_use_physical_delays(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink, int sx, int sy, int dx,
                                            int dy);
FITTER_EXPORT CDB_ATOM_ITERM* get_tdb_edge_iterm(TDB_EDGE* edge);
FITTER_EXPORT bool is_global_iterm(CDB_ATOM_ITERM* iterm);
FITTER_EXPORT std::string get_tdb_edge_string(TDB_EDGE* edge);
FITTER_EXPORT std::string korva_get_iterm_string(CDB_ATOM_ITERM* iterm);
FITTER_EXPORT std::string korva_get_oterm_string(CDB_ATOM_OTERM* oterm);
FITTER_EXPORT std::string korva_get_synth_dump_path();
