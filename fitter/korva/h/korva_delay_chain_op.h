#pragma once
// The IO delay-chain operation of the flow: built on the stack with the
// fitter environment and driven one step at a time. It reads the user's
// chain assignments onto the pins, checks every setting against its
// chain's range and against the chains the pin uses, and hands the
// automatic optimisation the chain lists and timing edges it works on.
//
// Start here: work() runs one DELAY_CHAIN_STEP and posts the step's user
// messages; the steps' rules follow it in korva_delay_chain_op.cpp.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "cdb_atom_types.h"
#include "ytl_bool_vector_sys.h"
#include "ytl_hash_lite_sys.h"

class CDB_ATOM_NODE;
class CGA_INTERFACE;
class CUT_ATOM_IO;
class CUT_DELAY_CHAIN_UTIL;
class DEV_BASIC_INFO;
class DEV_PAD;
class FITCC_ENV;
class FITCC_MSGR;
class FSAC_DELAY_CHAIN_UTIL_BODY;
class TDB_EDGE;

// The worst slacks a chain of one pin sees, for the resolution by
// estimated slack; -2147483647 marks a slack without a value.
struct KORVA_SLACK_INFO {
    TDB_EDGE* setup_edge = nullptr;
    TDB_EDGE* hold_edge = nullptr;
    CGA_UINT_DATA_ENUM chain = 0;
    int32_t setup_slack = -2147483647;
    int32_t hold_slack = -2147483647;
};

// The order of (atom, chain) pairs: by atom id, then by the chain's
// priority, which puts chains 146, 147 and 145 before every other chain of
// the atom.
struct KORVA_ATOM_CHAIN_LESS {
    static int chain_priority(CGA_UINT_DATA_ENUM chain);
    bool operator()(const std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>& a,
                    const std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>& b) const;
};

class KORVA_DELAY_CHAIN_OP {
public:
    enum DELAY_CHAIN_STEP : int {
        DC_STEP_READ_USER_SETTINGS = 0,
        DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES = 1,
        DC_STEP_VALIDATE_CHAIN_TO_ITSELF = 2,
        DC_STEP_VALIDATE_CHAIN_TO_OTHERS = 3,
        DC_STEP_PACKAGE_SKEW_COMPENSATION = 4,
        DC_STEP_NETLIST_FLOW_LEGALITY_CHECK = 5,
        DC_STEP_PLL_BASIC_DELAY_CHAINS = 6,
        DC_STEP_AUTO_DELAY_CHAIN = 7,
        DC_STEP_RESOLVE_USING_ESTIMATE_TIMING = 8,
        DC_STEP_DUMP_ATOMS = 9,
    };

    // One setting of a chain with its delays at the two model parameters.
    struct DELAY_CHAIN_VALUE {
        uint32_t setting = 0;
        uint32_t delay_param_47 = 0;
        uint32_t delay_param_46 = 0;
    };
    // The settings a resolution may give one chain.
    struct DELAY_CHAIN_INFO {
        CGA_UINT_DATA_ENUM chain = 0;
        std::vector<DELAY_CHAIN_VALUE*> values; // owned
        ~DELAY_CHAIN_INFO();
    };
    // A timing edge that PLL chains or phase shifts affect, with the atoms
    // behind it and each one's relationship (-1 once no longer valid).
    struct PLL_AFFECTED_TDB_EDGE {
        TDB_EDGE* edge = nullptr;
        std::vector<CDB_ATOM_NODE*> atoms;
        std::vector<int32_t> relationships;
    };
    using ATOM_CHAIN = std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>;
    using SLACK_INFO_MAP = std::map<ATOM_CHAIN, KORVA_SLACK_INFO*, KORVA_ATOM_CHAIN_LESS>;

    explicit KORVA_DELAY_CHAIN_OP(FITCC_ENV* env);
    ~KORVA_DELAY_CHAIN_OP();
    KORVA_DELAY_CHAIN_OP(const KORVA_DELAY_CHAIN_OP&) = delete;
    KORVA_DELAY_CHAIN_OP& operator=(const KORVA_DELAY_CHAIN_OP&) = delete;

    // Runs one step and posts the messages it queued; true for success.
    // A step outside 0 to 9 is an internal error.
    bool work(DELAY_CHAIN_STEP step);

    // Reads every pin's chain assignments; always true.
    bool read_user_setting(bool issue_messages);
    // Checks every setting against its chain's range, and against the
    // chains the pin uses. Warning mode mends what it finds; error mode
    // reports it and changes nothing. True when nothing failed.
    bool validate_chain_to_itself(bool error_mode);
    bool validate_chain_to_others(bool error_mode);
    // Both checks in error mode.
    bool do_netlist_flow_legality_check();
    bool validate_single_delay_chain_assignment(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, uint32_t value,
                                                bool apply_if_legal, bool error_mode, bool issue_message);

