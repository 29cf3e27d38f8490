// Spine taps handed from one sector-level clock gate's routing to another.
//
// A spine tap of sector s hangs below the sector clock of s that feeds it.
// When every sink below a tap in another tree (a global clock's, or
// another gate's) is now driven by the gate H placed in s, the tap moves
// under the same sector clock in H's tree (made when H has none: H's
// source, its clock output pin and that sector clock), provided H's output
// drives that sector clock. Sinks a
// gate's tree holds but that gate no longer drives are erased with the
// wires above them left without children; the router routes them again.
#include "lchip_sector_clk_gate.h"
#include <map>
#include <set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

namespace {

bool is_gate_output(const CDB_ATOM_OTERM* oterm)
{
    return oterm && oterm->get_my_node()->get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE &&
           oterm->get_port_type() == DB_OPORT_CLKOUT;
}

struct GATE {
    CDB_ATOM_NODE* atom = nullptr;
    int sector = -1;
    uint32_t block = DEV_ILLEGAL_GLOBAL_ID;   // the gate's placement GID
};

class REWIRE {
public:
    REWIRE(CDB_RE_ROUTING& routing, const DYGR_DIE_INFO& die)
        : m_r(routing), m_m(routing, "lchip_rewire_spine_tap_to_sector_level_clk_gate"), m_die(die),
          m_sectors(die.get_place_info()->get_clock_region_info())
    {
    }

    void run()
    {
        collect_gates();
        std::vector<int> roots;
        for (int root : m_r.root_ids()) roots.push_back(root);
        for (int root : roots) move_foreign_taps(root);
        for (const auto& g : m_gates) drop_stale_sinks(g.first);
    }
    int moved = 0, dropped = 0;

private:
    void collect_gates()
    {
        CDB_ATOM_NETLIST* netlist = m_r.get_atom_netlist();
        if (!netlist) return;
        for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (a->get_atom_type() != CDB_ATOM_TYPE_SECTOR_CLK_GATE) continue;
            GATE g;
            g.atom = a;
            g.block = a->get_location_index();
            const DYGR_PLACE_BLOCK* b = g.block == DEV_ILLEGAL_GLOBAL_ID ? nullptr : m_die.get_place_info()->get_place_block(g.block);
            if (b && m_sectors) g.sector = m_sectors->get_sector_of(b->get_x(), b->get_y());
            m_gates.emplace(a->get_id(), g);
        }
    }

    CDB_ATOM_OTERM* output_of(const GATE& g) const { return g.atom->get_output_term_by_type(DB_OPORT_CLKOUT); }

    DEV_ELEMENT_ENUM kind_of(int id) const
    {
        const CDB_RE_ROUTING_PAYLOAD p = m_r.get_payload(id);
        return cdb_re_routing_is_routing_element(p) ? m_die.get_route_info()->get_dev_element_from_gid(cdb_re_routing_gid(p))
                                                     : DEV_ELEMENT_INVALID;
    }

