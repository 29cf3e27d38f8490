// The IO delay-chain operation: one step per call of work, each step's
// user messages posted when it is over.
//
// A pin's chain settings live on its pad atom. Reading the user settings
// writes each assigned value (or the chain's default where the user gave
// none) onto the pin; the validations then check every setting against the
// chain's range and against the chains the pin's direction uses. In
// warning mode they mend what they find (the default, or 0) and warn when
// the value was the user's; in error mode they report it and change
// nothing.
#include "h/korva_delay_chain_op.h"

#include <string>

#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_dumper.h"
#include "cut_delay_chain_util.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "fio_path.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fitter_files.h"
#include "fitter_notice.h"
#include "fitter_profile_bins.h"
#include "fsac_utilities.h"
#include "h/korva_auto_delay_chain_op.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Read once when the library loads; later changes are not seen.
const bool l_enable_tamk_io_delay_chain = cfg_is_on("enable_tamk_io_delay_chain", true);

constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_CORE_1 = 13;
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_INPUT_REGISTER = 15;
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_INPUT_REGISTER_PAIR = 294;
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_DDIO_REGISTER = 296;
constexpr CGA_UINT_DATA_ENUM CHAIN_PLL_PHASE_SHIFT = 418;

// The option holder of a pin that is not an IO pad.
constexpr DB_OUTPUT_PORT_TYPE PIN_OPTION_PORT = static_cast<DB_OUTPUT_PORT_TYPE>(7);

bool device_bool(const DEV_BASIC_INFO* info, int index)
{
    return info && info->is_valid_bool_enum(index) && info->get_bool_data(index);
}

std::string pin_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

// Pads of one family keep either the single-register chain or the
// register-pair chains.
bool skipped_by_register_pair_rule(CGA_UINT_DATA_ENUM chain, bool has_pair)
{
    if (has_pair) return chain == CHAIN_PAD_TO_INPUT_REGISTER;
    return chain == CHAIN_PAD_TO_INPUT_REGISTER_PAIR || chain == CHAIN_PAD_TO_DDIO_REGISTER;
}

bool contains(const std::vector<CGA_UINT_DATA_ENUM>& list, CGA_UINT_DATA_ENUM chain)
{
    for (CGA_UINT_DATA_ENUM c : list)
        if (c == chain) return true;
    return false;
}

// The chains of the newer IO encoding, which no display name covers.
bool is_newer_io_chain(CGA_UINT_DATA_ENUM chain)
{
    return chain == 430 || chain == 431 || (chain >= 446 && chain <= 449);
}

bool is_pll_chain_code(CGA_UINT_DATA_ENUM chain) { return chain >= 414 && chain <= 418; }

} // namespace

// ---- chain names and pair order ---------------------------------------------------------

const char* korva_get_delay_chain_string(CGA_UINT_DATA_ENUM chain)
{
    switch (chain) {
    case 12: return "Pad to Core 0";
    case 13: return "Pad to Core 1";
    case 14: return "TCO Chain";
    case 15: return "Pad to Input Register";
    case 16: return "TCOE Chain";
    case 17: return "DQS Local Clock Delay Chain";
    case 18: return "NDQS Local Clock Delay Chain";
    case 19: return "DQS Out Delay Chain";
    case 144: return "D1 Delay Chain";
    case 145: return "D2 Delay Chain";
    case 146: return "D3_0 Delay Chain";
    case 147: return "D3_1 Delay Chain 1";
    case 148: return "T4 (DDIO_MUX) Delay Chain";
    case 149: return "D4 Delay Chain";
    case 150: return "T8_0 (DQS) Delay Chain";
    case 151: return "T8_1 (NDQS) Delay Chain";
    case 152: return "D5 Delay Chain";
    case 153: return "D6 Delay Chain";
    case 154: return "D5_OCT Delay Chain";
    case 155: return "D6_OCT Delay Chain";
    case 156: return "T11 (Postamble) Delay Chain";
    case 157: return "T11_0 (Postamble Gating) Delay Chain";
    case 158: return "T11_1 (Postamble Ungating) Delay Chain";
    case 294: return "Pad to Input Register";
    case 295: return "DQS Enable Delay Chain";
    case 296: return "Pad to DDIO Register";
    case 298: return "D5_OE Delay Chain";
    case 299: return "D6_OE Delay Chain";
    case 300: return "D1 Fine Delay Chain";
    case 301: return "D6 Fine Delay Chain";
    case 302: return "T11 (Postamble) Fine Delay Chain";
    case 303: return "D6_OE Fine Delay Chain";
    case 304: return "D4 Fine Delay Chain";
    case 305: return "D5 Fine Delay Chain";
    default: return "Illegal";
    }
}