    bool is_legal_value_for_chain(CGA_UINT_DATA_ENUM chain, uint32_t value, bool flag) const;
    bool is_valid_atom_delay_chain_pair(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    bool is_delay_chain_used(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom, bool flag = false) const;
    bool has_user_option(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    uint32_t get_default_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    uint32_t get_delay_chain_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const;
    void set_delay_chain(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, int32_t value);

    void issue_delay_type_error_message(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom);
    void issue_delay_type_warning_message(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom);
    void issue_delay_value_error_message(CGA_UINT_DATA_ENUM chain, uint32_t value, const CDB_ATOM_NODE* atom);
    void issue_delay_value_warning_message(CGA_UINT_DATA_ENUM chain, uint32_t value, const CDB_ATOM_NODE* atom);

    bool is_dq(const CDB_ATOM_NODE* atom) const;
    bool is_dqs(const CDB_ATOM_NODE* atom) const;
    bool is_horizontal_pad(const CDB_ATOM_NODE* atom) const;
    bool is_vertical_pad(const CDB_ATOM_NODE* atom) const;
    void init_bool_atom_is_dqs_vec();
    bool perform_package_skew_compensation();
    void dump_atoms();

    // What the automatic optimisation reads.
    FITCC_ENV* get_env() const { return m_env; }
    FITCC_MSGR* get_msgr() const { return m_msgr; }
    int get_family() const { return m_family; }
    int get_base_family() const { return m_base_family; }
    int get_speed_grade() const { return m_speed_grade; }
    const std::vector<CGA_UINT_DATA_ENUM>& get_user_delay_types() const { return m_user_delay_types; }
    const std::vector<CGA_UINT_DATA_ENUM>& get_auto_delay_types() const { return m_auto_delay_types; }
    const std::vector<CGA_UINT_DATA_ENUM>& get_all_delay_types() const { return m_all_delay_types; }
    FSAC_DELAY_CHAIN_UTIL_BODY* get_delay_chain_util() const { return m_delay_chain_util; }
    CUT_DELAY_CHAIN_UTIL* get_cut_delay_chain_util() const { return m_cut_delay_chain_util; }
    CUT_ATOM_IO* get_cut_atom_io_util() const { return m_cut_atom_io_util; }
    bool has_new_io_timing_nodes() const { return m_has_new_io_timing_nodes; }
    bool print_debug_msg() const { return m_print_debug_msg; }
    bool has_pad_to_register_pair() const { return m_has_pad_to_register_pair; }
    bool auto_pll_delay_chain() const { return m_auto_pll_delay_chain; }
    bool auto_pll_phase_shift() const { return m_auto_pll_phase_shift; }

private:
    bool run_step(DELAY_CHAIN_STEP step);
    void build_chain_lists();
    // The pad of an atom's exactly locked location, or null.
    const DEV_PAD* locked_pad(const CDB_ATOM_NODE* atom) const;
    // Whether an atom's pad lies on the left or right (HORIZONTAL) or the
    // bottom or top (VERTICAL) edge: by its placed pad, the pad it is locked
    // to, or the edge its region touches.
    enum class PAD_AXIS { HORIZONTAL, VERTICAL };
    bool is_pad_on_axis(const CDB_ATOM_NODE* atom, PAD_AXIS axis) const;
    void set_chain_bool(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, bool value);

    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr;
    const DEV_BASIC_INFO* m_dev_basic_info;
    int m_family;
    int m_base_family;
    int m_speed_grade;
    CUT_ATOM_IO* m_cut_atom_io_util;
    FSAC_DELAY_CHAIN_UTIL_BODY* m_delay_chain_util;
    CUT_DELAY_CHAIN_UTIL* m_cut_delay_chain_util;
    CGA_INTERFACE* m_cga;
    SLACK_INFO_MAP m_slack_info_map;
    std::vector<DELAY_CHAIN_INFO*> m_delay_chain_info_vec;
    std::vector<CGA_UINT_DATA_ENUM> m_user_delay_types;
    std::vector<CGA_UINT_DATA_ENUM> m_auto_delay_types;
    std::vector<CGA_UINT_DATA_ENUM> m_all_delay_types;
    std::vector<TDB_EDGE*> m_tdb_edges_to_update;
    std::vector<TDB_EDGE*> m_pin_to_core_edges;
    std::vector<TDB_EDGE*> m_core_to_pin_edges;
    std::vector<int32_t> m_pin_to_core_edge_ids;
    std::vector<int32_t> m_core_to_pin_edge_ids;
    YTL_BOOL_VECTOR m_atom_is_dqs;
    YTL_HASH_LITE<int, PLL_AFFECTED_TDB_EDGE> m_pll_delay_chain_edges;
    YTL_HASH_LITE<int, PLL_AFFECTED_TDB_EDGE> m_pll_phase_shift_edges;
    bool m_has_new_io_timing_nodes;
    bool m_print_debug_msg;
    bool m_dev_bool_105;
    bool m_dev_bool_114;
    bool m_has_pad_to_register_pair;
    bool m_dev_bool_154;
    bool m_auto_pll_delay_chain;
    bool m_auto_pll_phase_shift;
};

// The display name of a chain code ("Illegal" for a code without one).
const char* korva_get_delay_chain_string(CGA_UINT_DATA_ENUM chain);
