// Atom-to-cluster directives: each placed atom with the top-level block
// (cluster) of its placement site.
#include "a2c_directive_generator.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

// The caller owns the returned object.
A2C_DIRECTIVE_GENERATOR* A2C_DIRECTIVE_GENERATOR::create(int base_family, CDB_CHIP_DB_ENTRY* entry, DBCM_BUNDLE* bundle)
{
    HOST::journal("A2C_DIRECTIVE_GENERATOR::create", base_family);
    return new A2C_DIRECTIVE_GENERATOR(base_family, entry, bundle);
}

A2C_DIRECTIVE_GENERATOR::~A2C_DIRECTIVE_GENERATOR() = default;

// Each call rebuilds the list, so results do not pile up. A missing device, die or netlist leaves
// it empty and reports failure.
bool A2C_DIRECTIVE_GENERATOR::generate()
{
    m_directives.clear();
    const DEV_DEVICE* device = m_bundle ? m_bundle->get_device() : nullptr;
    const CDB_ATOM_NETLIST* netlist = m_entry ? m_entry->get_atom_netlist() : nullptr;
    bool ok = device != nullptr && device->get_die_info() != nullptr && netlist != nullptr;
    if (ok) {
        const DYGR_PLACE_INFO* place = device->get_die_info()->get_place_info();
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const uint32_t site = atom->get_location_index();
            // Unplaced atoms, and sites without a block, get no directive; this is not an error,
            // so an unplaced netlist succeeds with an empty list.
            if (site == DEV_ILLEGAL_GLOBAL_ID || !place->get_place_block(site)) continue;
            m_directives.push_back({atom->get_id(), place->get_top_level_block_gid(site)});
        }
    }
    // The verdict may change the result but not the list, which stays filled even when false is
    // returned.
    ok = HOST::verdict("A2C_DIRECTIVE_GENERATOR::generate", ok);
    HOST::journal("A2C_DIRECTIVE_GENERATOR::generate", m_directives.size(), ok);
    return ok;
}
