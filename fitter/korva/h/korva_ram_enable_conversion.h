#pragma once
// The RAM enable conversion utility the flow installs in the host: the
// host's conversion asks it for the gates it wires; the host deletes it at
// shutdown.
#include <string>
#include "fsac_utilities.h"

class CDB_ATOM_NODE;

class KORVA_RAM_ENABLE_CONVERSION_UTIL : public FSAC_RAM_ENABLE_CONVERSION_UTIL {
public:
    ~KORVA_RAM_ENABLE_CONVERSION_UTIL() override;
    // Creates the utility and installs it in the host.
    static void create_utility();

    CDB_ATOM_NODE* create_1_input_inverter_atom(CDB_ATOM_NODE* ram) override;
    CDB_ATOM_NODE* create_2_input_or_gate_atom(CDB_ATOM_NODE* ram) override;
    CDB_ATOM_NODE* create_4_input_or_gate_atom(CDB_ATOM_NODE* ram) override;
    CDB_ATOM_NODE* create_2_input_and_gate_atom(CDB_ATOM_NODE* ram) override;
    CDB_ATOM_NODE* create_dual_gate_atom(CDB_ATOM_NODE* ram) override;
    CDB_ATOM_NODE* create_dff_atom(CDB_ATOM_NODE* ram) override;
    CDB_ATOM_NODE* create_dffe_atom(CDB_ATOM_NODE* ram) override;

    // A logic cell named after the RAM and the suffix, in the RAM's
    // netlist, recorded in the report table and registered with the design.
    CDB_ATOM_NODE* create_lcell_comb(CDB_ATOM_NODE* ram, const std::string& suffix);

private:
    KORVA_RAM_ENABLE_CONVERSION_UTIL();
    CDB_ATOM_NODE* create_gate(CDB_ATOM_NODE* ram, const char* suffix, uint64_t mask);
};
