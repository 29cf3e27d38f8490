// The run-time library mesk_rtm: the retimer engine. It does the small,
// real part of the work on the host's netlist and routing: it turns core
// registers into pipeline registers that wait in no site (depopulation),
// and puts waiting pipeline registers back on a free pipeline-register
// site of the routing that carries their data (repopulation). It does not
// retime: the early pass and the retime answer what the environment allows
// and move nothing. Every call appends one journal line.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "rdb_report_sys.h"
#include "rtm_utility.h"
#include "tdb_timing_model.h"
#include "tdc_taint_manager.h"
#include "ysym_sys.h"
#include "../gen/host_journal.h"

namespace {

using ATOMS = RTM_UTILITY::ATOMS;

const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

CDB_RE_ROUTING* current_routing()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    CDB_CHIP_DB_ENTRY* entry = env ? env->get_chip_db_entry() : nullptr;
    return entry ? entry->get_routing() : nullptr;
}

bool is_locked_for_retimer(const CDB_ATOM_NODE* atom)
{
    static const YSYM key = YSYM::use(A2C_METADATA_NAMESPACE, "RETIMER_NO_TOUCH");
    static const YSYM locked = YSYM::use(A2C_METADATA_NAMESPACE, "LOCKED");
    // The marks live with the atom, whether or not an A2C interface is up.
    auto it = atom->get_metadata().find(key);
    return it != atom->get_metadata().end() && it->second == locked;
}

// A pipeline-register site holds a plain register: data and clock only.
bool fits_a_site(const CDB_ATOM_NODE* atom)
{
    if (!CUT_TEPI_UTIL::is_ff_atom_a_simple_ff(atom)) return false;
    const CDB_ATOM_ITERM* ena = atom->get_input_term_by_type(DB_IPORT_ENA, 0);
    if (ena && ena->is_connected()) return false;
    const CDB_ATOM_ITERM* d = atom->get_input_term_by_type(DB_IPORT_D, 0);
    const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK, 0);
    return d && d->get_source(CDB_TRAVERSE::FLATTEN) && clk && clk->get_source(CDB_TRAVERSE::FLATTEN);
}

// A register the routing can carry on a site: it fits one and drives a
// single sink, which the site's wire leads to.
bool can_be_carried(const CDB_ATOM_NODE* atom)
{
    if (!fits_a_site(atom)) return false;
    const CDB_ATOM_OTERM* q = atom->get_single_oterm();
    return q != nullptr && q->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN);
}

// Ordinary core registers with one data fanout that the retimer may touch.
ATOMS candidates(CDB_ATOM_NETLIST* netlist)
{
    ATOMS out;
    if (netlist == nullptr) return out;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_ff() || atom->get_atom_mode() != DEV_PHYS_IMPL_ALE_FF) continue;
        if (!atom->is_modifiable() || is_locked_for_retimer(atom) || !can_be_carried(atom)) continue;
        out.push_back(atom);
    }
    return out;
}

bool is_waiting_tepi(const CDB_ATOM_NODE* atom) { return CUT_ATOM_UTIL::is_tepi_marked_reg(atom) && !atom->is_placed(); }

// Placement GIDs that hold an atom.
std::unordered_set<uint32_t> occupied_sites(CDB_ATOM_NETLIST* netlist)
{
    std::unordered_set<uint32_t> used;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->is_placed()) used.insert(atom->get_location_index());
    return used;
}

