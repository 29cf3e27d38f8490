// The host's netlist check and prefit LUTRAM checks as the stand-in models
// them: real checks of what it knows, journaled.
#include "cdb/cdb_netlist_check.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fsac_lutram_rules.h"
#include "fitcc_env.h"
#include "fsac_netlist_check_op.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"

namespace {

CDB_ATOM_NETLIST* live_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    return env ? env->get_atom_netlist() : nullptr;
}

bool verdict(const char* name, bool ok)
{
    const bool result = HOST::verdict(name, ok);
    HOST::journal(name, result);
    return result;
}

// A LUTRAM is written unless its write enable is off for good.
bool can_be_written(const CDB_ATOM_NODE* lutram)
{
    const CDB_ATOM_ITERM* we = lutram->get_input_term_by_type(DB_IPORT_PORTAWE);
    return we != nullptr && (we->has_source() || (we->is_tied() && !we->is_logical_gnd()));
}

// The inputs without which an atom is no part of the design: the input
// clock of a clock buffer or gate, the input of an IO buffer, the
// reference clock of a PLL. A register or RAM without a clock is a
// doubtful but legal design (it never changes; the design check warns),
// and other inputs read their port's default when nothing drives them.
DB_INPUT_PORT_TYPE required_input(const CDB_ATOM_NODE* atom)
{
    if (atom->is_clkbuf() || atom->is_clk_gate() || atom->get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE)
        return DB_IPORT_CLK;
    if (atom->is_io_ibuf() || atom->is_io_obuf()) return DB_IPORT_I;
    if (atom->is_pll()) return DB_IPORT_REFCLK;
    return static_cast<DB_INPUT_PORT_TYPE>(CDB_NO_PORT);
}

// Appends a line for every atom whose required input is neither driven
// nor tied (nor marked as allowed to stay open).
bool required_inputs_are_connected(const CDB_ATOM_NETLIST& netlist, std::string& problems)
{
    bool ok = true;
    for (const CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        const DB_INPUT_PORT_TYPE type = required_input(atom);
        if (type == static_cast<DB_INPUT_PORT_TYPE>(CDB_NO_PORT) || !atom->implements(type)) continue;
        const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(type, 0);
        if (t != nullptr && (t->has_source() || t->is_tied() || t->may_stay_unconnected())) continue;
        problems += atom->get_string_hpath() + ": required input " + cdb_input_port_type_name(type) +
                    " is not connected\n";
        ok = false;
    }
    return ok;
}

} // namespace

// ---- netlist check ------------------------------------------------------------------

bool FSAC_NETLIST_CHECK_OP::netlist_is_ok()
{
    m_problems.clear();
    const CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    bool ok = false;
    if (netlist == nullptr) {
        m_problems = "no atom netlist\n";
    } else {
        ok = HOST::cdb_check_netlist(*netlist, &m_problems, true);
        ok = required_inputs_are_connected(*netlist, m_problems) && ok;
    }
    return verdict("FSAC_NETLIST_CHECK_OP::netlist_is_ok", ok);
}

// ---- LUTRAM rules --------------------------------------------------------------------

namespace {
// The words of an MLAB's LUTRAM site.
constexpr size_t MLAB_LUTRAM_WORDS = 32;
} // namespace

unsigned HOST::lutram_site_count(const DEV_DEVICE* device)
{
    if (device == nullptr || device->get_die_info() == nullptr) return 0;
    return device->get_die_info()->get_place_info()->get_num_locations(DEV_ELEMENT_LUTRAM);
}

bool HOST::lutram_fits_mlab_columns(const CDB_ATOM_NODE* lutram, const DEV_DEVICE* device, std::string* why)
{
    std::string reason;
    if (lutram_site_count(device) == 0)
        reason = "the part has no MLAB columns";
    else if (static_cast<const CDB_ATOM_RAM*>(lutram)->get_contents().size() > MLAB_LUTRAM_WORDS)
        reason = std::to_string(static_cast<const CDB_ATOM_RAM*>(lutram)->get_contents().size()) +
                 " words of contents; an MLAB site holds " + std::to_string(MLAB_LUTRAM_WORDS);
    if (why) *why = reason;
    return reason.empty();
}

// ---- prefit LUTRAM checks -----------------------------------------------------------

bool FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks()
{
    CDB_ATOM_NETLIST* netlist = live_netlist();
    bool ok = netlist != nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (ok) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_lutram()) continue;
            const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK);
            const bool clocked = !can_be_written(atom) || (clk != nullptr && clk->has_source());
            if (!clocked || !HOST::lutram_fits_mlab_columns(atom, device)) {
                ok = false;
                break;
            }
        }
    }
    return verdict("FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks", ok);
}
