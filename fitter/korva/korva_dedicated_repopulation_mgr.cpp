// The dedicated depopulation and repopulation of periphery-transfer
// registers (see h/korva_dedicated_repopulation_mgr.h).
//
// work() reads as its steps: depopulation() classifies every atom, marks
// and lists the accepted registers and hands them to the retimer engine,
// which takes them out of the core; repopulation() resolves the routing
// GID of each register's periphery port and hands both lists back to the
// engine, which puts each register on a pipeline-register site at that
// port. is_depop_p2c_ff_candidate() is the classification of one atom.
#include <map>
#include <memory>
#include <string>

#include "a2c_interface.h"
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_dev_dygr_dbcm_util.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitter_profile_bins.h"
#include "h/korva_dedicated_repopulation_mgr.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "hdb_option.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "rtm_utility.h"
#include "tdc_taint_manager.h"
#include "u2b2_port_map.h"
#include "ysym_sys.h"

namespace {

using STATUS = KORVA_DEDICATED_REPOPULATION_MGR::CANDIDATE_STATUS;
using ENUM_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>;

// The accepted-register mark the retimer and the pipeline-register merge
// respect.
constexpr uint32_t RETIMER_LOCKED_BIT = CDB_BIT_RETIMER_LOCKED;
// A register's pulse width, the unsigned parameter the time-borrowing
// registers carry.
constexpr CGA_UINT_DATA_ENUM PULSE_WIDTH_PARAMETER = CGA_UINT_TIME_BORROW;
// The assignment value that switches a force assignment on.
constexpr int FORCE_ON = 2;

// Metadata keys and values both go through this, so they share one namespace.
YSYM symbol(const char* text) { return YSYM::use(A2C_METADATA_NAMESPACE, text); }

// Null covers three cases alike: no atom, an atom without an instance name, and a name without the
// assignment. Callers need only one test.
const ENUM_OPTION* instance_option(const CDB_ATOM_NODE* atom, ACF_VARIABLE_TYPE_ENUM variable)
{
    const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
    return name ? ENUM_OPTION::get_single_option(name, variable, true) : nullptr;
}

bool force_assignment_on(const CDB_ATOM_NODE* atom, ACF_VARIABLE_TYPE_ENUM variable)
{
    const ENUM_OPTION* option = instance_option(atom, variable);
    return option != nullptr && option->get_value() == FORCE_ON;
}

// The delay-chain assignment as a pulse width. The design loader refuses
// any other value, so another one here is a broken invariant.
unsigned translate_delay_chain_setting(int value)
{
    // The only accepted values are 216, 217 and 218, giving widths 1, 2 and 4. No result is 0,
    // which leaves 0 free to mean "no assignment" in delay_chain_pulse_of().
    switch (value) {
    case 216: return 1;
    case 217: return 2;
    case 218: return 4;
    default: break;
    }
    INTERNAL_FAIL("Unsupported plexa register delay chain setting", "KORVA");
}

// The pulse width the atom's own delay-chain assignment asks for, 0 when
// it has none.
unsigned delay_chain_pulse_of(const CDB_ATOM_NODE* atom)
{
    const ENUM_OPTION* option = instance_option(atom, PLEXA_REGISTER_DELAY_CHAIN);
    return option ? translate_delay_chain_setting(option->get_value()) : 0;
}

// A zero location element means the atom is not placed. The classification relies on this twice:
// the register must not have a location yet, while its periphery partner must have one.
bool has_location(const CDB_ATOM_NODE* atom) { return atom->get_location_element() != 0; }

// Black boxes and hierarchy ports both count as the edge of a partition.
bool is_partition_boundary(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_BASIC_TYPE type = atom->get_basic_type();
    return type == CDB_BASIC_BLACKBOX || type == CDB_BASIC_HIER_PORT;
}

// May be null; both classification steps test for it.
CDB_ATOM_OTERM* data_output(const CDB_ATOM_NODE* atom) { return atom->get_output_term_by_type(DB_OPORT_Q, 0); }

// Only the four refusals that depopulation() collects have a text. Any other status gives null,
// which report_refused() treats as an internal error, so a newly collected status needs a text
// here too.
const char* reason_text(STATUS status)
{
    switch (status) {
    case KORVA_DEDICATED_REPOPULATION_MGR::SECONDARY_SIGNAL: return "secondary signal usage";
    case KORVA_DEDICATED_REPOPULATION_MGR::DISCONNECTED_REGISTER: return "disconnected core register";
    case KORVA_DEDICATED_REPOPULATION_MGR::MULTIPLE_FANOUT: return "multiple fan-out on connection";
    case KORVA_DEDICATED_REPOPULATION_MGR::BOUNDARY_CROSSING: return "partition boundary crossing";
    default: break;
    }
    return nullptr;
}

// The classification's settings, read once per process at its first call.
struct CLASSIFY_SETTINGS {
    // With this set the periphery-to-core test is skipped and each register goes straight to the
    // core-to-periphery test.
    bool disable_emif_p2c_depop = cfg_is_on("kd_disable_depop_emif_p2c", false);
    bool disable_emif_c2p_depop = cfg_is_on("kd_disable_depop_emif_c2p", false);
    // Treats each transfer as if it carried the force assignment, in both directions. The other
    // conditions still apply.
    bool skip_acf_checking = cfg_is_on("kd_emif_depop_ff_for_every_p2c", false);
    // Guards the partition boundary test in both directions, although the name mentions only one;
    // it is on by default.
    bool skip_boundary_port = cfg_is_on("kd_p2c_dedicated_depopulation_skip_boundary_port", true);
};

const CLASSIFY_SETTINGS& classify_settings()
{
    // Built on the first call and kept, so a configuration change after that has no effect on the
    // classification.
    static const CLASSIFY_SETTINGS settings;
    return settings;
}

int id_of(const CDB_ATOM_NODE* atom) { return static_cast<int>(atom->get_id()); }

const char* or_unknown(const char* text) { return text ? text : "UNKNOWN"; }

// The refused registers per status, written to the debug channel with at
// most `max_listed` of each.
void report_refused(const std::map<STATUS, std::vector<CDB_ATOM_NODE*>>& refused)
{
    for (const auto& entry : refused) {
        if (entry.second.empty()) continue;
        const char* reason = reason_text(entry.first);
        INTERNAL_CHECK(reason != nullptr, "Unexpected status flag in warning list", "KORVA");
        msg_vdebug_impl(MSG_D_LEVEL_2, "%d paths cannot be implemented as TEPI because of %s",
                        static_cast<int>(entry.second.size()), reason);
        // Also read only once per process. The line above gives the full count while the paths are
        // cut off: with the default of 5, eight refused registers are reported as 8 but only five
        // names follow.
        static const int max_warning_nodes_to_list = cfg_get_int_value("korva_ded_depop_max_warning_nodes", 5);
        int listed = 0;
        for (const CDB_ATOM_NODE* atom : entry.second) {
            if (listed++ >= max_warning_nodes_to_list) break;
            msg_vdebug_impl(MSG_D_LEVEL_2, "\t%s", atom->get_string_hpath().c_str());
        }
    }
}

std::unique_ptr<RTM_UTILITY> make_engine(KORVA_RTM_ENV& rtm_env)
{
    // The engine is made by rtm_env, so callers declare the environment first and let go of the
    // engine before it.
    std::unique_ptr<RTM_UTILITY> engine(rtm_env.create_rtm_utility(nullptr));
    INTERNAL_CHECK(engine != nullptr, "rtm_util", "KORVA");
    return engine;
}

// The routing GID of a periphery port, by its single routing port map.
// False (with the debug line) when the port has another number of maps.
template <class TERM>
bool top_level_port_gid(const DBCM_BUNDLE& bundle, const TERM* term, const CDB_ATOM_NODE* periphery,
                        const char* usage, uint32_t& gid)
{
    // The term may be an output (periphery to core) or an input (core to periphery); the template
    // lets both directions share this lookup.
    const U2B2_LOGICAL_PORT port = U2B2_LOGICAL_PORT_FACTORY::create(term);
    const U2B2_PORT_MAP_DB* db = bundle.get_port_map_db();
    // Without a port map database the list is empty and the port is refused below, just like one
    // with two or more maps.
    const std::vector<uint32_t> mappings = db ? db->get(port, U2B2_PORT_MAP_TYPE_ROUTING) : std::vector<uint32_t>();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> util =
        cut_dev_obtain_dygr_dbcm_util(device ? device->get_die_info() : nullptr, bundle.get_device());
    // Anything but one map leaves gid untouched and returns false, so the caller goes on without a
    // GID for this register. With two maps there would be no rule for choosing between them.
    if (mappings.size() != 1) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "Ignoring P2C/C2P repopulation for TERM %s of atom %i (%s) of type = %s: it has %d port "
                        "mappings, but we only deal with TERM with exact 1 port mapping",
                        usage, id_of(periphery), periphery->get_string_hpath().c_str(),
                        or_unknown(DBS_TRANSLATOR::get_debug_string_name(periphery->get_basic_type())),
                        static_cast<int>(mappings.size()));
        return false;
    }
    // A port with exactly one map must resolve. A missing utility or an illegal GID therefore ends
    // in an internal error, not in the quiet refusal above.
    gid = util ? util->get_top_level_dygr_port_gid(mappings.front()) : DEV_ILLEGAL_GLOBAL_ID;
    if (gid == DEV_ILLEGAL_GLOBAL_ID) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "failed to get top level port for TERM %s of atom %i (%s)", usage,
                        id_of(periphery), periphery->get_string_hpath().c_str());
        INTERNAL_FAIL("top_level_port_gid != DEV_ILLEGAL_GLOBAL_ID", "KORVA");
    }
    return true;
}

} // namespace

