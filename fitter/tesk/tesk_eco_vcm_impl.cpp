// The change-engine wrapper (h/tesk_eco_vcm.h): creation from the design's
// snapshot stage, the thin edits, legalisation, the restores that keep the
// name translator and the change reports in step, and the questions the
// ECO engine asks before a commit (unconnected and unplaced modified atoms,
// the logic-element check).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "a2c_interface.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dev_location.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "gen_sys.h"
#include "h/tesk_eco_reports.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vcm_connect.h"
#include "lale_args_sys.h"
#include "lale_engine.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

// The one engine of the process, made by get() and deleted by destroy(). Pointers taken from get()
// are dead after destroy().
TESK_ECO_VCM_IMPL* s_impl = nullptr;
// Counts on across destroy(), so a new engine never shares a serial with an earlier one and report
// rows of the two can be told apart.
uint64_t s_next_serial = 1;

// The algorithm the wrapper's atom-modification utility is made for.
constexpr int ECO_ALGORITHM = 9;

// Where the engine stands, for the rows of the change reports.
std::optional<TESK_ECO_RPT::ENGINE_POSITION> engine_position()
{
    // The hook stays installed after destroy(), so it has to answer without an engine, and it must
    // not create one.
    if (!s_impl) return std::nullopt;
    return TESK_ECO_RPT::ENGINE_POSITION{s_impl->get_serial(), s_impl->get_checkpoint_id()};
}

CDB_ATOM_NODE* atom_by_id(VCM& vcm, uint32_t id)
{
    // Searches the hierarchy, boxes included. Null means that no atom with this id is in the
    // netlist now.
    CDB_ATOM_NETLIST* netlist = vcm.get_atom_netlist();
    return netlist ? netlist->get_atom_by_id(id, CDB_TRAVERSE::FLATTEN_WITH_BOXES) : nullptr;
}

// The modified atoms that are in the netlist now, in the engine's order.
std::vector<CDB_ATOM_NODE*> modified_atoms()
{
    // Goes through get(), so asking for the modified atoms creates the engine if there is none
    // yet. Ids whose atoms have since been deleted find nothing and are left out.
    VCM& vcm = *TESK_ECO_VCM_IMPL::get()->m_vcm;
    std::vector<CDB_ATOM_NODE*> atoms;
    for (uint32_t id : vcm.get_modification_info().modified_atoms)
        if (CDB_ATOM_NODE* a = atom_by_id(vcm, id)) atoms.push_back(a);
    return atoms;
}

// An undriven input that reads a fixed value by the port's own rule (clock
// enables and read enables high, clears, presets and loads low, dedicated
// chain inputs their chain's start), or one the design marks as allowed to
// stay open: every register carries these ports, used or not.
bool is_open_by_intent(const CDB_ATOM_ITERM* t)
{
    if (t->may_stay_unconnected()) return true;
    // Ports outside this list count as open when undriven. A register with an undriven
    // DB_IPORT_ENA passes, while one with an undriven DB_IPORT_D is reported, unless the design
    // lets that input stay open.
    switch (t->get_port_type()) {
    case DB_IPORT_OE:
    case DB_IPORT_CIN:
    case DB_IPORT_SHAREIN:
    case DB_IPORT_ACLR:
    case DB_IPORT_ENA:
    case DB_IPORT_CASCIN:
    case DB_IPORT_SCLR:
    case DB_IPORT_SLOAD:
    case DB_IPORT_SDATA:
    case DB_IPORT_PORTAWE:
    case DB_IPORT_APRESET:
    case DB_IPORT_ACLR1:
    case DB_IPORT_PORTBRE:
    case DB_IPORT_SCANIN:
    case DB_IPORT_CHAININ:
    case DB_IPORT_MAC_CHAININ: return true;
    default: return false;
    }
}

std::string short_name(const CDB_ATOM_NODE* atom)
{
    // An atom without an instance name gives an empty string, so its log line ends in nothing.
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

} // namespace

// ---- creation ------------------------------------------------------------------

TESK_ECO_VCM_IMPL::TESK_ECO_VCM_IMPL() : m_serial(s_next_serial++) {}

