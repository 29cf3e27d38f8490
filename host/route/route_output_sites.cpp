// Pipeline-register sites on block output pins (route_output_sites.h).
#include "route/route_output_sites.h"

#include <deque>
#include <unordered_map>

namespace HOST {
namespace ROUTE {

// Looks for a pipeline-register site on an output pin of a LUTRAM's own block, for a register that
// feeds that LUTRAM. lutram_input_site first makes sure the register has one load, on a placed
// LUTRAM, then tries the block's data pins in order. For each it asks nearest_upstream_tepi_site
// for the closest site and `usable` for the final word. `out` is written only when a pin passes
// every test.
uint32_t nearest_upstream_tepi_site(const DYGR_ROUTE_INFO& info, uint32_t start, int depth)
{
    // First in, first out, so the first site met is the one a search
    // without a bound meets first too.
    std::deque<std::pair<uint32_t, int>> queue{{start, 0}};
    // The start counts as seen, so a loop in the fan-in cannot queue it again and the search ends.
    std::unordered_map<uint32_t, int> seen{{start, 0}};
    while (!queue.empty()) {
        const auto [g, d] = queue.front();
        queue.pop_front();
        if (info.is_tepi_capable(g)) return info.get_tepi_site_gid(g);
        // With depth 1 the start (distance 0) is expanded, while its fan-ins (distance 1) are
        // tested but not expanded. A negative depth never equals d, which leaves the search
        // unbounded.
        if (d == depth) continue;
        for (uint32_t f : info.get_fanin_gids(g))
            if (seen.emplace(f, d + 1).second) queue.emplace_back(f, d + 1);
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

bool lutram_input_site(const CDB_ATOM_NODE* reg, const DYGR_DIE_INFO& die, const GRAPH& graph,
                       const std::function<bool(uint32_t, uint32_t, uint32_t)>& usable, OUTPUT_SITE& out)
{
    const CDB_ATOM_OTERM* q = reg->get_single_oterm();
    if (!q || !q->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN)) return false;
    const CDB_ATOM_ITERM* load = nullptr;
    for (const CDB_ATOM_ITERM* t : q->fanout(CDB_TRAVERSE::FLATTEN)) load = t;
    if (!load || load->get_port_type() == DB_IPORT_CLK || is_dedicated_port(load->get_port_type())) return false;
    const CDB_ATOM_NODE* lutram = load->get_my_node();
    if (!lutram->is_lutram() || !lutram->is_placed()) return false;
    const DYGR_ROUTE_INFO& info = *die.get_route_info();
    const uint32_t block = die.get_place_info()->get_top_level_block_gid(lutram->get_location_index());
    if (block == DEV_ILLEGAL_GLOBAL_ID) return false;
    for (uint32_t gid : info.get_block_pins(block)) {
        const uint32_t n = dev_routing_index(gid);
        // The bound is tested first because n indexes both tables.
        if (n >= graph.size || graph.node_class[n] != NODE_DATA_PIN || graph.blocked[n]) continue;
        // One hop: an output pin feeding the data pin directly.
        const uint32_t site = nearest_upstream_tepi_site(info, gid, 1);
        if (site == DEV_ILLEGAL_GLOBAL_ID) continue;
        const uint32_t pin_gid = info.get_tepi_route_gid(site);
        const uint32_t pin = dev_routing_index(pin_gid);
        // The search tests the data pin itself before its fan-in, so a site found there is turned
        // down here by its node class.
        if (pin >= graph.size || graph.node_class[pin] != NODE_OUTPUT_PIN || graph.blocked[pin] ||
            info.get_blc_place_block_gid(pin_gid) != block || !usable(site, pin, n))
            continue;
        out.site = site;
        out.block = block;
        out.pin = pin;
        out.data_pin = n;
        out.load = load;
        return true;
    }
    return false;
}

} // namespace ROUTE
} // namespace HOST