KORVA_DEDICATED_REPOPULATION_MGR::KORVA_DEDICATED_REPOPULATION_MGR(FITCC_ENV* env)
    : m_verbose(cfg_is_on("korva_dedicated_repopulation_verbose_debug", false)),
      m_env(env),
      m_a2c(A2C_INTERFACE::get_or_create_instance()),
      m_cga(cga_current_interface())
{
    INTERNAL_CHECK(m_a2c != nullptr, "m_a2c", "KORVA");
}

// Returns false when a register has conflicting assignments or when the engine reports failure in
// either step. A device without pipeline-register support is a success with nothing done.
bool KORVA_DEDICATED_REPOPULATION_MGR::work()
{
    FITTER_PROFILE_BIN_CAT(bin, "P2C Dedicated Depopulation", "TRZ - Other");
    INTERNAL_CHECK(FITCC_ENV::s_env != nullptr, "env", "KORVA");
    if (!CUT_DEV_TEPI_UTIL::is_tepi_device(m_env->get_cmp(), 0)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "DEDICATED_REPOPULATION: not a real tepi device, skip");
        return true;
    }
    bool result = depopulation();
    // With this setting off, work() ends after depopulation, and the candidate lists stay in the
    // object for repopulation().
    static const bool run_in_post_plan = cfg_is_on("rtm_do_p2c_repopulation_in_post_plan", true);
    if (run_in_post_plan && result) result = repopulation();
    return result;
}

