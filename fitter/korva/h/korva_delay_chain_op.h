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
class FITCC_TDC_UTILITY;
class FSAC_DELAY_CHAIN_UTIL_BODY;
class TDB_EDGE;
class TDB_NETLIST;
class TDB_NODE;
class TDC_ACCESSORIES;

// The kind of path an optimisation group works on, and so the chains the
// classification returns for an edge.
enum KORVA_OPT_ELEMENT_GROUP_TYPE : int {
    KORVA_OPT_ELEMENT_PIN_TO_CORE_DELAY_CHAIN = 0,
    KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN = 1,
    KORVA_OPT_ELEMENT_PLL_DELAY_CHAIN = 2,
    KORVA_OPT_ELEMENT_PLL_PHASE_SHIFT = 3,
};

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

    // One setting of a chain with its delays at the two model parameters:
    // 47 for pads that are not on the left or right edge, 46 for pads that
    // are. Signed, so the model's "no data" value stays what it is.
    struct DELAY_CHAIN_VALUE {
        uint32_t setting = 0;
        int32_t delay_param_47 = 0;
        int32_t delay_param_46 = 0;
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

    // ---- timing edges of IO paths and the chains that change them
    // Collects the pin-to-core and core-to-pin edges of the accessories'
    // timing netlist in edge-id order (the newer form skips edges without
    // slack) and, with `collect`, registers them for the next update.
    void init_tdb_edges_for_processing_new(TDC_ACCESSORIES* accessories, bool collect);
    void init_tdb_edges_for_processing(TDC_ACCESSORIES* accessories, bool collect);
    // Prunes the PLL edge maps and, with `collect`, registers their edges
    // after those of the last collection.
    void init_pll_tdb_edges_for_processing(TDC_ACCESSORIES* accessories, bool collect);
    void remove_invalid_relationships(bool phase_shift);
    void remove_invalid_atom(CDB_ATOM_NODE* atom);
    // The edge pointers found again from their ids after a rebuild.
    void rebuild_tdb_edges_for_processing();
    bool is_pin_to_core_new(const TDB_EDGE* edge) const;
    bool is_pin_to_core(const TDB_EDGE* edge) const;
    bool is_core_to_pin(const TDB_EDGE* edge) const;
    // The atom that carries a chain's setting for an edge, or null.
    CDB_ATOM_NODE* get_io_atom(const TDB_EDGE* edge, CGA_UINT_DATA_ENUM chain) const;
    void get_delay_chain_type_vec_new(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains, int group,
                                      bool* need_oe_offset, bool* is_oe_edge) const;
    void get_delay_chain_type_vec(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains, int group) const;
    void get_pin_to_core_delay_chain_type_vec_new(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains) const;
    void get_pin_to_core_delay_chain_type_vec(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains) const;
    void get_core_to_pin_delay_chain_type_vec(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains,
                                              bool* need_oe_offset, bool* is_oe_edge) const;
    // One chain, or NO_CHAIN.
    static constexpr CGA_UINT_DATA_ENUM NO_CHAIN = 0xFFFFFFFFu;
    CGA_UINT_DATA_ENUM get_pin_to_core_delay_chain_type(const TDB_EDGE* edge) const;
    CGA_UINT_DATA_ENUM get_core_to_pin_delay_chain_type(const TDB_EDGE* edge) const;
    static void get_pll_delay_chain_type_vec(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains);
    static void get_pll_phase_shift_type_vec(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains);
    bool is_clock_source(const TDB_NODE* node) const;
    bool is_clock_edge(const TDB_EDGE* edge) const;
    static bool is_desired_node(const TDB_NODE* node);

    const std::vector<TDB_EDGE*>& get_pin_to_core_edges() const { return m_pin_to_core_edges; }
    const std::vector<TDB_EDGE*>& get_core_to_pin_edges() const { return m_core_to_pin_edges; }
    const std::vector<int32_t>& get_pin_to_core_edge_ids() const { return m_pin_to_core_edge_ids; }
    const std::vector<int32_t>& get_core_to_pin_edge_ids() const { return m_core_to_pin_edge_ids; }
    const std::vector<TDB_EDGE*>& get_tdb_edges_to_update() const { return m_tdb_edges_to_update; }
    using PLL_EDGE_MAP = YTL_HASH_LITE<int, PLL_AFFECTED_TDB_EDGE>;
    PLL_EDGE_MAP& get_pll_delay_chain_edges() { return m_pll_delay_chain_edges; }
    PLL_EDGE_MAP& get_pll_phase_shift_edges() { return m_pll_phase_shift_edges; }

    // ---- resolution by estimated slack
    // Sets each pin's chains one at a time to balance the worst setup and
    // hold slack of its IO edges after a quick analysis.
    bool resolve_using_estimate_timing();
    // The same with the delays re-annotated first and each phase timed.
    bool resolve_using_timing_req();
    void build_auto_delay_chain_vec();
    DELAY_CHAIN_INFO* create_delay_chain_info_vec_element(CGA_UINT_DATA_ENUM chain);
    std::vector<DELAY_CHAIN_VALUE*> create_delay_chain_value_vec_element(CGA_UINT_DATA_ENUM chain);
    DELAY_CHAIN_VALUE* set_delay_value(CGA_UINT_DATA_ENUM chain, uint32_t setting);
    const DELAY_CHAIN_INFO* get_delay_chain_info(CGA_UINT_DATA_ENUM chain) const;
    int32_t get_dmf_value(CGA_UINT_DATA_ENUM chain, uint32_t setting, const CDB_ATOM_NODE* atom) const;
    bool collect_tsu_slack(const std::vector<TDB_EDGE*>& edges, int group);
    bool collect_th_slack(const std::vector<TDB_EDGE*>& edges, int group, bool lookup);
    uint32_t get_best_delay_chain_setting(const KORVA_SLACK_INFO* info);
    bool set_best_delay_chain_setting(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, uint32_t setting);
    bool process_delay_chain_setting();
    void update_slack_info(const CDB_ATOM_NODE* atom, KORVA_SLACK_INFO* info, int32_t delta);
    void update_slack_info_on_edge(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM related, const KORVA_SLACK_INFO* info,
                                   int32_t delta, bool same_path);
    void delete_slack_info_map();
    SLACK_INFO_MAP& get_slack_info_map() { return m_slack_info_map; }
    // The chain table (owned by the operation; a caller may add records).
    std::vector<DELAY_CHAIN_INFO*>& get_delay_chain_info_vec() { return m_delay_chain_info_vec; }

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
    // The timing netlist the edges point into: the one of the last
    // collection, else the current accessories'.
    const TDB_NETLIST* tdb_netlist() const;
    void collect_edges(TDC_ACCESSORIES* accessories, bool collect, bool newer);
    void register_edges(TDC_ACCESSORIES* accessories);
    // The strobe and data filter of both classification forms.
    void filter_strobe_and_data_pins(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains, bool newer) const;
    CGA_UINT_DATA_ENUM accept_chain(const TDB_EDGE* edge, CGA_UINT_DATA_ENUM chain) const;
    bool is_pin_to_core_impl(const TDB_EDGE* edge, bool newer) const;
    // The collection of one slack kind into m_slack_info_map.
    bool collect_slack(const std::vector<TDB_EDGE*>& edges, int group, bool setup, bool lookup);
    // Both analyses and the settings of one edge group.
    bool resolve_group(FITCC_TDC_UTILITY* tdc, const std::vector<TDB_EDGE*>& edges, int group, bool& recorded);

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
    TDB_NETLIST* m_tdb_netlist = nullptr;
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
