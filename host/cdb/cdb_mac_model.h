#pragma once
// The stand-in's multiply block (atom kind "mac"): what its parameters mean
// and what it computes, written once here. CUT_MAC_UNIFIED_UTIL reads and
// writes blocks through these numbers, and the netlist simulator evaluates
// every block through cdb_mac_function and cdb_mac_evaluate, so the two
// cannot disagree.
//
// Mode 2 holds one or two 18x19 multipliers (A and B), mode 9 one 27x27
// multiplier (A). Multiplier m computes x * y', where
//   x   its x input (408 for A, 410 for B), or, when its first operand
//       source is CDB_MAC_OP_SRC_COEF, entry `sel` of its coefficient table
//       (integer parameters CGA_INT_MAC_COEF_A / _B, as wide as the x input
//       can be, signed when bool 493 / 490 says so); sel is the unsigned
//       value of its coefficient select (3045 / 3048, at most 3 bits);
//   y   its y input (409 / 411); for A with bool 489 the scan-in (244)
//       instead; for B with bool 483 A's y after A's input register (the
//       scan chain inside the block), read with B's y signedness;
//   y'  y, or, when its second operand source is CDB_MAC_OP_SRC_PREADDER,
//       y + z (y - z when its pre-adder subtracts), z its z input (3043 /
//       3364), read with y's signedness (the pre-adder's inputs share one).
// An operand of width w reads terms 0..w-1, sign-extended when its port is
// signed (else zero-extended). Result term k (363 / 364) is bit k of the
// two's-complement product. Scan-out term k is bit k of the last
// multiplier's y after its input register, extended past its width as its
// signedness says, so the next block in a chain reads the same number.
// Observable output p + 10000 carries data input p after its input register
// (A's y input: the y that A multiplies).
//
// Widths: an input's width is its uint parameter, else one more than its
// highest connected term; an output's likewise, else one more than its
// highest term that drives something. A second multiplier is in use when
// any of its inputs or its result has a width, or bool 483 is set.
//
// Registers: each data input's stage 0 (its input register), the block's
// pipeline stages 1..3 (on both products) and its output register (on both
// results). Pipeline stages and the output register belong to the block:
// asked for any port, the stage's clock is the one stored for 409, the
// output clock the one stored for 363. With clock parameter type CLOCK a
// stage with clock k (1..4) captures on the rising edge of clock term k-1
// while enable term k-1 is high (unconnected = high; clock 4 has no enable
// term); with type ENABLE a stage with enable e (1..3) captures on clock
// term 0 while enable term e-1 is high. Clear type ASYNC: aclr term 0
// clears the input registers and term 1 the others, at any time; SYNC: at
// their clock edge, enabled or not. Registers power up at 0.
//
// Not modelled (cdb_mac_function refuses such a block, so no caller computes
// a result the block would not): modes other than 2 and 9, floating point,
// chain-in and chain-out, the negate, accumulate, load-constant and subtract
// controls, an operand wider than its port's natural width in the mode, a
// coefficient select wider than 3 bits, a second multiplier in mode 9.
#include <cstdint>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"

// The stand-in's own parameters of a multiply block. Per-port parameters
// carry the port type number: the width of input 408 is uint 10408.
enum : uint32_t {
    CGA_ENUM_MAC_MODE = 110,             // CDB_MAC_MODE_ENUM
    CGA_ENUM_MAC_CLK_PARAM_TYPE = 111,   // CDB_MAC_CLK_PARAM_TYPE
    CGA_ENUM_MAC_CLEAR_TYPE = 112,       // CDB_MAC_CLEAR_TYPE
    CGA_ENUM_MAC_OPERAND_SOURCE = 113,   // + 2 * multiplier + operand (0: x, 1: y); CDB_MAC_OP_SRC_ENUM
    CGA_BOOL_MAC_PREADDER_SUBTRACT = 117 // + multiplier
};

