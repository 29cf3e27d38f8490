// Prefit register packing: the driver around the host's register packer,
// and the operation interface the host packer calls back while it packs,
// with the clock-region legality listener it supplies.
//
// Driver outline (do_packing): gates (settings read once, fast-recompile
// skip) -> periphery pre-packing -> packer's timing analysis -> user
// packing (location assignments) -> opportunistic packing -> release of
// the packer's data -> on selvanecrest, the periphery placement again when
// IO, RAM or DSP registers exist.
#include <cmath>
#include <string>

#include "cclk.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitter_profile_bins.h"
#include "fsac_rp_util.h"
#include "h/korva_register_packer.h"
#include "h/korva_util.h"
#include "msg_internal_error.h"
#include "pcc_periph_flow.h"

namespace {

const char* const REGPACK_CATEGORY = "Prefit - Regpack";

// Atom modes of the registers that IO, RAM and DSP blocks hold, in the
// order they are tested.
const DEV_PHYS_IMPL_ENUM BLOCK_REGISTER_MODES[] = {DEV_PHYS_IMPL_MAC_FF, DEV_PHYS_IMPL_RAM_FF, DEV_PHYS_IMPL_IO_FF};

// Stops at the first register whose mode is in BLOCK_REGISTER_MODES. Ordinary registers and atoms
// of other kinds do not count, and a null netlist answers false, which makes do_packing skip the
// second periphery placement.
bool has_block_registers(FITCC_ENV* env)
{
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    if (netlist == nullptr) return false;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_ff()) continue;
        const DEV_PHYS_IMPL_ENUM mode = atom->get_mode();
        for (DEV_PHYS_IMPL_ENUM m : BLOCK_REGISTER_MODES)
            if (mode == m) return true;
    }
    return false;
}

// The device and its basic info may each be null; either case gives DEV_FAMILY_INVALID. do_packing
// compares the result with selvanecrest, so an unknown device skips the periphery rerun instead of
// failing.
DEV_FAMILY_ENUM current_family()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    return info ? info->get_family_enum() : DEV_FAMILY_INVALID;
}

// Location constraints locked by the user's location assignments.
constexpr int USER_LOCATION_SOURCE = FMAIN_LOCATION_CONSTRAINT::SOURCE_LOCATION_ASSIGNMENT;

// The vintrel families judge IO packing by the clock legality data of the
// IO register site; the others by the chip manager.
bool is_vintrel_family_code(int code) { return code == 50 || code == 15; }

} // namespace

// ---- the driver -----------------------------------------------------------------------

bool KORVA_REGISTER_PACKER::do_packing(FITCC_ENV* env)
{
    // Both settings are static locals: they are read on the first call and keep that value for the
    // rest of the process. Skipping counts as success, so either setting being off returns true,
    // and the skips come before the env check, which lets a skipped call pass a null env.
    static const bool enable_regpack = cfg_is_on("korva_enable_regpack", true);
    static const bool enable_all_prefit_ops = cfg_is_on("korva_enable_all_prefit_ops", true);
    if (!enable_regpack || !enable_all_prefit_ops) return true;
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");

    // A false result does not return at once. It bypasses both packing phases and leaves result
    // false, but the timing analysis and the release of the permanent data still run.
    const bool prepared = PCC_PERIPH_FLOW::pre_regpack();
    bool result = false;
    {
        FSAC_FF_REGISTER_PACKER_OP packer(false);
        // The timing is weighed even when the periphery could not be
        // prepared, so the packer's permanent data is in the same state.
        packer.perform_timing_analysis();
        // The short circuit fixes the order of the phases: opportunistic packing starts only after
        // the user phase has returned true, and a user phase that returns false makes the whole
        // call return false.
        if (prepared && do_user_register_packing(env, packer)) result = do_opportunistic_register_packing(env, packer);
    }
    // The call is static and not tied to one packer object. The inner block above has already
    // destroyed the packer, so no packer of this call is alive when the data goes.
    FSAC_FF_REGISTER_PACKER_OP::free_permanent_data();

    // Registers packed into periphery blocks move those blocks' placement.
    if (current_family() == DEV_FAMILY_SELVANECREST && has_block_registers(env)) {
        // This depends on the registers in the netlist and not on result, so it also runs after a
        // failed packing. A failed rerun is an internal error, not a false return.
        const bool fpp_success = PCC_PERIPH_FLOW::post_plan_rerun_fpp();
        INTERNAL_CHECK(fpp_success, "fpp_success", "KORVA");
    }
    return result;
}