// ---- depopulation --------------------------------------------------------------------------------

bool KORVA_DEDICATED_REPOPULATION_MGR::depopulation()
{
    INTERNAL_CHECK(m_env != nullptr, "m_env", "KORVA");
    // Conflicting registers after which the visit stops early. Zero or a negative value removes
    // the limit, so all atoms are visited and all conflicts reported.
    static const int max_errors = cfg_get_int_value("korva_ded_depop_max_errors", 5);
    const YSYM no_touch = symbol("RETIMER_NO_TOUCH");
    const YSYM locked = symbol("LOCKED");

    std::map<STATUS, std::vector<CDB_ATOM_NODE*>> refused;
    int errors = 0;
    for (CDB_ATOM_NODE* atom : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        // This call also records an accepted register in the list and map of its direction, so it
        // must run once per atom.
        const STATUS status = is_depop_p2c_ff_candidate(atom);
        switch (status) {
        case NOT_CANDIDATE: break;
        case SECONDARY_SIGNAL:
        case DISCONNECTED_REGISTER:
        case MULTIPLE_FANOUT:
        case BOUNDARY_CROSSING: refused[status].push_back(atom); break;
        // Only this status counts as an error. The refusals above are reported, but they do not
        // make the stage fail.
        case ASSIGNMENT_CONFLICT: ++errors; break;
        case DEPOP_CANDIDATE:
            m_depop_candidates.push_back(atom);
            // Each accepted register is marked twice, as metadata and as an atom bit, before the
            // engine sees the list.
            m_a2c->set_atom_metadata(atom, no_touch, locked);
            atom->set_bit(RETIMER_LOCKED_BIT);
            break;
        default: INTERNAL_FAIL("Unexpected status flag on depopulation node", "KORVA");
        }
        // This stands outside the switch, so the break leaves the atom loop. With the default
        // limit of 5 the fifth conflict ends the visit.
        if (max_errors > 0 && errors >= max_errors) break;
    }
    report_refused(refused);
    // The marks already written stay: the stage stops on the user's error.
    if (errors > 0) return false;
    // Nothing accepted is a success, and the engine is not even created.
    if (m_depop_candidates.empty()) return true;

    msg_vdebug_impl(MSG_D_LEVEL_2, "P2C dedicated depopulation depops %d core ff",
                    static_cast<int>(m_depop_candidates.size()));
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env);
    const bool result = engine->depopulate_registers(m_depop_candidates, taints);
    engine.reset();
    return result;
}