namespace HOST {

inline constexpr uint32_t cga_mac_input_width(uint16_t port) { return 10000u + port; }   // uint
inline constexpr uint32_t cga_mac_output_width(uint16_t port) { return 20000u + port; }  // uint
inline constexpr uint32_t cga_mac_input_signed(uint16_t port) { return 10000u + port; }  // bool
// Enum parameters: the clock (CDB_MAC_CLK_ENUM) and the enable
// (CDB_MAC_CLKEN_ENUM) of input register stage `stage` of a port, and of the
// output register.
inline constexpr uint32_t cga_mac_input_clock(uint16_t port, unsigned stage) { return 1000000u + 10000u * stage + port; }
inline constexpr uint32_t cga_mac_input_enable(uint16_t port, unsigned stage) { return 2000000u + 10000u * stage + port; }
inline constexpr uint32_t cga_mac_output_clock(uint16_t port) { return 3000000u + port; }
inline constexpr uint32_t cga_mac_output_enable(uint16_t port) { return 4000000u + port; }

inline constexpr unsigned CDB_MAC_PIPELINE_STAGES = 3;
inline constexpr uint32_t CDB_MAC_COEF_SELECT_BITS = 3;

// The stored mode (CDB_MAC_MODE_NONE when none is).
CDB_MAC_MODE_ENUM cdb_mac_stored_mode(const CDB_ATOM_NODE* mac);
// The value a multiply block reads for a parameter the flow reads by number
// when none is stored (false or 0); false for any other parameter.
bool cdb_mac_parameter_default(CGA_PARAM_KIND kind, uint32_t param, int64_t* value);

// The port whose signedness an input is read with: a pre-adder input (3043,
// 3364) has none of its own and takes its multiplier's y input's.
DB_INPUT_PORT_TYPE cdb_mac_signedness_port(DB_INPUT_PORT_TYPE port);
// The data ports (inputs and outputs) whose width is a parameter of the block.
bool cdb_mac_is_data_port(DB_INPUT_PORT_TYPE port);
bool cdb_mac_is_data_port(DB_OUTPUT_PORT_TYPE port);
// Natural widths in a mode: what the port can carry (0: not used in it). A
// control port's is its number of terms.
uint16_t cdb_mac_natural_width(const CDB_ATOM_NODE* mac, CDB_MAC_MODE_ENUM mode, DB_INPUT_PORT_TYPE port);
uint16_t cdb_mac_natural_width(const CDB_ATOM_NODE* mac, CDB_MAC_MODE_ENUM mode, DB_OUTPUT_PORT_TYPE port);
// Widths as the header says (a control port's is its number of terms).
uint16_t cdb_mac_input_width(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port);
uint16_t cdb_mac_output_width(const CDB_ATOM_NODE* mac, DB_OUTPUT_PORT_TYPE port);
bool cdb_mac_second_multiplier_used(const CDB_ATOM_NODE* mac);

// A register stage: the clock and enable terms it captures on (clock term
// -1: no register; enable term -1: always enabled).
struct CDB_MAC_STAGE {
    int clock_term = -1;
    int enable_term = -1;
    bool registered() const { return clock_term >= 0; }
};

enum CDB_MAC_OPERAND_SLOT : int { CDB_MAC_X = 0, CDB_MAC_Y = 1, CDB_MAC_Z = 2, CDB_MAC_SEL = 3, CDB_MAC_NUM_OPERANDS = 4 };

struct CDB_MAC_OPERAND {
    DB_INPUT_PORT_TYPE port = DB_IPORT_MAC_AX; // whose terms carry it (B's y from A: A's y port)
    uint32_t width = 0;
    bool is_signed = false;
    CDB_MAC_STAGE stage; // its input register
};

struct CDB_MAC_MULTIPLIER {
    CDB_MAC_OPERAND operand[CDB_MAC_NUM_OPERANDS];
    DB_INPUT_PORT_TYPE input[CDB_MAC_NUM_OPERANDS]; // the multiplier's own x, y, z, select ports
    DB_OUTPUT_PORT_TYPE result = DB_OPORT_MAC_RESULTA;
    bool y_from_first = false; // B's y is A's y after A's input register
    bool coefficient = false;
    bool preadder = false;
    bool subtract = false;
    bool coef_signed = false;
    uint32_t coef_width = 0; // the natural width of x
    int64_t coef[8] = {};
};

struct CDB_MAC_FUNCTION {
    CDB_MAC_MODE_ENUM mode = CDB_MAC_MODE_NONE;
    int multipliers = 0;
    CDB_MAC_MULTIPLIER mult[2];
    std::vector<CDB_MAC_STAGE> pipeline; // the registered pipeline stages, in order
    CDB_MAC_STAGE output;                // the output register
    CDB_MAC_CLEAR_TYPE clear = CDB_MAC_CLEAR_NONE;
};

// The function of a multiply block from its parameters and connections.
// False with the reason when the atom is not a multiply block or uses what
// the model does not cover.
bool cdb_mac_function(const CDB_ATOM_NODE* mac, CDB_MAC_FUNCTION& function, std::string& why);

// An operand's number from its bits (bit k is term k).
int64_t cdb_mac_operand_value(uint64_t bits, uint32_t width, bool is_signed);

struct CDB_MAC_OUTPUTS {
    uint64_t result[2] = {0, 0}; // bit k drives result term k
    uint64_t scanout = 0;        // bit k drives scan-out term k
};
// The outputs for operand bits after their input registers: bits[m][slot],
// bit k being term k of the operand's port (B's y from A: A's y bits).
CDB_MAC_OUTPUTS cdb_mac_evaluate(const CDB_MAC_FUNCTION& function, const uint64_t bits[2][CDB_MAC_NUM_OPERANDS]);

} // namespace HOST
