// The placement-based port map of hard blocks (u2b2_placement_pins.h).
#include "u2b2/u2b2_placement_pins.h"
#include <map>
#include <memory>
#include <vector>
#include "dev_device.h"
#include "dygr/dygr_impl.h"
#include "route/route_nets.h"

namespace HOST {

// Gives ports that cross a block boundary one routing pin each. build groups the placed atoms by
// top-level block, then assign walks the blocks and hands out pins from a fresh BLOCK_PINS for
// each. The result depends on the order of blocks, atoms, terms and pins, so a change to one of
// these orders changes the map. KEPT_MAP holds one result with the keys it was built under; the
// two getters each have their own static KEPT_MAP and return a reference into it, whose contents
// are replaced at the next rebuild.
bool u2b2_is_hard_block(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_IO_PAD || e == DEV_ELEMENT_DSP || e == DEV_ELEMENT_RAM_BLOCK || e == DEV_ELEMENT_PLL;
}

namespace {

// A null or unplaced atom gives DEV_ILLEGAL_GLOBAL_ID, which no assigned block has because build
// skips that id. In assign an unplaced sink or driver therefore counts as lying outside the block,
// and the port at the other end still gets a pin.
uint32_t block_of(const DYGR_DIE_INFO& die, const CDB_ATOM_NODE* atom)
{
    if (!atom || !atom->is_placed()) return DEV_ILLEGAL_GLOBAL_ID;
    return die.get_place_info()->get_top_level_block_gid(atom->get_location_index());
}

struct BLOCK_PINS {
    std::vector<uint32_t> outputs, data, clocks;   // node ids, in the block's pin order
    std::size_t next_output = 0;
    std::vector<bool> data_used, clock_used;
    // Pins already given, keyed by the driving output term, so that several inputs of the block
    // fed by one net share a pin.
    std::map<const CDB_ATOM_OTERM*, uint32_t> data_of_net, clock_of_net;
};

BLOCK_PINS pins_of(const DYGR_DIE_INFO& die, uint32_t block)
{
    BLOCK_PINS p;
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    const DYGR_BLACKLISTING* bl = die.get_blacklisting();
    for (uint32_t gid : route.get_block_pins(block)) {
        // Left out before pins are handed out, so later pins move up a place. This is why KEPT_MAP
        // also watches the blacklist's change stamp.
        if (bl && bl->is_routing_gid_blacklisted(gid)) continue;
        const DEV_ELEMENT_ENUM e = route.get_dev_element_from_gid(gid);
        const uint32_t n = dev_routing_index(gid);
        if (e == DEV_ELEMENT_BLOCK_CLK || e == DEV_ELEMENT_CLKCTRL_CLKIN) p.clocks.push_back(n);
        else if (dygr_is_output_pin(e)) p.outputs.push_back(n);
        else if (dygr_is_input_pin(e)) p.data.push_back(n);
    }
    p.data_used.assign(p.data.size(), false);
    p.clock_used.assign(p.clocks.size(), false);
    return p;
}

// The pin of a net among pins: the net's own, else the preferred free one,
// else the first free one; false when none is left.
bool take(const std::vector<uint32_t>& pins, std::vector<bool>& used, std::map<const CDB_ATOM_OTERM*, uint32_t>& of_net,
          const CDB_ATOM_OTERM* net, std::size_t preferred, uint32_t& pin)
{
    auto it = of_net.find(net);
    if (it != of_net.end()) {
        pin = it->second;
        return true;
    }
    // k == pins.size() stands for nothing found. With pins {7, 9}, used {true, false} and
    // preferred 0, the scan settles on k = 1 and pin 9; with both used, k stays 2 and the call
    // returns false.
    std::size_t k = preferred < pins.size() && !used[preferred] ? preferred : pins.size();
    for (std::size_t i = 0; k == pins.size() && i < pins.size(); ++i)
        if (!used[i]) k = i;
    if (k == pins.size()) return false;
    used[k] = true;
    pin = pins[k];
    of_net.emplace(net, pin);
    return true;
}

// Assigns the pins of each block's atoms, block by block in first-seen
// order, into the two tables.
void assign(const DYGR_DIE_INFO& die, const std::map<uint32_t, std::vector<CDB_ATOM_NODE*>>& atoms,
            const std::vector<uint32_t>& order, std::unordered_map<const CDB_ATOM_ITERM*, uint32_t>& iterm_pin,
            std::unordered_map<const CDB_ATOM_OTERM*, uint32_t>& oterm_pin)
{
    for (uint32_t block : order) {
        BLOCK_PINS p = pins_of(die, block);
        const bool pad = die.get_place_info()->get_place_block(block)->get_element_enum() == DEV_ELEMENT_IO_PAD;
        for (CDB_ATOM_NODE* atom : atoms.at(block)) {
            for (CDB_ATOM_OTERM* o : atom->oterms()) {
                if (!o) continue;
                // One outside sink is enough, and more of them still cost a single pin. An output
                // that feeds just its own block, hierarchical atoms or dedicated ports uses up
                // none.
                bool leaves = false;
                for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
                    if (t && !t->get_my_node()->is_hierarchical() && !ROUTE::is_dedicated_port(t->get_port_type()) &&
                        block_of(die, t->get_my_node()) != block)
                        leaves = true;
                if (leaves && p.next_output < p.outputs.size()) oterm_pin.emplace(o, p.outputs[p.next_output++]);
            }
            for (CDB_ATOM_ITERM* t : atom->iterms()) {
                if (!t || ROUTE::is_dedicated_port(t->get_port_type())) continue;
                const CDB_ATOM_OTERM* src = t->get_source(CDB_TRAVERSE::FLATTEN);
                if (!src || block_of(die, src->get_my_node()) == block) continue;
                uint32_t pin = 0;
                // An output enable on a pad prefers data pin 1, other inputs pin 0. If that pin is
                // taken or does not exist, take falls back to the first free one; a net that
                // already has a pin keeps it whatever the preference.
                const bool ok = t->get_port_type() == DB_IPORT_CLK
                                    ? take(p.clocks, p.clock_used, p.clock_of_net, src, 0, pin)
                                    : take(p.data, p.data_used, p.data_of_net, src,
                                           pad && t->get_port_type() == DB_IPORT_OE ? 1 : 0, pin);
                if (ok) iterm_pin.emplace(t, pin);
            }
        }
    }
}

void build(U2B2_PLACEMENT_PINS& map, const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, bool with_core)
{
    // emplace does not overwrite, so without emptying the tables first the pins of the previous
    // placement would survive.
    map.iterm_pin.clear();
    map.oterm_pin.clear();
    map.hard_block_of.clear();
    map.core_iterm_pin.clear();
    map.core_oterm_pin.clear();
    // Atoms of each block, in netlist order.
    std::map<uint32_t, std::vector<CDB_ATOM_NODE*>> hard, core;
    std::vector<uint32_t> hard_order, core_order;
    for (CDB_ATOM_NODE* atom : const_cast<CDB_ATOM_NETLIST&>(netlist).nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical()) continue;
        const uint32_t block = block_of(die, atom);
        if (block == DEV_ILLEGAL_GLOBAL_ID) continue;
        const DYGR_PLACE_BLOCK* b = die.get_place_info()->get_place_block(block);
        if (!b) continue;
        const bool is_hard = u2b2_is_hard_block(b->get_element_enum());
        if (is_hard) map.hard_block_of.emplace(atom, block);
        if (!is_hard && !with_core) continue;
        auto& list = (is_hard ? hard : core)[block];
        // Must be tested before push_back: an empty list means the block is new, so it enters the
        // order just once.
        if (list.empty()) (is_hard ? hard_order : core_order).push_back(block);
        list.push_back(atom);
    }
    assign(die, hard, hard_order, map.iterm_pin, map.oterm_pin);
    assign(die, core, core_order, map.core_iterm_pin, map.core_oterm_pin);
    // get reads builds == 0 as nothing built yet, so the counter is not reset with the tables.
    ++map.builds;
}

} // namespace