// ---- classification ------------------------------------------------------------------------------

KORVA_DEDICATED_REPOPULATION_MGR::CANDIDATE_STATUS
KORVA_DEDICATED_REPOPULATION_MGR::is_depop_p2c_ff_candidate(CDB_ATOM_NODE* atom)
{
    // Not a plain query: accepting a register writes its direction as metadata and stores its
    // periphery partner for repopulation(). The checks run from cheap to specific: register or
    // not, the force assignments on the register itself, its location, then the two directions in
    // turn. The first direction that decides wins, so a register is accepted in at most one.
    INTERNAL_CHECK(m_a2c != nullptr, "m_a2c", "KORVA");
    INTERNAL_CHECK(atom != nullptr, "atom", "KORVA");
    const CLASSIFY_SETTINGS& settings = classify_settings();
    if (!atom->is_ff()) return NOT_CANDIDATE;

    const int id = id_of(atom);
    if (m_verbose)
        MSG_VDEBUG_GUARDED("Dedicated Repopulation: working on core ff %d - %s", id, atom->get_string_hpath().c_str());
    // These look only at the register. The same assignments may also sit on the periphery atom,
    // which is examined later in classify_p2c() and classify_c2p().
    const bool p2c_on = has_p2c_depopulation_acf_on(atom);
    const bool c2p_on = has_c2p_depopulation_acf_on(atom);
    if (m_verbose && p2c_on) MSG_VDEBUG_GUARDED("   has_p2c_depopulation_acf_on on it");
    if (m_verbose && c2p_on) MSG_VDEBUG_GUARDED("   has_c2p_depopulation_acf_on on it");

    // One register cannot be moved to both ends, so this is the user's error and not a refusal. It
    // is tested before everything else that could end the classification of a register.
    if (p2c_on && c2p_on) {
        msg_post(MSG_KORVA::E::FORCED_PLEXA_REGISTER_HAS_C2P_AND_P2C_CONSTRAINT(atom->get_string_hpath()), nullptr);
        return ASSIGNMENT_CONFLICT;
    }
    if (p2c_on || c2p_on) {
        // Tested this early only for registers that carry an assignment themselves, so the refusal
        // is reported even when no periphery partner would be found.
        if (has_secondary_signal(atom)) {
            if (m_verbose) MSG_VDEBUG_GUARDED("Skip depopulation on core atom %d due to secondary signal", id);
            return SECONDARY_SIGNAL;
        }
        // An exact location assignment contradicts the force assignment:
        // the user hears of it, and the register is still classified.
        FMAIN_LOCATION_CONSTRAINT lc;
        FITCC_DESIGN* design = m_env->get_design();
        if (design != nullptr && design->get_atom_location_constraint(atom->get_id(), lc) &&
            (lc.get_source() & FMAIN_LOCATION_CONSTRAINT::SOURCE_USER) != 0 &&
            lc.has_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_PLACEMENT)) {
            const FMAIN_LOCKED_CONSTRAINT* exact = lc.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_USER);
            if (exact != nullptr && exact->is_specified_exactly())
                msg_post(MSG_KORVA::E::FORCED_PLEXA_REGISTER_HAS_LOCATION_ASSIGNMENT(
                             atom->get_string_hpath(), p2c_on ? "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER"
                                                              : "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER"),
                         nullptr);
        }
        // A register that is already placed is left where it is, even with a force assignment.
        if (has_location(atom)) return NOT_CANDIDATE;
    } else if (has_location(atom)) {
        if (m_verbose) MSG_VDEBUG_GUARDED("Dedicated Repopulation: found one candidate but already placed %d", id);
        return NOT_CANDIDATE;
    }

    if (!settings.disable_emif_p2c_depop) {
        bool decided = false;
        const STATUS status = classify_p2c(atom, p2c_on, decided);
        if (decided) return status;
    }
    // Reached when the periphery-to-core test is disabled or did not apply. A refusal there is
    // final and does not come this way: a register refused for a secondary signal is not tried as
    // core-to-periphery.
    return classify_c2p(atom, c2p_on);
}

