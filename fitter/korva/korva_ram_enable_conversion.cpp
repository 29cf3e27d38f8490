// The RAM enable conversion utility the host calls while it builds RAM
// enable logic: three kinds of logic-cell gate next to a RAM, named after
// it and recorded in the netlist-modification report. One per process,
// installed at start-up and deleted by the host at shutdown.
//
// The masks are written for active-low inputs (the host feeds the gates
// inverted enables): OR 0111, AND 0001 on the first two inputs, and the
// dual gate 00000111 on the first three.
#include "h/korva_ram_enable_conversion.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "cut_tepi_util.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_rdb_table.h"
#include "hdb_instance_name.h"
#include "h/korva_util.h"

namespace {

constexpr uint64_t OR_MASK = 0x7777777777777777ull;
constexpr uint64_t AND_MASK = 0x1111111111111111ull;
constexpr uint64_t DUAL_MASK = 0x0707070707070707ull;

// Marks a name as made by the fitter's synthesis.
constexpr uint32_t SYNTHESIZED_NAME_FLAG = 0x4000;

} // namespace

KORVA_RAM_ENABLE_CONVERSION_UTIL::KORVA_RAM_ENABLE_CONVERSION_UTIL()
    : FSAC_RAM_ENABLE_CONVERSION_UTIL("KORVA_RAM_ENABLE_CONVERSION_UTIL")
{
}

KORVA_RAM_ENABLE_CONVERSION_UTIL::~KORVA_RAM_ENABLE_CONVERSION_UTIL() = default;

void KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility()
{
    INTERNAL_CHECK(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility() == nullptr, "s_utility == NULL", "KORVA");
    // The host keeps it in its registry slot (FMAIN_ENV::set_ram_enable_conversion_util).
    install_utility(new KORVA_RAM_ENABLE_CONVERSION_UTIL);
}

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_1_input_inverter_atom(CDB_ATOM_NODE*) { return nullptr; }

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_2_input_or_gate_atom(CDB_ATOM_NODE* ram)
{
    return create_gate(ram, "RAM_ENABLE_OR", OR_MASK);
}

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_4_input_or_gate_atom(CDB_ATOM_NODE*) { return nullptr; }

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_2_input_and_gate_atom(CDB_ATOM_NODE* ram)
{
    return create_gate(ram, "RAM_ENABLE_AND", AND_MASK);
}

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_dual_gate_atom(CDB_ATOM_NODE* ram)
{
    return create_gate(ram, "RAM_ENABLE_DUAL", DUAL_MASK);
}

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_dff_atom(CDB_ATOM_NODE*) { return nullptr; }

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_dffe_atom(CDB_ATOM_NODE*) { return nullptr; }

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_gate(CDB_ATOM_NODE* ram, const char* suffix, uint64_t mask)
{
    INTERNAL_CHECK(ram != nullptr, "atom != NULL", "KORVA");
    CDB_ATOM_NODE* gate = create_lcell_comb(ram, suffix);
    CUT_LCELL_UTIL::set_sum_lutmask(gate, CDB_LUTMASK(mask), false);
    return gate;
}

CDB_ATOM_NODE* KORVA_RAM_ENABLE_CONVERSION_UTIL::create_lcell_comb(CDB_ATOM_NODE* ram, const std::string& suffix)
{
    FITCC_ENV* env = get_env();
    FITCC_DESIGN* design = get_design();
    FITCC_RDB_TABLE* table = get_report_table();
    INTERNAL_CHECK(env != nullptr, "m_env", "KORVA");
    INTERNAL_CHECK(design != nullptr, "m_design", "KORVA");
    INTERNAL_CHECK(table != nullptr, "m_rdb_table", "KORVA");

    HDB_INSTANCE_NAME* name = design->create_unique_synthesized_name(ram->get_instance_name(), suffix, true);
    INTERNAL_CHECK(name != nullptr, "name", "KORVA");
    name->flags() |= SYNTHESIZED_NAME_FLAG;

    const int family = env->get_internal_family_code();
    if (family != 15 && family != 50) INTERNAL_FAIL("Unsupported family", "KORVA");

    CDB_ATOM_NODE* gate = CDB_ATOM_FACTORY::create_node(CDB_BASIC_LCELL_COMB, false);
    INTERNAL_CHECK(gate != nullptr, "lcell", "KORVA");
    CDB_ATOM_MUTATOR::set_name(gate, name);
    ram->get_parent_netlist()->add_node(gate, false);

    CDB_ATOM_OTERM* out = CDB_ATOM_MUTATOR::create_oterm(gate, DB_OPORT_COMBOUT, 0);
    INTERNAL_CHECK(out != nullptr, "oterm", "KORVA");
    CDB_ATOM_MUTATOR::set_oterm_name(out, name);

    FITCC_RDB_NETLIST_MOD row(out->get_instance_name(), gate->get_atom_type(), FITCC_RDB_ACTION_CREATED, 0, 0);
    row.set_port(dsym_enum_to_symbol(out->get_port_type()));
    table->add_netlist_modification(row);

    design->insert_atom(gate, true, true);
    return gate;
}