// The site of the wire right above the register's data input in the
// routing, or of the LAB output its own routing leaves through, when that
// site is free.
uint32_t site_on_routing(const CDB_RE_ROUTING& routing, const DYGR_ROUTE_INFO& info, const CDB_ATOM_NODE* reg,
                         const std::unordered_set<uint32_t>& used)
{
    const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D, 0);
    if (d == nullptr) return DEV_ILLEGAL_GLOBAL_ID;
    for (int leaf : routing.get_iterm_mappings(d)) {
        const int parent = routing.get_parent(leaf);
        if (parent < 0 || !cdb_re_routing_is_routing_element(routing.get_payload(parent))) continue;
        const uint32_t wire = cdb_re_routing_gid(routing.get_payload(parent));
        if (!info.is_tepi_capable(wire)) continue;
        const uint32_t site = info.get_tepi_site_gid(wire);
        if (site != DEV_ILLEGAL_GLOBAL_ID && !used.count(site)) return site;
    }
    // A register carried on a LAB output's site: its tree leaves through
    // that output.
    const CDB_ATOM_OTERM* q = reg->get_single_oterm();
    const int root = q ? routing.get_oterm_mapping(q) : -1;
    const int first = root >= 0 ? routing.get_first_child(root) : -1;
    if (first < 0 || !cdb_re_routing_is_routing_element(routing.get_payload(first))) return DEV_ILLEGAL_GLOBAL_ID;
    const uint32_t pin = cdb_re_routing_gid(routing.get_payload(first));
    if (info.get_dev_element_from_gid(pin) != DEV_ELEMENT_LAB_RE || !info.is_tepi_capable(pin)) return DEV_ILLEGAL_GLOBAL_ID;
    const uint32_t site = info.get_tepi_site_gid(pin);
    return site != DEV_ILLEGAL_GLOBAL_ID && !used.count(site) ? site : DEV_ILLEGAL_GLOBAL_ID;
}

void place_on_site(CDB_ATOM_NODE* reg, uint32_t site, const DYGR_DIE_INFO& die)
{
    const DYGR_PLACE_BLOCK* b = die.get_place_info()->get_place_block(site);
    CDB_ATOM_MUTATOR::set_location(reg, static_cast<uint16_t>(b->get_element_enum()), site);
}

void taint(TDC_ATOM_NETLIST_TAINT_MANAGER* taints, const CDB_ATOM_NODE* atom)
{
    if (taints) taints->indicate_that_atom_netlist_is_modified(atom->get_id());
}

class MESK_RTM_UTILITY final : public RTM_UTILITY {
public:
    explicit MESK_RTM_UTILITY(RTM_ENV* env) : m_env(env) {}

    bool early_retime(const ITERM_SET& set_a, const ITERM_SET& set_b, ATOMS& created) override
    {
        // Retiming is not modelled: the netlist stays as it is.
        created.clear();
        HOST::journal("RTM_UTILITY::early_retime", set_a.size(), set_b.size());
        return HOST::verdict("RTM_UTILITY::early_retime", m_env->get_atom_netlist() != nullptr);
    }

    bool depopulate(TDC_ATOM_NETLIST_TAINT_MANAGER* taints) override
    {
        const ATOMS regs = candidates(m_env->get_atom_netlist());
        HOST::journal("RTM_UTILITY::depopulate", regs.size());
        if (!HOST::verdict("RTM_UTILITY::depopulate", true)) return false;
        move_into_routing(regs, taints);
        return true;
    }

    bool collect_candidates(TDC_ATOM_NETLIST_TAINT_MANAGER* taints, ATOMS* out) override
    {
        (void)taints;
        const ATOMS regs = candidates(m_env->get_atom_netlist());
        if (out) out->insert(out->end(), regs.begin(), regs.end());
        HOST::journal("RTM_UTILITY::collect_candidates", regs.size());
        return HOST::verdict("RTM_UTILITY::collect_candidates", out != nullptr);
    }