// The periphery-to-core test. `decided` is set when the register's data
// comes from a periphery atom that applies: that outcome is final.
KORVA_DEDICATED_REPOPULATION_MGR::CANDIDATE_STATUS
KORVA_DEDICATED_REPOPULATION_MGR::classify_p2c(CDB_ATOM_NODE* atom, bool p2c_on, bool& decided)
{
    const bool skip_acf_checking = classify_settings().skip_acf_checking;
    const bool skip_boundary_port = classify_settings().skip_boundary_port;
    decided = false;
    const CDB_ATOM_ITERM* d = atom->get_input_term_by_type(DB_IPORT_D, 0);
    // An unconnected data input only rules out this direction; decided stays false and the other
    // one is still tried.
    if (d == nullptr || !d->is_connected() || !d->has_source()) return NOT_CANDIDATE;
    CDB_ATOM_OTERM* src_oterm = d->get_source(CDB_TRAVERSE::FLATTEN);
    CDB_ATOM_NODE* src = src_oterm ? src_oterm->get_my_node() : nullptr;
    // The source is taken as a periphery atom when it is not a register and already has a
    // location. A register feeding a register, or an unplaced source, leaves the decision to the
    // other direction.
    if (src == nullptr || src->is_ff() || !has_location(src)) return NOT_CANDIDATE;

    const int src_id = id_of(src), id = id_of(atom);
    const unsigned at = src->get_location_index();
    // The assignment may sit on either end of the transfer. From here on each outcome is final,
    // which is why decided is set before the conditions are tested.
    if (has_p2c_depopulation_acf_on(src) || p2c_on || skip_acf_checking) {
        decided = true;
        // Needed again because the caller tested this only for a register with its own assignment.
        // Here the assignment may come from the source or from the settings.
        if (has_secondary_signal(atom)) {
            if (m_verbose)
                MSG_VDEBUG_GUARDED("Skip depopulation on P2C from Periphery atom %d placed on %u to core ff %d due to "
                                   "secondary signal",
                                   src_id, at, id);
            return SECONDARY_SIGNAL;
        }
        // A register whose output drives nothing has no core side to transfer to.
        const CDB_ATOM_OTERM* q = data_output(atom);
        if (q == nullptr || !q->has_fanout(CDB_TRAVERSE::FLATTEN)) {
            if (m_verbose)
                MSG_VDEBUG_GUARDED(
                    "Skip depopulation on P2C from Periphery atom %d placed on %u to core ff %d due to 0 fanout", src_id,
                    at, id);
            return DISCONNECTED_REGISTER;
        }
        if (skip_boundary_port) {
            // Boundary atoms are looked for among the local sinks, while the fanout test above
            // uses the flattened view. One such sink is enough to refuse the register.
            for (const CDB_ATOM_ITERM* sink : q->fanout(CDB_TRAVERSE::LOCAL)) {
                if (!is_partition_boundary(sink->get_my_node())) continue;
                if (m_verbose)
                    MSG_VDEBUG_GUARDED("Skip depopulation on P2C from Periphery atom %d placed on %u to core ff %d due "
                                       "to boundary port",
                                       src_id, at, id);
                return BOUNDARY_CROSSING;
            }
        }
        // Several sinks on the periphery output do not refuse the register in this direction; they
        // only cause a debug line. classify_c2p() is stricter about the register's own output.
        if (!src_oterm->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN) && m_verbose)
            MSG_VDEBUG_GUARDED("Not skipping depopulation on P2C from Periphery atom %d placed on %u to core ff %d "
                               "though the periphery has more than 1 fanout",
                               src_id, at, id);
        if (m_verbose)
            MSG_VDEBUG_GUARDED("Depopulation on P2C from Periphery atom %d placed on %u to core ff %d", src_id, at, id);
        accept_p2c(atom, src, src_oterm);
        return DEPOP_CANDIDATE;
    }

    // A copy that a fast incremental recompile made of an assigned register
    // follows its original.
    if (VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
        atom->get_string_hpath().find("~_Duplicate") != std::string::npos) {
        // The copy itself has no assignment, so the other sinks of the same source are searched
        // for a register that has one. If periphery atom P drives assigned register R and its copy
        // R~_Duplicate, the copy is accepted because R is found here. If none is found, decided
        // stays false.
        for (const CDB_ATOM_ITERM* sink : src_oterm->fanout(CDB_TRAVERSE::FLATTEN)) {
            const CDB_ATOM_NODE* other = sink->get_my_node();
            if (other == atom || !has_p2c_depopulation_acf_on(other)) continue;
            if (m_verbose)
                MSG_VDEBUG_GUARDED("Depopulation on P2C from Periphery atom %d placed on %u to k-aware duplicated core "
                                   "ff %d",
                                   src_id, at, id);
            accept_p2c(atom, src, src_oterm);
            decided = true;
            return DEPOP_CANDIDATE;
        }
    }
    return NOT_CANDIDATE;
}