TESK_ECO_VCM_IMPL::~TESK_ECO_VCM_IMPL() = default;

TESK_ECO_VCM_IMPL* TESK_ECO_VCM_IMPL::get()
{
    // Creation is lazy and happens once; later calls return the same object until destroy().
    if (s_impl) return s_impl;
    // Held by a local owner until everything is set up. s_impl is assigned at the end, so a
    // creation that stops half way is not seen by exists() or by a later get().
    std::unique_ptr<TESK_ECO_VCM_IMPL> impl(new TESK_ECO_VCM_IMPL());
    impl->m_env = FITCC_ENV::s_env;
    INTERNAL_CHECK(impl->m_env != nullptr, "m_env", FITTER_MODULE_TAG);
    impl->m_amu.reset(impl->m_env->create_atom_mod_utility_for_algorithm(ECO_ALGORITHM, nullptr));
    INTERNAL_CHECK(impl->m_amu != nullptr, "m_amu", FITTER_MODULE_TAG);

    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", FITTER_MODULE_TAG);
    const std::string stage = design->get_snapshot_name();
    const YHD_SNAPSHOT_ENUM snapshot(stage); // an unknown stage is an internal error
    // Stages up to and including PLACED start the engine in its placed state, and later ones start
    // it as routed. The choice is made once, from the snapshot loaded at creation.
    const bool placed = snapshot.as_int() <= YHD_SNAPSHOT::PLACED;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Creating VCM using VCM_STATE::%s... (ss=%s)", placed ? "PLACED" : "ROUTED",
                    stage.c_str());
    impl->m_vcm.reset(new VCM(placed ? VCM_STATE::PLACED : VCM_STATE::ROUTED, true, impl->m_env));

    // The dispatcher's modes hold for every engine it gets.
    impl->m_vcm->set_implement_sta_option(static_cast<VCM_IMPLEMENT_STA_MODE>(TESK_ECO_VCM::get_ista_mode()));
    // Batch mode overrides the first setting: with idat enabled the skip is false, and batch mode
    // then turns it to true. With idat disabled it is true either way.
    impl->m_vcm->set_implement_skip_iu2b2(!TESK_ECO_VCM::is_idat_enabled());
    if (TESK_ECO_VCM::is_batch_mode()) impl->m_vcm->set_implement_skip_iu2b2(true);

    s_impl = impl.release();
    // Set after s_impl, because engine_position reads the engine through that pointer.
    TESK_ECO_RPT::set_position_hook(&engine_position);
    return s_impl;
}

bool TESK_ECO_VCM_IMPL::exists() { return s_impl != nullptr; }

void TESK_ECO_VCM_IMPL::destroy()
{
    // Deleting null does nothing, so this may be called without an engine. Clearing the pointer
    // lets the next get() build a fresh one with a new serial.
    delete s_impl;
    s_impl = nullptr;
}

// ---- checkpoints -----------------------------------------------------------------

uint64_t TESK_ECO_VCM_IMPL::get_checkpoint_id() { return m_vcm->get_checkpoint_id(); }

void TESK_ECO_VCM_IMPL::restore_checkpoint(uint64_t id)
{
    const VCM_RESTORE_RESULT back = m_vcm->restore_checkpoint(id);
    // Atoms taken out by the restore can no longer be meant by "-". This does not depend on the
    // translator's maps, so it stands outside the test below.
    for (uint32_t a : back.removed_atoms) TESK_ECO_CONNECT::forget_last_modified_iterm(a);
    if (TESK_ECO_TRANSLATOR::has_maps()) {
        // A removed atom is no longer in the netlist, so it is fetched from the engine's deleted
        // atoms; a restored one is looked up by id as usual. Atoms not found are passed over.
        for (uint32_t a : back.removed_atoms)
            if (CDB_ATOM_NODE* node = m_vcm->get_deleted_atom(a)) TESK_ECO_TRANSLATOR::disassociate_names_for_atom(node);
        for (uint32_t a : back.restored_atoms)
            if (CDB_ATOM_NODE* node = atom_by_id(*m_vcm, a)) TESK_ECO_TRANSLATOR::associate_names_to_atom(node);
    }
    const uint64_t serial = m_serial;
    // Rows are withdrawn from the restored checkpoint on, that one included: going back to 5 drops
    // rows at 5 and 6 and keeps those at 4. The serial keeps rows written under an earlier engine,
    // whose checkpoint numbers mean something else.
    TESK_ECO_RPT::withdraw_rows([serial, id](const TESK_ECO_RPT::ENGINE_POSITION& p) {
        return p.engine == serial && p.checkpoint >= id;
    });
}

