#pragma once
// The routing delay annotator: delays of single hops of the route graph
// for one list of timing corners, and the wire classes of the fabric.
//
// A hop from element `from` to element `to` is the signal's way along
// from's wire (the wire hop) and through to's driving multiplexer (the
// child hop). With no `from` (DEV_ILLEGAL_GLOBAL_ID) only the child hop
// has a delay: the hop that starts a path. The stand-in's delays are the
// route graph's per-kind delays of the die that was current when the
// annotator was built (DYGR_ROUTE_INFO::get_element_delay, split into
// DYGR_ROUTE_INFO::get_element_type_driver_delay and the rest), scaled to
// the first corner of the list; so a path's hops add up to the sum of its
// elements' delays. The element that drove `from` (pred) does not change
// the stand-in's delays.
//
// Journal: "PTI_ROUTING_ANNOTATOR::PTI_ROUTING_ANNOTATOR(<corners>, <flags>)".
// The delay queries are plain reads and are not journaled (searches ask
// them for every edge they relax).
#include <cstdint>
#include <vector>
#include "dev_enums.h"
#include "host_api.h"
#include "dsym_dev_element_enum_sys.h"
#include "tdb_re_hop.h"
#include "tdb_timing_model.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DYGR_ROUTE_INFO;

class HOST_API PTI_ROUTING_ANNOTATOR {
public:
    // What the annotator includes; the stand-in always gives the route
    // graph's hop delays and records the flags.
    struct FLAGS {
        bool include_cell_delays = false;
        bool include_tepi_delays = false;
        bool include_clock_skew = false;
        bool route_graph_delays = false;
        int reserved = 0;
    };

    PTI_ROUTING_ANNOTATOR(CDB_CHIP_DB_ENTRY* entry, const std::vector<TDB_TIMING_MODEL>& models, CMP_FACADE* cmp,
                          const FLAGS& flags);
    PTI_ROUTING_ANNOTATOR(const PTI_ROUTING_ANNOTATOR&) = delete;
    PTI_ROUTING_ANNOTATOR& operator=(const PTI_ROUTING_ANNOTATOR&) = delete;

    // Fills both hops (cleared first) for the step from `from` to `to`.
    // No delay in either (TDB_RE_HOP::NO_DELAY) when `to` names no
    // element, or `from` names none or does not drive `to`.
    void get_gid_to_gid_delay(TDB_RE_HOP& wire, TDB_RE_HOP& child, uint32_t from, uint32_t to, uint32_t pred) const;

    // The wire class of a routing element, or -1 (0xFFFFFFFF) when it is
    // not a wire. The second id is not used.
    int get_wire_class(uint32_t gid, uint32_t reserved) const;
    int get_num_wire_classes() const;
    // A class's element kind, wire length, fanout count of its typical
    // element and a reserved 0. False for a class that does not exist.
    bool get_wire_class_details(int wire_class, DEV_ELEMENT_ENUM& element, int& length, int& fanouts, int& reserved) const;
    // The hops from the typical element of a class to its fanout number
    // `fanout`: its wire hop and the fanout's child hop. False, with both
    // hops without delay, past the last fanout or for no class.
    bool get_wire_class_fanout_delay(TDB_RE_HOP& wire, TDB_RE_HOP& next, int wire_class, int fanout, int reserved) const;
    // The driver (multiplexer) delay of a class's wires; no delay for no class.
    void get_avg_driver_delay(TDB_RE_HOP& hop, int wire_class) const;

    const DYGR_ROUTE_INFO* get_route_info() const { return m_route; }

private:
    const DYGR_ROUTE_INFO* m_route = nullptr;
    int m_percent = 100;   // the first corner's share of the slow-corner delays
    FLAGS m_flags;
};
