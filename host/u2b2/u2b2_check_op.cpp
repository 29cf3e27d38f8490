// Post-fit U2B2 checks: the host's routing checker on the entry's netlist
// and routing, against the chip model's device.
#include "u2b2_check_op.h"
#include "cdb_chip_db_entry.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "route/routing_check.h"

bool U2B2_CHECK_OP::work(CDB_CHIP_DB_ENTRY* entry)
{
    m_problems.clear();
    const DEV_DEVICE* device = m_bundle ? m_bundle->get_device() : nullptr;
    if (!device || !device->get_die_info()) m_problems.push_back("no chip model");
    else if (!entry || !entry->get_atom_netlist()) m_problems.push_back("no atom netlist");
    else m_problems = HOST::check_routing(*entry->get_atom_netlist(), *entry->get_routing(), *device->get_die_info());
    const bool ok = HOST::verdict("U2B2_CHECK_OP::work", m_problems.empty());
    HOST::journal("U2B2_CHECK_OP::work", m_problems.size(), ok);
    return ok;
}
