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

#include <fstream>
#include <initializer_list>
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
#include "gen_stopwatch.h"
#include "cmp_facade.h"
#include "h/korva_auto_delay_chain_op.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Read once when the library loads; later changes are not seen.
const bool l_enable_tamk_io_delay_chain = cfg_is_on("enable_tamk_io_delay_chain", true);

// The codes that the rules below single out have a name; the other chains appear as bare numbers,
// with their display names in korva_get_delay_chain_string.
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_CORE_1 = 13;
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_INPUT_REGISTER = 15;
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_INPUT_REGISTER_PAIR = 294;
constexpr CGA_UINT_DATA_ENUM CHAIN_PAD_TO_DDIO_REGISTER = 296;
constexpr CGA_UINT_DATA_ENUM CHAIN_PLL_PHASE_SHIFT = 418;

// The option holder of a pin that is not an IO pad.
constexpr DB_OUTPUT_PORT_TYPE PIN_OPTION_PORT = static_cast<DB_OUTPUT_PORT_TYPE>(7);

// Answers false when there is no device data or when the device does not know the boolean at all.
// The validity test has to come before the read, since the callers pass enums that not every
// device defines.
bool device_bool(const DEV_BASIC_INFO* info, int index)
{
    return info && info->is_valid_bool_enum(index) && info->get_bool_data(index);
}

// Gives an empty string for a null atom or an atom without an instance name, so a message can
// still be built for it.
std::string pin_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

// Pads of one family keep either the single-register chain or the
// register-pair chains.
bool skipped_by_register_pair_rule(CGA_UINT_DATA_ENUM chain, bool has_pair)
{
    // With the register pair, chain 15 is dropped and 294 and 296 stay; without it, 294 and 296
    // are dropped and 15 stays. Any other chain is never skipped here.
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
    // is_delay_chain_used relies on this list to tell these codes from unknown ones. get_io_atom
    // lists them once more by direction: 446 to 449 with the input chains, 430 and 431 with the
    // output chains. A code added here needs a place there too, or its edges yield no pin.
    return chain == 430 || chain == 431 || (chain >= 446 && chain <= 449);
}

// The range includes the phase shift, 418. Code that wants the four delay chains 414 to 417
// without it has to test for CHAIN_PLL_PHASE_SHIFT as well, as build_auto_delay_chain_vec does.
bool is_pll_chain_code(CGA_UINT_DATA_ENUM chain) { return chain >= 414 && chain <= 418; }

} // namespace

// ---- chain names and pair order ---------------------------------------------------------

const char* korva_get_delay_chain_string(CGA_UINT_DATA_ENUM chain)
{
    // These texts go into the user's messages. They are not unique: 15 and 294 share one name, so
    // a name cannot be turned back into a code.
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
    // More than a display text: is_delay_chain_used compares against this exact word to tell
    // whether a code is a known IO chain. Changing the word, or removing a case above, makes that
    // method fail on chains it accepted before.
    default: return "Illegal";
    }
}

// The order matters because the records of one pin are settled one after another, and each settled
// chain changes the slacks that the later ones see.
int KORVA_ATOM_CHAIN_LESS::chain_priority(CGA_UINT_DATA_ENUM chain)
{
    // D3_0, D3_1 and D2 come before D1 and every higher code.
    switch (chain) {
    // The ranks 141, 142 and 143 lie just below chain 144 and belong to no code in the name table.
    // A chain numbered 141 to 143 would compare equal to one of these three and share its map
    // entry, so such a code would need new ranks.
    case 146: return 141;
    case 147: return 142;
    case 145: return 143;
    default: return static_cast<int>(chain);
    }
}

// Sorts by atom id first and by chain rank second, which keeps all chains of a pin next to each
// other. Ids rather than addresses are compared, so the order does not depend on where the atoms
// lie in memory.
bool KORVA_ATOM_CHAIN_LESS::operator()(const std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>& a,
                                       const std::pair<const CDB_ATOM_NODE*, CGA_UINT_DATA_ENUM>& b) const
{
    // A null atom counts as id 0 and is therefore equal in order to the atom that really has id 0.
    const uint32_t ia = a.first ? a.first->get_id() : 0;
    const uint32_t ib = b.first ? b.first->get_id() : 0;
    if (ia != ib) return ia < ib;
    return chain_priority(a.second) < chain_priority(b.second);
}

// The info owns its values: create_delay_chain_value_vec_element allocates them and nothing else
// frees them. Copying an info would lead to a double delete.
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
    // Everything after this point reads the device data, starting with the family, so there is no
    // way to go on without it.
    INTERNAL_CHECK(m_dev_basic_info != nullptr, "m_dev_basic_info != NULL", "KORVA");

    const DEV_FAMILY_ENUM family = m_dev_basic_info->get_family_enum();
    // Both families are kept because they are used for different things: the base family selects
    // the IO utility, while the family itself selects the chain utilities and decides the special
    // cases.
    const DEV_FAMILY_ENUM base_family = DEV_FAMILY_MANAGER::get_base_family_enum(family);
    m_family = family;
    m_base_family = base_family;
    m_speed_grade = DEV_PART_MANAGER::get_speed_of(m_dev_basic_info->get_part_enum());
    m_dev_bool_154 = device_bool(m_dev_basic_info, DEV_BOOL_TEPI_ROUTING);
    m_auto_pll_delay_chain = cfg_is_on("korva_auto_pll_delay_chain", false);
    m_auto_pll_phase_shift = cfg_is_on("korva_auto_pll_phase_shift", false);

    // The interface fetched on the next line is the current one, so it has to be set up for this
    // family first.
    cga_init_for(m_family);
    m_cga = cga_current_interface();

    // A family without an IO utility leaves the pointer null. The methods that use it test for
    // that, and is_delay_chain_used then answers false for every IO chain.
    if (CUT_ATOM_IO::is_available(base_family)) {
        m_cut_atom_io_util = CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), base_family, false);
        INTERNAL_CHECK(m_cut_atom_io_util != nullptr, "m_cut_atom_io_util != NULL", "KORVA");
    }
    m_delay_chain_util = new FSAC_DELAY_CHAIN_UTIL_BODY(family);
    m_cut_delay_chain_util = CUT_DELAY_CHAIN_UTIL::create_util(MEM_MANAGER::get_default_segment(), family);

    // Needs nothing but the design, and does nothing when there is none. The auto step runs it
    // again, since atoms may have been added by then.
    init_bool_atom_is_dqs_vec();
    if (m_env) m_env->get_atom_mod_drc()->refresh_if_necessary(m_env->get_tdc_utility_ptr());

    m_print_debug_msg = cfg_is_on("korva_print_auto_delay_chain_debug_msg", false);
    m_has_new_io_timing_nodes = device_bool(m_dev_basic_info, DEV_BOOL_NEW_IO_TIMING_NODES);
    m_dev_bool_105 = device_bool(m_dev_basic_info, DEV_BOOL_IO_REGISTER_PACKING);
    m_dev_bool_114 = device_bool(m_dev_basic_info, DEV_BOOL_PIN_TO_CORE_CHAINS);
    m_has_pad_to_register_pair = device_bool(m_dev_basic_info, DEV_BOOL_PAD_TO_REGISTER_PAIR);

    // Has to stay last: it reads m_has_pad_to_register_pair, set two lines up, together with
    // m_dev_basic_info, m_family and m_cut_delay_chain_util. Moved further up, it would filter the
    // chains by the initial false of the pair flag.
    build_chain_lists();
}

// Fills three lists from the family's tables: the chains a user can set, the ones the automatic
// step can set, and the union of both. The validations and accept_chain work on the union, so a
// chain left out here is neither checked nor tuned by them.
void KORVA_DELAY_CHAIN_OP::build_chain_lists()
{
    const CGA_UINT_DATA_ENUM* user = m_cut_delay_chain_util->get_user_delay_chain_list();
    for (int i = 0; i < m_cut_delay_chain_util->get_num_user_delay_chains(); ++i) {
        const CGA_UINT_DATA_ENUM chain = user[i];
        if (skipped_by_register_pair_rule(chain, m_has_pad_to_register_pair)) continue;
        // Being in the family's table is not enough: the device at hand must have the chain too,
        // which its boolean tells.
        if (!device_bool(m_dev_basic_info, CUT_ATOM_IO::get_delay_chain_dev_bool_enum(chain))) continue;
        m_user_delay_types.push_back(chain);
        m_all_delay_types.push_back(chain);
    }
    // Where a pin has at most one pad-to-core chain, chain 13 is left out of the automatic list
    // even if the device boolean for it is set.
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
        // A chain in both tables was already added by the user loop. Without this test it would be
        // validated twice, and build_auto_delay_chain_vec would build its delay table twice.
        if (!contains(m_all_delay_types, chain)) m_all_delay_types.push_back(chain);
    }
}

KORVA_DELAY_CHAIN_OP::~KORVA_DELAY_CHAIN_OP()
{
    // The utilities, the messenger, the delay tables and the slack records all belong to this
    // object. The environment, the CGA interface and the device data are only borrowed and stay
    // alone.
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
    // Normally empty by now, as each resolution pass clears it. A null entry does no harm, since
    // deleting null is allowed.
    for (auto& entry : m_slack_info_map) delete entry.second;
    m_slack_info_map.clear();
}

// ---- steps ---------------------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::work(DELAY_CHAIN_STEP step)
{
    FITTER_PROFILE_BIN(bin, "Delay Chain Operations");
    // With the setting off, each step on this family does nothing and still reports success, so
    // the flow goes on; the notice is the only trace.
    if (m_family == DEV_FAMILY_GORSEL && !l_enable_tamk_io_delay_chain) {
        FITTER_ONE_TIME_NOTICE("korva", 0, "Gorsel Delay Chain Support");
        return true;
    }
    // Catches a number cast to the step type, for which the switch in run_step has no case and
    // would return true.
    if (static_cast<int>(step) < DC_STEP_READ_USER_SETTINGS || static_cast<int>(step) > DC_STEP_DUMP_ATOMS)
        INTERNAL_FAIL("Delay Chain step not defined", "KORVA");

    const bool ok = run_step(step);
    // The steps only queue their messages in m_msgr. Posting here, before the result is returned,
    // brings out the errors of a failed step as well.
    m_msgr->post();
    msg_vdebug_impl(MSG_D_LEVEL_2, ok ? "            * SUCCESS *" : "            !!!FAILED!!!");
    return ok;
}

