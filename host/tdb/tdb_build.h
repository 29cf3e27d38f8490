#pragma once
// Construction of the timing netlist from atoms and its delay annotation
// (host side of TDB_MANAGER).
#include <vector>
#include "tdb_manager.h"

namespace HOST {

// Builds nodes, edges and clocks into an empty netlist and loads the
// input's corners with their delays.
void tdb_build_netlist(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input);
// Recomputes every edge's delays at one corner slot.
void tdb_annotate_corner(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner);
// Only the listed edges.
void tdb_annotate_edges(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner,
                        const std::vector<int32_t>& edges);
// Only the interconnect edges.
void tdb_annotate_interconnect(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner);

// The routed delay of a connection before any corner's scaling (the sum
// along the sink's path, rounded); tdb_routed_interconnect_delay is this
// scaled to the corner. False when the connection is not routed.
bool tdb_routed_interconnect_path_delay(const CDB_RE_ROUTING* routing, const DYGR_ROUTE_INFO* info,
                                        const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink, int32_t out[4]);
void tdb_scale_to_corner(const int32_t slow[4], const TDB_TIMING_MODEL& model, int32_t out[4]);

} // namespace HOST