// Shares the gates, the periphery preparation and the release with do_packing, but runs a single
// phase: aggressive RAM register packing. It builds the packer with true where do_packing passes
// false, and does neither a timing analysis nor a second periphery placement. If the preparation
// fails, the result is false and the permanent data is still released.
bool KORVA_REGISTER_PACKER::do_packing_with_u2b2(FITCC_ENV* env)
{
    static const bool enable_regpack = cfg_is_on("korva_enable_regpack", true);
    static const bool enable_all_prefit_ops = cfg_is_on("korva_enable_all_prefit_ops", true);
    if (!enable_regpack || !enable_all_prefit_ops) return true;
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");

    const bool prepared = PCC_PERIPH_FLOW::pre_regpack();
    bool result = false;
    {
        FSAC_FF_REGISTER_PACKER_OP packer(true);
        if (prepared) result = packer.pack_ram_register_aggressively();
    }
    FSAC_FF_REGISTER_PACKER_OP::free_permanent_data();
    return result;
}

// True means that the opportunistic phase may follow. That covers two cases: the location
// assignments were packed, or no register carries a user lock and the early exit was taken.
bool KORVA_REGISTER_PACKER::do_user_register_packing(FITCC_ENV* env, FSAC_FF_REGISTER_PACKER_OP& packer)
{
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");
    FITTER_PROFILE_BIN_CAT(bin, "Register Packing (User)", REGPACK_CATEGORY);
    // The trait test uses the global environment rather than the env argument, and is skipped when
    // there is no global environment. A base family with the trait stops in an internal error.
    const FITCC_ENV* current = FITCC_ENV::get_env();
    if (current != nullptr &&
        DEV_FAMILY_MANAGER::test_trait_of(current->get_base_family_code(),
                                          DEV_FAMILY_TRAIT_HAS_TECHNOLOGY_MIGRATION_SUPPORT))
        INTERNAL_FAIL("!family_mgr.test_trait_of(FITCC_ENV::get_env()->get_base_family_code(), "
                      "DEV_FAMILY_TRAIT_HAS_TECHNOLOGY_MIGRATION_SUPPORT)",
                      "KORVA");

    // The netlist is scanned for locks even when the setting is off, since that call comes first
    // in the condition. With the setting off, the sweep and the packing run although there may be
    // nothing locked.
    const bool allow_early_exit = cfg_is_on("korva_allow_early_exit_skip_of_user_regpack", true);
    if (!check_for_user_locked_ffs(env) && allow_early_exit) return true;

    {
        // This sweep changes the netlist at the boundaries where registers may be packed, so it
        // has to precede the packer's own initialisation, which then starts from the swept
        // netlist.
        FITTER_PROFILE_BIN(sweep_bin, "Sweep inverters and wire LUTs at packable boundaries");
        FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(env);
    }
    if (!packer.initialize_and_sweep_netlist()) return false;
    return packer.pack_registers_due_to_location_assignments();
}

bool KORVA_REGISTER_PACKER::do_opportunistic_register_packing(FITCC_ENV* /*env*/, FSAC_FF_REGISTER_PACKER_OP& packer)
{
    FITTER_PROFILE_BIN_CAT(bin, "Register Packing (Opportunistic)", REGPACK_CATEGORY);
    return packer.pack_registers_opportunistically();
}

