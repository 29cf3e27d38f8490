#pragma once
// The sign extension of signed DSP inputs in placement pre-processing: a
// signed data input narrower than its port repeats its sign bit up to the
// port's natural width (and the scan chain it feeds is widened with it);
// a 27x27 block's second coefficient select follows its first. Built on
// the stack with the fitter environment, run once and destroyed.
#include <map>
#include <vector>
#include "cdb_atom_netlist_sys.h"

class FITCC_ENV;
class FITCC_MSGR;
class CGA_INTERFACE;
class AMM_ATOM_MOD_UTILITY;
class CUT_MAC_UNIFIED_UTIL;

class KORVA_MAC_SIGN_EXTENSION {
public:
    explicit KORVA_MAC_SIGN_EXTENSION(FITCC_ENV* env);
    ~KORVA_MAC_SIGN_EXTENSION();
    KORVA_MAC_SIGN_EXTENSION(const KORVA_MAC_SIGN_EXTENSION&) = delete;
    KORVA_MAC_SIGN_EXTENSION& operator=(const KORVA_MAC_SIGN_EXTENSION&) = delete;

    // True when every MAC was handled; stops at the first MAC that fails.
    // Posts what its messenger gathered either way.
    bool work();

    bool perform_sign_extension(CDB_ATOM_NODE* mac);
    const std::vector<DB_INPUT_PORT_TYPE>& get_extension_ports(CDB_MAC_MODE_ENUM mode) const;
    // `last_index` is the port's natural width - 1.
    bool sign_extend_port(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, unsigned short last_index);
    bool widen_scan_chain(CDB_ATOM_NODE* mac, unsigned short first_index, unsigned short last_index);
    bool is_output_port_connected(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port);
    bool perform_duplication_coeff_select(CDB_ATOM_NODE* mac);

    // Per mode: MACs examined and ports extended (read after work()).
    const std::map<int, int>& get_mac_counts() const { return m_num_macs; }
    const std::map<int, int>& get_sign_extended_counts() const { return m_num_sign_extended; }

private:
    // Connects `term` of the MAC's port to what `model` reads (its driver
    // or tie, with its inversion).
    bool copy_iterm(CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, unsigned short term, const CDB_ATOM_ITERM* model);
    bool param_set(const CDB_ATOM_NODE* mac, CGA_BOOL_DATA_ENUM param) const;

    bool m_debug;
    // Ordered by mode, so the summary lists modes ascending; a mode the
    // host has no name for is counted like any other.
    std::map<int, int> m_num_macs;
    std::map<int, int> m_num_sign_extended;
    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr;
    CGA_INTERFACE* m_cga_interface;
    AMM_ATOM_MOD_UTILITY* m_atom_mod_util;
    CUT_MAC_UNIFIED_UTIL* m_mac_util;
    int m_family;
    std::vector<DB_INPUT_PORT_TYPE> m_ten_ports;
    std::vector<DB_INPUT_PORT_TYPE> m_six_ports;
    std::vector<DB_INPUT_PORT_TYPE> m_three_ports;
};
