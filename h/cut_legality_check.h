#pragma once
// The host's legality check of an atom netlist before it is committed.
//
// The stand-in's rules, applied to every atom of the netlist and of its
// partitions' netlists:
//   - every register has a clock: its clock input is driven or tied;
//   - every driven input is driven from its own netlist (a signal enters
//     a partition only through the partition's ports);
//   - every input's driver is an output of a live atom.
// Each finding is posted as an error ("Netlist legality: ..."); with a
// positive message limit at most that many are posted, then one line
// with the count of the others.
//
// Journal: "cut_legality_check_atom_netlist(FAMILY, LIMIT, FINDINGS, OK)";
// the verdict can be failed by fault injection under that name.
#include "host_api.h"

class CDB_ATOM_NETLIST;

// True when the netlist breaks no rule. `result`, when given, receives the
// verdict too. The two flags are journaled only.
HOST_API bool cut_legality_check_atom_netlist(int family, int message_limit, CDB_ATOM_NETLIST* netlist, bool* result,
                                              bool flag1, bool flag2);