// One locked register is enough for true. A missing environment, netlist or design gives false,
// the same answer as a design without locks.
bool KORVA_REGISTER_PACKER::check_for_user_locked_ffs(FITCC_ENV* env)
{
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    FITCC_DESIGN* design = env ? env->get_design() : nullptr;
    if (netlist == nullptr || design == nullptr) return false;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_ff()) continue;
        // The bit is tested only where it is legal for the atom. Registers created by the fitter
        // are passed over, because a lock on one of them is no wish of the user.
        if (atom->bit_is_legal(CDB_BIT_FITTER_CREATED) && atom->test_bit(CDB_BIT_FITTER_CREATED)) continue;
        FMAIN_LOCATION_CONSTRAINT constraint;
        design->get_atom_location_constraint(atom->get_id(), constraint);
        // Either mark counts on its own: a locked constraint whose source is a location
        // assignment, or a user lock field that has been set to something.
        if (constraint.has_locked_constraint(USER_LOCATION_SOURCE) ||
            constraint.user_lock_field != FMAIN_LOCATION_CONSTRAINT::USER_LOCK_UNSET)
            return true;
    }
    return false;
}

// ---- the operation interface ----------------------------------------------------------

KORVA_REGISTER_PACKER_OP_INTERFACE::KORVA_REGISTER_PACKER_OP_INTERFACE()
    : FSAC_FF_REGISTER_PACKER_OP_INTERFACE("KORVA_REGISTER_PACKER_OP_INTERFACE")
{
}

// The interface owns the IO, RAM and DSP packers it creates. Pointers handed out by the create
// methods are dead once this has run.
KORVA_REGISTER_PACKER_OP_INTERFACE::~KORVA_REGISTER_PACKER_OP_INTERFACE() { delete_register_packers(); }

// Resetting the pointer makes the call repeatable: a second call deletes null, which does nothing.
// The create method and the destructor both rely on this.
void KORVA_REGISTER_PACKER_OP_INTERFACE::delete_io_packer()
{
    delete m_io_register_packer;
    m_io_register_packer = nullptr;
}

void KORVA_REGISTER_PACKER_OP_INTERFACE::delete_ram_packer()
{
    delete m_ram_register_packer;
    m_ram_register_packer = nullptr;
}

// The DSP packer was made by its interface object and must go back through it, so the release
// comes first and the interface is deleted after it. In the opposite order the release would call
// through a deleted object.
void KORVA_REGISTER_PACKER_OP_INTERFACE::delete_dsp_packers()
{
    if (m_dsp_register_packer != nullptr) {
        m_dsp_packer_interface->release_dsp_register_packer(m_dsp_register_packer);
        m_dsp_register_packer = nullptr;
    }
    delete m_dsp_packer_interface;
    m_dsp_packer_interface = nullptr;
}

// Replaces any earlier IO packer, so a pointer from a previous call becomes invalid here. The
// caller borrows the result; this object deletes it.
FSAC_BELGOR_IO_REGISTER_PACKER_OP* KORVA_REGISTER_PACKER_OP_INTERFACE::create_io_register_packer(FITCC_ENV* env,
                                                                                                FITCC_DESIGN* design)
{
    delete_io_packer();
    m_io_register_packer = new FSAC_BELGOR_IO_REGISTER_PACKER_OP(env, design);
    return m_io_register_packer;
}

FSAC_FF_RAM_REGISTER_PACKER* KORVA_REGISTER_PACKER_OP_INTERFACE::create_ram_register_packer(FITCC_ENV* env)
{
    delete_ram_packer();
    m_ram_register_packer = new FSAC_FF_RAM_REGISTER_PACKER(env);
    return m_ram_register_packer;
}

// Two objects are made, and both are kept as members because delete_dsp_packers needs the
// interface to give the packer back. An earlier pair is released first, so there is at most one
// pair at a time.
FSAC_DSP_REGISTER_PACKER* KORVA_REGISTER_PACKER_OP_INTERFACE::create_mac_register_packer(FITCC_ENV* env)
{
    delete_dsp_packers();
    m_dsp_packer_interface = new FSAC_KF_YDSP_REGISTER_PACKER_INTERFACE(env);
    m_dsp_register_packer = m_dsp_packer_interface->create_dsp_register_packer();
    INTERNAL_CHECK(m_dsp_register_packer != nullptr, "m_dsp_register_packer != NULL", "KORVA");
    return m_dsp_register_packer;
}