void KORVA_DEDICATED_REPOPULATION_MGR::accept_p2c(CDB_ATOM_NODE* atom, CDB_ATOM_NODE* src, CDB_ATOM_OTERM* src_oterm)
{
    // A register may be accepted only once; a second entry would overwrite its periphery partner
    // and list it twice.
    INTERNAL_CHECK(m_candidate_to_p2c_periphery_atom_oterm_map.count(atom) == 0,
                   "m_candidate_to_p2c_periphery_atom_oterm_map.count(atom) == 0", "KORVA");
    m_a2c->set_atom_metadata(atom, symbol("P2C_TEPI"), symbol("P2C"));
    m_p2c_candidates.push_back(atom);
    // The pair is kept because repopulation() needs the original periphery port after the register
    // has been taken out of the core.
    m_candidate_to_p2c_periphery_atom_oterm_map[atom] = {src, src_oterm};
}

// The core-to-periphery test.
KORVA_DEDICATED_REPOPULATION_MGR::CANDIDATE_STATUS
KORVA_DEDICATED_REPOPULATION_MGR::classify_c2p(CDB_ATOM_NODE* atom, bool c2p_on)
{
    const CLASSIFY_SETTINGS& settings = classify_settings();
    CDB_ATOM_OTERM* q = data_output(atom);
    if (settings.disable_emif_c2p_depop || q == nullptr) return NOT_CANDIDATE;

    const int id = id_of(atom);
    int qualified = 0;
    unsigned pulse = 0;
    CDB_ATOM_NODE* periphery = nullptr;
    CDB_ATOM_ITERM* port = nullptr;
    // Looks for placed sinks that are not registers and to which a force assignment applies. The
    // values kept below belong to the last such sink, so they are used only when exactly one was
    // found.
    for (CDB_ATOM_ITERM* sink : q->fanout(CDB_TRAVERSE::FLATTEN)) {
        CDB_ATOM_NODE* fanout = sink->get_my_node();
        if (fanout == nullptr || fanout->is_ff() || !has_location(fanout)) continue;
        // The register's own assignment covers all its sinks; otherwise each sink needs its own,
        // unless the settings waive it.
        if (!(c2p_on || has_c2p_depopulation_acf_on(fanout) || settings.skip_acf_checking)) continue;
        if (m_verbose)
            MSG_VDEBUG_GUARDED("Dedicated Repopulation:  acf on fanout %d - %s", id_of(fanout),
                               fanout->get_string_hpath().c_str());
        pulse = delay_chain_pulse_of(fanout);
        periphery = fanout;
        port = sink;
        // Two are already too many, so the remaining sinks need not be visited.
        if (++qualified == 2) break;
    }
    if (qualified == 0) {
        if (m_verbose) MSG_VDEBUG_GUARDED("Dedicated Repopulation: found no c2p connection on core ff %d", id);
        return MULTIPLE_FANOUT;
    }
    // The register may have no other sink at all. One assigned periphery port plus one ordinary
    // core register is refused here too: qualified is 1, but the output has two sinks, and moving
    // the register to the periphery would leave the second without its place in the core.
    if (qualified > 1 || !q->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN)) {
        if (m_verbose) MSG_VDEBUG_GUARDED("Dedicated Repopulation: found more than one c2p connection on core ff %d", id);
        return MULTIPLE_FANOUT;
    }
    const int periphery_id = id_of(periphery);
    const unsigned at = periphery->get_location_index();
    // Repeats the caller's test for the case where the assignment came from the sink or the
    // settings.
    if (has_secondary_signal(atom)) {
        if (m_verbose)
            MSG_VDEBUG_GUARDED("Skip depopulation on C2P from Periphery atom %d placed on %u to core ff %d due to "
                               "secondary control signal",
                               periphery_id, at, id);
        return SECONDARY_SIGNAL;
    }
    const CDB_ATOM_ITERM* d = atom->get_input_term_by_type(DB_IPORT_D, 0);
    const CDB_ATOM_OTERM* d_source = d ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    // Without a source at its data input the register has no core side, the counterpart of the
    // fanout test in classify_p2c().
    if (d_source == nullptr) {
        if (m_verbose)
            MSG_VDEBUG_GUARDED(
                "Skip depopulation on C2P from Periphery atom %d placed on %u to core ff %d due to no fanin",
                periphery_id, at, id);
        return DISCONNECTED_REGISTER;
    }
    // The source is taken again in the local view, because the flattened one was used to find the
    // real driver and the test here is about the port or black box next to the register.
    const CDB_ATOM_OTERM* local_source = d->get_source(CDB_TRAVERSE::LOCAL);
    if (settings.skip_boundary_port && local_source != nullptr && is_partition_boundary(local_source->get_my_node())) {
        if (m_verbose)
            MSG_VDEBUG_GUARDED(
                "Skip depopulation on C2P from Periphery atom %d placed on %u to core ff %d due to boundary port",
                periphery_id, at, id);
        return BOUNDARY_CROSSING;
    }
    // As in accept_p2c(), a register must not be accepted twice. The checks all stand before this
    // point, so a refused register leaves no entry behind.
    INTERNAL_CHECK(m_candidate_to_c2p_periphery_atom_iterm_map.count(atom) == 0,
                   "m_candidate_to_c2p_periphery_atom_iterm_map.count(atom) == 0", "KORVA");
    m_c2p_candidates.push_back(atom);
    m_candidate_to_c2p_periphery_atom_iterm_map[atom] = {periphery, port};
    m_a2c->set_atom_metadata(atom, symbol("P2C_TEPI"), symbol("C2P"));
    // The sink's pulse width is passed along because the loop above has already translated it; the
    // register's own assignment is read inside.
    process_c2p_tepi_delay_chain_setting(atom, pulse);
    if (m_verbose)
        MSG_VDEBUG_GUARDED("Depopulation on C2P from Periphery atom %d placed on %u to core ff %d", periphery_id, at, id);
    return DEPOP_CANDIDATE;
}

