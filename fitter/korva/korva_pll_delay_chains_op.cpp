// The flow's part of the PLL delay-chain optimisation: the delay models
// per PLL kind, the model of each PLL atom, the LVDS counter ports and the
// override of one family. The host base drives these operations.
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "h/korva_pll_delay_chains_op.h"
#include "h/korva_util.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

constexpr int COMPENSATION_MODE_WITH_OVERRIDE = 6;
constexpr int64_t OVERRIDE_DELAY_PS = -400;

// Atom types: the IOPLL kinds and the CMU fPLL.
constexpr int ATOM_TYPE_IOPLL_A = 94;
constexpr int ATOM_TYPE_IOPLL_B = 247;
constexpr int ATOM_TYPE_IOPLL_C = 371;
constexpr int ATOM_TYPE_CMU_FPLL = 288;

// Output port kinds of the LVDS counters.
constexpr int OPORT_LVDSCLK = 11343;
constexpr int OPORT_LOADEN = 4379;
} // namespace

void KORVA_PLL_DELAY_CHAINS_OP::construct_delay_models()
{
    m_delay_models.resize(2);
    m_delay_models[IOPLL_MODEL].set_name("IOPLL");
    m_delay_models[CMU_FPLL_MODEL].set_name("CMU_FPLL");
}

bool KORVA_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter(unsigned long counter,
                                                                              DB_OUTPUT_PORT_TYPE* port_type,
                                                                              unsigned short* port_index) const
{
    INTERNAL_CHECK(port_type != nullptr, "port", "KORVA");
    INTERNAL_CHECK(port_index != nullptr, "index", "KORVA");
    if (counter > 3) return false;
    *port_type = static_cast<DB_OUTPUT_PORT_TYPE>(counter % 2 == 0 ? OPORT_LVDSCLK : OPORT_LOADEN);
    *port_index = static_cast<unsigned short>(counter / 2);
    return true;
}

int KORVA_PLL_DELAY_CHAINS_OP::get_delay_model_index(const CDB_ATOM_NODE* atom) const
{
    INTERNAL_CHECK(atom != nullptr, "atom", "KORVA");
    switch (static_cast<int>(atom->get_atom_type())) {
    case ATOM_TYPE_IOPLL_A:
    case ATOM_TYPE_IOPLL_B:
    case ATOM_TYPE_IOPLL_C: return IOPLL_MODEL;
    case ATOM_TYPE_CMU_FPLL: return CMU_FPLL_MODEL;
    default: return NO_MODEL;
    }
}

bool KORVA_PLL_DELAY_CHAINS_OP::corner_case_override_done(CDB_ATOM_NODE* atom,
                                                          YTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> mode,
                                                          const FITCC_PLL_CONFIGURABLE_DELAY_MODEL& model) const
{
    if (atom == nullptr) return false;
    if (mode.get_int() != COMPENSATION_MODE_WITH_OVERRIDE) return false;
    if (m_env == nullptr || m_env->get_base_family_code() != DEV_FAMILY_VINTREL_II) return false;
    model.set_delay_chains_to_engineering_value(atom, BIG_TIME(OVERRIDE_DELAY_PS, BIG_TIME::PS));
    return true;
}