void TESK_ECO_VCM_IMPL::clear_checkpoints() { m_vcm->clear_checkpoint_data(); }

// ---- thin edits --------------------------------------------------------------------

bool TESK_ECO_VCM_IMPL::connect_iterm(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm, bool remove_routing, bool invert,
                                      bool global)
{
    // The old driver is cut first, and an undriven iterm takes this step too, as null differs from
    // `oterm`. When the driver is already right, the connection is left standing and connect()
    // only passes on the inversion and global choice. The return value is true whatever happens.
    if (iterm->get_source(CDB_TRAVERSE::FLATTEN) != oterm) m_vcm->disconnect(CDB_ATOM_LOGICAL_PORT(iterm), remove_routing);
    m_vcm->connect(CDB_ATOM_LOGICAL_PORT(oterm), CDB_ATOM_LOGICAL_PORT(iterm), invert, global);
    return true;
}

bool TESK_ECO_VCM_IMPL::disconnect_iterm(CDB_ATOM_ITERM* iterm, bool remove_routing)
{
    m_vcm->disconnect(CDB_ATOM_LOGICAL_PORT(iterm), remove_routing);
    return true;
}

bool TESK_ECO_VCM_IMPL::reroute_iterm(CDB_ATOM_ITERM* iterm)
{
    m_vcm->reroute(CDB_ATOM_LOGICAL_PORT(iterm));
    return true;
}

// Here the engine's own answer is passed on, unlike in the connect, disconnect, reroute and add
// calls, which return true.
bool TESK_ECO_VCM_IMPL::move_node(CDB_ATOM_NODE* node, uint32_t gid) { return m_vcm->set_location(node->get_id(), gid); }

bool TESK_ECO_VCM_IMPL::add_node(CDB_ATOM_NODE* node)
{
    // No names are registered with the translator here.
    m_vcm->insert_atom(node);
    return true;
}

void TESK_ECO_VCM_IMPL::delete_node(CDB_ATOM_NODE* node)
{
    // Both clean-ups come before the deletion, while `node` can still be read for its names and
    // id.
    if (TESK_ECO_TRANSLATOR::has_maps()) TESK_ECO_TRANSLATOR::disassociate_names_for_atom(node);
    TESK_ECO_CONNECT::forget_last_modified_iterm(node->get_id());
    m_vcm->delete_atom(node->get_id());
}

bool TESK_ECO_VCM_IMPL::set_atom_parameter(CDB_ATOM_NODE* node, CGA_BOOL_DATA_ENUM param, bool value)
{
    return m_vcm->set_atom_parameter(node, param, value);
}

// ---- legalisation ------------------------------------------------------------------

VCM_RESULT TESK_ECO_VCM_IMPL::legalize(Tcl_Interp* interp)
{
    if (cfg_is_on("eco_morwen_aggressive_routability_mode", true)) m_implement_args.aggressive_routability = true;

    // Unconnected atoms are only logged. They do not hold up legalisation, as unplaced ones do
    // below.
    for (CDB_ATOM_NODE* a : TESK_ECO_VCM::get_unconnected_atoms())
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO modified but did not connect node %s", short_name(a).c_str());

    // Marked pipeline registers may still be unplaced at this point, so they are left out and do
    // not defer the run.
    const std::vector<CDB_ATOM_NODE*> unplaced = TESK_ECO_VCM::get_unplaced_atoms_local(true);
    if (!unplaced.empty()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Deferring legalization until the following nodes have been placed:");
        for (CDB_ATOM_NODE* a : unplaced) msg_vdebug_impl(MSG_D_LEVEL_2, "\t%s", short_name(a).c_str());
        // A deferred run returns a default result and leaves both the interpreter's result and the
        // stored last result untouched. get_last_vcm_result() then still tells of the run before.
        return VCM_RESULT();
    }
    return implement(interp, false);
}