bool KORVA_DEDICATED_REPOPULATION_MGR::has_secondary_signal(const CDB_ATOM_NODE* atom) const
{
    INTERNAL_CHECK(atom != nullptr, "atom", "KORVA");
    INTERNAL_CHECK(atom->is_ff(), "atom->is_ff()", "KORVA");
    // Each connected input other than data and clock counts, unless it is tied to logical ground.
    // A reset driven by logic makes the register unsuitable, while a grounded one does not.
    for (const CDB_ATOM_ITERM* port : atom->citerms()) {
        if (port == nullptr || !port->is_connected() || port->is_logical_gnd()) continue;
        const DB_INPUT_PORT_TYPE type = port->get_port_type();
        if (type != DB_IPORT_D && type != DB_IPORT_CLK) return true;
    }
    return false;
}

// The register's own delay-chain assignment wins over its periphery
// atom's; with neither the pulse width stays as it is.
void KORVA_DEDICATED_REPOPULATION_MGR::process_c2p_tepi_delay_chain_setting(CDB_ATOM_NODE* atom, unsigned pulse)
{
    // With 217 on the register and 218 on its periphery atom, own is 2 and pulse is 4, so 2 is
    // written. With only the periphery assignment own is 0 and 4 is written.
    const unsigned own = delay_chain_pulse_of(atom);
    const unsigned width = own != 0 ? own : pulse;
    if (width != 0) m_cga->set_uint_data(atom, PULSE_WIDTH_PARAMETER, width);
}