// The list must arrive empty. The new listener is stored only in that list and not in this object,
// so delete_register_packers does not touch it.
void KORVA_REGISTER_PACKER_OP_INTERFACE::create_register_packer_legality_listeners(
    std::vector<FSAC_REGISTER_PACKER_LEGALITY_CHECK_LISTENER*>& listeners)
{
    INTERNAL_CHECK(listeners.empty(), "listeners.empty()", "KORVA");
    listeners.push_back(new KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK);
}

void KORVA_REGISTER_PACKER_OP_INTERFACE::delete_register_packers()
{
    delete_io_packer();
    delete_dsp_packers();
    delete_ram_packer();
}

// The list is cleared first, so earlier contents do not survive. The three port codes are the same
// ones that get_delay_for_connection singles out for an lcell driving a register; a port added
// here without a case there would get the general core delay.
void KORVA_REGISTER_PACKER_OP_INTERFACE::get_packing_input_ports_for_register(std::vector<DB_INPUT_PORT_TYPE>* ports)
{
    ports->clear();
    ports->push_back(static_cast<DB_INPUT_PORT_TYPE>(20));
    ports->push_back(static_cast<DB_INPUT_PORT_TYPE>(32));
    ports->push_back(static_cast<DB_INPUT_PORT_TYPE>(0));
}

namespace {

enum class CONNECTION_END { LCELL_COMB, FF, PAD, IBUF, OBUF, RAM, OTHER };

// The tests run from top to bottom and the first match wins. A kind without a test, such as a DSP
// block, becomes OTHER and ends up with the default delay.
CONNECTION_END classify(const CDB_ATOM_NODE* atom)
{
    if (atom->is_lcell_comb()) return CONNECTION_END::LCELL_COMB;
    if (atom->is_ff()) return CONNECTION_END::FF;
    if (atom->is_pin()) return CONNECTION_END::PAD;
    if (atom->is_io_ibuf()) return CONNECTION_END::IBUF;
    if (atom->is_io_obuf()) return CONNECTION_END::OBUF;
    if (atom->is_ram()) return CONNECTION_END::RAM;
    return CONNECTION_END::OTHER;
}

// Delay estimates in units of the scale below, truncated toward zero.
constexpr double DELAY_SCALE = 208.0;
// Multiplied by the scale and truncated, the first four give 676, 1284, 717 and 488.
constexpr double C_DEFAULT = 3.25;
constexpr double C_TO_OBUF = 6.175;
constexpr double C_TO_RAM = 3.451;
constexpr double C_CORE = 2.349;
// An lcell feeding a register gets 104 on port 20 and 416 on ports 32 and 0, both below the
// general core figure of 488. The shorter delay thus goes to the connections a packing can use.
constexpr double C_LCELL_TO_FF_D = 0.5;
constexpr double C_LCELL_TO_FF_OTHER_PACKING_PORT = 2.0;
constexpr double C_IBUF_TO_OBUF = 4.884;
constexpr double C_IBUF_TO_RAM = 7.298;
constexpr double C_IBUF_TO_CORE = 4.911;
constexpr double C_RAM_TO_OBUF = 7.605;
constexpr double C_RAM_TO_CORE = 3.396;
// These two are already final values and must not go through scaled(), which would multiply them
// by 208.
constexpr int LCELL_TO_LCELL_CARRY = 45;
constexpr int LCELL_TO_LCELL_DATAOUT = 320;

// Truncation drops the fraction instead of rounding: 3.451 * 208 is 717.808 and becomes 717, not
// 718.
int scaled(double c) { return static_cast<int>(std::trunc(c * DELAY_SCALE)); }

// The texts of the connections that cannot exist.
const char* const LCELL_DRIVES_PAD = "lcell (id: %d) cannot drive pads or ibufs, only obufs (id: %d)";
const char* const FF_DRIVES_PAD = "ff cannot drive pads or ibufs, only obufs";
const char* const PAD_DRIVES_NON_IBUF = "Pad should only drive ibufs";
const char* const IBUF_DRIVES_PAD = "Belgor IBUF cannot drive a pad";
const char* const OBUF_DRIVES_NON_PAD = "Tolvin IO output buffer should only drive pads";
const char* const RAM_DRIVES_PAD = "RAM cannot drive pads or ibufs, only obufs";

// The lcell text with its two atom ids in place.
std::string lcell_drives_pad_text(uint32_t source_id, uint32_t destination_id)
{
    std::string text = LCELL_DRIVES_PAD;
    const std::string ids[2] = {std::to_string(static_cast<int>(source_id)),
                                std::to_string(static_cast<int>(destination_id))};
    // Each pass replaces the first placeholder still present, so the source id lands in the first
    // and the destination id in the second. The text needs exactly as many placeholders as there
    // are ids, because the result of find is used without a test.
    for (const std::string& id : ids) {
        const std::size_t at = text.find("%d");
        text.replace(at, 2, id);
    }
    return text;
}

} // namespace

