// The netlist-reuse utility and the environment's slot for it. The
// stand-in has no incremental compile of its own, so the slot is empty
// unless the host installs a utility.
#include "fitcc_incremental_utility.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {
struct SLOT {
    const FITCC_ENV* env = nullptr;
    FITCC_INCREMENTAL_UTILITY* utility = nullptr;
};
SLOT& slot()
{
    static SLOT s;
    return s;
}
} // namespace

bool FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled() const
{
    HOST::journal("FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled");
    return HOST::answer("FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled", m_empty_flow);
}

void FITCC_INCREMENTAL_UTILITY::hide_locked_nodes(NODE_FILTER filter)
{
    HOST::journal("FITCC_INCREMENTAL_UTILITY::hide_locked_nodes", filter ? "filter" : "null");
    m_hidden = true;
}

bool FITCC_INCREMENTAL_UTILITY::create_postfit_rcf()
{
    HOST::journal("FITCC_INCREMENTAL_UTILITY::create_postfit_rcf");
    if (!HOST::verdict("FITCC_INCREMENTAL_UTILITY::create_postfit_rcf", true)) return false;
    ++m_rcf_written;
    return true;
}

void FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry()
{
    HOST::journal("FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry");
    // Only a written file can be kept for a retry.
    if (m_rcf_written > m_rcf_saved) m_rcf_saved = m_rcf_written;
}

void FITCC_INCREMENTAL_UTILITY::show_locked_nodes(bool success, bool flag)
{
    HOST::journal("FITCC_INCREMENTAL_UTILITY::show_locked_nodes", success, flag);
    m_hidden = false;
}

bool FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary(bool& netlist_changed,
                                                                                  bool& retranslate)
{
    netlist_changed = m_pending_postfit && m_postfit_changes_netlist;
    retranslate = m_pending_postfit && m_postfit_retranslates;
    m_pending_postfit = false;
    HOST::journal("FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary", netlist_changed,
                  retranslate);
    return HOST::answer("FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary", true);
}

FITCC_INCREMENTAL_UTILITY* FITCC_ENV::get_netlist_reuse_utility() const
{
    const SLOT& s = slot();
    return s.env == this ? s.utility : nullptr;
}

namespace HOST {

void install_netlist_reuse_utility(const FITCC_ENV* env, FITCC_INCREMENTAL_UTILITY* utility)
{
    SLOT& s = slot();
    s.env = utility ? env : nullptr;
    s.utility = utility;
}

} // namespace HOST
