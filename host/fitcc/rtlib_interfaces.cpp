// Anchors of the run-time libraries' interfaces (their virtual tables live
// in the host, which the libraries and their callers share), and the
// host's retimer environment of a fit.
#include "brelm_fitter_api.h"
#include "rtm_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "dev_device.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

RTM_ENV::~RTM_ENV() = default;
RTM_UTILITY::~RTM_UTILITY() = default;
BRELM_FITTER_API::~BRELM_FITTER_API() = default;

// ---- the host's retimer environment of a fit ---------------------------------------------


namespace {

// What the engine reads of the fit: the environment's facade and netlist;
// no modification utility of its own and every flag off.
class HOST_RTM_ENV final : public RTM_ENV {
public:
    explicit HOST_RTM_ENV(const FITCC_ENV* env) : m_env(env) {}
    CMP_FACADE* get_cmp_facade() override { return m_env->get_cmp(); }
    CDB_ATOM_NETLIST* get_atom_netlist() override { return m_env->get_atom_netlist(); }
    AMM_ATOM_MOD_UTILITY* get_atom_mod_utility() override { return nullptr; }
    bool get_bool_data(BOOL_DATA) const override { return false; }
    bool copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2) override
    {
        FITCC_DESIGN* design = m_env->get_design();
        return design != nullptr && design->copy_atom_location_constraints(from, to, b1, b2);
    }

private:
    const FITCC_ENV* m_env;
};

bool device_has_pipeline_register_sites()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    return info && info->is_valid_bool_enum(DEV_BOOL_TEPI_ROUTING) && info->get_bool_data(DEV_BOOL_TEPI_ROUTING);
}

} // namespace

RTM_ENV* FITCC_ENV::get_rtm_env() const
{
    // Set up with the retimer on (the switch CUT_DEV_TEPI_UTIL reads too).
    const bool set_up = m_cmp != nullptr && get_atom_netlist() != nullptr && device_has_pipeline_register_sites() &&
                        cfg_is_on("host_plexa_retimer", true);
    if (!HOST::answer("FITCC_ENV::get_rtm_env", set_up)) return nullptr;
    if (!m_rtm_env) m_rtm_env = std::make_shared<HOST_RTM_ENV>(this);
    return m_rtm_env.get();
}