bool KORVA_DELAY_CHAIN_OP::run_step(DELAY_CHAIN_STEP step)
{
    // A step returns false only for a real failure. A step that does not apply to the device, such
    // as the automatic ones on a device without automatic chains, returns true.
    switch (step) {
    case DC_STEP_READ_USER_SETTINGS:
    // Both steps do the same work; they differ only in whether replaced values are reported.
    case DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES:
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Read User Info........");
        return read_user_setting(step == DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES);
    // Warning mode: the netlist is mended and the result is true. The legality check further down
    // runs the same two validations in error mode.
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
        // Atoms may have been created since the constructor ran. The call costs little when the id
        // range is unchanged, because the vector is then kept.
        init_bool_atom_is_dqs_vec();
        // The helper lives for this one step and works through this object, which has to outlive
        // it.
        KORVA_AUTO_DELAY_CHAIN_OP op(m_env, this);
        return op.work_new();
    }
    case DC_STEP_RESOLVE_USING_ESTIMATE_TIMING:
        if (!device_bool(m_dev_basic_info, DEV_BOOL_AUTO_DELAY_CHAINS)) return true;
        return resolve_using_estimate_timing();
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
        // The user's assignments hang on the name of an output port: the pad port for an IO pad,
        // PIN_OPTION_PORT for any other pin. filter_strobe_and_data_pins looks up its option in
        // the same way, so the two choices have to stay alike.
        const CDB_ATOM_OTERM* acf_oterm =
            atom->get_output_term_by_type(atom->is_io_pad() ? DB_OPORT_PADIO : PIN_OPTION_PORT, 0);
        INTERNAL_CHECK(acf_oterm != nullptr, "acf_oterm != 0", "KORVA");
        const HDB_INSTANCE_NAME* iname = acf_oterm->get_instance_name();
        INTERNAL_CHECK(iname != nullptr, "iname != 0", "KORVA");
        // Pins whose delay chains may not be touched are left exactly as they are, defaults
        // included.
        if (!drc->atom_mod_allowed_for_operation(atom->get_id(), AMM_ATOM_MOD_OP_DELAY_CHAIN, nullptr, nullptr,
                                                 nullptr, false))
            continue;

        // Only chains a user can set are visited, so a chain that is in the automatic list alone
        // keeps its setting here.
        for (CGA_UINT_DATA_ENUM chain : m_user_delay_types) {
            const uint32_t default_setting = get_default_setting(atom, chain);
            const ACF_VARIABLE_TYPE_ENUM variable = CUT_ATOM_IO::get_delay_chain_acf_variable(chain);
            const ACF_VALUE_TYPE_ENUM type = acf_get_value_type(variable);
            const HDB_OPTION* option = nullptr;
            uint32_t value = 0;
            if (type == ACF_VALUE_TYPE_BOOLEAN) {
                const auto* o = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>::get_single_option(
                    iname, variable, true);
                // A boolean assignment becomes setting 1 or 0 and then goes through the same range
                // check as a number.
                if (o) value = o->get_value() ? 1 : 0;
                option = o;
            } else if (type == ACF_VALUE_TYPE_INTEGER) {
                const auto* o = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_INTEGER, ACF_VALUE_TYPE_NONE>::get_single_option(
                    iname, variable, true);
                // A negative number wraps to a very large one: -1 becomes 4294967295 and so lies
                // above the chain's maximum. The messages cast it back to int, so the user still
                // sees -1.
                if (o) value = static_cast<uint32_t>(o->get_value());
                option = o;
            }
            // The pointer, not the value, tells whether there is an assignment: an explicit 0 is
            // the user's choice and must not be taken for a missing one. With a type other than
            // boolean or integer the pointer stays null and the default is used.
            if (option) {
                // Error mode is off, so the call returns true for a value out of range as well; by
                // then the chain holds its default.
                if (validate_single_delay_chain_assignment(atom, chain, value, true, false, issue_messages))
                    option->get_assignment()->set_flag(14);
            } else if (is_delay_chain_used(chain, atom)) {
                // No boolean is set here, unlike for an accepted user value: the setting is a
                // default and not a choice. Chains the pin does not use are not written at all.
                set_delay_chain(atom, chain, static_cast<int32_t>(default_setting));
            }
        }
        // Announced once per pin, after all its chains, and also when no value changed.
        m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
    }
    return true;
}

// The one place where a value meets the chain's range. A legal value is written only if asked,
// which lets the reading step apply values and the validation only look at them. An illegal value
// is either refused, in error mode, or replaced by the default. The result is false in error mode
// alone.
bool KORVA_DELAY_CHAIN_OP::validate_single_delay_chain_assignment(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain,
                                                                  uint32_t value, bool apply_if_legal,
                                                                  bool error_mode, bool issue_message)
{
    if (is_legal_value_for_chain(chain, value, false)) {
        if (apply_if_legal) {
            set_delay_chain(atom, chain, static_cast<int32_t>(value));
            // The boolean records that the setting came from an accepted assignment. It is cleared
            // again below when the value is replaced.
            set_chain_bool(atom, chain, true);
        }
        return true;
    }
    if (error_mode) {
        if (issue_message) issue_delay_value_error_message(chain, value, atom);
        return false;
    }
    // The user option is looked up before the boolean is cleared and the value overwritten, so the
    // question is put to the atom as it was. A bad value that did not come from the user is mended
    // silently.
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
    // The largest id is itself in use, hence the inclusive bound here and the size of max + 1 in
    // init_bool_atom_is_dqs_vec.
    const uint32_t max_id = design->get_max_atom_id(false);
    for (uint32_t id = 0; id <= max_id; ++id) {
        // Free ids have no atom to check.
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (!atom) continue;
        for (CGA_UINT_DATA_ENUM chain : m_all_delay_types) {
            // The pair test already turns down atoms that are not pins and the PLL codes, whose
            // values are times and have no setting range to be compared with.
            if (!is_valid_atom_delay_chain_pair(atom, chain) || chain == CHAIN_PLL_PHASE_SHIFT) continue;
            // The value on the atom is passed without the wish to apply it, so a legal setting is
            // left untouched. All pins and chains are gone through even after a failure, so one
            // run reports every bad value.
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
            // Setting 0 counts as not using the chain and is fine on any pin. What is looked for
            // is a nonzero setting on a chain that the pin does not use.
            if (get_delay_chain_setting(atom, chain) == 0 || is_delay_chain_used(chain, atom)) continue;
            if (error_mode) {
                issue_delay_type_error_message(chain, atom);
                failed = true;
            } else {
                // The warning has to come before the writes below: its text reads the setting from
                // the atom, which would already be 0 afterwards.
                if (has_user_option(atom, chain)) issue_delay_type_warning_message(chain, atom);
                set_chain_bool(atom, chain, false);
                // The value here is 0 and not the chain's default, because the pin does not use
                // the chain and a default may well be nonzero.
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
    // The second validation runs only if the first passes, so a value out of range hides the
    // errors about unused chains until it is corrected.
    return validate_chain_to_itself(true) && validate_chain_to_others(true);
}

// ---- chain tests ---------------------------------------------------------------------------

bool KORVA_DELAY_CHAIN_OP::is_legal_value_for_chain(CGA_UINT_DATA_ENUM chain, uint32_t value, bool /*flag*/) const
{
    // Only the upper bound needs a test, since the value is unsigned. With a maximum of 7, the
    // settings 0 to 7 pass and 8 fails.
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
    // Answered before the name lookup, since the PLL codes have no display name and would
    // otherwise end in the failure below. No pin uses them as an IO chain.
    if (is_pll_chain_code(chain)) return false;
    // Every IO chain, named or of the newer encoding, is the IO utility's
    // to answer.
    const bool io_chain = is_newer_io_chain(chain) || std::string(korva_get_delay_chain_string(chain)) != "Illegal";
    if (!io_chain) INTERNAL_FAIL("Unknown Delay Chain", "KORVA");
    // Without an IO utility no chain counts as used. The reading step then writes no defaults, and
    // accept_chain turns every chain down.
    return m_cut_atom_io_util && m_cut_atom_io_util->is_delay_chain_used(atom, chain);
}

bool KORVA_DELAY_CHAIN_OP::has_user_option(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    return m_delay_chain_util->has_user_option(atom, chain);
}

uint32_t KORVA_DELAY_CHAIN_OP::get_delay_chain_setting(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain) const
{
    // A PLL chain has no setting of its own. The number returned for it is a time value, read
    // under the time enum that its code stands for, and must not be compared with a setting range.
    if (FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(chain))
        return m_delay_chain_util->get_delay_chain_setting_for_time_data(
            atom, FSAC_DELAY_CHAIN_UTIL_BODY::convert_fake_uint_enum_to_time_enum(chain));
    return m_delay_chain_util->get_delay_chain_setting(atom, chain);
}

// The counterpart of get_delay_chain_setting, with the same split between time values and
// settings; a change to one of the two calls for the same change to the other. The utility's
// result is not passed on.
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
    // The default can depend on where the pin sits, so the user's locked pad and the side of the
    // pin go along. For a pin without an exact lock the pad is null.
    return m_cut_delay_chain_util->get_default_setting(atom, chain, locked_pad(atom), is_horizontal_pad(atom));
}

// ---- messages ------------------------------------------------------------------------------

void KORVA_DELAY_CHAIN_OP::issue_delay_type_error_message(CGA_UINT_DATA_ENUM chain, const CDB_ATOM_NODE* atom)
{
    // The setting is read from the atom while the message is built, so this has to be called
    // before the setting is changed.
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
    // The 0 and the maximum are the legal range shown to the user, the same maximum that
    // is_legal_value_for_chain tests against.
    m_msgr->add_msg(MSG_KORVA::E::KORVA_INVALID_DELAY_CHAIN_VALUE(
        korva_get_delay_chain_string(chain), pin_name(atom), static_cast<int>(value), 0,
        static_cast<int>(m_delay_chain_util->get_max_delay_chain_setting(chain))));
}

void KORVA_DELAY_CHAIN_OP::issue_delay_value_warning_message(CGA_UINT_DATA_ENUM chain, uint32_t value,
                                                             const CDB_ATOM_NODE* atom)
{
    // Shows the default that the caller is about to write. Both places get it from
    // get_default_setting, so the message and the atom agree.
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
    // Gives a pad only when the user has locked the pin to one exact spot. A region, a missing
    // lock or a missing design or device all yield null.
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
        // Also covers the lookups below that find no pad: such a pin is on neither side.
        if (!pad) return false;
        if (axis == PAD_AXIS::HORIZONTAL) {
            if (pad->is_valid_bool_enum(DEV_PAD_BOOL_LEFT) && pad->get_bool_data(DEV_PAD_BOOL_LEFT)) return true;
            return pad->is_valid_bool_enum(DEV_PAD_BOOL_RIGHT) && pad->get_bool_data(DEV_PAD_BOOL_RIGHT);
        }
        return pad->is_valid_bool_enum(DEV_PAD_BOOL_BOTTOM) || pad->is_valid_bool_enum(DEV_PAD_BOOL_TOP);
    };
    if (!atom) return false;
    // A pin that is already placed is judged by its real pad. The user's constraint is consulted
    // only while the location still holds the all-ones value of an unplaced atom.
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
    // A lock to a region has no single pad, so the edges of the region decide: it is enough that
    // it touches the border of the device. On a device 50 columns wide, a region with xmin 0 or
    // with xmax 49 counts as horizontal.
    if (axis == PAD_AXIS::HORIZONTAL) return locked->get_xmin() == 0 || locked->get_xmax() == device->get_nx() - 1;
    return locked->get_ymin() == 0 || locked->get_ymax() == device->get_ny() - 1;
}

bool KORVA_DELAY_CHAIN_OP::is_horizontal_pad(const CDB_ATOM_NODE* atom) const
{
    // This answer also picks the delay model: get_dmf_value and get_best_delay_chain_setting read
    // delay_param_46 for a horizontal pad and delay_param_47 for any other.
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
    // Answered from the vector that init_bool_atom_is_dqs_vec fills. An atom with an id beyond it,
    // created after the last fill, counts as no DQS pin.
    return id < m_atom_is_dqs.size() && m_atom_is_dqs.get(id);
}

void KORVA_DELAY_CHAIN_OP::init_bool_atom_is_dqs_vec()
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    if (!design) return;
    const uint32_t size = design->get_max_atom_id(false) + 1;
    // The vector is kept as long as the id range has not changed, which makes repeated calls
    // cheap.
    if (m_atom_is_dqs.size() == size) return;
    // A fresh vector of false values, so that only the pins found below need to be set.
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
    // Works on the chip database entry of the environment, so this step needs an environment,
    // unlike the constructor.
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
    // A fresh object for this one pass: it takes the device and the chain lists anew and reads the
    // chain settings that are already on the atoms. Everything it collects is freed on return.
    KORVA_DELAY_CHAIN_OP op(env);
    return op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_AUTO_DELAY_CHAIN);
}

// ---- timing edges of IO paths --------------------------------------------------------------
//
// A pin-to-core edge runs from an IO input buffer (or, on devices with the
// older IO timing nodes, from the pin) into the core; a core-to-pin edge
// from the core into an IO output buffer. The chains of an edge are the
// ones whose setting changes its delay; the atom of a chain is the pin that
// carries its setting.

