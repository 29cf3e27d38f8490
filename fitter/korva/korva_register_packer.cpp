// Prefit register packing: the driver around the host's register packer,
// and the operation interface the host packer calls back while it packs.
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "h/korva_register_packer.h"
#include "h/korva_util.h"
#include "pcc_periph_flow.h"

namespace {

// Registers that packing put into IO, RAM or DSP blocks.
bool is_block_register(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_ff()) return false;
    const DEV_PHYS_IMPL_ENUM mode = atom->get_mode();
    return mode == DEV_PHYS_IMPL_MAC_FF || mode == DEV_PHYS_IMPL_RAM_FF || mode == DEV_PHYS_IMPL_IO_FF;
}

bool has_block_registers(FITCC_ENV* env)
{
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    if (netlist == nullptr) return false;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (is_block_register(atom)) return true;
    return false;
}

DEV_FAMILY_ENUM current_family()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    return info ? info->get_family_enum() : DEV_FAMILY_INVALID;
}

} // namespace

bool KORVA_REGISTER_PACKER::do_packing(FITCC_ENV* env)
{
    static const bool enable_regpack = cfg_is_on("korva_enable_regpack", true);
    static const bool enable_all_prefit_ops = cfg_is_on("korva_enable_all_prefit_ops", true);
    if (!enable_regpack || !enable_all_prefit_ops) return true;
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");

    const bool prepared = PCC_PERIPH_FLOW::pre_regpack();
    bool result = false;
    {
        FSAC_FF_REGISTER_PACKER_OP packer(false);
        // The timing is weighed even when the periphery could not be
        // prepared, so the packer's permanent data is in the same state.
        const bool timed = packer.perform_timing_analysis();
        if (prepared && timed && packer.pack_registers_due_to_location_assignments())
            result = packer.pack_registers_opportunistically();
    }
    FSAC_FF_REGISTER_PACKER_OP::free_permanent_data();

    // Registers packed into periphery blocks move those blocks' placement.
    if (current_family() == DEV_FAMILY_SELVANECREST && has_block_registers(env)) {
        const bool fpp_success = PCC_PERIPH_FLOW::post_plan_rerun_fpp();
        INTERNAL_CHECK(fpp_success, "fpp_success", "KORVA");
    }
    return result;
}

KORVA_REGISTER_PACKER_OP_INTERFACE::KORVA_REGISTER_PACKER_OP_INTERFACE()
    : FSAC_FF_REGISTER_PACKER_OP_INTERFACE("KORVA_REGISTER_PACKER_OP_INTERFACE")
{
}

KORVA_REGISTER_PACKER_OP_INTERFACE::~KORVA_REGISTER_PACKER_OP_INTERFACE() = default;