    void write_restriction_report(RDB_TABLE_OBJECT* table) override
    {
        std::size_t rows = 0;
        CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
        if (table && netlist) {
            if (table->get_num_rows() == 0) table->add_row(std::vector<std::string>{"Register", "State"});
            for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
                if (!CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) continue;
                const char* state = is_locked_for_retimer(atom) ? "locked" : atom->is_placed() ? "placed" : "unplaced";
                table->add_row(std::vector<std::string>{atom->get_string_hpath(), state});
                ++rows;
            }
        }
        HOST::journal("RTM_UTILITY::write_restriction_report", table ? "table" : "null", rows);
    }

    bool depopulate_registers(const ATOMS& registers, TDC_ATOM_NETLIST_TAINT_MANAGER* taints) override
    {
        HOST::journal("RTM_UTILITY::depopulate_registers", registers.size());
        for (const CDB_ATOM_NODE* reg : registers)
            if (reg == nullptr || !reg->is_ff()) return HOST::verdict("RTM_UTILITY::depopulate_registers", false);
        if (!HOST::verdict("RTM_UTILITY::depopulate_registers", true)) return false;
        // A register the routing cannot carry on a site (a clear, load or
        // enable, no data or clock, or more than one sink) stays an
        // ordinary register: nothing is lost.
        ATOMS movable;
        for (CDB_ATOM_NODE* reg : registers)
            if (can_be_carried(reg)) movable.push_back(reg);
        move_into_routing(movable, taints);
        return true;
    }

    bool repopulate(ATOMS* created) override
    {
        CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
        const DYGR_DIE_INFO* die = current_die();
        const CDB_RE_ROUTING* routing = current_routing();
        std::size_t waiting = 0, placed = 0;
        if (netlist && die && routing) {
            std::unordered_set<uint32_t> used = occupied_sites(netlist);
            for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
                if (!is_waiting_tepi(atom)) continue;
                ++waiting;
                const uint32_t site = site_on_routing(*routing, *die->get_route_info(), atom, used);
                if (site == DEV_ILLEGAL_GLOBAL_ID) continue;
                place_on_site(atom, site, *die);
                used.insert(site);
                if (created) created->push_back(atom);
                ++placed;
            }
        } else if (netlist) {
            for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) waiting += is_waiting_tepi(atom);
        }
        HOST::journal("RTM_UTILITY::repopulate", waiting, placed);
        return HOST::verdict("RTM_UTILITY::repopulate", placed == waiting);
    }

    bool repopulate_periphery_transfers(const ATOMS& p2c, const PORT_MAP& p2c_ports, const ATOMS& c2p,
                                        const PORT_MAP& c2p_ports) override
    {
        HOST::journal("RTM_UTILITY::repopulate_periphery_transfers", p2c.size(), c2p.size());
        CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
        const DYGR_DIE_INFO* die = current_die();
        bool ok = netlist != nullptr && die != nullptr;
        if (ok) {
            std::unordered_set<uint32_t> used = occupied_sites(netlist);
            ok = place_near_ports(p2c, p2c_ports, *die, used) & place_near_ports(c2p, c2p_ports, *die, used);
        }
        return HOST::verdict("RTM_UTILITY::repopulate_periphery_transfers", ok);
    }

    ATOMS repopulate_uib_esram_c2p(const ATOMS& registers, CDB_RE_ROUTING_MODIFIER& modifier) override
    {
        ATOMS made;
        CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
        const DYGR_DIE_INFO* die = current_die();
        if (netlist && die) {
            std::unordered_set<uint32_t> used = occupied_sites(netlist);
            for (CDB_ATOM_NODE* reg : registers) {
                if (reg == nullptr || !reg->is_ff()) continue;
                const uint32_t site = site_on_routing(modifier.get_routing(), *die->get_route_info(), reg, used);
                if (site == DEV_ILLEGAL_GLOBAL_ID) continue;
                if (reg->get_mode() != DEV_PHYS_IMPL_TEPI) CDB_ATOM_MUTATOR::set_mode(reg, DEV_PHYS_IMPL_TEPI);
                place_on_site(reg, site, *die);
                used.insert(site);
                made.push_back(reg);
            }
        }
        HOST::journal("RTM_UTILITY::repopulate_uib_esram_c2p", registers.size(), made.size());
        return made;
    }

    void prepare_depopulation_update() override { HOST::journal("RTM_UTILITY::prepare_depopulation_update"); }

    bool retime() override
    {
        CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
        const bool have_amu = m_env->get_atom_mod_utility() != nullptr;
        const bool expand = m_env->get_bool_data(RTM_ENV::EXPAND_LABS_FOR_RETIMER);
        const bool retimed = m_env->get_bool_data(RTM_ENV::FINALIZE_RETIMED_SNAPSHOT);
        const bool final_snapshot = m_env->get_bool_data(RTM_ENV::FINALIZE_FINAL_SNAPSHOT);
        const size_t atoms = netlist ? netlist->size(CDB_TRAVERSE::FLATTEN) : 0;
        HOST::journal("RTM_UTILITY::retime", expand, retimed, final_snapshot, atoms, 0);
        return HOST::verdict("RTM_UTILITY::retime", netlist != nullptr && have_amu);
    }

    void get_timing_models(std::vector<TDB_TIMING_MODEL>& models) override
    {
        // Setup is checked at the slow corner and hold at the fast one.
        const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(m_env->get_cmp_facade(), 0);
        const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(m_env->get_cmp_facade(), 1);
        models.push_back(slow);
        models.push_back(fast);
        HOST::journal("RTM_UTILITY::get_timing_models", slow.get_debug_string(), fast.get_debug_string());
    }

