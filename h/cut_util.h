#pragma once
// Netlist utilities of the host's compile: the latch sanity check and the
// migration IO report that the fitter runs before it works on the device.
//
// The stand-in's netlist has no latch kind, so a netlist's latches are
// always sane; the check answers whether there is a netlist at all.
// Migration devices are not modelled: the report writes nothing. Each
// call journals one line under its own name; the latch check fails by
// fault injection under "cut_sanity_check_latch_info".
#include "host_api.h"

class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;

// True when the netlist's latches are sane. `full` asks for every check
// the host has (the stand-in has one).
HOST_API bool cut_sanity_check_latch_info(const CDB_ATOM_NETLIST* netlist, bool full);

class HOST_API CUT_UTIL {
public:
    static void report_migration_io_info();
    // True when every location assignment (NODE_LOCATION) of the design
    // names a placement site of the device and no two atoms are assigned
    // to one site. Each bad assignment is written to the debug channel.
    // Journaled; fails by fault injection under its name.
    static bool validate_location_assignments(CDB_CHIP_DB_ENTRY* entry);
    // --- duplicate names after the fit
    // True when no two atoms (the atoms of child netlists included) carry
    // the same full name; each duplicate name is written to the debug
    // channel. Journaled "CUT_UTIL::check_duplicate_atom_names(DUPLICATES,
    // OK)"; fails by fault injection under its name.
    static bool check_duplicate_atom_names(const CDB_ATOM_NETLIST* netlist);
    // The same for output ports: no two atoms own output ports of the
    // same full name (an atom's own outputs may share its name).
    static bool check_duplicate_oterm_names(const CDB_ATOM_NETLIST* netlist);
};
