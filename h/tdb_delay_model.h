#pragma once
// The stand-in's delay model: cell arcs per atom kind and port, and
// interconnect from the routing's wires or, before routing, from the
// placement distance. Delays are picoseconds in the order max rise, max
// fall, min rise, min fall.
//
// Slow-corner cell table (maximum; the minimum is 70 % of it):
//   LUT input to combout/sumout: dataa 190 .. dataf 140 in steps of 10;
//   cin to sumout 90, cin to cout 30, a data input to cout 200.
//   register: clock-to-output 140, setup 70, hold 40.
//   DSP: input to output 1500 unregistered; registered 450 / 200 / 60.
//   RAM: 700 / 180 / 50; LUTRAM: 450 / 120 / 40 (clock-to-out / setup / hold).
//   input buffer 450, output buffer 550 (each plus the delay of its pad's
//   current delay-chain settings on that path, 50 per setting step),
//   clock buffer 300, clock gate 250,
//   PLL 100, clock pulse 80 (direct) and 120 (delayed).
// Corners scale every delay: slow 100 %, fastest slow 90 %, typical 80 %,
// fast 60 %. Estimated interconnect: 80 + 50 per grid step of Manhattan
// distance between the two placements, 250 when either is unplaced.
#include <cstdint>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_routing_sys.h"
#include "host_api.h"
#include "tdb_timing_model.h"

class DEV_DEVICE;
class DYGR_ROUTE_INFO;

enum TDB_ARC_TYPE : int { TDB_ARC_COMBINATIONAL = 0, TDB_ARC_CLOCK_TO_OUT = 1, TDB_ARC_SETUP = 2, TDB_ARC_HOLD = 3 };

// Percent of the slow-corner delay a corner gives.
HOST_API int tdb_corner_scale_percent(const TDB_TIMING_MODEL& model);

// Whether an atom is timed as a register: registers always, RAMs and
// LUTRAMs always, DSP blocks when a clock input is connected.
HOST_API bool tdb_is_sequential_atom(const CDB_ATOM_NODE* atom);
// Whether an input of a sequential atom is a clock or an asynchronous
// control (neither is checked against the clock).
HOST_API bool tdb_is_clock_input(const CDB_ATOM_ITERM* iterm);
HOST_API bool tdb_is_async_input(const CDB_ATOM_ITERM* iterm);

// A cell arc: combinational arcs from `from` to `to`; register arcs from
// the atom's clock (`from` is the clock term) to `to` (clock-to-output) or
// to a data input (`setup` and `hold`, with `to` null and the data input
// in `data_in`). False when the atom kind has no such arc.
HOST_API bool tdb_get_cell_arc_delay(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* from, const CDB_ATOM_OTERM* to,
                                     TDB_ARC_TYPE type, const TDB_TIMING_MODEL& model, int32_t out[4]);

// The arc from a LUT data input (0 dataa .. 5 dataf) to its combinational
// output; false for an input that is none of them.
HOST_API bool tdb_get_lut_input_delay(int input, const TDB_TIMING_MODEL& model, int32_t out[4]);

// Estimated interconnect for a Manhattan distance (negative: unplaced).
HOST_API void tdb_estimate_interconnect_delay(int distance, const TDB_TIMING_MODEL& model, int32_t out[4]);
// The Manhattan distance between two placed atoms, or -1 when either is
// unplaced or the device cannot locate them.
HOST_API int tdb_placement_distance(const DEV_DEVICE* device, const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b);
// Interconnect from the routing: the sum of the wire delays from the
// sink's routing node up to the source's root. False when the connection
// is not routed (or no route information is at hand).
HOST_API bool tdb_routed_interconnect_delay(const CDB_RE_ROUTING* routing, const DYGR_ROUTE_INFO* info,
                                            const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink,
                                            const TDB_TIMING_MODEL& model, int32_t out[4]);