int KORVA_ATOM_CHAIN_LESS::chain_priority(CGA_UINT_DATA_ENUM chain)
{
    // D3_0, D3_1 and D2 come before D1 and every higher code.
    switch (chain) {
    case 146: return 141;
    case 147: return 142;
    case 145: return 143;
    default: return static_cast<int>(chain);
    }
}

bool KORVA_ATOM_CHAIN_LESS::operator()(const std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>& a,
                                       const std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>& b) const
{
    const uint32_t ia = a.first ? a.first->get_id() : 0;
    const uint32_t ib = b.first ? b.first->get_id() : 0;
    if (ia != ib) return ia < ib;
    return chain_priority(a.second) < chain_priority(b.second);
}

KORVA_DELAY_CHAIN_OP::DELAY_CHAIN_INFO::~DELAY_CHAIN_INFO()
{
    for (DELAY_CHAIN_VALUE* v : values) delete v;
}

// ---- construction ------------------------------------------------------------------------

KORVA_DELAY_CHAIN_OP::KORVA_DELAY_CHAIN_OP(FITCC_ENV* env)
    : m_env(env), m_msgr(new FITCC_MSGR(env)), m_dev_basic_info(nullptr), m_family(0), m_base_family(0),
      m_speed_grade(0), m_cut_atom_io_util(nullptr), m_delay_chain_util(nullptr), m_cut_delay_chain_util(nullptr),
      m_cga(nullptr), m_has_new_io_timing_nodes(false), m_print_debug_msg(false), m_dev_bool_105(false),
      m_dev_bool_114(false), m_has_pad_to_register_pair(false), m_dev_bool_154(false),
      m_auto_pll_delay_chain(false), m_auto_pll_phase_shift(false)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    m_dev_basic_info = device ? device->get_basic_info() : nullptr;
    INTERNAL_CHECK(m_dev_basic_info != nullptr, "m_dev_basic_info != NULL", "KORVA");

    const DEV_FAMILY_ENUM family = m_dev_basic_info->get_family_enum();
    const DEV_FAMILY_ENUM base_family = DEV_FAMILY_MANAGER::get_base_family_enum(family);
    m_family = family;
    m_base_family = base_family;
    m_speed_grade = DEV_PART_MANAGER::get_speed_of(m_dev_basic_info->get_part_enum());
    m_dev_bool_154 = device_bool(m_dev_basic_info, DEV_BOOL_TEPI_ROUTING);
    m_auto_pll_delay_chain = cfg_is_on("korva_auto_pll_delay_chain", false);
    m_auto_pll_phase_shift = cfg_is_on("korva_auto_pll_phase_shift", false);

    cga_init_for(m_family);
    m_cga = cga_current_interface();

    if (CUT_ATOM_IO::is_available(base_family)) {
        m_cut_atom_io_util = CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), base_family, false);
        INTERNAL_CHECK(m_cut_atom_io_util != nullptr, "m_cut_atom_io_util != NULL", "KORVA");
    }
    m_delay_chain_util = new FSAC_DELAY_CHAIN_UTIL_BODY(family);
    m_cut_delay_chain_util = CUT_DELAY_CHAIN_UTIL::create_util(MEM_MANAGER::get_default_segment(), family);

    init_bool_atom_is_dqs_vec();
    if (m_env) m_env->get_atom_mod_drc()->refresh_if_necessary(m_env->get_tdc_utility_ptr());

    m_print_debug_msg = cfg_is_on("korva_print_auto_delay_chain_debug_msg", false);
    m_has_new_io_timing_nodes = device_bool(m_dev_basic_info, DEV_BOOL_NEW_IO_TIMING_NODES);
    m_dev_bool_105 = device_bool(m_dev_basic_info, DEV_BOOL_IO_REGISTER_PACKING);
    m_dev_bool_114 = device_bool(m_dev_basic_info, DEV_BOOL_PIN_TO_CORE_CHAINS);
    m_has_pad_to_register_pair = device_bool(m_dev_basic_info, DEV_BOOL_PAD_TO_REGISTER_PAIR);

    build_chain_lists();
}

