#pragma once
// The structural Verilog writer: one flat module of an atom netlist (the
// contents of black boxes included, boundary ports followed through),
// with the input and output pins as module ports, one instance per atom
// of its kind's name with its connected ports, LUT masks as parameters,
// ties as constants and inverted inputs as negations. Every name is an
// escaped identifier, so any instance name is legal.
//
// Journal: "VLGO_NETLIST_WRITER::write(name)"; the verdict under that name
// fails the write before anything is written.
#include <string>
#include "host_api.h"

class CDB_ATOM_NETLIST;

class HOST_API VLGO_NETLIST_WRITER {
public:
    // Writes "<directory>/<name>.vo" with the module named `name`. False
    // when there is no netlist, the name is empty or could leave the
    // folder (".", "..", or a "/" or "\\" in it), or the file cannot be
    // written (then no partial file is left behind).
    static bool write(const CDB_ATOM_NETLIST* netlist, const std::string& directory, const std::string& name);
    // The path write() uses.
    static std::string file_path(const std::string& directory, const std::string& name);
};