VCM_RESULT TESK_ECO_VCM_IMPL::legalize_trial()
{
    if (cfg_is_on("eco_morwen_aggressive_routability_mode", true)) m_implement_args.aggressive_routability = true;
    // A trial skips the check for unplaced atoms. Having no interpreter, it leaves a failure to
    // the returned status and the stored last result.
    return implement(nullptr, true);
}

VCM_RESULT TESK_ECO_VCM_IMPL::implement(Tcl_Interp* interp, bool trial)
{
    // The arguments live on between calls, so the trial mark is taken back right after the run.
    // Left set, it would carry over to the next use of them.
    m_implement_args.trial = trial;
    VCM_RESULT result = m_vcm->implement(m_implement_args);
    m_implement_args.trial = false;
    const int status = static_cast<int>(result.status);
    // The bound guards the index into the description table and has to stay in step with its
    // length. Status 11 is the last one looked up; 12 or -1 reads "unknown status".
    const char* text = status >= 0 && status < 12 ? vcm_status_descriptions[status] : "unknown status";
    msg_vdebug_impl(MSG_D_LEVEL_2, "VCM implement result: %s", text);

    if (!result.ok() && interp) {
        // Customer builds get the bare failure text; other builds add the status description in
        // brackets.
        const std::string failed = gen_debug_is_customer_build() ? std::string("eco legalize: failed")
                                                                 : std::string("eco legalize: failed (") + text + ")";
        Tcl_SetObjResult(interp, Tcl_NewStringObj(failed.data(), static_cast<int>(failed.size())));
    }
    // Atoms the engine made during the run need names before the user can refer to them. Without
    // maps there is nothing to keep in step.
    if (result.ok() && TESK_ECO_TRANSLATOR::has_maps()) {
        for (uint32_t id : result.new_atom_ids) {
            CDB_ATOM_NODE* atom = m_env->get_atom_netlist()->get_atom_by_id(id, CDB_TRAVERSE::FLATTEN_WITH_BOXES);
            INTERNAL_CHECK(atom != nullptr, "atom", FITTER_MODULE_TAG);
            TESK_ECO_TRANSLATOR::associate_names_to_atom(atom);
        }
    }
    // The caller gets the status alone, copied before the full result is moved into the stored
    // last result. Details such as the new atom ids have to be read there.
    VCM_RESULT answer;
    answer.status = result.status;
    *TESK_ECO_VCM::get_last_vcm_result() = std::move(result);
    return answer;
}

// ---- questions of the ECO engine ---------------------------------------------------

void TESK_ECO_VCM::tear_down() { TESK_ECO_VCM_IMPL::destroy(); }

std::vector<CDB_ATOM_NODE*> TESK_ECO_VCM::get_unconnected_atoms()
{
    std::vector<CDB_ATOM_NODE*> out;
    for (CDB_ATOM_NODE* a : modified_atoms()) {
        // One open input or one output without fanout is enough to list the atom. A register with
        // its D input driven and its clock enable open is not listed while its output is used, but
        // it is once that output drives nothing.
        bool unconnected = false;
        // A tie to VCC or GND drives its input too, and an input left open
        // on purpose is no fault.
        for (CDB_ATOM_ITERM* t : a->iterms())
            if (t->get_source(CDB_TRAVERSE::FLATTEN) == nullptr && !t->is_tied() && !is_open_by_intent(t)) {
                unconnected = true;
                break;
            }
        if (!unconnected)
            for (CDB_ATOM_OTERM* t : a->oterms())
                if (!t->has_fanout(CDB_TRAVERSE::FLATTEN)) {
                    unconnected = true;
                    break;
                }
        if (unconnected) out.push_back(a);
    }
    return out;
}