void KORVA_DELAY_CHAIN_OP::build_chain_lists()
{
    const CGA_UINT_DATA_ENUM* user = m_cut_delay_chain_util->get_user_delay_chain_list();
    for (int i = 0; i < m_cut_delay_chain_util->get_num_user_delay_chains(); ++i) {
        const CGA_UINT_DATA_ENUM chain = user[i];
        if (skipped_by_register_pair_rule(chain, m_has_pad_to_register_pair)) continue;
        if (!device_bool(m_dev_basic_info, CUT_ATOM_IO::get_delay_chain_dev_bool_enum(chain))) continue;
        m_user_delay_types.push_back(chain);
        m_all_delay_types.push_back(chain);
    }
    const bool several_pad_to_core =
        CUT_ATOM_IO::get_max_pad_to_core_delay_chains(static_cast<DEV_FAMILY_ENUM>(m_family)) > 1;
    const CGA_UINT_DATA_ENUM* automatic = m_cut_delay_chain_util->get_auto_delay_chain_list();
    for (int i = 0; i < m_cut_delay_chain_util->get_num_auto_delay_chains(); ++i) {
        const CGA_UINT_DATA_ENUM chain = automatic[i];
        if (skipped_by_register_pair_rule(chain, m_has_pad_to_register_pair)) continue;
        bool take = device_bool(m_dev_basic_info, CUT_ATOM_IO::get_delay_chain_dev_bool_enum(chain));
        // The second pad-to-core chain only counts where a pin can put both
        // in series.
        if (chain == CHAIN_PAD_TO_CORE_1) take = take && several_pad_to_core;
        if (!take) take = FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(chain);
        if (!take) continue;
        m_auto_delay_types.push_back(chain);
        if (!contains(m_all_delay_types, chain)) m_all_delay_types.push_back(chain);
    }
}

KORVA_DELAY_CHAIN_OP::~KORVA_DELAY_CHAIN_OP()
{
    delete m_cut_atom_io_util;
    m_cut_atom_io_util = nullptr;
    delete m_msgr;
    m_msgr = nullptr;
    delete m_delay_chain_util;
    m_delay_chain_util = nullptr;
    delete m_cut_delay_chain_util;
    m_cut_delay_chain_util = nullptr;
    for (DELAY_CHAIN_INFO* info : m_delay_chain_info_vec) delete info;
    m_delay_chain_info_vec.clear();
    for (auto& entry : m_slack_info_map) delete entry.second;
    m_slack_info_map.clear();
}

// ---- steps ---------------------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::work(DELAY_CHAIN_STEP step)
{
    FITTER_PROFILE_BIN(bin, "Delay Chain Operations");
    if (m_family == DEV_FAMILY_GORSEL && !l_enable_tamk_io_delay_chain) {
        FITTER_ONE_TIME_NOTICE("korva", 0, "Gorsel Delay Chain Support");
        return true;
    }
    if (static_cast<int>(step) < DC_STEP_READ_USER_SETTINGS || static_cast<int>(step) > DC_STEP_DUMP_ATOMS)
        INTERNAL_FAIL("Delay Chain step not defined", "KORVA");

    const bool ok = run_step(step);
    m_msgr->post();
    msg_vdebug_impl(MSG_D_LEVEL_2, ok ? "            * SUCCESS *" : "            !!!FAILED!!!");
    return ok;
}