namespace {

// Marks a slack that was not found as well as a delay that the model lacks. It is a large negative
// number, so it has to be tested for before any comparison or sum: taken as a slack it would look
// like the worst of all.
constexpr int32_t SLACK_NONE_VALUE = -2147483647;

bool is_register_of_mode(const CDB_ATOM_NODE* atom, int mode)
{
    // The mode tells apart the kinds of register that share the flip-flop atom type; the callers
    // pass one of the DEV_PHYS_IMPL values.
    return atom && atom->is_ff() && static_cast<int>(atom->get_mode()) == mode;
}

bool is_input_buffer_output(const TDB_NODE* node)
{
    // In this file a node of type 1 is read through its output port and a node of type 0 through
    // its input port.
    return node->is_sta_type(1) && node->get_atom() && node->get_atom()->is_io_ibuf();
}

bool has_reg_input_flag(const TDB_NODE* node) { return (node->get_flags() & TDB_NODE_FLAG_REG_INPUT) != 0; }

bool iterm_used_as(const TDB_NODE* node, int usage)
{
    return node->get_iterm() && node->get_iterm()->is_used_as(static_cast<DB_INPUT_PORT_TYPE>(usage));
}

bool oterm_used_as(const TDB_NODE* node, int usage)
{
    return node->get_oterm() && node->get_oterm()->is_used_as(static_cast<DB_OUTPUT_PORT_TYPE>(usage));
}

bool atom_is_pin(const TDB_NODE* node) { return node->get_atom() && node->get_atom()->is_pin(); }

// An input whose connection kind is an ordinary one and that the IO cell
// reaches through its pad-to-core chains.
bool on_pad_to_core_chain(const CDB_ATOM_ITERM* iterm)
{
    // The index that get_delay_chain_index(8) returns is asked for only after this test has
    // passed; an input without the connection has no chain to number.
    return iterm && cdb_is_ordinary_connection_kind(iterm->get_connection_kind()) &&
           iterm->is_connected_to_delay_chain(8);
}

bool one_of(int value, std::initializer_list<int> list)
{
    for (int v : list)
        if (v == value) return true;
    return false;
}

const char* atom_type_name(const CDB_ATOM_NODE* atom)
{
    return atom && atom->get_definition() ? atom->get_definition()->get_name() : "unknown";
}

} // namespace

const TDB_NETLIST* KORVA_DELAY_CHAIN_OP::tdb_netlist() const
{
    // The list of edges and the netlist belong together, so the netlist remembered by the last
    // collection is preferred. The current one is only used before any collection has run.
    if (m_tdb_netlist) return m_tdb_netlist;
    return tdc_get_accessories()->get_current_netlist();
}

void KORVA_DELAY_CHAIN_OP::register_edges(TDC_ACCESSORIES* accessories)
{
    // Nothing to do without edges, which is also the case when the collection was told not to
    // gather them for an update.
    if (m_tdb_edges_to_update.empty() || !accessories) return;
    // The preparation has to come before the edges are handed over, and is done only when the
    // accessories ask for it.
    if (accessories->is_ready_for_edge_registration()) accessories->prepare_edge_registration();
    accessories->register_edges_for_update(m_tdb_edges_to_update);
}

// Goes through all edges of the timing netlist once and sorts the IO edges into two lists, pin to
// core and core to pin. The edge ids are stored next to the pointers at the same index, so
// rebuild_tdb_edges_for_processing can find the edges again in a new netlist.
void KORVA_DELAY_CHAIN_OP::collect_edges(TDC_ACCESSORIES* accessories, bool collect, bool newer)
{
    m_tdb_netlist = accessories ? accessories->get_current_netlist() : nullptr;
    // Emptied even if there is no netlist, so no pointer into an earlier one is left over.
    m_tdb_edges_to_update.clear();
    m_pin_to_core_edges.clear();
    m_core_to_pin_edges.clear();
    m_pin_to_core_edge_ids.clear();
    m_core_to_pin_edge_ids.clear();
    TDB_NETLIST* nl = m_tdb_netlist;
    if (!nl) return;
    for (int32_t id = 0; id < nl->get_edge_count(); ++id) {
        TDB_EDGE* edge = nl->get_edge(id);
        // Free slots and edges without a source are passed over here, because the classification
        // below insists on both end nodes.
        if (!edge || !edge->get_src_node(nl)) continue;
        // The filter applies to the newer mode alone. In the other mode the edges are collected
        // before the quick analyses have run, and collect_slack leaves out the ones without a
        // slack later.
        const int32_t slack = edge->get_slack();
        // An edge no analysis reached (or none has run) has no slack.
        if (newer && (slack == TDB_SLACK_UNCONSTRAINED || slack == TDB_SLACK_NONE)) continue;
        // Pin to core is tested first, so an edge that fits both descriptions is listed once and
        // counts as pin to core.
        if (newer ? is_pin_to_core_new(edge) : is_pin_to_core(edge)) {
            if (newer) msg_vdebug_impl(MSG_D_LEVEL_2, "Pin-to-core edge %d, slack %d", id, slack);
            m_pin_to_core_edges.push_back(edge);
            m_pin_to_core_edge_ids.push_back(id);
            if (collect) m_tdb_edges_to_update.push_back(edge);
        } else if (is_core_to_pin(edge)) {
            if (newer) msg_vdebug_impl(MSG_D_LEVEL_2, "Core-to-pin edge %d, slack %d", id, slack);
            m_core_to_pin_edges.push_back(edge);
            m_core_to_pin_edge_ids.push_back(id);
            if (collect) m_tdb_edges_to_update.push_back(edge);
        }
    }
    register_edges(accessories);
}

void KORVA_DELAY_CHAIN_OP::init_tdb_edges_for_processing_new(TDC_ACCESSORIES* accessories, bool collect)
{
    collect_edges(accessories, collect, true);
}

void KORVA_DELAY_CHAIN_OP::init_tdb_edges_for_processing(TDC_ACCESSORIES* accessories, bool collect)
{
    collect_edges(accessories, collect, false);
}

void KORVA_DELAY_CHAIN_OP::init_pll_tdb_edges_for_processing(TDC_ACCESSORIES* accessories, bool collect)
{
    // Entries without a relationship are dropped first; an edge that loses all its entries
    // disappears from the map and is not registered.
    remove_invalid_relationships(false);
    remove_invalid_relationships(true);
    if (!collect) return;
    // Appended to what the last edge collection registered.
    for (auto& entry : m_pll_delay_chain_edges) m_tdb_edges_to_update.push_back(entry.second.edge);
    // The list is emptied only by collect_edges, so a second call without a new collection in
    // between would append the same PLL edges again.
    for (auto& entry : m_pll_phase_shift_edges) m_tdb_edges_to_update.push_back(entry.second.edge);
    register_edges(accessories);
}

namespace {

// Drops the (atom, relationship) pairs that `drop` selects from every edge
// of `map`, keeping the two lists aligned, and forgets edges left empty.
template <typename DROP>
void drop_edge_entries(KORVA_DELAY_CHAIN_OP::PLL_EDGE_MAP& map, DROP drop)
{
    std::vector<int> emptied;
    for (auto& entry : map) {
        auto& e = entry.second;
        // The two lists are read by a common index: the entry i of one belongs to the entry i of
        // the other.
        INTERNAL_CHECK(e.atoms.size() == e.relationships.size(), "atom_vec->size() == rel_vec->size()", "KORVA");
        size_t kept = 0;
        for (size_t i = 0; i < e.atoms.size(); ++i) {
            if (drop(e.atoms[i], e.relationships[i])) continue;
            // Survivors move forward over the gaps and keep their order. With relationships 4, -1,
            // 7 and a rule that drops -1, the 7 moves from index 2 to index 1 and both lists are
            // cut to length 2.
            e.atoms[kept] = e.atoms[i];
            e.relationships[kept] = e.relationships[i];
            ++kept;
        }
        e.atoms.resize(kept);
        e.relationships.resize(kept);
        if (kept == 0) emptied.push_back(entry.first);
    }
    // Erasing waits until the loop is over, since removing the entry that the loop stands on would
    // invalidate its iterator.
    for (int key : emptied) map.erase(key);
}

} // namespace

void KORVA_DELAY_CHAIN_OP::remove_invalid_relationships(bool phase_shift)
{
    PLL_EDGE_MAP& map = phase_shift ? m_pll_phase_shift_edges : m_pll_delay_chain_edges;
    // A relationship of -1 marks the entry as having none. Only the pair is removed; the edge
    // stays as long as another pair on it is valid.
    drop_edge_entries(map, [](const CDB_ATOM_NODE*, int relationship) { return relationship == -1; });
}

void KORVA_DELAY_CHAIN_OP::remove_invalid_atom(CDB_ATOM_NODE* atom)
{
    // Takes the atom out of the delay-chain edges, whatever relationship it has there. The
    // phase-shift edges are not touched.
    drop_edge_entries(m_pll_delay_chain_edges, [atom](const CDB_ATOM_NODE* a, int) { return a == atom; });
}

void KORVA_DELAY_CHAIN_OP::rebuild_tdb_edges_for_processing()
{
    TDB_NETLIST* nl = tdc_get_accessories()->get_current_netlist();
    m_tdb_netlist = nl;
    // The old pointers lead into the previous netlist and are not looked at, only overwritten
    // through the stored ids. This works because an edge keeps its id in the new netlist. An id
    // without an edge leaves a null, which collect_slack skips.
    for (size_t i = 0; i < m_pin_to_core_edges.size() && i < m_pin_to_core_edge_ids.size(); ++i)
        m_pin_to_core_edges[i] = nl ? nl->get_edge(m_pin_to_core_edge_ids[i]) : nullptr;
    for (size_t i = 0; i < m_core_to_pin_edges.size() && i < m_core_to_pin_edge_ids.size(); ++i)
        m_core_to_pin_edges[i] = nl ? nl->get_edge(m_core_to_pin_edge_ids[i]) : nullptr;
    for (auto& entry : m_pll_delay_chain_edges) {
        TDB_EDGE* edge = nl ? nl->get_edge(entry.first) : nullptr;
        // The key of the map is the edge id. A PLL edge must still exist, because later code uses
        // its pointer without a test, whereas the pin edges may be null.
        INTERNAL_CHECK(edge != nullptr, "edge", "KORVA");
        entry.second.edge = edge;
    }
}

bool KORVA_DELAY_CHAIN_OP::is_pin_to_core_impl(const TDB_EDGE* edge, bool newer) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    if (m_has_new_io_timing_nodes) {
        // On these devices the edge has to leave an input buffer by its output and end at the
        // input of an atom. The rest of the branch matters only to the newer mode.
        if (!is_input_buffer_output(src) || !dst->is_sta_type(0) || !dst->get_atom()) return false;
        if (!newer) return true;
        const CDB_ATOM_NODE* atom = dst->get_atom();
        if (is_register_of_mode(atom, DEV_PHYS_IMPL_IO_FF) || atom->is_ddio_in() || atom->is_delay_chain() ||
            atom->is_io_12_lane())
            return true;
        // The one kind of destination that the newer mode turns down. All others are accepted;
        // those not listed above merely leave their type in the debug output.
        if (atom->is_jtag_ela()) return false;
        msg_vdebug_impl(MSG_D_LEVEL_2, "dst_atom_type = %s", atom_type_name(atom));
        return true;
    }
    const CDB_ATOM_NODE* src_cell = nl->get_cell_from_tdb_node(src);
    const CDB_ATOM_NODE* dst_cell = nl->get_cell_from_tdb_node(dst);
    // On devices with the older nodes three shapes count: a source of type 2 that feeds a register
    // input, a path inside one pin cell that enters by port 380 and ends at a register input, and
    // a path that leaves a pin by port 9. get_pin_to_core_delay_chain_type tests the same three
    // shapes, so both have to be changed together.
    if (src->is_sta_type(2) && has_reg_input_flag(dst)) return true;
    if (has_reg_input_flag(dst) && src_cell && src_cell == dst_cell && src->is_sta_type(0) && atom_is_pin(src) &&
        iterm_used_as(src, 380))
        return true;
    return src->is_sta_type(1) && atom_is_pin(src) && oterm_used_as(src, 9);
}

bool KORVA_DELAY_CHAIN_OP::is_pin_to_core_new(const TDB_EDGE* edge) const { return is_pin_to_core_impl(edge, true); }

bool KORVA_DELAY_CHAIN_OP::is_pin_to_core(const TDB_EDGE* edge) const { return is_pin_to_core_impl(edge, false); }

