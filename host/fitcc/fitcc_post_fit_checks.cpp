// The post-fit checks of the stand-in: placement and routing re-checked by
// the independent checkers, LUTRAM sites, the ignored-assignments panel.
#include "fitcc_post_fit_checks.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "gen/host_journal.h"
#include "lblk/lblk_host.h"
#include "msg_base.h"
#include "route/routing_check.h"

bool FITCC_POST_FIT_CHECKER::run_legality_checks() const
{
    m_problems.clear();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    const CDB_CHIP_DB_ENTRY* entry = m_env ? m_env->get_chip_db_entry() : nullptr;
    if (!die || !netlist || !entry) {
        m_problems.push_back("no device, netlist or chip database entry to check");
    } else {
        m_problems = HOST::check_placement(*netlist, *die);
        for (std::string& p : HOST::check_routing(*netlist, *entry->get_routing(), *die)) m_problems.push_back(std::move(p));
    }
    for (const std::string& p : m_problems) msg_vdebug_impl(MSG_D_LEVEL_2, "Post-fit check: %s", p.c_str());
    const bool ok = HOST::verdict("FITCC_POST_FIT_CHECKER::run_legality_checks", m_problems.empty());
    HOST::journal("FITCC_POST_FIT_CHECKER::run_legality_checks", m_problems.size(), ok);
    return ok;
}

bool FITCC_CHECK_LUTRAM_LEGALITY_OP::check()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    int lutrams = 0, bad = 0;
    if (die && netlist)
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_lutram()) continue;
            ++lutrams;
            const DYGR_PLACE_BLOCK* site = atom->is_placed() ? die->get_place_info()->get_place_block(atom->get_location_index()) : nullptr;
            if (!site || site->get_element_enum() != DEV_ELEMENT_LUTRAM) {
                ++bad;
                msg_vdebug_impl(MSG_D_LEVEL_2, "LUTRAM %s is not on a LUTRAM site", atom->get_string_hpath().c_str());
            }
        }
    const bool ok = HOST::verdict("FITCC_CHECK_LUTRAM_LEGALITY_OP::check", die && netlist && bad == 0);
    HOST::journal("FITCC_CHECK_LUTRAM_LEGALITY_OP::check", lutrams, ok);
    return ok;
}

FITCC_IGNORED_ASSIGNMENTS_REPORT* FITCC_IGNORED_ASSIGNMENTS_REPORT::of(FITCC_DESIGN* design)
{
    static FITCC_IGNORED_ASSIGNMENTS_REPORT s_report;
    return design ? &s_report : nullptr;
}

void FITCC_IGNORED_ASSIGNMENTS_REPORT::flush(bool final_flush)
{
    HOST::journal("FITCC_IGNORED_ASSIGNMENTS_REPORT::flush", final_flush);
}

void FITCC_VELL_RECOMPILE_UTILITY::generate_vell_recompile_reports(bool final_reports, bool full_checks)
{
    HOST::journal("FITCC_VELL_RECOMPILE_UTILITY::generate_vell_recompile_reports", final_reports, full_checks);
}