bool KORVA_DELAY_CHAIN_OP::run_step(DELAY_CHAIN_STEP step)
{
    switch (step) {
    case DC_STEP_READ_USER_SETTINGS:
    case DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES:
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Read User Info........");
        return read_user_setting(step == DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES);
    case DC_STEP_VALIDATE_CHAIN_TO_ITSELF: {
        const bool ok = validate_chain_to_itself(false);
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Validate Chain Info........");
        return ok;
    }
    case DC_STEP_VALIDATE_CHAIN_TO_OTHERS: {
        const bool ok = validate_chain_to_others(false);
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Validate to Other Assignments........");
        return ok;
    }
    case DC_STEP_PACKAGE_SKEW_COMPENSATION:
        if ((m_family == 7 || m_family == 39 || m_family == 64) &&
            !cfg_is_on("korva_bypass_package_skew_compensation", false))
            perform_package_skew_compensation();
        return true;
    case DC_STEP_NETLIST_FLOW_LEGALITY_CHECK:
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Netlist Flow Legality Check........");
        return do_netlist_flow_legality_check();
    case DC_STEP_PLL_BASIC_DELAY_CHAINS:
        if (m_family == 8 || m_family == 9 || m_family == 19 || m_family == 61)
            (void)cfg_is_on("korva_set_pll_basic_delay_chains", true);
        return true;
    case DC_STEP_AUTO_DELAY_CHAIN: {
        if (!device_bool(m_dev_basic_info, DEV_BOOL_AUTO_DELAY_CHAINS)) return true;
        init_bool_atom_is_dqs_vec();
        KORVA_AUTO_DELAY_CHAIN_OP op(m_env, this);
        return op.work_new();
    }
    case DC_STEP_RESOLVE_USING_ESTIMATE_TIMING:
        // The resolution by estimated slack is not built yet; nothing is
        // changed, so the step succeeds.
        return true;
    case DC_STEP_DUMP_ATOMS:
        dump_atoms();
        return true;
    }
    return true;
}

// ---- user settings -----------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::read_user_setting(bool issue_messages)
{
    CDB_ATOM_NETLIST* atom_netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    INTERNAL_CHECK(atom_netlist != nullptr, "atom_netlist != 0", "KORVA");
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();

    for (CDB_ATOM_NODE* atom : atom_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_pin()) continue;
        const CDB_ATOM_OTERM* acf_oterm =
            atom->get_output_term_by_type(atom->is_io_pad() ? DB_OPORT_PADIO : PIN_OPTION_PORT, 0);
        INTERNAL_CHECK(acf_oterm != nullptr, "acf_oterm != 0", "KORVA");
        const HDB_INSTANCE_NAME* iname = acf_oterm->get_instance_name();
        INTERNAL_CHECK(iname != nullptr, "iname != 0", "KORVA");
        if (!drc->atom_mod_allowed_for_operation(atom->get_id(), AMM_ATOM_MOD_OP_DELAY_CHAIN, nullptr, nullptr,
                                                 nullptr, false))
            continue;

        for (CGA_UINT_DATA_ENUM chain : m_user_delay_types) {
            const uint32_t default_setting = get_default_setting(atom, chain);
            const ACF_VARIABLE_TYPE_ENUM variable = CUT_ATOM_IO::get_delay_chain_acf_variable(chain);
            const ACF_VALUE_TYPE_ENUM type = acf_get_value_type(variable);
            const HDB_OPTION* option = nullptr;
            uint32_t value = 0;
            if (type == ACF_VALUE_TYPE_BOOLEAN) {
                const auto* o = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>::get_single_option(
                    iname, variable, true);
                if (o) value = o->get_value() ? 1 : 0;
                option = o;
            } else if (type == ACF_VALUE_TYPE_INTEGER) {
                const auto* o = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_INTEGER, ACF_VALUE_TYPE_NONE>::get_single_option(
                    iname, variable, true);
                if (o) value = static_cast<uint32_t>(o->get_value());
                option = o;
            }
            if (option) {
                if (validate_single_delay_chain_assignment(atom, chain, value, true, false, issue_messages))
                    option->get_assignment()->set_flag(14);
            } else if (is_delay_chain_used(chain, atom)) {
                set_delay_chain(atom, chain, static_cast<int32_t>(default_setting));
            }
        }
        m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
    }
    return true;
}