bool KORVA_DELAY_CHAIN_OP::is_core_to_pin(const TDB_EDGE* edge) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    if (m_has_new_io_timing_nodes) {
        // The mirror image of the input case: the edge starts at an atom's output and ends at the
        // input of an output buffer.
        if (!src->is_sta_type(1) || !dst->is_sta_type(0) || !dst->get_atom() || !dst->get_atom()->is_io_obuf())
            return false;
        const CDB_ATOM_NODE* atom = src->get_atom();
        if (!atom) return false;
        // Registers and cells known to feed an output are accepted without further ado. The
        // embedded-logic kind is refused, and anything else is accepted with a line in the debug
        // output.
        if (is_register_of_mode(atom, DEV_PHYS_IMPL_RAM_FF) || is_register_of_mode(atom, DEV_PHYS_IMPL_MAC_FF) ||
            atom->is_ddio_oe() || atom->is_ddio_out() || atom->is_delay_chain())
            return true;
        if (atom->is_jtag_ela()) return false;
        msg_vdebug_impl(MSG_D_LEVEL_2, "src_atom_type = %s", atom_type_name(atom));
        return true;
    }
    if (has_reg_input_flag(src) && dst->is_sta_type(2)) return true;
    const CDB_ATOM_NODE* src_cell = nl->get_cell_from_tdb_node(src);
    const CDB_ATOM_NODE* dst_cell = nl->get_cell_from_tdb_node(dst);
    // Without the flag on the source, the edge must start at a pin's input and either stay within
    // that one cell or end at a type 2 node that belongs to no cell.
    if ((src_cell && src_cell == dst_cell) || (!dst_cell && dst->is_sta_type(2)))
        return src->is_sta_type(0) && atom_is_pin(src);
    return false;
}

// Finds the pin that holds the setting of a chain, seen from an edge. For an input chain the
// search starts at the source of the edge, for an output chain at its destination. Null means that
// the chain has no pin here: the code is not listed, as with the PLL chains, or the node has no
// port.
CDB_ATOM_NODE* KORVA_DELAY_CHAIN_OP::get_io_atom(const TDB_EDGE* edge, CGA_UINT_DATA_ENUM chain) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    if (!m_has_new_io_timing_nodes) {
        // With the older nodes only chains 12 to 16 exist on an edge, and all of them sit on the
        // atom at the source, whichever direction the edge has.
        if (chain < 12 || chain > 16) return nullptr;
        INTERNAL_CHECK(src != nullptr, "src_node != 0", "KORVA");
        if (src->is_sta_type(0)) return src->get_iterm() ? src->get_iterm()->get_my_node() : nullptr;
        return src->get_oterm() ? src->get_oterm()->get_my_node() : nullptr;
    }
    const CDB_ATOM_NODE* port_atom = nullptr;
    switch (chain) {
    case 12: case 13: case 15: case 19: case 144: case 145: case 146: case 147: case 149: case 300:
    case 446: case 447: case 448: case 449:
        // Input chains: the buffer that drives the edge leads to the pin.
        INTERNAL_CHECK(src != nullptr, "src_node != 0", "KORVA");
        port_atom = src->get_oterm() ? src->get_oterm()->get_my_node() : nullptr;
        break;
    case 14: case 16: case 148: case 150: case 151: case 152: case 153: case 154: case 155: case 156:
    case 298: case 299: case 301: case 305: case 430: case 431:
        // Output chains: the buffer that receives the edge leads to the pin.
        INTERNAL_CHECK(dst != nullptr, "dst_node != 0", "KORVA");
        port_atom = dst->get_iterm() ? dst->get_iterm()->get_my_node() : nullptr;
        break;
    case 294: case 296:
        // These two can also lie on an edge inside a DDIO cell, which starts at an input port
        // instead of a buffer's output, so both kinds of source are handled.
        if (src && src->is_sta_type(0)) port_atom = src->get_iterm() ? src->get_iterm()->get_my_node() : nullptr;
        else if (src && src->is_sta_type(1)) port_atom = src->get_oterm() ? src->get_oterm()->get_my_node() : nullptr;
        break;
    default: return nullptr;
    }
    // The port belongs to a buffer or a register, while the setting may be stored on another atom;
    // the utility leads from one to the other.
    return port_atom ? m_delay_chain_util->get_atom_with_delay_chain_property(port_atom, chain) : nullptr;
}

// The final filter for a chain that was derived from the shape of an edge. It must be one that the
// pin really uses and that build_chain_lists kept for this device; otherwise the edge counts as
// having no chain.
CGA_UINT_DATA_ENUM KORVA_DELAY_CHAIN_OP::accept_chain(const TDB_EDGE* edge, CGA_UINT_DATA_ENUM chain) const
{
    if (chain == NO_CHAIN) return NO_CHAIN;
    const CDB_ATOM_NODE* atom = get_io_atom(edge, chain);
    // A chain found from the shape of an edge has to lead to a pin. If it does not, the tables in
    // get_io_atom and the caller disagree.
    INTERNAL_CHECK(atom != nullptr, "atom != 0", "KORVA");
    if (!is_delay_chain_used(chain, atom) || !contains(m_all_delay_types, chain)) return NO_CHAIN;
    return chain;
}

CGA_UINT_DATA_ENUM KORVA_DELAY_CHAIN_OP::get_pin_to_core_delay_chain_type(const TDB_EDGE* edge) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    auto by_index = [](const CDB_ATOM_ITERM* iterm) -> CGA_UINT_DATA_ENUM {
        // An input that is not reached through the chains gives no chain and is no error. Index 0
        // stands for chain 12 and index 1 for chain 13; any other index is a fault in the netlist.
        if (!on_pad_to_core_chain(iterm)) return NO_CHAIN;
        switch (iterm->get_delay_chain_index(8)) {
        case 0: return 12;
        case 1: return CHAIN_PAD_TO_CORE_1;
        default: INTERNAL_FAIL("Illegal PAD-TO-CORE delay chain index", "KORVA");
        }
        return NO_CHAIN;
    };
    CGA_UINT_DATA_ENUM chain = NO_CHAIN;
    if (m_has_new_io_timing_nodes) {
        if (is_input_buffer_output(src) && dst->is_sta_type(0)) {
            const CDB_ATOM_NODE* atom = dst->get_atom();
            // Registers and DDIO cells come first, since they have a chain of their own on the way
            // in. With the register pair that is 294, which a DDIO input gets only on family 54;
            // without it, it is 15.
            if (m_has_pad_to_register_pair) {
                if (is_register_of_mode(atom, DEV_PHYS_IMPL_IO_FF) || (m_family == 54 && atom && atom->is_ddio_in()))
                    chain = CHAIN_PAD_TO_INPUT_REGISTER_PAIR;
            } else if (atom && (is_register_of_mode(atom, DEV_PHYS_IMPL_IO_FF) || atom->is_ddio_in() ||
                                atom->is_delay_chain())) {
                chain = CHAIN_PAD_TO_INPUT_REGISTER;
            }
            // Reached by whatever is not one of the registers above, so a path into ordinary logic
            // gets its pad-to-core chain, or none.
            if (chain == NO_CHAIN) chain = by_index(dst->get_iterm());
        } else if (m_has_pad_to_register_pair && src->is_sta_type(0) && iterm_used_as(src, 20) && src->get_atom() &&
                   src->get_atom()->is_ddio_in() && has_reg_input_flag(dst)) {
            if (oterm_used_as(dst, 511)) chain = CHAIN_PAD_TO_DDIO_REGISTER;
            else if (oterm_used_as(dst, 510)) chain = CHAIN_PAD_TO_INPUT_REGISTER_PAIR;
        }
    } else {
        const CDB_ATOM_NODE* src_cell = nl->get_cell_from_tdb_node(src);
        const CDB_ATOM_NODE* dst_cell = nl->get_cell_from_tdb_node(dst);
        if (src->is_sta_type(2) && has_reg_input_flag(dst)) {
            chain = CHAIN_PAD_TO_INPUT_REGISTER;
        } else if (has_reg_input_flag(dst) && src_cell && src_cell == dst_cell && src->is_sta_type(0) &&
                   atom_is_pin(src) && iterm_used_as(src, 380)) {
            chain = CHAIN_PAD_TO_INPUT_REGISTER;
        } else if (src->is_sta_type(1) && atom_is_pin(src) && oterm_used_as(src, 9)) {
            // The index of the chain is stored on the input that the edge ends at, so an edge from
            // a pin's output has to have one.
            INTERNAL_CHECK(dst->get_iterm() != nullptr,
                           "Found edge with source node of IO opin type but the dest node is not ipin type", "KORVA");
            chain = by_index(dst->get_iterm());
        }
    }
    return accept_chain(edge, chain);
}

CGA_UINT_DATA_ENUM KORVA_DELAY_CHAIN_OP::get_core_to_pin_delay_chain_type(const TDB_EDGE* edge) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    CGA_UINT_DATA_ENUM chain = NO_CHAIN;
    if (m_has_new_io_timing_nodes) {
        const CDB_ATOM_NODE* atom = src->get_atom();
        // The port of the output buffer decides between the two chains: port 22 leads to chain 16
        // and port 9 to chain 14. The kind of the source then has to fit the port, or the edge has
        // no chain.
        if (iterm_used_as(dst, 22)) {
            if (atom && (is_register_of_mode(atom, DEV_PHYS_IMPL_MAC_FF) || atom->is_ddio_oe() || atom->is_delay_chain()))
                chain = 16;
        } else if (iterm_used_as(dst, 9)) {
            if (atom && (is_register_of_mode(atom, DEV_PHYS_IMPL_RAM_FF) || atom->is_ddio_out() || atom->is_delay_chain()))
                chain = 14;
        }
    } else if (has_reg_input_flag(src) && dst->is_sta_type(2)) {
        INTERNAL_CHECK(src->get_oterm() != nullptr,
                       "Found buried IO register TDB NODE without an associated observable oterm", "KORVA");
        // The flag says only that the source is a register within the IO cell; which chain follows
        // is read from its output port, 254 for chain 16 and 253 for chain 14.
        if (oterm_used_as(src, 254)) chain = 16;
        else if (oterm_used_as(src, 253)) chain = 14;
    } else if (src->is_sta_type(0) && iterm_used_as(src, 22)) {
        chain = 16;
    } else if (!nl->get_cell_from_tdb_node(dst) && dst->is_sta_type(2) && src->is_sta_type(0) && atom_is_pin(src) &&
               iterm_used_as(src, 68)) {
        chain = 14;
    }
    return accept_chain(edge, chain);
}

// Appends to the list and does not empty it; get_delay_chain_type_vec_new does that beforehand.
// Devices without the m_dev_bool_114 chains have at most one chain on an edge and use the single
// lookup.
void KORVA_DELAY_CHAIN_OP::get_pin_to_core_delay_chain_type_vec_new(const TDB_EDGE* edge,
                                                                    std::vector<CGA_UINT_DATA_ENUM>& chains) const
{
    if (!m_dev_bool_114) {
        const CGA_UINT_DATA_ENUM chain = get_pin_to_core_delay_chain_type(edge);
        if (chain != NO_CHAIN) chains.push_back(chain);
        return;
    }
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    // Any other shape of edge leaves the list as it is, which means that there is nothing to set
    // on it.
    if (!is_input_buffer_output(src) || !dst->is_sta_type(0) || !dst->get_atom()) return;
    const CDB_ATOM_NODE* atom = dst->get_atom();
    if (is_register_of_mode(atom, DEV_PHYS_IMPL_IO_FF) || atom->is_ddio_in()) {
        chains.push_back(446);
    } else if (atom->is_io_12_lane()) {
        chains.push_back(448);
    } else if (atom->is_delay_chain()) {
        // A delay-chain atom gets two chains in series: 144 and 146 on families 8, 12 and 19, and
        // 145 and 146 on the others.
        chains.push_back(one_of(m_family, {8, 12, 19}) ? 144 : 145);
        chains.push_back(146);
    } else if (on_pad_to_core_chain(dst->get_iterm())) {
        chains.push_back(446);
    }
}