// Classifies both ends and picks a constant from the pair; distance and placement play no part.
// The flag behind dedicated is written only for pad to input buffer and output buffer to pad, so
// the caller has to preset it to false and must not pass null for those pairs.
int KORVA_REGISTER_PACKER_OP_INTERFACE::get_delay_for_connection(const CDB_ATOM_OTERM* from, const CDB_ATOM_ITERM* to,
                                                                 bool* dedicated) const
{
    KORVA_HACK_NOTICE("The register packer's connection delays are rough estimates by atom kind");
    const CDB_ATOM_NODE* src = from->get_my_node();
    const CDB_ATOM_NODE* dst = to->get_my_node();
    const CONNECTION_END s = classify(src);
    const CONNECTION_END d = classify(dst);
    const bool dst_is_core = d == CONNECTION_END::LCELL_COMB || d == CONNECTION_END::FF;
    switch (s) {
    case CONNECTION_END::LCELL_COMB:
        // An input buffer is refused only when the connection enters on port 9. An lcell driving
        // another port of an input buffer passes on to the default of 676.
        if (d == CONNECTION_END::PAD || (d == CONNECTION_END::IBUF && to->get_port_type() == 9))
            INTERNAL_FAIL(lcell_drives_pad_text(src->get_id(), dst->get_id()).c_str(), "KORVA");
        if (d == CONNECTION_END::OBUF) return scaled(C_TO_OBUF);
        if (d == CONNECTION_END::RAM) return scaled(C_TO_RAM);
        if (d == CONNECTION_END::LCELL_COMB) {
            // Between two lcells the output port of the source decides: usage 0 gives 45, usage
            // 252 gives 320, and other usages give the core figure of 488.
            const int usage = from->get_any_usage_as();
            if (usage == 0) return LCELL_TO_LCELL_CARRY;
            if (usage == 252) return LCELL_TO_LCELL_DATAOUT;
            return scaled(C_CORE);
        }
        if (d == CONNECTION_END::FF) {
            const int port = to->get_port_type();
            if (port == 20) return scaled(C_LCELL_TO_FF_D);
            if (port == 32 || port == 0) return scaled(C_LCELL_TO_FF_OTHER_PACKING_PORT);
            return scaled(C_CORE);
        }
        return scaled(C_DEFAULT);
    case CONNECTION_END::FF:
        if (d == CONNECTION_END::PAD || d == CONNECTION_END::IBUF) INTERNAL_FAIL(FF_DRIVES_PAD, "KORVA");
        if (d == CONNECTION_END::OBUF) return scaled(C_TO_OBUF);
        if (d == CONNECTION_END::RAM) return scaled(C_TO_RAM);
        if (dst_is_core) return scaled(C_CORE);
        return scaled(C_DEFAULT);
    case CONNECTION_END::PAD:
        // A pad and its buffer are joined by a dedicated connection, which costs nothing. The same
        // holds for an output buffer driving its pad further down.
        if (d != CONNECTION_END::IBUF) INTERNAL_FAIL(PAD_DRIVES_NON_IBUF, "KORVA");
        *dedicated = true;
        return 0;
    case CONNECTION_END::IBUF:
        if (d == CONNECTION_END::PAD) INTERNAL_FAIL(IBUF_DRIVES_PAD, "KORVA");
        if (d == CONNECTION_END::OBUF) return scaled(C_IBUF_TO_OBUF);
        if (d == CONNECTION_END::RAM) return scaled(C_IBUF_TO_RAM);
        if (dst_is_core) return scaled(C_IBUF_TO_CORE);
        return scaled(C_DEFAULT);
    case CONNECTION_END::OBUF:
        if (d != CONNECTION_END::PAD) INTERNAL_FAIL(OBUF_DRIVES_NON_PAD, "KORVA");
        *dedicated = true;
        return 0;
    case CONNECTION_END::RAM:
        if (d == CONNECTION_END::PAD || d == CONNECTION_END::IBUF) INTERNAL_FAIL(RAM_DRIVES_PAD, "KORVA");
        if (d == CONNECTION_END::OBUF) return scaled(C_RAM_TO_OBUF);
        if (dst_is_core) return scaled(C_RAM_TO_CORE);
        return scaled(C_DEFAULT);
    case CONNECTION_END::OTHER: break;
    }
    return scaled(C_DEFAULT);
}