bool KORVA_DELAY_CHAIN_OP::validate_single_delay_chain_assignment(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain,
                                                                  uint32_t value, bool apply_if_legal,
                                                                  bool error_mode, bool issue_message)
{
    if (is_legal_value_for_chain(chain, value, false)) {
        if (apply_if_legal) {
            set_delay_chain(atom, chain, static_cast<int32_t>(value));
            set_chain_bool(atom, chain, true);
        }
        return true;
    }
    if (error_mode) {
        if (issue_message) issue_delay_value_error_message(chain, value, atom);
        return false;
    }
    if (issue_message && has_user_option(atom, chain)) issue_delay_value_warning_message(chain, value, atom);
    set_chain_bool(atom, chain, false);
    set_delay_chain(atom, chain, static_cast<int32_t>(get_default_setting(atom, chain)));
    return true;
}

// ---- validation ----------------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::validate_chain_to_itself(bool error_mode)
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    INTERNAL_CHECK(design != nullptr, "design != NULL", "KORVA");
    bool ok = true;
    const uint32_t max_id = design->get_max_atom_id(false);
    for (uint32_t id = 0; id <= max_id; ++id) {
        // Free ids have no atom to check.
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (!atom) continue;
        for (CGA_UINT_DATA_ENUM chain : m_all_delay_types) {
            if (!is_valid_atom_delay_chain_pair(atom, chain) || chain == CHAIN_PLL_PHASE_SHIFT) continue;
            if (!validate_single_delay_chain_assignment(atom, chain, get_delay_chain_setting(atom, chain), false,
                                                        error_mode, true))
                ok = false;
        }
    }
    return ok;
}

bool KORVA_DELAY_CHAIN_OP::validate_chain_to_others(bool error_mode)
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    INTERNAL_CHECK(design != nullptr, "design != NULL", "KORVA");
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    const uint32_t max_id = design->get_max_atom_id(false);
    for (uint32_t id = 0; id <= max_id; ++id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (!atom) continue;
        if (!drc->atom_mod_allowed_for_operation(id, AMM_ATOM_MOD_OP_DELAY_CHAIN, nullptr, nullptr, nullptr, false))
            continue;
        bool failed = false;
        for (CGA_UINT_DATA_ENUM chain : m_all_delay_types) {
            if (!is_valid_atom_delay_chain_pair(atom, chain)) continue;
            if (get_delay_chain_setting(atom, chain) == 0 || is_delay_chain_used(chain, atom)) continue;
            if (error_mode) {
                issue_delay_type_error_message(chain, atom);
                failed = true;
            } else {
                if (has_user_option(atom, chain)) issue_delay_type_warning_message(chain, atom);
                set_chain_bool(atom, chain, false);
                set_delay_chain(atom, chain, 0);
            }
        }
        // Every chain of the first failing atom is reported.
        if (failed) return false;
    }
    return true;
}

bool KORVA_DELAY_CHAIN_OP::do_netlist_flow_legality_check()
{
    return validate_chain_to_itself(true) && validate_chain_to_others(true);
}

// ---- chain tests ---------------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::is_legal_value_for_chain(CGA_UINT_DATA_ENUM chain, uint32_t value, bool /*flag*/) const
{
    return m_delay_chain_util->get_max_delay_chain_setting(chain) >= value;
}

bool KORVA_DELAY_CHAIN_OP::is_valid_atom_delay_chain_pair(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    if (FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(chain)) return false;
    return atom && atom->is_pin();
}

bool KORVA_DELAY_CHAIN_OP::is_delay_chain_used(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom,
                                               bool /*flag*/) const
{
    if (is_pll_chain_code(chain)) return false;
    // Every IO chain, named or of the newer encoding, is the IO utility's
    // to answer.
    const bool io_chain = is_newer_io_chain(chain) || std::string(korva_get_delay_chain_string(chain)) != "Illegal";
    if (!io_chain) INTERNAL_FAIL("Unknown Delay Chain", "KORVA");
    return m_cut_atom_io_util && m_cut_atom_io_util->is_delay_chain_used(atom, chain);
}

bool KORVA_DELAY_CHAIN_OP::has_user_option(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    return m_delay_chain_util->has_user_option(atom, chain);
}

