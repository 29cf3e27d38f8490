// The logic-cell converter: the stand-in's devices have no logic-module
// cells, so a conversion of a modifiable netlist converts nothing.
#include "lale_atom_converter_kd.h"

#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"

LALE_ATOM_CONVERTER_KD::LALE_ATOM_CONVERTER_KD(const DEV_DEVICE* device, AMM_ATOM_MOD_UTILITY* amu)
    : m_device(device), m_amu(amu)
{
    HOST::journal("LALE_ATOM_CONVERTER_KD::LALE_ATOM_CONVERTER_KD", device != nullptr, amu ? amu->get_algorithm() : -1);
}

LALE_ATOM_CONVERTER_KD::~LALE_ATOM_CONVERTER_KD() = default;

bool LALE_ATOM_CONVERTER_KD::convert(CDB_ATOM_NETLIST* netlist, CDB_CHIP_DB_ENTRY::NETWORK* network, int* converted)
{
    if (converted) *converted = 0;
    const std::size_t atoms = netlist ? netlist->size(CDB_TRAVERSE::LOCAL) : 0;
    HOST::journal("LALE_ATOM_CONVERTER_KD::convert", atoms, network != nullptr);
    const bool ok = netlist != nullptr && netlist->is_modifiable() && m_device != nullptr && m_amu != nullptr;
    return HOST::verdict("LALE_ATOM_CONVERTER_KD::convert", ok);
}
