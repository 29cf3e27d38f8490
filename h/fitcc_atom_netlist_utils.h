#pragma once
// The compile's current atom netlist as a whole: its cookie and its two
// debug dumps. The netlist is the current state's netlist of the design
// the facade compiles (none while no design is loaded).
//
// Journal: "fitcc_get_atom_netlist_cookie(cookie)",
// "fitcc_dump_atom_netlist_to_txt_file(name, ok)" and
// "fitcc_dump_atom_netlist_to_atm_file(name, ok)"; the two dumps fail by
// fault injection under their names.
#include <cstdint>
#include <string>
#include "host_api.h"

class CMP_FACADE;

// The netlist's cookie, which every edit of the netlist changes; 0 without
// a netlist.
HOST_API uint64_t fitcc_get_atom_netlist_cookie(const CMP_FACADE* cmp);
// The host's text dump (one line per atom and term) and the host's design
// file of the netlist. A relative name is written below the project
// output folder. False when there is no netlist or the file cannot be
// written.
HOST_API bool fitcc_dump_atom_netlist_to_txt_file(const CMP_FACADE* cmp, const std::string& file_name);
HOST_API bool fitcc_dump_atom_netlist_to_atm_file(const CMP_FACADE* cmp, const std::string& file_name);
