// The PLL delay-chain operation's driver: it asks the derived class for
// the delay models and the LVDS counter map, then visits every PLL atom
// of the netlist with the model the derived class chooses for it.
#include "fitcc_pll_delay_chains_op.h"
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {
// More LVDS counters than any PLL has; a derived class that never answers
// false stops here.
constexpr unsigned long MAX_LVDS_COUNTERS = 64;
} // namespace

void FITCC_PLL_CONFIGURABLE_DELAY_MODEL::set_delay_chains_to_engineering_value(CDB_ATOM_NODE* atom,
                                                                              const BIG_TIME& target) const
{
    HOST::journal("FITCC_PLL_CONFIGURABLE_DELAY_MODEL::set_delay_chains_to_engineering_value", m_name,
                  atom ? atom->get_string_hpath() : std::string("null"), target.to_string());
}

FITCC_PLL_DELAY_CHAINS_OP::~FITCC_PLL_DELAY_CHAINS_OP() = default;

std::vector<CDB_ATOM_OTERM*> FITCC_PLL_DELAY_CHAINS_OP::get_required_outclk_oterms(CDB_ATOM_NODE* atom) const
{
    std::vector<CDB_ATOM_OTERM*> out;
    if (atom == nullptr) return out;
    for (CDB_ATOM_OTERM* o : atom->oterms())
        if (o->has_fanout(CDB_TRAVERSE::FLATTEN)) out.push_back(o);
    return out;
}

bool FITCC_PLL_DELAY_CHAINS_OP::work(PLL_OPTIMIZATION_MODE mode)
{
    HOST::journal("FITCC_PLL_DELAY_CHAINS_OP::work", static_cast<int>(mode));
    m_plls_with_model = 0;
    m_plls_overridden = 0;

    HOST::journal("FITCC_PLL_DELAY_CHAINS_OP::construct_delay_models");
    construct_delay_models();

    m_lvds_ports.clear();
    for (unsigned long counter = 0; counter < MAX_LVDS_COUNTERS; ++counter) {
        HOST::journal("FITCC_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter", counter);
        LVDS_COUNTER_PORT p{counter, DB_OUTPUT_PORT_TYPE(0), 0};
        if (!fill_in_lvds_port_type_and_index_for_c_counter(counter, &p.port_type, &p.port_index)) break;
        m_lvds_ports.push_back(p);
    }

    CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    if (netlist != nullptr) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_pll()) continue;
            HOST::journal("FITCC_PLL_DELAY_CHAINS_OP::get_delay_model_index", atom->get_string_hpath());
            const int index = get_delay_model_index(atom);
            if (index < 0 || index >= static_cast<int>(m_delay_models.size())) continue;
            ++m_plls_with_model;
            HOST::journal("FITCC_PLL_DELAY_CHAINS_OP::get_required_outclk_oterms", atom->get_string_hpath());
            const std::vector<CDB_ATOM_OTERM*> outclks = get_required_outclk_oterms(atom);
            (void)outclks; // the stand-in's PLLs have no per-output chains to set
            HOST::journal("FITCC_PLL_DELAY_CHAINS_OP::corner_case_override_done", atom->get_string_hpath());
            const YTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> compensation(CDB_PLL_COMPENSATION_MODE_DIRECT);
            if (corner_case_override_done(atom, compensation, m_delay_models[index])) ++m_plls_overridden;
        }
    }
    return HOST::verdict("FITCC_PLL_DELAY_CHAINS_OP::work", true);
}