// ---- the clock-region legality listener -----------------------------------------------

KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK()
{
    // The listener interface passes no environment in, so the global one is used and must exist
    // before a listener is created. For the vintrel families the constructor ends early and the
    // chip manager gets no devices, which is why the checks below must look at m_use_chip_manager
    // first.
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");
    if (is_vintrel_family_code(env->get_internal_family_code())) return;
    m_use_chip_manager = true;
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    m_chip_manager.initialize_devices(env->get_atom_netlist(), entry ? entry->get_routing() : nullptr, true, 1);
}

KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::~KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK() = default;

// This is more than a query: a pair that can be packed is recorded at once with the chip manager
// or the clock data, although the method is const. Call it only for a pair that is about to be
// packed, since nothing here takes the record back.
bool KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::is_block_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair) const
{
    if (m_use_chip_manager) {
        const bool ok = m_chip_manager.can_pack_atoms(pair.first, pair.second, 0);
        if (ok) m_chip_manager.pack_atoms(pair.first, pair.second, 0);
        return ok;
    }
    const bool ok = CCLK::can_use_clocks(pair.first, pair.second);
    if (ok) CCLK::use_clocks(pair.first, pair.second);
    return ok;
}

bool KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::is_ram_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                                                        FSAC_RP_EXPLANATION* /*explanation*/) const
{
    return is_block_packing_feasible(pair);
}

bool KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::is_dsp_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                                                        FSAC_RP_EXPLANATION* /*explanation*/) const
{
    return is_block_packing_feasible(pair);
}

// With the chip manager this follows the block check, and a refusal also adds an explanation when
// the caller supplied an object for it. Without it, the decision needs the actual register site
// and moves to the method below.
bool KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::is_io_packing_feasible(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                                                       FSAC_IO_RP_REGISTER_TYPE /*type*/,
                                                                       FSAC_RP_EXPLANATION* explanation) const
{
    if (!m_use_chip_manager) return is_io_packing_feasible_by_site(pair, explanation);
    const bool ok = m_chip_manager.can_pack_atoms(pair.first, pair.second, 0);
    if (ok)
        m_chip_manager.pack_atoms(pair.first, pair.second, 0);
    else if (explanation != nullptr)
        explanation->add_io_explanation(FSAC_IO_RP_STATUS_CLOCK_ILLEGAL, pair.first, pair.second);
    return ok;
}