private:
    // Each register becomes a pipeline register in no site: the host's
    // router then carries it on a pipeline-register site of its net.
    void move_into_routing(const ATOMS& regs, TDC_ATOM_NETLIST_TAINT_MANAGER* taints)
    {
        for (CDB_ATOM_NODE* reg : regs) {
            if (reg->get_mode() != DEV_PHYS_IMPL_TEPI) CDB_ATOM_MUTATOR::set_mode(reg, DEV_PHYS_IMPL_TEPI);
            if (reg->is_placed()) CDB_ATOM_MUTATOR::set_location(reg, 0, 0xFFFFFFFFu);
            taint(taints, reg);
        }
    }

    // Each register on the free pipeline-register site nearest its port;
    // false when a register with a port finds no site left. A register
    // without a port stays where it is: the caller found no single port
    // for it.
    static bool place_near_ports(const ATOMS& regs, const PORT_MAP& ports, const DYGR_DIE_INFO& die,
                                 std::unordered_set<uint32_t>& used)
    {
        const DYGR_ROUTE_INFO& info = *die.get_route_info();
        const DYGR_PLACE_INFO& place = *die.get_place_info();
        const std::vector<uint32_t>& sites = place.get_gids_of_type(DEV_ELEMENT_FF);
        bool ok = true;
        for (CDB_ATOM_NODE* reg : regs) {
            auto it = reg ? ports.find(reg) : ports.end();
            if (it == ports.end()) continue;
            const int64_t at = info.get_location(it->second, 0);
            if (at < 0) {
                ok = false;
                continue;
            }
            const int px = static_cast<int>(at & 0xFFFFFFFF), py = static_cast<int>(at >> 32);
            uint32_t best = DEV_ILLEGAL_GLOBAL_ID;
            int best_d = INT_MAX;
            for (uint32_t s : sites) {
                if (used.count(s) || info.get_tepi_route_gid(s) == DEV_ILLEGAL_GLOBAL_ID) continue;
                const DYGR_PLACE_BLOCK* b = place.get_place_block(s);
                const int d = std::abs(b->get_x() - px) + std::abs(b->get_y() - py);
                if (d < best_d) {
                    best_d = d;
                    best = s;
                }
            }
            if (best == DEV_ILLEGAL_GLOBAL_ID) {
                ok = false;
                continue;
            }
            if (reg->get_mode() != DEV_PHYS_IMPL_TEPI) CDB_ATOM_MUTATOR::set_mode(reg, DEV_PHYS_IMPL_TEPI);
            place_on_site(reg, best, die);
            used.insert(best);
        }
        return ok;
    }

    RTM_ENV* m_env;
};

} // namespace

extern "C" FITTER_EXPORT RTM_UTILITY* rtm_utility_factory(RTM_ENV* env)
{
    HOST::journal("rtm_utility_factory", env ? "RTM_ENV" : "null");
    return env ? new MESK_RTM_UTILITY(env) : nullptr;
}