void KORVA_DELAY_CHAIN_OP::get_pin_to_core_delay_chain_type_vec(const TDB_EDGE* edge,
                                                                std::vector<CGA_UINT_DATA_ENUM>& chains) const
{
    if (!m_dev_bool_114) {
        const CGA_UINT_DATA_ENUM chain = get_pin_to_core_delay_chain_type(edge);
        if (chain == NO_CHAIN) return;
        chains.push_back(chain);
        // On family 54 the DDIO register chain goes along with the input register chain, so both
        // are weighed by the slack of this one edge.
        if (m_family == 54 && chain == CHAIN_PAD_TO_INPUT_REGISTER_PAIR) chains.push_back(CHAIN_PAD_TO_DDIO_REGISTER);
        return;
    }
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    if (!is_input_buffer_output(src) || !dst->is_sta_type(0) || !dst->get_atom()) return;
    const CDB_ATOM_NODE* atom = dst->get_atom();
    // On these families chain 145 is left out everywhere below. A register on family 8 gets 144
    // and 146, while one on family 7 gets 144, 145 and 146.
    const bool short_cell = one_of(m_family, {8, 12, 19});
    auto as_delay_chain_atom = [&]() {
        if (!short_cell) chains.push_back(145);
        chains.push_back(146);
    };
    if (is_register_of_mode(atom, DEV_PHYS_IMPL_IO_FF) || atom->is_ddio_in()) {
        chains.push_back(144);
        if (!short_cell) chains.push_back(145);
        chains.push_back(146);
    } else if (atom->is_delay_chain()) {
        as_delay_chain_atom();
    } else if (on_pad_to_core_chain(dst->get_iterm())) {
        // The index picks the last chain of the path: 146 for index 0, the same list as for a
        // delay-chain atom, and 147 for index 1.
        switch (dst->get_iterm()->get_delay_chain_index(8)) {
        case 0: as_delay_chain_atom(); break;
        case 1:
            if (!short_cell) chains.push_back(145);
            chains.push_back(147);
            break;
        default: INTERNAL_FAIL("Illegal T3 delay chain index", "KORVA");
        }
    }
}

void KORVA_DELAY_CHAIN_OP::get_core_to_pin_delay_chain_type_vec(const TDB_EDGE* edge,
                                                                std::vector<CGA_UINT_DATA_ENUM>& chains,
                                                                bool* need_oe_offset, bool* is_oe_edge) const
{
    // The flags are optional and get a defined value on every path, including the early return.
    if (need_oe_offset) *need_oe_offset = false;
    if (is_oe_edge) *is_oe_edge = false;
    if (!m_dev_bool_114) {
        const CGA_UINT_DATA_ENUM chain = get_core_to_pin_delay_chain_type(edge);
        if (chain != NO_CHAIN) chains.push_back(chain);
        return;
    }
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* src = edge ? edge->get_src_node(nl) : nullptr;
    const TDB_NODE* dst = edge ? edge->get_dst_node(nl) : nullptr;
    INTERNAL_CHECK(src != nullptr && dst != nullptr, "src_node != 0 && dst_node != 0", "KORVA");
    // The same two ports of the output buffer as in the single lookup, 22 and 9, but with the
    // codes of the newer encoding.
    if (iterm_used_as(dst, 22)) chains.push_back(431);
    else if (iterm_used_as(dst, 9)) chains.push_back(430);
}

void KORVA_DELAY_CHAIN_OP::get_pll_delay_chain_type_vec(const TDB_EDGE* /*edge*/, std::vector<CGA_UINT_DATA_ENUM>& chains)
{
    // The same four chains for any edge; whether a PLL edge is concerned was settled when it was
    // put into the group.
    for (CGA_UINT_DATA_ENUM c : {414u, 415u, 416u, 417u}) chains.push_back(c);
}

void KORVA_DELAY_CHAIN_OP::get_pll_phase_shift_type_vec(const TDB_EDGE* /*edge*/, std::vector<CGA_UINT_DATA_ENUM>& chains)
{
    chains.push_back(CHAIN_PLL_PHASE_SHIFT);
}

// Empties the list for the strobe and data pins of memory interfaces, whose delays are not to be
// tuned by ordinary IO slack. What counts as such a pin depends on the device, the family and an
// option of the pin. The list is either kept whole or emptied, never thinned out.
void KORVA_DELAY_CHAIN_OP::filter_strobe_and_data_pins(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains,
                                                       bool newer) const
{
    if (chains.empty()) return;
    // One chain is enough to find the pin, since the chains of an edge sit on the same pin. PLL
    // chains have no pin in get_io_atom, so their list passes through unchanged.
    const CDB_ATOM_NODE* pin = get_io_atom(edge, chains.front());
    if (!pin) return;
    // The partner is the other half of a pin pair. If it is a strobe, this pin is treated as part
    // of the strobe.
    const CDB_ATOM_NODE* partner = m_cut_atom_io_util ? m_cut_atom_io_util->get_partner_atom(pin) : nullptr;
    const bool dqs_partner = partner && is_dqs(partner);
    if (m_dev_bool_105) {
        if (is_dq(pin) || is_dqs(pin) || dqs_partner) chains.clear();
        return;
    }
    const bool listed = newer ? one_of(m_family, {7, 38, 39, 54, 64}) : one_of(m_family, {7, 54, 64});
    if (listed) {
        const CDB_ATOM_OTERM* holder =
            pin->get_output_term_by_type(pin->is_io_pad() ? DB_OPORT_PADIO : PIN_OPTION_PORT, 0);
        const HDB_INSTANCE_NAME* iname = holder ? holder->get_instance_name() : nullptr;
        INTERNAL_CHECK(iname != nullptr, "iname != NULL", "KORVA");
        const auto* option = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>::get_single_option(
            iname, MEMORY_INTERFACE_DELAY_CHAIN_CONFIG, true);
        // A pin without the option is treated as if it held 279, so that value is the default case
        // in the tests below.
        const int value = option ? static_cast<int>(option->get_value()) : 279;
        if (newer) {
            // In the newer mode another option value releases data and strobe pins for tuning, and
            // only the pins for which is_dqsn holds stay excluded.
            if ((value == 279 && (is_dq(pin) || is_dqs(pin) || dqs_partner)) || CUT_DELAY_CHAIN_UTIL::is_dqsn(pin))
                chains.clear();
        } else if ((value == 279 && is_dq(pin)) || is_dqs(pin) || dqs_partner) {
            chains.clear();
        }
        return;
    }
    if (newer && CUT_DELAY_CHAIN_UTIL::is_dqsn(pin)) chains.clear();
}

void KORVA_DELAY_CHAIN_OP::get_delay_chain_type_vec_new(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains,
                                                        int group, bool* need_oe_offset, bool* is_oe_edge) const
{
    // The lookups below only append, so without this the chains of the previous edge would stay in
    // a list that is used again.
    chains.clear();
    switch (group) {
    case KORVA_OPT_ELEMENT_PIN_TO_CORE_DELAY_CHAIN: get_pin_to_core_delay_chain_type_vec_new(edge, chains); break;
    case KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN:
        INTERNAL_CHECK(need_oe_offset != nullptr, "need_oe_offset != NULL", "KORVA");
        INTERNAL_CHECK(is_oe_edge != nullptr, "is_oe_edge != NULL", "KORVA");
        get_core_to_pin_delay_chain_type_vec(edge, chains, need_oe_offset, is_oe_edge);
        break;
    case KORVA_OPT_ELEMENT_PLL_DELAY_CHAIN: get_pll_delay_chain_type_vec(edge, chains); break;
    case KORVA_OPT_ELEMENT_PLL_PHASE_SHIFT: get_pll_phase_shift_type_vec(edge, chains); break;
    // A group without a lookup is an error here, whereas get_delay_chain_type_vec leaves the list
    // empty for it.
    default: INTERNAL_FAIL("Unsupported element group type.", "KORVA");
    }
    filter_strobe_and_data_pins(edge, chains, true);
}

void KORVA_DELAY_CHAIN_OP::get_delay_chain_type_vec(const TDB_EDGE* edge, std::vector<CGA_UINT_DATA_ENUM>& chains,
                                                    int group) const
{
    chains.clear();
    switch (group) {
    case KORVA_OPT_ELEMENT_PIN_TO_CORE_DELAY_CHAIN: get_pin_to_core_delay_chain_type_vec(edge, chains); break;
    case KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN:
        get_core_to_pin_delay_chain_type_vec(edge, chains, nullptr, nullptr);
        break;
    case KORVA_OPT_ELEMENT_PLL_DELAY_CHAIN: get_pll_delay_chain_type_vec(edge, chains); break;
    // The phase-shift group ends here too: it has no chains in this mode, and the filter returns
    // at once for an empty list.
    default: break;
    }
    filter_strobe_and_data_pins(edge, chains, false);
}

bool KORVA_DELAY_CHAIN_OP::is_clock_source(const TDB_NODE* node) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    if (!node || !nl) return false;
    const TDC_CLOCK_UTIL* clocks = tdc_get_clock_util();
    // The incoming edges form a chain through their ids; the walk ends when an id has no edge. One
    // source that is a clock node is enough.
    for (const TDB_EDGE* e = nl->get_edge(node->get_first_incoming_edge()); e; e = nl->get_edge(e->get_next_incoming_edge()))
        if (clocks->is_clock_node(e->get_src_node(nl))) return true;
    return false;
}

bool KORVA_DELAY_CHAIN_OP::is_clock_edge(const TDB_EDGE* edge) const
{
    const TDB_NETLIST* nl = tdb_netlist();
    const TDB_NODE* dst = edge && nl ? edge->get_dst_node(nl) : nullptr;
    if (!dst) return false;
    // Compares ids rather than pointers, and only among the clock edges of the node that the edge
    // ends at.
    for (TDB_EDGE_ITER it = nl->begin_clock_edges(dst); !it.at_end(); ++it)
        if (it.get_edge_id() == edge->get_id()) return true;
    return false;
}

bool KORVA_DELAY_CHAIN_OP::is_desired_node(const TDB_NODE* node)
{
    // One of the three flags is enough. A null node is not desired.
    return node && (node->get_flags() & (TDB_NODE_FLAG_CLOCK_PIN | TDB_NODE_FLAG_REG_INPUT | TDB_NODE_FLAG_REG_OUTPUT));
}

// ---- resolution by estimated slack -------------------------------------------------------
//
// After a quick setup and a quick hold analysis each (pin, chain) record
// holds the worst slacks of the pin's IO edges that the chain delays; a
// chain's new setting moves delay between the two, so the choice balances
// them. Records are settled in map order, and settling a chain passes its
// delay change on to the records of the chains in series with it.

namespace {

// Written out for 64-bit values, since the scores below are built from slacks widened from 32
// bits.
int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

// How a candidate with both slacks known ranks. A candidate whose slacks
// are both non-negative ranks above every other and among such candidates
// the larger of the smaller slacks wins; among the others the product
// decides. 64-bit, so no product wraps.
struct SLACK_SCORE {
    bool meets = false;
    int64_t key = 0;
    bool beats(const SLACK_SCORE& o) const
    {
        // Meeting both requirements outweighs any key, so the keys are compared only between
        // candidates of the same class. The comparison is strict, so on a tie the candidate found
        // first stays.
        if (meets != o.meets) return meets;
        return key > o.key;
    }
};

SLACK_SCORE score_of(int64_t setup, int64_t hold)
{
    SLACK_SCORE s;
    s.meets = setup >= 0 && hold >= 0;
    // Slacks of 180 and 150 give key 150 and beat 300 and 100 with key 100, since the smaller
    // slack is what counts. If one slack is negative the product is used: 85 and -5 give -425 and
    // beat 100 and -20 with -2000.
    s.key = s.meets ? min64(setup, hold) : setup * hold;
    return s;
}

struct RELATED_CHAIN {
    CGA_UINT_DATA_ENUM chain;
    bool shift; // in series on the same path: the slacks move by the same delay
};

// Lists, for a chain that has just been set, the other chains whose records have to follow. With
// the mark set, the other record moves by the same delay; without it, the other record takes over
// the slack of this one if that is worse. A chain without an entry affects no other.
std::vector<RELATED_CHAIN> related_chains(CGA_UINT_DATA_ENUM chain)
{
    switch (chain) {
    case 144: return {{146, false}, {145, false}};
    case 145: return {{146, true}, {147, true}, {144, true}};
    case 146: return {{144, true}, {145, false}};
    case 147: return {{145, false}};
    case 148: return {{152, false}, {153, false}};
    case 152: return {{148, true}, {153, true}};
    case 153: return {{148, true}, {152, true}};
    case 154: return {{155, true}};
    case 155: return {{154, true}};
    default: return {};
    }
}

} // namespace