    std::vector<int> subtree(int root) const
    {
        std::vector<int> out, stack{root};
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            out.push_back(id);
            for (int c = m_r.get_first_child(id); c != -1; c = m_r.get_next_sibling(c)) stack.push_back(c);
        }
        return out;
    }

    int sector_of_element(int id) const
    {
        const int64_t at = m_die.get_route_info()->get_location(cdb_re_routing_gid(m_r.get_payload(id)), 0);
        const int x = static_cast<int>(at & 0xffffffff), y = static_cast<int>(at >> 32);
        return m_sectors && x >= 0 ? m_sectors->get_sector_of(x, y) : -1;
    }

    // The gate that drives every sink below `tap`, or null when they differ
    // or there is no sink.
    const GATE* only_driver_below(int tap) const
    {
        const GATE* driver = nullptr;
        for (int id : subtree(tap)) {
            const CDB_ATOM_ITERM* t = m_r.get_iterm(id);
            if (!t) continue;
            const CDB_ATOM_OTERM* src = t->get_source(CDB_TRAVERSE::LOCAL);
            const auto it = is_gate_output(src) ? m_gates.find(src->get_my_node()->get_id()) : m_gates.end();
            if (it == m_gates.end() || (driver && driver != &it->second)) return nullptr;
            driver = &it->second;
        }
        return driver;
    }

    // The element of `gate`'s tree holding the routing GID, made with the
    // path from the gate's source when it is not there; -1 when the gate's
    // clock output does not drive that sector clock.
    int sector_clock_in_tree(const GATE& gate, uint32_t sector_clock_gid)
    {
        const DYGR_ROUTE_INFO* ri = m_die.get_route_info();
        int root = m_r.get_oterm_mapping(output_of(gate));
        if (root != -1)
            for (int id : subtree(root))
                if (cdb_re_routing_is_routing_element(m_r.get_payload(id)) &&
                    cdb_re_routing_gid(m_r.get_payload(id)) == sector_clock_gid)
                    return id;
        // The gate's clock output pin that drives the sector clock.
        uint32_t pin = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t up : ri->get_fanin_gids(sector_clock_gid))
            if (ri->get_dev_element_from_gid(up) == DEV_ELEMENT_CLKCTRL_OUT && ri->get_blc_place_block_gid(up) == gate.block)
                pin = up;
        if (pin == DEV_ILLEGAL_GLOBAL_ID) return -1;
        if (root == -1) root = m_m.insert_source(output_of(gate)).first;
        int pin_id = -1;
        for (int c = m_r.get_first_child(root); c != -1; c = m_r.get_next_sibling(c))
            if (cdb_re_routing_is_routing_element(m_r.get_payload(c)) && cdb_re_routing_gid(m_r.get_payload(c)) == pin) pin_id = c;
        if (pin_id == -1) pin_id = m_m.append_child(root, dev_routing_index(pin));
        return m_m.append_child(pin_id, dev_routing_index(sector_clock_gid));
    }

    // The spine taps of tree `root` (any driver's: a global clock's, a
    // gate's) that lie in a sector whose gate now drives every sink below.
    void move_foreign_taps(int root)
    {
        const CDB_ATOM_OTERM* source = m_r.get_oterm(root);
        const auto own = source && is_gate_output(source) ? m_gates.find(source->get_my_node()->get_id()) : m_gates.end();
        const GATE* g = own == m_gates.end() ? nullptr : &own->second;
        std::vector<int> taps;
        for (int id : subtree(root))
            if (kind_of(id) == DEV_ELEMENT_SPINE_TAP && kind_of(m_r.get_parent(id)) != DEV_ELEMENT_SPINE_TAP) taps.push_back(id);
        for (int tap : taps) {
            const int sector = sector_of_element(tap);
            if (sector < 0 || (g && sector == g->sector)) continue;
            const GATE* h = only_driver_below(tap);
            if (!h || h == g || h->sector != sector) continue;
            const int above = m_r.get_parent(tap);
            if (kind_of(above) != DEV_ELEMENT_SECTOR_CLK) continue;
            const int to = sector_clock_in_tree(*h, cdb_re_routing_gid(m_r.get_payload(above)));
            if (to == -1) continue;
            m_m.move_tree_under(to, tap);
            ++moved;
            if (m_r.get_first_child(above) == -1) m_m.erase_leaf(above);
        }
    }

    void drop_stale_sinks(int gate_id)
    {
        const GATE& g = m_gates.at(gate_id);
        const CDB_ATOM_OTERM* out = output_of(g);
        const int root = m_r.get_oterm_mapping(out);
        if (root == -1) return;
        std::vector<int> stale;
        for (int id : subtree(root)) {
            const CDB_ATOM_ITERM* t = m_r.get_iterm(id);
            if (t && t->get_source(CDB_TRAVERSE::LOCAL) != out) stale.push_back(id);
        }
        for (int leaf : stale) {
            m_m.erase_leaf(leaf);
            ++dropped;
        }
    }

    CDB_RE_ROUTING& m_r;
    CDB_RE_ROUTING_MODIFIER m_m;
    const DYGR_DIE_INFO& m_die;
    const DYGR_CLOCK_REGION_INFO* m_sectors;
    std::map<uint32_t, GATE> m_gates;   // by atom id
};

} // namespace

void lchip_rewire_spine_tap_to_sector_level_clk_gate(CDB_CHIP_DB_ENTRY* entry)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    int moved = 0, dropped = 0;
    if (entry && die) {
        REWIRE w(*entry->get_routing(), *die);
        w.run();
        moved = w.moved;
        dropped = w.dropped;
    }
    HOST::journal("lchip_rewire_spine_tap_to_sector_level_clk_gate", moved, dropped);
}
