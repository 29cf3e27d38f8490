#pragma once
// The stand-in's multiply block (atom kind "mac"): what it computes, written
// once here. The netlist simulator evaluates every multiply block through
// cdb_mac_result, so a change of the model changes the simulator with it.
//
//   operands  ax[0 .. A_WIDTH-1] and ay[0 .. B_WIDTH-1]; a signed operand is
//             sign-extended from its top bit, an unsigned one zero-extended;
//             terms above an operand's width are not read
//   result    resulta[k] is bit k of the 36-bit two's-complement product;
//             Y_WIDTH says how many of those bits the design uses
//   timing    combinational, unless clock 0 is driven: then the result is
//             registered on the rising edge of clock 0 while enable 0 is
//             high (an unconnected enable is high), and clear 0 clears it
//             asynchronously
//
// Clocks 1 and 2, enables 1 and 2, clear 1 and the chain and scan ports
// are not modelled: cdb_mac_function refuses an atom that uses them, so no
// caller computes a result the block would not.
#include <cstdint>
#include <string>
#include "cdb_atom_netlist_sys.h"

// The stand-in's own parameters of a multiply block (the yosys importer
// sets them from a $__MUL18X18 cell).
enum : uint32_t {
    CGA_BOOL_MAC_A_SIGNED = 102,
    CGA_BOOL_MAC_B_SIGNED = 103,
    CGA_UINT_MAC_A_WIDTH = 104,
    CGA_UINT_MAC_B_WIDTH = 105,
    CGA_UINT_MAC_Y_WIDTH = 106
};

namespace HOST {

// Natural widths of the block's operands and result.
inline constexpr uint32_t CDB_MAC_OPERAND_BITS = 18;
inline constexpr uint32_t CDB_MAC_RESULT_BITS = 36;

struct CDB_MAC_FUNCTION {
    uint32_t a_width = CDB_MAC_OPERAND_BITS;
    uint32_t b_width = CDB_MAC_OPERAND_BITS;
    uint32_t y_width = CDB_MAC_RESULT_BITS;
    bool a_signed = false;
    bool b_signed = false;
    bool registered = false; // clock 0 is driven
};

// The function of a multiply block from its parameters (absent ones take
// the natural widths, unsigned). False with the reason when the atom is not
// a multiply block, a width is out of range, or it uses a port the model
// does not cover.
bool cdb_mac_function(const CDB_ATOM_NODE* mac, CDB_MAC_FUNCTION& function, std::string& why);

// The result bits (bit k drives resulta[k]) for operand bits `a` (bit k is
// ax[k]) and `b` (bit k is ay[k]).
uint64_t cdb_mac_result(const CDB_MAC_FUNCTION& function, uint64_t a, uint64_t b);

} // namespace HOST