namespace {

// A map kept for the last netlist, placement and die it was made for.
struct KEPT_MAP {
    U2B2_PLACEMENT_PINS map;
    const CDB_ATOM_NETLIST* netlist = nullptr;
    uint64_t cookie = 0;
    const DYGR_DIE_INFO* die = nullptr;
    uint64_t serial = 0, blacklist = 0;
    uint32_t elements = 0;

    // with_core is not among the keys compared, so one KEPT_MAP must be asked with the same value
    // each time; that is why the two getters do not share a static.
    const U2B2_PLACEMENT_PINS& get(const CDB_ATOM_NETLIST& n, const DYGR_DIE_INFO& d, bool with_core)
    {
        const uint32_t e = d.get_route_info()->get_num_elements();
        if (map.builds == 0 || netlist != &n || cookie != n.get_cookie() || die != &d || serial != d.get_serial() ||
            blacklist != d.get_blacklisting()->get_change_stamp() || elements != e) {
            build(map, n, d, with_core);
            netlist = &n;
            cookie = n.get_cookie();
            die = &d;
            serial = d.get_serial();
            blacklist = d.get_blacklisting()->get_change_stamp();
            elements = e;
        }
        return map;
    }
};

} // namespace

const U2B2_PLACEMENT_PINS& u2b2_placement_pins(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die)
{
    static KEPT_MAP s_kept;
    return s_kept.get(netlist, die, true);
}

// Leaves the two core tables empty. Its own static keeps it from displacing the full map that
// u2b2_placement_pins holds.
const U2B2_PLACEMENT_PINS& u2b2_hard_block_pins(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die)
{
    static KEPT_MAP s_kept;
    return s_kept.get(netlist, die, false);
}

void u2b2_refresh_current(const CDB_ATOM_NETLIST* netlist)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (netlist && device && device->get_die_info()) u2b2_placement_pins(*netlist, *device->get_die_info());
}

} // namespace HOST
