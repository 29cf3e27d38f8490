// RAM netlist operations of placement pre-processing and the prefit lcell
// legality check.
#include "fsac_ram_ops.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "msg_base.h"

namespace {
bool is_address_port(DB_INPUT_PORT_TYPE t) { return t == DB_IPORT_PORTAADDR || t == DB_IPORT_PORTBADDR; }
} // namespace

FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP(FITCC_ENV* env) : m_env(env) {}
FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::~FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP() = default;

bool FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work()
{
    m_grounded = 0;
    bool ok = m_env != nullptr && m_env->get_atom_netlist() != nullptr;
    if (ok) {
        m_amu.reset(new AMM_ATOM_MOD_UTILITY(m_env->get_atom_netlist(), 9));
        for (CDB_ATOM_NODE* atom : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!(atom->is_ram() || atom->is_lutram()) || !atom->is_modifiable()) continue;
            for (CDB_ATOM_ITERM* in : atom->iterms())
                if (is_address_port(in->get_port_type()) && !in->is_connected()) {
                    if (!m_amu->tie(in, false)) {
                        ok = false;
                        continue;
                    }
                    ++m_grounded;
                    m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
                }
        }
    }
    ok = HOST::verdict("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work", ok);
    HOST::journal("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work", m_grounded, ok);
    return ok;
}

FSAC_RAM_DUP_DATA_OP::FSAC_RAM_DUP_DATA_OP(FITCC_ENV* env) : m_env(env)
{
    if (m_env != nullptr && m_env->get_atom_netlist() != nullptr)
        m_amu.reset(m_env->create_atom_mod_utility_for_algorithm(9, nullptr));
}

FSAC_RAM_DUP_DATA_OP::~FSAC_RAM_DUP_DATA_OP() = default;

bool FSAC_RAM_DUP_DATA_OP::work()
{
    const bool ok = HOST::verdict("FSAC_RAM_DUP_DATA_OP::work", m_amu != nullptr);
    HOST::journal("FSAC_RAM_DUP_DATA_OP::work", ok);
    return ok;
}

bool FITCC_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_prefit()
{
    bool ok = m_env != nullptr && m_env->get_atom_netlist() != nullptr;
    int bad = 0;
    if (ok) {
        for (CDB_ATOM_NODE* atom : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_lcell_comb()) continue;
            const CDB_LUTMASK mask = static_cast<const CDB_ATOM_LCELL_COMB*>(atom)->get_lutmask();
            for (int k = 0; k < CDB_LUTMASK::max_num_inputs; ++k) {
                if (!mask.depends_on(k)) continue;
                const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k));
                if (in == nullptr || !in->is_connected()) {
                    msg_vdebug_impl(MSG_D_LEVEL_2, "Lcell %s uses input %c but it is not connected",
                                    atom->get_string_hpath().c_str(), 'a' + k);
                    ++bad;
                }
            }
        }
        ok = bad == 0;
    }
    ok = HOST::verdict("FITCC_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_prefit", ok);
    HOST::journal("FITCC_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_prefit", bad, ok);
    return ok;
}