void KORVA_DELAY_CHAIN_OP::build_auto_delay_chain_vec()
{
    // The tables are built afresh for each run, so the old ones have to go first.
    for (DELAY_CHAIN_INFO* info : m_delay_chain_info_vec) delete info;
    m_delay_chain_info_vec.clear();
    for (CGA_UINT_DATA_ENUM chain : m_all_delay_types) {
        // A fine chain gets no table of its own, as its steps are folded into the table of its
        // coarse chain.
        if (CUT_DELAY_CHAIN_UTIL::is_fine_delay_chain(chain)) continue;
        // The phase shift never gets a table, and the four PLL delay chains only when the
        // configuration asks for it. Without a table, get_best_delay_chain_setting keeps the
        // current setting.
        if (is_pll_chain_code(chain) && (chain == CHAIN_PLL_PHASE_SHIFT || !m_auto_pll_delay_chain)) continue;
        m_delay_chain_info_vec.push_back(create_delay_chain_info_vec_element(chain));
    }
}

KORVA_DELAY_CHAIN_OP::DELAY_CHAIN_INFO* KORVA_DELAY_CHAIN_OP::create_delay_chain_info_vec_element(CGA_UINT_DATA_ENUM chain)
{
    auto* info = new DELAY_CHAIN_INFO;
    info->chain = chain;
    info->values = create_delay_chain_value_vec_element(chain);
    return info;
}

// Builds one value for each setting of the chain. With a fine partner there is one value for each
// pair of coarse and fine settings, so the table has (max + 1) times (fine_max + 1) values. The
// caller owns them.
std::vector<KORVA_DELAY_CHAIN_OP::DELAY_CHAIN_VALUE*>
KORVA_DELAY_CHAIN_OP::create_delay_chain_value_vec_element(CGA_UINT_DATA_ENUM chain)
{
    std::vector<DELAY_CHAIN_VALUE*> values;
    const uint32_t max = m_delay_chain_util->get_max_delay_chain_setting(chain);
    const CGA_UINT_DATA_ENUM fine = CUT_DELAY_CHAIN_UTIL::get_fine_delay_chain(chain);
    const bool has_fine = fine != CUT_DELAY_CHAIN_UTIL::NO_PARTNER_CHAIN;
    const uint32_t fine_max = has_fine ? m_delay_chain_util->get_max_delay_chain_setting(fine) : 0;
    // A sum with a delay the model does not have has none either.
    auto sum = [](int32_t a, int32_t b) -> int32_t {
        if (a == SLACK_NONE_VALUE || b == SLACK_NONE_VALUE) return SLACK_NONE_VALUE;
        return static_cast<int32_t>(static_cast<int64_t>(a) + b);
    };
    for (uint32_t c = 0; c <= max; ++c) {
        if (!has_fine) {
            values.push_back(set_delay_value(chain, c));
            continue;
        }
        for (uint32_t f = 0; f <= fine_max; ++f) {
            DELAY_CHAIN_VALUE* coarse = set_delay_value(chain, c);
            DELAY_CHAIN_VALUE* part = set_delay_value(fine, f);
            auto* v = new DELAY_CHAIN_VALUE;
            // Packs both settings into one number, the fine one in the lower part. With a fine
            // maximum of 7, coarse 2 and fine 3 give 2 * 8 + 3 = 19. set_best_delay_chain_setting
            // takes the number apart with the same factor, so the two have to agree.
            v->setting = c * (fine_max + 1) + f;
            v->delay_param_47 = sum(coarse->delay_param_47, part->delay_param_47);
            v->delay_param_46 = sum(coarse->delay_param_46, part->delay_param_46);
            // The two parts were needed only for their delays. The table keeps the sum alone.
            delete coarse;
            delete part;
            values.push_back(v);
        }
    }
    return values;
}

KORVA_DELAY_CHAIN_OP::DELAY_CHAIN_VALUE* KORVA_DELAY_CHAIN_OP::set_delay_value(CGA_UINT_DATA_ENUM chain,
                                                                              uint32_t setting)
{
    // The delay model has chain numbers and values of its own, so both are translated before the
    // lookup.
    const uint32_t dtm_chain = FSAC_DELAY_CHAIN_UTIL_BODY::translate_delay_chain_from_cga_to_dtm(chain);
    const uint32_t value = FSAC_DELAY_CHAIN_UTIL_BODY::translate_delay_value(chain, setting);
    const DEV_DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node(false);
    auto* v = new DELAY_CHAIN_VALUE;
    v->setting = setting;
    // Preset to missing, so a device without a delay model gives values that the search skips,
    // instead of delays of 0.
    v->delay_param_46 = v->delay_param_47 = SLACK_NONE_VALUE;
    if (!root) return v;
    const int32_t raw = root->get_delay_chain_delay(dtm_chain, setting, 8, 46);
    // The lookup by setting goes first; if the model has no entry for it, the translated value is
    // used instead. The answer for parameter 46 decides the way for 47 too, so both delays come
    // from the same kind of lookup.
    if (raw == DEV_DTM_NO_DATA) {
        v->delay_param_46 = root->get_delay_chain_delay_by_value(dtm_chain, value, 8, 46);
        v->delay_param_47 = root->get_delay_chain_delay_by_value(dtm_chain, value, 8, 47);
    } else {
        v->delay_param_46 = raw;
        v->delay_param_47 = root->get_delay_chain_delay(dtm_chain, setting, 8, 47);
    }
    return v;
}

const KORVA_DELAY_CHAIN_OP::DELAY_CHAIN_INFO* KORVA_DELAY_CHAIN_OP::get_delay_chain_info(CGA_UINT_DATA_ENUM chain) const
{
    for (const DELAY_CHAIN_INFO* info : m_delay_chain_info_vec)
        if (info->chain == chain) return info;
    // Null for a chain that build_auto_delay_chain_vec left out, or before it has run at all.
    return nullptr;
}

int32_t KORVA_DELAY_CHAIN_OP::get_dmf_value(CGA_UINT_DATA_ENUM chain, uint32_t setting, const CDB_ATOM_NODE* atom) const
{
    // Bidirectional pins carry input and output chains alike.
    INTERNAL_CHECK(atom != nullptr && (atom->is_input() || atom->is_output() || atom->is_bidir()),
                   "atom->is_input() || atom->is_output()", "KORVA");
    const DELAY_CHAIN_INFO* info = get_delay_chain_info(chain);
    // A chain without a table or a setting outside it counts as a delay of 0. A setting that is in
    // the table can still return SLACK_NONE_VALUE, so the callers have to test for that before
    // they calculate with the result.
    if (!info) return 0;
    const bool horizontal = is_horizontal_pad(atom);
    for (const DELAY_CHAIN_VALUE* v : info->values)
        if (v->setting == setting) return horizontal ? v->delay_param_46 : v->delay_param_47;
    return 0;
}

// Goes through the edges after an analysis and keeps, for each pin and chain, the smallest slack
// and its edge. The same code serves setup and hold; the flag selects which pair of fields is
// written and which edges are left out. The result tells whether anything was recorded.
bool KORVA_DELAY_CHAIN_OP::collect_slack(const std::vector<TDB_EDGE*>& edges, int group, bool setup, bool lookup)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, setup ? "*** Collecting TSU slack info ***" : "*** Collecting TH slack info ***");
    const TDB_NETLIST* nl = tdb_netlist();
    bool recorded = false;
    std::vector<CGA_UINT_DATA_ENUM> chains;
    // Keeps the worst slack per (pin, chain), with the edge it came from.
    TDB_EDGE* KORVA_SLACK_INFO::*edge_of = setup ? &KORVA_SLACK_INFO::setup_edge : &KORVA_SLACK_INFO::hold_edge;
    int32_t KORVA_SLACK_INFO::*slack_of = setup ? &KORVA_SLACK_INFO::setup_slack : &KORVA_SLACK_INFO::hold_slack;
    auto note_worst = [&](const ATOM_CHAIN& key, decltype(m_slack_info_map.end()) it, TDB_EDGE* edge, int32_t slack) {
        KORVA_SLACK_INFO* info = nullptr;
        if (it == m_slack_info_map.end()) {
            // Only one side is filled in here. The other must start out as SLACK_NONE_VALUE,
            // because get_best_delay_chain_setting takes that to mean that there is no such
            // requirement.
            info = new KORVA_SLACK_INFO;
            info->chain = key.second;
            m_slack_info_map.emplace(key, info);
        } else if (it->second->*slack_of == SLACK_NONE_VALUE || it->second->*slack_of > slack) {
            info = it->second;
        } else {
            return;
        }
        info->*edge_of = edge;
        info->*slack_of = slack;
        recorded = true;
    };
    for (TDB_EDGE* edge : edges) {
        const TDB_NODE* src = edge && nl ? edge->get_src_node(nl) : nullptr;
        if (!src) continue;
        const int32_t slack = edge->get_slack();
        // An edge without a requirement says nothing about the pin. Its marker value must not get
        // into the comparison of slacks.
        if (slack == TDB_SLACK_UNCONSTRAINED || slack == TDB_SLACK_NONE) continue;
        // Depends on the source alone, so it is worked out once and holds for all chains of the
        // edge.
        const bool clock_source = is_clock_source(src);
        get_delay_chain_type_vec(edge, chains, group);
        for (CGA_UINT_DATA_ENUM chain : chains) {
            if (chain == NO_CHAIN) continue;
            const bool pad_to_core = chain == 12 || chain == CHAIN_PAD_TO_CORE_1;
            CDB_ATOM_NODE* pin = get_io_atom(edge, chain);
            INTERNAL_CHECK(pin != nullptr, "atom != 0", "KORVA");
            const ATOM_CHAIN key(pin, chain);
            auto it = m_slack_info_map.find(key);
            if (setup) {
                // A pin that is a clock gets no setup record for its pad-to-core chains, 12 and
                // 13, nor for 144 to 147, so its setup slack does not drive their settings.
                if (clock_source && (pad_to_core || (chain >= 144 && chain <= 147))) {
                    if (m_print_debug_msg) {
                        msg_vdebug_impl(MSG_D_LEVEL_2, "  edge: %d", edge->get_id());
                        msg_vdebug_impl(MSG_D_LEVEL_2, "  pin %s is used as a clk: pad-to-core processing skipped",
                                        pin_name(pin).c_str());
                    }
                    continue;
                }
                if (!pin->is_pin()) continue;
                note_worst(key, it, edge, slack);
                continue;
            }
            // If the setup pass already has a record for this pin and chain, it has passed the
            // tests and the hold slack is added without repeating them. Without such a record the
            // clock rule applies to chains 12 and 13 only.
            if (!(lookup && it != m_slack_info_map.end())) {
                if (clock_source && pad_to_core) continue;
                if (!pin->is_pin()) continue;
            }
            note_worst(key, it, edge, slack);
        }
    }
    if (!recorded)
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        setup ? "*******  NO TSU EDGES!!! ********" : "*******  NO TH EDGES!!! ********");
    return recorded;
}

bool KORVA_DELAY_CHAIN_OP::collect_tsu_slack(const std::vector<TDB_EDGE*>& edges, int group)
{
    return collect_slack(edges, group, true, false);
}

bool KORVA_DELAY_CHAIN_OP::collect_th_slack(const std::vector<TDB_EDGE*>& edges, int group, bool lookup)
{
    // The lookup flag says whether the setup pass recorded anything, so the records of that pass
    // are in the map when it is set.
    return collect_slack(edges, group, false, lookup);
}

