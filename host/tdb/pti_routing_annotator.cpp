// The routing delay annotator of the stand-in: hop delays from the route
// graph's per-kind delays, split into the wire of the driving element and
// the multiplexer of the driven one.
#include "pti_routing_annotator.h"

#include <string>

#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "tdb_delay_model.h"

namespace {

// Converts the route graph's picoseconds to the seconds stored in a hop.
constexpr float PS = 1.0e-12f;

// Scales the four delays by the corner's percentage: 200 ps at 80 percent becomes 1.6e-10 s.
void fill(TDB_RE_HOP& hop, const DYGR_DELAY& d, int percent)
{
    const float k = PS * static_cast<float>(percent) / 100.0f;
    hop.inverting = false;
    hop.max_rise = d.max_rise * k;
    hop.max_fall = d.max_fall * k;
    hop.min_rise = d.min_rise * k;
    hop.min_fall = d.min_fall * k;
}

// Subtracts field by field without a floor at zero, so a field goes negative if b's is larger.
DYGR_DELAY minus(const DYGR_DELAY& a, const DYGR_DELAY& b)
{
    DYGR_DELAY d;
    d.max_rise = a.max_rise - b.max_rise;
    d.max_fall = a.max_fall - b.max_fall;
    d.min_rise = a.min_rise - b.min_rise;
    d.min_fall = a.min_fall - b.min_fall;
    return d;
}

} // namespace

// The scale comes from the first model alone; an empty list keeps the member's default. With no
// current device or die, m_route is null and the queries below answer without a route graph.
PTI_ROUTING_ANNOTATOR::PTI_ROUTING_ANNOTATOR(CDB_CHIP_DB_ENTRY*, const std::vector<TDB_TIMING_MODEL>& models, CMP_FACADE*,
                                             const FLAGS& flags)
    : m_flags(flags)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    m_route = die ? die->get_route_info() : nullptr;
    if (!models.empty()) m_percent = tdb_corner_scale_percent(models.front());
    std::string corners;
    for (const TDB_TIMING_MODEL& m : models) corners += (corners.empty() ? "" : " ") + m.get_debug_string();
    // Four digits in a fixed order: cell, tepi, skew and route graph delays. Cell delays and skew
    // alone give "1010".
    const std::string f = std::string(flags.include_cell_delays ? "1" : "0") + (flags.include_tepi_delays ? "1" : "0") +
                          (flags.include_clock_skew ? "1" : "0") + (flags.route_graph_delays ? "1" : "0");
    HOST::journal("PTI_ROUTING_ANNOTATOR::PTI_ROUTING_ANNOTATOR", corners, f);
}

// Splits a hop in two: child gets the multiplexer of `to`, wire gets what is left of the delay of
// `from`. If that element takes 300 ps towards `to` and its own multiplexer 100 ps, wire gets 200
// ps before scaling.
void PTI_ROUTING_ANNOTATOR::get_gid_to_gid_delay(TDB_RE_HOP& wire, TDB_RE_HOP& child, uint32_t from, uint32_t to,
                                                 uint32_t) const
{
    wire.clear();
    child.clear();
    const bool known_to = m_route && m_route->get_dygr_route_element(to);
    // An illegal `from` stands for the start of a route: child is filled and wire stays cleared.
    const bool known_from = from == DEV_ILLEGAL_GLOBAL_ID || (m_route && m_route->get_dygr_route_element(from));
    // The lookups come first because they also prove m_route is not null before is_fanout uses it.
    // An unconnected pair is marked as having no delay in both hops, which differs from a cleared
    // hop.
    if (!known_to || !known_from || (from != DEV_ILLEGAL_GLOBAL_ID && !m_route->is_fanout(from, to))) {
        wire.set_no_delay();
        child.set_no_delay();
        return;
    }
    fill(child, m_route->get_element_type_driver_delay(m_route->get_dev_element_from_gid(to)), m_percent);
    if (from == DEV_ILLEGAL_GLOBAL_ID) return;
    // The element's delay as its fanout `to` sees it (a clock line grows
    // with the distance to its sink), less its multiplexer.
    const DEV_ELEMENT_ENUM f = m_route->get_dev_element_from_gid(from);
    fill(wire, minus(m_route->get_element_delay_to(from, to), m_route->get_element_type_driver_delay(f)), m_percent);
}

int PTI_ROUTING_ANNOTATOR::get_wire_class(uint32_t gid, uint32_t) const { return m_route ? m_route->get_wire_class(gid) : -1; }

int PTI_ROUTING_ANNOTATOR::get_num_wire_classes() const { return m_route ? m_route->get_num_wire_classes() : 0; }

bool PTI_ROUTING_ANNOTATOR::get_wire_class_details(int wire_class, DEV_ELEMENT_ENUM& element, int& length, int& fanouts,
                                                   int& reserved) const
{
    reserved = 0;
    // The class count is 0 without a route graph, so this range test also guards the use of
    // m_route below. On false, only reserved has been written.
    if (wire_class < 0 || wire_class >= get_num_wire_classes()) return false;
    const DYGR_WIRE_CLASS c = m_route->get_wire_class_details(wire_class);
    element = c.element;
    length = c.length;
    fanouts = c.fanout;
    return true;
}

// `fanout` is a position in the fanout list of the class's sample element, not an id. The measured
// hop is the one from the sample to that fanout.
bool PTI_ROUTING_ANNOTATOR::get_wire_class_fanout_delay(TDB_RE_HOP& wire, TDB_RE_HOP& next, int wire_class, int fanout,
                                                        int) const
{
    // Set first, so each early return leaves both hops marked as having no delay.
    wire.set_no_delay();
    next.set_no_delay();
    if (wire_class < 0 || wire_class >= get_num_wire_classes() || fanout < 0) return false;
    const uint32_t sample = m_route->get_wire_class_details(wire_class).sample_gid;
    if (!m_route->get_dygr_route_element(sample)) return false;
    const std::vector<uint32_t> outs = m_route->get_fanout_gids(sample);
    if (static_cast<std::size_t>(fanout) >= outs.size()) return false;
    get_gid_to_gid_delay(wire, next, sample, outs[fanout], DEV_ILLEGAL_GLOBAL_ID);
    return true;
}

void PTI_ROUTING_ANNOTATOR::get_avg_driver_delay(TDB_RE_HOP& hop, int wire_class) const
{
    hop.clear();
    if (wire_class < 0 || wire_class >= get_num_wire_classes()) {
        hop.set_no_delay();
        return;
    }
    fill(hop, m_route->get_element_type_driver_delay(m_route->get_wire_class_details(wire_class).element), m_percent);
}