// Finds the register site that belongs to the locked buffer and asks the clock data whether the
// register may use its clocks there. An unlocked IO atom is accepted without recording any clock
// use.
bool KORVA_REGISTER_PACKER_CLK_REGION_CALLBACK::is_io_packing_feasible_by_site(const FSAC_REGPACK_CANDIDATE_PAIR& pair,
                                                                               FSAC_RP_EXPLANATION* explanation) const
{
    const CDB_ATOM_NODE* reg = pair.first;
    const CDB_ATOM_NODE* io_atom = pair.second;
    INTERNAL_CHECK(io_atom->is_io_obuf() || io_atom->is_io_ibuf(), "io_atom->is_io_obuf() || io_atom->is_io_ibuf()",
                   "KORVA");
    const bool output = io_atom->is_io_obuf();
    const DEV_ELEMENT_ENUM buffer_type = output ? DEV_ELEMENT_IO_OBUF : DEV_ELEMENT_IO_IBUF;
    const DEV_ELEMENT_ENUM site_type = output ? DEV_ELEMENT_IO_OREG : DEV_ELEMENT_IO_IREG;

    // Only an IO atom the user locked to a location has a known site.
    FMAIN_LOCATION_CONSTRAINT constraint;
    FITCC_DESIGN* design = FITCC_ENV::s_env->get_design();
    design->get_pre_or_post_fit_location_constraint(io_atom->get_id(), constraint);
    if (!constraint.has_locked_constraint(USER_LOCATION_SOURCE)) return true;
    const FMAIN_LOCKED_CONSTRAINT* io_loc_locked = constraint.get_locked_constraint(USER_LOCATION_SOURCE);
    // The coordinates are read as one exact position, so a lock that names only a region stops
    // here.
    INTERNAL_CHECK(io_loc_locked->is_specified_exactly(), "io_loc_locked.is_specified_exactly()", "KORVA");
    const int x = io_loc_locked->get_x(), y = io_loc_locked->get_y(), sub = io_loc_locked->get_sub_location();

    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    const uint32_t buffer_gid = place->get_gid_of_type(buffer_type, x, y, sub);
    // A buffer and its register site share this attribute, and it picks the right site among
    // several at the same x and y. For an output buffer with attribute 3, say, the loop looks for
    // an output register site whose attribute is also 3.
    const int pair_attribute = place->get_element_attribute(buffer_gid, DYGR_ATTRIBUTE_IO_BANK_PAIR);
    uint32_t target_gid = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t gid : place->get_gids_at(x, y)) {
        if (place->get_element_type(gid) != site_type ||
            place->get_element_attribute(gid, DYGR_ATTRIBUTE_IO_BANK_PAIR) != pair_attribute)
            continue;
        // Exactly one site may match: a second match stops here, and no match stops at the check
        // after the loop.
        INTERNAL_CHECK(target_gid == DEV_ILLEGAL_GLOBAL_ID, "target_gid == DEV_ILLEGAL_GLOBAL_ID", "KORVA");
        target_gid = gid;
    }
    INTERNAL_CHECK(target_gid != DEV_ILLEGAL_GLOBAL_ID, "target_gid != DEV_ILLEGAL_GLOBAL_ID", "KORVA");

    std::vector<std::string> messages;
    const bool ok = CCLK::can_use_clocks(reg, target_gid, io_atom, &messages);
    if (ok) {
        // The use is recorded at the site and only after a positive answer, so a refused pair
        // leaves no record behind.
        CCLK::use_clocks(reg, target_gid);
    } else if (explanation != nullptr) {
        // The explanation is added before the messages from the clock check are attached to it as
        // details. Without an explanation object the messages are dropped.
        explanation->add_io_explanation(FSAC_IO_RP_STATUS_CLOCK_ILLEGAL, reg, io_atom);
        explanation->io_set_submessages(messages);
    }
    return ok;
}