uint32_t KORVA_DELAY_CHAIN_OP::get_delay_chain_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    if (FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(chain))
        return m_delay_chain_util->get_delay_chain_setting_for_time_data(
            atom, FSAC_DELAY_CHAIN_UTIL_BODY::convert_fake_uint_enum_to_time_enum(chain));
    return m_delay_chain_util->get_delay_chain_setting(atom, chain);
}

void KORVA_DELAY_CHAIN_OP::set_delay_chain(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, int32_t value)
{
    const uint32_t setting = static_cast<uint32_t>(value);
    if (FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(chain))
        m_delay_chain_util->set_delay_chain_time_value_on_atom(
            atom, FSAC_DELAY_CHAIN_UTIL_BODY::convert_fake_uint_enum_to_time_enum(chain), setting);
    else
        m_delay_chain_util->set_delay_chain_setting(atom, chain, setting);
}

void KORVA_DELAY_CHAIN_OP::set_chain_bool(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain, bool value)
{
    m_cga->set_bool_data(atom, CUT_ATOM_IO::get_delay_chain_cga_bool_enum(chain), value);
}

uint32_t KORVA_DELAY_CHAIN_OP::get_default_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    return m_cut_delay_chain_util->get_default_setting(atom, chain, locked_pad(atom), is_horizontal_pad(atom));
}

// ---- messages ------------------------------------------------------------------------------

void KORVA_DELAY_CHAIN_OP::issue_delay_type_error_message(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom)
{
    m_msgr->add_msg(MSG_KORVA::E::KORVA_DELAY_CHAIN_NOT_USED(
        korva_get_delay_chain_string(chain), static_cast<int>(get_delay_chain_setting(atom, chain)), pin_name(atom)));
}

void KORVA_DELAY_CHAIN_OP::issue_delay_type_warning_message(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom)
{
    m_msgr->add_msg(MSG_KORVA::W::KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO(
        korva_get_delay_chain_string(chain), static_cast<int>(get_delay_chain_setting(atom, chain)), pin_name(atom),
        0));
}

void KORVA_DELAY_CHAIN_OP::issue_delay_value_error_message(CGA_UINT_DATA_ENUM chain, uint32_t value,
                                                           const CDB_ATOM_NODE* atom)
{
    m_msgr->add_msg(MSG_KORVA::E::KORVA_INVALID_DELAY_CHAIN_VALUE(
        korva_get_delay_chain_string(chain), pin_name(atom), static_cast<int>(value), 0,
        static_cast<int>(m_delay_chain_util->get_max_delay_chain_setting(chain))));
}

void KORVA_DELAY_CHAIN_OP::issue_delay_value_warning_message(CGA_UINT_DATA_ENUM chain, uint32_t value,
                                                             const CDB_ATOM_NODE* atom)
{
    m_msgr->add_msg(MSG_KORVA::W::KORVA_CHANGED_INVALID_DELAY_CHAIN_VALUE_TO_DEFAULT(
        korva_get_delay_chain_string(chain), pin_name(atom), static_cast<int>(value), 0,
        static_cast<int>(m_delay_chain_util->get_max_delay_chain_setting(chain)),
        static_cast<int>(get_default_setting(atom, chain))));
}

// ---- pads ----------------------------------------------------------------------------------

const DEV_PAD* KORVA_DELAY_CHAIN_OP::locked_pad(const CDB_ATOM_NODE* atom) const
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    FITCC_DEVICE* device = m_env ? m_env->get_device() : nullptr;
    if (!atom || !design || !device) return nullptr;
    FMAIN_LOCATION_CONSTRAINT constraint;
    design->get_atom_location_constraint(atom->get_id(), constraint);
    if (!constraint.has_locked_constraint()) return nullptr;
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_USER);
    if (!locked || !locked->is_specified_exactly()) return nullptr;
    return device->get_pad_from_location(locked->get_x(), locked->get_y(), locked->get_sub_location());
}