std::vector<CDB_ATOM_NODE*> TESK_ECO_VCM::get_unplaced_atoms_local(bool skip_tepi_marked)
{
    std::vector<CDB_ATOM_NODE*> out;
    for (CDB_ATOM_NODE* a : modified_atoms()) {
        // Ports and boxes are not asked for a location, so they can never hold up legalisation.
        if (a->is_port() || a->is_box()) continue;
        if (a->get_location_index() != VCM::UNPLACED) continue;
        if (skip_tepi_marked && CUT_ATOM_UTIL::is_tepi_marked_reg(a)) continue;
        out.push_back(a);
    }
    return out;
}

std::vector<CDB_ATOM_NODE*> TESK_ECO_VCM::get_unplaced_atoms() { return get_unplaced_atoms_local(false); }

bool TESK_ECO_VCM::check_ale(const std::vector<CDB_ATOM_NODE*>& atoms)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    const DEV_BASIC_INFO* basic = device->get_basic_info();
    const DEV_DEVICE_ENUM own = basic ? basic->get_device_enum() : DEV_DEVICE_INVALID;
    INTERNAL_CHECK(own != DEV_DEVICE_INVALID, "device != DEV_DEVICE_INVALID", FITTER_MODULE_TAG);
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(basic->get_part_enum());
    // The base device is used when the part has one, otherwise the device itself. The rule engine
    // is thus created for the base of a derived part.
    const DEV_DEVICE_ENUM which = base != DEV_DEVICE_INVALID ? base : own;

    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "m_env", FITTER_MODULE_TAG);
    const int family = env->get_base_family_code();
    const std::unique_ptr<LALE_ENGINE> engine = LALE_ENGINE::create(family, which);
    // Families without this kind of logic element have no rule to break.
    if (!engine || (family != 28 && family != 48)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "check_ale: no logic-element rule for family %d", family);
        return true;
    }

    // All atoms go into one argument set and are judged together as one logic element, so the
    // caller must pass the atoms of a single element.
    LALE_KD_ARGS args;
    const DYGR_DIE_INFO* die = device->get_die_info();
    INTERNAL_CHECK(die != nullptr, "dev_die_info", FITTER_MODULE_TAG);
    for (CDB_ATOM_NODE* a : atoms) {
        const uint32_t gid = a->get_location_index();
        // The location picks the slot, so an unplaced atom here is an internal error. Callers have
        // to place the atoms first.
        INTERNAL_CHECK(gid != VCM::UNPLACED, "gid != DEV_ILLEGAL_GLOBAL_ID", FITTER_MODULE_TAG);
        DEV_LOCATION location;
        die->get_location(gid, location);
        // The sub-location repeats every six places: remainders 0 and 3 are the two LUT slots, and
        // 1, 2, 4 and 5 are register slots 0 to 3. Sub-location 9 gives 9 % 6 = 3, LUT slot 1.
        // Since 3 gives the same slot, atoms of two elements would be mixed up in one check.
        switch (location[DEV_LOCATION_SUBLOC] % 6) {
        case 0: args.add_lut_node(0, a); break;
        case 1: args.add_ff_node(0, a); break;
        case 2: args.add_ff_node(1, a); break;
        case 3: args.add_lut_node(1, a); break;
        case 4: args.add_ff_node(2, a); break;
        case 5: args.add_ff_node(3, a); break;
        default: break; // a negative remainder places nothing
        }
    }
    // This data is optional: without an instance the check runs on the atoms alone.
    if (const A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance()) args.populate_from_a2c(a2c);
    return engine->check(args).legal;
}

const DYGR_ROUTE_INFO* TESK_ECO_VCM::get_route_info()
{
    // Device and die information must both be present; the returned pointer belongs to the die
    // information and is not the caller's to delete.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr && device->get_die_info() != nullptr, "dev_die_info", FITTER_MODULE_TAG);
    return device->get_die_info()->get_route_info();
}

const DYGR_PLACE_INFO* TESK_ECO_VCM::get_place_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr && device->get_die_info() != nullptr, "dev_die_info", FITTER_MODULE_TAG);
    return device->get_die_info()->get_place_info();
}