// Tries each setting in the chain's table and works out the slacks it would give. More delay takes
// from the setup slack and gives the same amount to the hold slack, so no new analysis is needed.
// Nothing is written here; the caller applies the result.
uint32_t KORVA_DELAY_CHAIN_OP::get_best_delay_chain_setting(const KORVA_SLACK_INFO* info)
{
    INTERNAL_CHECK(info != nullptr, "slack_info != NULL", "KORVA");
    // Either edge will do to find the pin, since both were recorded under the same pin and chain.
    // One of them has to be there.
    const TDB_EDGE* edge = info->setup_edge ? info->setup_edge : info->hold_edge;
    const CDB_ATOM_NODE* pin = edge ? get_io_atom(edge, info->chain) : nullptr;
    INTERNAL_CHECK(pin != nullptr, "atom != 0", "KORVA");
    const CGA_UINT_DATA_ENUM chain = info->chain;
    const uint32_t current = get_delay_chain_setting(pin, chain);
    int32_t d0 = get_dmf_value(chain, current, pin);
    // If the delay of the current setting is unknown, it counts as 0, and the slacks are then
    // calculated as if the chain added nothing so far.
    if (d0 == SLACK_NONE_VALUE) d0 = 0;
    // The side decides which of the two model delays applies, as for the
    // current setting: a pad on neither side is not on the left or right.
    const bool horizontal = is_horizontal_pad(pin);
    const bool has_setup = info->setup_slack != SLACK_NONE_VALUE;
    const bool has_hold = info->hold_slack != SLACK_NONE_VALUE;
    const int64_t setup = info->setup_slack;
    const int64_t hold = info->hold_slack;
    if (m_print_debug_msg) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "  pin:         %s", pin_name(pin).c_str());
        if (info->hold_edge) msg_vdebug_impl(MSG_D_LEVEL_2, "  Th edge:        %d", info->hold_edge->get_id());
        if (info->setup_edge) msg_vdebug_impl(MSG_D_LEVEL_2, "  Tsu edge:        %d", info->setup_edge->get_id());
        msg_vdebug_impl(MSG_D_LEVEL_2, "  delay_type:  %s", korva_get_delay_chain_string(chain));
    }
    const DELAY_CHAIN_INFO* table = get_delay_chain_info(chain);
    uint32_t best = current;
    // With no table or no slack there is nothing to weigh, so the present setting stays.
    if (!table || (!has_setup && !has_hold)) {
        if (m_print_debug_msg) msg_vdebug_impl(MSG_D_LEVEL_2, "  ====> Best Setting:   %d", static_cast<int>(best));
        return best;
    }
    if (has_setup && has_hold) {
        if (m_print_debug_msg) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "* Got Tsu and Th requirement *");
            msg_vdebug_impl(MSG_D_LEVEL_2, "    tsu slack:  %d", static_cast<int>(setup));
            msg_vdebug_impl(MSG_D_LEVEL_2, "    th slack:   %d", static_cast<int>(hold));
        }
        // The present setting is the one to beat. Since a tie does not win, a setting is changed
        // only for a real gain.
        SLACK_SCORE best_score = score_of(setup, hold);
        int64_t best_setup = setup;
        for (const DELAY_CHAIN_VALUE* v : table->values) {
            const int32_t d = horizontal ? v->delay_param_46 : v->delay_param_47;
            if (d == SLACK_NONE_VALUE) continue;
            // With a current delay of 100, a candidate of 250, a setup slack of 400 and a hold
            // slack of -50, the new slacks are 400 + 100 - 250 = 250 and -50 + 250 - 100 = 100.
            // Both are met now, so the candidate beats the present setting. The sum of the two,
            // 350, stays the same.
            const int64_t new_setup = setup + d0 - d;
            const int64_t new_hold = hold + d - d0;
            SLACK_SCORE s = score_of(new_setup, new_hold);
            // For chain 16, as long as not both slacks are met, a candidate that turns a negative
            // setup slack into a non-negative one gets a bonus of 1000, and one that does the
            // opposite a malus of 1000. The change is measured against the best candidate so far,
            // so the order of the table plays a part.
            if (!s.meets && chain == 16) {
                if (best_setup < 0 && new_setup >= 0) s.key += 1000;
                else if (best_setup >= 0 && new_setup < 0) s.key -= 1000;
            }
            if (m_print_debug_msg) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "         %d", static_cast<int>(v->setting));
                msg_vdebug_impl(MSG_D_LEVEL_2, "            new tsu slack: %d", static_cast<int>(new_setup));
                msg_vdebug_impl(MSG_D_LEVEL_2, "            new th slack: %d", static_cast<int>(new_hold));
            }
            if (s.beats(best_score)) {
                best = v->setting;
                best_score = s;
                best_setup = new_setup;
            }
        }
    } else {
        // One slack known: the smallest slack above 2499 when one exists,
        // else the largest.
        const bool on_hold = has_hold;
        if (m_print_debug_msg) {
            msg_vdebug_impl(MSG_D_LEVEL_2, on_hold ? "* No Tsu requirement *" : "* No Th requirement *");
            msg_vdebug_impl(MSG_D_LEVEL_2, on_hold ? "* search for largest positive slack for Th *"
                                                   : "* search for largest positive slack for Tsu *");
        }
        // Both slacks are calculated from the present delay; only the sign of the change differs
        // between hold and setup.
        const int64_t start = on_hold ? hold : setup;
        int64_t best_slack = start;
        for (const DELAY_CHAIN_VALUE* v : table->values) {
            const int32_t d = horizontal ? v->delay_param_46 : v->delay_param_47;
            if (d == SLACK_NONE_VALUE) continue;
            const int64_t slack = on_hold ? start + d - d0 : start + d0 - d;
            if (m_print_debug_msg)
                msg_vdebug_impl(MSG_D_LEVEL_2, "            %d      ==> %d", static_cast<int>(v->setting),
                                static_cast<int>(slack));
            // Hold slacks of 1000, 2000, 3000 and 4000 in turn: 2000 and then 3000 are taken as
            // larger, and 4000 is refused because 3000 is already above 2499 and smaller. In the
            // reverse order 4000 is taken first, 3000 replaces it, and 2000 is refused for not
            // being above 2499.
            const bool take = best_slack <= 2499 ? slack > best_slack : (slack < best_slack && slack > 2499);
            if (take) {
                best = v->setting;
                best_slack = slack;
            }
        }
    }
    if (m_print_debug_msg) msg_vdebug_impl(MSG_D_LEVEL_2, "  ====> Best Setting:   %d", static_cast<int>(best));
    return best;
}

// Writes a setting from the delay table, which for a chain with a fine partner is a packed pair,
// and splits it over the two chains. The result tells whether the utility accepted the values.
bool KORVA_DELAY_CHAIN_OP::set_best_delay_chain_setting(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM chain,
                                                        uint32_t setting)
{
    const CGA_UINT_DATA_ENUM fine = CUT_DELAY_CHAIN_UTIL::get_fine_delay_chain(chain);
    const bool has_fine = fine != CUT_DELAY_CHAIN_UTIL::NO_PARTNER_CHAIN;
    const uint32_t fine_max = has_fine ? m_delay_chain_util->get_max_delay_chain_setting(fine) : 0;
    uint32_t coarse = setting, part = 0;
    if (has_fine && fine_max > 0) {
        // The reverse of the packing in the table: with a fine maximum of 7, setting 19 gives
        // coarse 19 / 8 = 2 and fine 19 % 8 = 3. Without a fine partner the setting is the coarse
        // value as it stands.
        coarse = setting / (fine_max + 1);
        part = setting % (fine_max + 1);
    }
    // The two pad-to-core chains are written straight through the CGA interface, with the whole
    // setting, and do not go through the utility.
    if (chain == 12 || chain == CHAIN_PAD_TO_CORE_1) {
        m_cga->set_uint_data(atom, chain, setting);
        return true;
    }
    bool ok = m_delay_chain_util->set_delay_chain_setting(atom, chain, coarse);
    // The fine part is written only after the coarse part was accepted; on its own it would stand
    // for a different delay.
    if (ok && has_fine) ok = m_delay_chain_util->set_delay_chain_setting(atom, fine, part);
    return ok;
}

// Settles the recorded pins one by one, in the order of the map. For each it finds the best
// setting, writes it and corrects the slacks of this record and of the related ones, so that the
// chains of the same pin that follow start from the changed delay and not from the analysis.
bool KORVA_DELAY_CHAIN_OP::process_delay_chain_setting()
{
    bool result = true;
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    for (auto& entry : m_slack_info_map) {
        // The keys hold pointers to const because the comparator only reads the atoms. Here the
        // setting of the atom has to be written.
        CDB_ATOM_NODE* pin = const_cast<CDB_ATOM_NODE*>(entry.first.first);
        const CGA_UINT_DATA_ENUM chain = entry.first.second;
        KORVA_SLACK_INFO* info = entry.second;
        if (!pin || !info) continue;
        if (!drc->atom_mod_allowed_for_operation(pin->get_id(), AMM_ATOM_MOD_OP_DELAY_CHAIN, nullptr, nullptr, nullptr,
                                                 false))
            continue;
        // A setting chosen by the user is never overruled, and the data pins of a memory interface
        // are left alone.
        if (has_user_option(pin, chain) || is_dq(pin)) continue;
        // Read before the new setting is written further down. Read afterwards, it would equal the
        // best setting, and the slacks would not be corrected.
        const uint32_t current = get_delay_chain_setting(pin, chain);
        const uint32_t best = get_best_delay_chain_setting(info);
        const int32_t d_cur = get_dmf_value(chain, current, pin);
        const int32_t d_best = get_dmf_value(chain, best, pin);
        if (chain == CHAIN_PAD_TO_INPUT_REGISTER && m_cut_atom_io_util) {
            const CDB_ATOM_NODE* partner = m_cut_atom_io_util->get_partner_atom(pin);
            // A pin that a PLL compensates, or whose partner is, keeps its setting. If another
            // setting would have been better the user is told: with a warning when a known slack
            // is negative, otherwise with a plain information message.
            if (m_cut_atom_io_util->is_pll_compensated(pin) ||
                (partner && m_cut_atom_io_util->is_pll_compensated(partner))) {
                if (best != current) {
                    const bool failing = (info->setup_slack != SLACK_NONE_VALUE && info->setup_slack < 0) ||
                                         (info->hold_slack != SLACK_NONE_VALUE && info->hold_slack < 0);
                    if (failing)
                        m_msgr->add_msg(
                            MSG_KORVA::W::KORVA_AUTO_DELAY_CHAIN_FIND_CONFLICT_REQUIREMENTS_ON_PLL_COMPENSATED_PIN(
                                pin_name(pin)));
                    else
                        m_msgr->add_msg(
                            MSG_KORVA::I::KORVA_AUTO_DELAY_CHAIN_CANT_OPTIMIZE_IO_TIMING_ON_PLL_COMPENSATED_PIN(
                                pin_name(pin)));
                }
                continue;
            }
        }
        result = set_best_delay_chain_setting(pin, chain, best);
        // The timing netlist no longer reflects the pin once its delay moved.
        if (best != current) m_env->indicate_that_atom_netlist_is_modified(pin->get_id(), false, false);
        const bool known = d_cur != SLACK_NONE_VALUE && d_best != SLACK_NONE_VALUE;
        // The change is the old delay minus the new one. From 100 to 250 it is -150, so a setup
        // slack of 400 becomes 250 and a hold slack of -50 becomes 100, just as in the search. If
        // one of the delays is unknown, the slacks are left as they are.
        update_slack_info(pin, info, known ? d_cur - d_best : 0);
    }
    return result;
}

