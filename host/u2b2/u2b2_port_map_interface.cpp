// The placement-based port-map interface (see h/u2b2_port_map_interface.h),
// built from the router's own view of the placed nets.
#include "u2b2_port_map_interface.h"
#include <memory>
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "route/route_nets.h"

namespace {
// Keeps one process-wide table from input terms to their pin sets, filled from the nets the router
// collects. Each get_instance call destroys the previous table before it builds a new one, so a
// pointer from an earlier call must not be used afterwards; destroy_instance drops the table
// without a replacement. get_port_ids is a plain lookup that gives an empty list for an unknown
// term.
std::unique_ptr<U2B2_PORT_MAP_INTERFACE> s_instance;
} // namespace

void U2B2_PORT_MAP_INTERFACE::destroy_instance()
{
    HOST::journal("U2B2_PORT_MAP_INTERFACE::destroy_instance", s_instance != nullptr);
    s_instance.reset();
}

U2B2_PORT_MAP_INTERFACE* U2B2_PORT_MAP_INTERFACE::get_instance(const U2B2_PORT_MAP_DB* db, const void* directives)
{
    (void)directives;
    // Dropped before the checks, so a failed call leaves no instance behind, not even the previous
    // one.
    s_instance.reset();
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    if (!db || !device || !device->get_die_info() || !netlist) {
        HOST::journal("U2B2_PORT_MAP_INTERFACE::get_instance", "null");
        return nullptr;
    }
    s_instance.reset(new U2B2_PORT_MAP_INTERFACE);
    HOST::ROUTE::GRAPH graph;
    graph.build(*device->get_die_info());
    const HOST::ROUTE::NETS nets = HOST::ROUTE::collect_nets(*netlist, *device->get_die_info(), graph);
    // Sinks that are internal or have no valid pin-set index get no entry. The index is signed, so
    // its negative test must come before the cast to size_t.
    for (const HOST::ROUTE::NET& net : nets.nets)
        for (const HOST::ROUTE::SINK& sink : net.sinks)
            if (!sink.internal && sink.pins >= 0 && static_cast<size_t>(sink.pins) < nets.pin_sets.size())
                s_instance->m_pins[sink.iterm] = nets.pin_sets[static_cast<size_t>(sink.pins)];
    HOST::journal("U2B2_PORT_MAP_INTERFACE::get_instance", s_instance->m_pins.size());
    return s_instance.get();
}

std::vector<uint32_t> U2B2_PORT_MAP_INTERFACE::get_port_ids(const CDB_ATOM_ITERM* iterm) const
{
    auto it = m_pins.find(iterm);
    return it == m_pins.end() ? std::vector<uint32_t>() : it->second;
}