bool KORVA_DEDICATED_REPOPULATION_MGR::has_p2c_depopulation_acf_on(const CDB_ATOM_NODE* atom) const
{
    return force_assignment_on(atom, FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER);
}

bool KORVA_DEDICATED_REPOPULATION_MGR::has_c2p_depopulation_acf_on(const CDB_ATOM_NODE* atom) const
{
    return force_assignment_on(atom, FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER);
}

// ---- repopulation --------------------------------------------------------------------------------

bool KORVA_DEDICATED_REPOPULATION_MGR::repopulation()
{
    // Without accepted registers the chip data is not touched, so it need not be loaded in that
    // case.
    if (m_depop_candidates.empty()) return true;
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "DBCM chip must be loaded before running p2c flow", "KORVA");
    // The ports are looked up in the U2B2 port map, so that level must be reached before the first
    // call of top_level_port_gid(). It is run here only if an earlier step has not done so.
    if (!bundle->has_reached_level(DBCM_LEVEL_U2B2)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "running u2b2 for p2c/c2p tepi repop at post-plan");
        m_env->run_u2b2_prefit();
    }
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env);


    RTM_UTILITY::PORT_MAP p2c_gid;
    for (CDB_ATOM_NODE* reg : m_p2c_candidates) {
        // Each register in the list was stored with its periphery pair at the same moment, so a
        // missing pair is a broken invariant.
        auto found = m_candidate_to_p2c_periphery_atom_oterm_map.find(reg);
        INTERNAL_CHECK(found != m_candidate_to_p2c_periphery_atom_oterm_map.end(),
                       "find_it != m_candidate_to_p2c_periphery_atom_oterm_map.end()", "KORVA");
        const CDB_ATOM_NODE* src_atom = found->second.first;
        const CDB_ATOM_OTERM* term = found->second.second;
        // The stored output must still belong to the stored periphery atom. If the netlist was
        // edited in between so that they no longer match, the GID would be that of a wrong port.
        if (term->get_my_node() != src_atom) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "term node is %d, src_atom is %d", id_of(term->get_my_node()),
                            id_of(src_atom));
            INTERNAL_FAIL("term->get_my_node() == src_atom", "KORVA");
        }
        const char* usage = or_unknown(DBS_TRANSLATOR::get_debug_string_name(term->get_any_usage_as()));
        uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
        // A register whose port has no single map gets no entry in the GID map but stays in the
        // candidate list, so the engine receives it without a port.
        if (top_level_port_gid(*bundle, term, src_atom, usage, gid)) p2c_gid[reg] = gid;
    }
    RTM_UTILITY::PORT_MAP c2p_gid;
    // The same steps for the other direction, with the periphery atom's input port in place of the
    // output.
    for (CDB_ATOM_NODE* reg : m_c2p_candidates) {
        auto found = m_candidate_to_c2p_periphery_atom_iterm_map.find(reg);
        INTERNAL_CHECK(found != m_candidate_to_c2p_periphery_atom_iterm_map.end(),
                       "find_it != m_candidate_to_c2p_periphery_atom_iterm_map.end()", "KORVA");
        const CDB_ATOM_NODE* periphery = found->second.first;
        const CDB_ATOM_ITERM* term = found->second.second;
        const char* usage = or_unknown(DBS_TRANSLATOR::get_debug_string_name(term->get_port_type()));
        uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
        if (top_level_port_gid(*bundle, term, periphery, usage, gid)) c2p_gid[reg] = gid;
    }
    // Both directions go to the engine in one call, each as the full candidate list with its own
    // GID map. The result of this call is the result of the stage.
    const bool result = engine->repopulate_periphery_transfers(m_p2c_candidates, p2c_gid, m_c2p_candidates, c2p_gid);
    engine.reset();
    return result;
}