void KORVA_DELAY_CHAIN_OP::update_slack_info(const CDB_ATOM_NODE* atom, KORVA_SLACK_INFO* info, int32_t delta)
{
    // The record itself is corrected before the related ones are visited, because those without
    // the shift mark copy its slacks and need the new values. Missing slacks stay missing; adding
    // to the marker would turn it into a seemingly real number.
    if (info->setup_slack != SLACK_NONE_VALUE) info->setup_slack += delta;
    if (info->hold_slack != SLACK_NONE_VALUE) info->hold_slack -= delta;
    // Other devices have no chains in series on one pin that would need the correction.
    if (!m_dev_bool_114) return;
    for (const RELATED_CHAIN& r : related_chains(info->chain))
        update_slack_info_on_edge(atom, r.chain, info, delta, r.shift);
}

void KORVA_DELAY_CHAIN_OP::update_slack_info_on_edge(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM related,
                                                     const KORVA_SLACK_INFO* info, int32_t delta, bool same_path)
{
    auto it = m_slack_info_map.find(ATOM_CHAIN(atom, related));
    // Only records that exist are corrected. A related chain that no edge of this group uses has
    // none and is not created.
    if (it == m_slack_info_map.end() || !it->second) return;
    KORVA_SLACK_INFO* r = it->second;
    if (same_path) {
        if (r->setup_slack != SLACK_NONE_VALUE) r->setup_slack += delta;
        if (r->hold_slack != SLACK_NONE_VALUE) r->hold_slack -= delta;
        return;
    }
    // The slack is taken over if the other record has none, if this one is worse, or if both come
    // from the same edge. In the last case the new value replaces the old even if it is larger:
    // for the same edge, 120 in the record becomes 400 if this chain has improved it to 400.
    if (info->setup_slack != SLACK_NONE_VALUE &&
        (r->setup_slack == SLACK_NONE_VALUE || info->setup_slack < r->setup_slack || info->setup_edge == r->setup_edge)) {
        r->setup_slack = info->setup_slack;
        r->setup_edge = info->setup_edge;
    }
    // The same rule for hold, decided on its own, so a record may take over one of its slacks and
    // keep the other.
    if (info->hold_slack != SLACK_NONE_VALUE &&
        (r->hold_slack == SLACK_NONE_VALUE || info->hold_slack < r->hold_slack || info->hold_edge == r->hold_edge)) {
        r->hold_slack = info->hold_slack;
        r->hold_edge = info->hold_edge;
    }
}

void KORVA_DELAY_CHAIN_OP::delete_slack_info_map()
{
    for (auto& entry : m_slack_info_map) {
        delete entry.second;
        // Deletes the records but keeps the keys, now with null. The callers clear the map right
        // afterwards; until then a lookup finds an entry without a record.
        entry.second = nullptr;
    }
}

// Handles one direction of the IO edges from the analysis to the new settings. The edges have to
// be collected beforehand, and the delay tables built.
bool KORVA_DELAY_CHAIN_OP::resolve_group(FITCC_TDC_UTILITY* tdc, const std::vector<TDB_EDGE*>& edges, int group,
                                         bool& recorded)
{
    tdc->perform_quick_timing_analysis(false);
    // The setup slacks are read before the second analysis starts, because both kinds are read
    // through the same get_slack of the edge.
    const bool setup = collect_tsu_slack(edges, group);
    tdc->perform_quick_min_timing_analysis();
    recorded = collect_th_slack(edges, group, setup);
    const bool result = process_delay_chain_setting();
    delete_slack_info_map();
    // The next group starts with an empty map. Otherwise it would settle the chains of this group
    // again, with records that are already freed.
    m_slack_info_map.clear();
    return result;
}

namespace {

// The project's automatic delay-chain option; an absent option is on.
bool auto_delay_chains_on(FITCC_ENV* env)
{
    CMP_FACADE* cmp = env ? env->get_cmp() : nullptr;
    const HDB_OPTION_INTERFACE* options = cmp ? cmp->get_option_interface() : nullptr;
    const HDB_SECTION* section = options ? options->find_section(ACF_SECTION_TYPE_DEFAULT, "") : nullptr;
    // The section is needed to ask for the option at all, so an environment without a project ends
    // here and does not count as switched on.
    INTERNAL_CHECK(section != nullptr, "default_section != 0", "KORVA");
    const auto* option =
        HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>::get_single_option(section, AUTO_DELAY_CHAINS, true);
    return !option || option->get_value();
}

} // namespace

// Tunes the chains before routing is taken into account, with quick analyses only. It returns
// false if timing is off or there is no timing utility, and true if the user has switched the
// option off, since nothing is wrong then.
bool KORVA_DELAY_CHAIN_OP::resolve_using_estimate_timing()
{
    INTERNAL_CHECK(m_env != nullptr, "env != NULL", "KORVA");
    GEN_STOPWATCH stopwatch(false, 0);
    stopwatch.start();
    // Decides whether the collected edges are also registered with the timing accessories for an
    // update. The edges are sorted and processed in either case.
    const bool collect = cfg_is_on("korva_auto_delay_chain_uses_ia2t_and_sta_filter", true);
    const bool enabled = auto_delay_chains_on(m_env);
    const bool tdc_on = m_env->tdc_is_on();
    bool result = true;
    if (!enabled || !tdc_on) {
        if (tdc_on) msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN turned OFF by user");
        result = tdc_on;
    } else {
        // The tables do not depend on the timing netlist, but the search for the best setting
        // needs them, so they are built before the first group.
        build_auto_delay_chain_vec();
        FITCC_TDC_UTILITY* tdc = m_env->get_tdc_utility_or_create_if_necessary(
            0, 2, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, true, false, false, false, nullptr, false, false);
        if (!tdc) {
            // Without timing there is no slack to resolve by.
            msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: no timing utility");
            result = false;
        } else {
            // Comes after the timing utility has been obtained, because the edges are read from
            // the current timing netlist.
            init_tdb_edges_for_processing(tdc_get_accessories(), collect);
            msg_vdebug_impl(MSG_D_LEVEL_2, "********  Collect and process core to pin edges  **********");
            bool recorded = false;
            // The output side is settled first. The pin-to-core group then runs its own analyses,
            // which come after those changes.
            resolve_group(tdc, m_core_to_pin_edges, KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN, recorded);
            msg_vdebug_impl(MSG_D_LEVEL_2, "********  Collect and process pin to core edges  **********");
            const bool processed = resolve_group(tdc, m_pin_to_core_edges, KORVA_OPT_ELEMENT_PIN_TO_CORE_DELAY_CHAIN, recorded);
            result = recorded ? processed : true;
        }
    }
    // Runs in every case, also when nothing was tuned, so a dump can be had from a run with the
    // option switched off.
    if (cfg_is_on("korva_delay_chain_atom_dump", false)) dump_atoms();
    stopwatch.stop();
    msg_vdebug_impl(MSG_D_LEVEL_2, "Seconds spent in (fitter) AUTO DELAY CHAIN: %s", stopwatch.lap_str(2).c_str());
    return result;
}

// The variant that has the delays annotated before it analyses. The tuning of the two groups
// follows the same order as in resolve_group, written out here so that the time for analysis and
// for processing can be measured separately.
bool KORVA_DELAY_CHAIN_OP::resolve_using_timing_req()
{
    INTERNAL_CHECK(m_env != nullptr, "env != NULL", "KORVA");
    // The total covers the whole method, while the other three are started and stopped around
    // their own parts, two of them several times in the loop.
    GEN_STOPWATCH total(false, 0), processing(true, 0), annotation(true, 0), analysis(true, 0);
    total.start();
    const bool collect = cfg_is_on("korva_auto_delay_chain_uses_ia2t_and_sta_filter", true);
    const bool enabled = auto_delay_chains_on(m_env);
    const bool tdc_on = m_env->tdc_is_on();
    bool result = true;
    if (!enabled || !tdc_on) {
        if (tdc_on) msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN turned OFF by user");
        result = tdc_on;
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "* START TIMING WTA *");
        build_auto_delay_chain_vec();
        // Delays from the full routing before the analyses.
        annotation.start();
        TDC_ACCESSORIES* accessories = tdc_get_accessories();
        // The family trait decides the mode in which the timing utility is requested;
        // resolve_using_estimate_timing uses 2 throughout.
        const int invoke_mode = DEV_FAMILY_MANAGER::test_trait_of(m_family, 159) ? 3 : 2;
        // Has to come before the utility is requested, so that the request already sees the
        // netlist marked as modified.
        if (!collect) m_env->indicate_that_atom_netlist_is_modified();
        GEN_STOPWATCH creation(false, 0);
        creation.start();
        FITCC_TDC_UTILITY* tdc = m_env->get_tdc_utility_or_create_if_necessary(
            0, invoke_mode, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, true, false, false, false, nullptr, false, false);
        creation.stop();
        INTERNAL_CHECK(tdc != nullptr, "tdc_utility != NULL", "KORVA");
        msg_vdebug_impl(MSG_D_LEVEL_2, "**** Seconds spent creating TDC UTILITY: %s", creation.lap_str(2).c_str());
        // The release belongs to a successful preparation. If the preparation fails, annotation is
        // left out and the analyses use the delays that are there.
        if (accessories->prepare()) {
            TDC_DELAY_ANNOTATION_OPTIONS options = accessories->get_delay_annotation_options();
            options.m_annotate_interconnect = true;
            accessories->run_delay_annotation(0, options, false);
            accessories->release();
        }
        annotation.stop();
        // Only after the annotation is done are the edges collected, from the netlist that the
        // analyses will use.
        init_tdb_edges_for_processing(accessories, collect);

        bool recorded = false;
        bool processed = true;
        int call = 0;
        for (int group : {static_cast<int>(KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN),
                          static_cast<int>(KORVA_OPT_ELEMENT_PIN_TO_CORE_DELAY_CHAIN)}) {
            const std::vector<TDB_EDGE*>& edges =
                group == KORVA_OPT_ELEMENT_CORE_TO_PIN_DELAY_CHAIN ? m_core_to_pin_edges : m_pin_to_core_edges;
            GEN_STOPWATCH one(false, 0);
            analysis.start();
            one.start();
            tdc->perform_quick_timing_analysis(false);
            one.stop();
            analysis.stop();
            // The counter runs through both groups: the first has calls 1 and 2, the second 3 and
            // 4. The setup analysis is therefore the 1st or 3rd call and the hold analysis the 2nd
            // or 4th.
            msg_vdebug_impl(MSG_D_LEVEL_2, "**** Seconds spent in %s call to tdc timing analysis for TSU slack: %d",
                            ++call == 1 ? "1st" : "3rd", static_cast<int>(one.lap()));
            processing.start();
            // As in resolve_group, the setup slacks have to be fetched before the hold analysis
            // further down runs.
            const bool setup = collect_tsu_slack(edges, group);
            processing.stop();
            analysis.start();
            one.start();
            tdc->perform_quick_min_timing_analysis();
            one.stop();
            analysis.stop();
            msg_vdebug_impl(MSG_D_LEVEL_2, "**** Seconds spent in %s call to tdc timing analysis for TH slack: %d",
                            ++call == 2 ? "2nd" : "4th", static_cast<int>(one.lap()));
            processing.start();
            recorded = collect_th_slack(edges, group, setup);
            processed = process_delay_chain_setting();
            delete_slack_info_map();
            // Has to follow the deletion at once, as the records of this group must not be seen by
            // the next.
            m_slack_info_map.clear();
            processing.stop();
        }
        result = recorded ? processed : true;
    }
    // Stopped before the report, so the time for writing messages and the file is not included.
    total.stop();
    msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: finishes in %s (single-corner optimization)",
                    total.lap_str(2).c_str());
    msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: Seconds spent in delay chain processing: %s",
                    processing.lap_str(2).c_str());
    msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: Seconds spent in delay annotation: %s",
                    annotation.lap_str(2).c_str());
    msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: Seconds spent in timing analysis: %s", analysis.lap_str(2).c_str());
    if (cfg_is_on("korva_write_auto_delay_chain_time_file", false)) {
        // A file that cannot be opened is skipped.
        std::ofstream out(FITTER_FILES::output_file_path("auto_delay_time"));
        if (out) out << "Time spent in AUTO DELAY CHAIN: " << total.lap_str(2) << "\n";
    }
    return result;
}
