// The pre-fit host steps: recorded no-ops where the stand-in keeps no
// model, and the pre-fit U2B2 run of the fitter environment.
#include "fitcc_prefit_host.h"
#include <unordered_set>
#include "a2c_interface.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "lblk_lab.h"
#include "u2b2/u2b2_placement_pins.h"

void U2B2_CONFIG_CREATOR_MODULE::set_atom_locations(CDB_CHIP_DB_ENTRY* entry)
{
    HOST::journal("U2B2_CONFIG_CREATOR_MODULE::set_atom_locations", entry ? "CDB_CHIP_DB_ENTRY" : "null");
}

namespace {

// LUT sites per LAB (two per logic module of six sub-locations) and the
// sub-location of the j-th of them.
constexpr int LAB_LUT_SITES = 20;
int lut_sub_location(int j) { return (j / 2) * 6 + (j % 2) * 3; }

bool is_chain_cell(const CDB_ATOM_NODE* a) { return a && a->get_basic_type() == CDB_BASIC_LCELL_COMB; }

// The next link: the first cell whose carry in this cell's carry out feeds.
CDB_ATOM_NODE* next_link(const CDB_ATOM_NODE* a) { return LBLK_LAB::carry_successor(a); }

bool fed_by_link(const CDB_ATOM_NODE* a)
{
    const CDB_ATOM_ITERM* cin = a->get_input_term_by_type(DB_IPORT_CIN);
    const CDB_ATOM_OTERM* s = cin ? cin->get_source() : nullptr;
    return s && s->get_port_type() == DB_OPORT_COUT && is_chain_cell(s->get_my_node());
}

} // namespace

void U2B2_CONFIG_CREATOR_MODULE::process_carry_chains(CDB_CHIP_DB_ENTRY* entry)
{
    std::vector<A2C_INTERFACE::CLUSTER> clusters;
    CDB_ATOM_NETLIST* netlist = entry ? entry->get_atom_netlist() : nullptr;
    std::size_t chains = 0;
    if (netlist) {
        std::unordered_set<const CDB_ATOM_NODE*> seen;
        for (CDB_ATOM_NODE* head : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!is_chain_cell(head) || fed_by_link(head) || !next_link(head)) continue;
            ++chains;
            int k = 0;
            for (CDB_ATOM_NODE* a = head; a && seen.insert(a).second; a = next_link(a), ++k) {
                if (k % LAB_LUT_SITES == 0) clusters.emplace_back();
                clusters.back().emplace_back(a, lut_sub_location(k % LAB_LUT_SITES));
            }
        }
    }
    HOST::journal("U2B2_CONFIG_CREATOR_MODULE::process_carry_chains", entry ? "CDB_CHIP_DB_ENTRY" : "null", chains,
                  clusters.size());
    A2C_INTERFACE::get_or_create_instance()->set_clusters(std::move(clusters));
}

void lale_initialize_threads() { HOST::journal("lale_initialize_threads"); }

void lab_dummy() { HOST::journal("lab_dummy"); }

// The stand-in keeps no block-level netlist: the run checks that there is
// an atom netlist to build one from and brings the port map up to date.
bool FITCC_ENV::run_u2b2_prefit()
{
    const bool ok = HOST::verdict("FITCC_ENV::run_u2b2_prefit", get_atom_netlist() != nullptr);
    if (ok) HOST::u2b2_refresh_current(get_atom_netlist());
    HOST::journal("FITCC_ENV::run_u2b2_prefit", ok);
    return ok;
}