bool KORVA_DELAY_CHAIN_OP::is_pad_on_axis(const CDB_ATOM_NODE* atom, PAD_AXIS axis) const
{
    // Horizontal pads answer by the value of boolean 3, else of 4; vertical
    // pads by the validity of 1, else of 2.
    auto side_of = [axis](const DEV_PAD* pad) {
        if (!pad) return false;
        if (axis == PAD_AXIS::HORIZONTAL) {
            if (pad->is_valid_bool_enum(DEV_PAD_BOOL_LEFT) && pad->get_bool_data(DEV_PAD_BOOL_LEFT)) return true;
            return pad->is_valid_bool_enum(DEV_PAD_BOOL_RIGHT) && pad->get_bool_data(DEV_PAD_BOOL_RIGHT);
        }
        return pad->is_valid_bool_enum(DEV_PAD_BOOL_BOTTOM) || pad->is_valid_bool_enum(DEV_PAD_BOOL_TOP);
    };
    if (!atom) return false;
    const uint32_t location = atom->get_location_index();
    if (location != 0xFFFFFFFFu) {
        const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
        const DEV_PAD_INFO* pads = dev ? dev->get_pad_info() : nullptr;
        return side_of(pads ? pads->get_pad_by_global_id(location) : nullptr);
    }
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    FITCC_DEVICE* device = m_env ? m_env->get_device() : nullptr;
    if (!design || !device) return false;
    FMAIN_LOCATION_CONSTRAINT constraint;
    design->get_atom_location_constraint(atom->get_id(), constraint);
    const FMAIN_LOCKED_CONSTRAINT* locked =
        constraint.has_locked_constraint() ? constraint.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_USER)
                                           : nullptr;
    if (!locked) return false;
    if (locked->is_specified_exactly())
        return side_of(device->get_pad_from_location(locked->get_x(), locked->get_y(), locked->get_sub_location()));
    if (axis == PAD_AXIS::HORIZONTAL) return locked->get_xmin() == 0 || locked->get_xmax() == device->get_nx() - 1;
    return locked->get_ymin() == 0 || locked->get_ymax() == device->get_ny() - 1;
}

bool KORVA_DELAY_CHAIN_OP::is_horizontal_pad(const CDB_ATOM_NODE* atom) const
{
    return is_pad_on_axis(atom, PAD_AXIS::HORIZONTAL);
}

bool KORVA_DELAY_CHAIN_OP::is_vertical_pad(const CDB_ATOM_NODE* atom) const
{
    return is_pad_on_axis(atom, PAD_AXIS::VERTICAL);
}

// ---- DQ and DQS ----------------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::is_dq(const CDB_ATOM_NODE* atom) const
{
    INTERNAL_CHECK(atom != nullptr, "atom != NULL", "KORVA");
    return m_delay_chain_util->is_dq(atom);
}

bool KORVA_DELAY_CHAIN_OP::is_dqs(const CDB_ATOM_NODE* atom) const
{
    INTERNAL_CHECK(atom != nullptr, "atom != NULL", "KORVA");
    const uint32_t id = atom->get_id();
    return id < m_atom_is_dqs.size() && m_atom_is_dqs.get(id);
}

void KORVA_DELAY_CHAIN_OP::init_bool_atom_is_dqs_vec()
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    if (!design) return;
    const uint32_t size = design->get_max_atom_id(false) + 1;
    if (m_atom_is_dqs.size() == size) return;
    m_atom_is_dqs = YTL_BOOL_VECTOR(size, false);
    for (uint32_t id = 0; id < size; ++id) {
        const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (atom && atom->is_pin() && CUT_DELAY_CHAIN_UTIL::is_dqs(atom)) m_atom_is_dqs.set(id, true);
    }
}

bool KORVA_DELAY_CHAIN_OP::perform_package_skew_compensation() { return true; }

// ---- atom dump -----------------------------------------------------------------------------

void KORVA_DELAY_CHAIN_OP::dump_atoms()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Begin Dumping atoms");
    CUT_ATOM_DUMPER dumper(m_env->get_chip_db_entry());
    // The project name comes from the design: the file stays in the
    // output folder whatever it holds.
    dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(m_env->get_project_name() + ".dly")),
                                     true);
    msg_vdebug_impl(MSG_D_LEVEL_2, "End Dumping atoms");
}

// ---- entry of the post-repopulation pass ---------------------------------------------------

bool korva_auto_delay_chain_work(FITCC_ENV* env)
{
    KORVA_DELAY_CHAIN_OP op(env);
    return op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_AUTO_DELAY_CHAIN);
}
