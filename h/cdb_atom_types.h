#pragma once
// Codes of the atom netlist: traversal modes, basic and atom types,
// physical implementations, port types, connection kinds, atom bits and
// parameter kinds. Every host code a library tests by number is named
// here once, with the number the libraries use.
#include <cstdint>

// How a walk treats hierarchy: LOCAL stays in one netlist (or one flat
// fanout list); FLATTEN goes depth-first through black boxes and
// boundaries and yields only what lies inside; FLATTEN_WITH_BOXES also
// yields each black box (each boundary term) after what it leads to.
enum class CDB_TRAVERSE : int32_t { LOCAL = 0, FLATTEN = 1, FLATTEN_WITH_BOXES = 2 };

// Basic type (`get_basic_type`, 16-bit).
using CDB_ATOM_BASIC_TYPE = uint16_t;
enum : CDB_ATOM_BASIC_TYPE {
    CDB_BASIC_NONE = 0,
    CDB_BASIC_BLACKBOX = 2,
    CDB_BASIC_LCELL_COMB = 9,
    CDB_BASIC_LOGIC_MODULE = 11,
    CDB_BASIC_FF = 31,
    CDB_BASIC_MAC = 40,
    CDB_BASIC_RAM = 50,
    CDB_BASIC_LUTRAM = 51,
    CDB_BASIC_IO_PAD = 60,
    CDB_BASIC_IO_IBUF = 61,
    CDB_BASIC_IO_OBUF = 62,
    CDB_BASIC_PLL = 70,
    CDB_BASIC_CLKBUF = 80,
    CDB_BASIC_CLK_GATE = 81,
    CDB_BASIC_CLK_PULSE = 82,
    CDB_BASIC_HIER_PORT = 220 // a boundary port inside a child netlist
};

// Atom type (`get_atom_type`, the 16-bit type code).
using CDB_ATOM_TYPE = uint16_t;
enum : CDB_ATOM_TYPE {
    CDB_ATOM_TYPE_NONE = 0,
    CDB_ATOM_TYPE_BLACKBOX = 1,
    CDB_ATOM_TYPE_LCELL_COMB = 9,
    CDB_ATOM_TYPE_LOGIC_MODULE = 11,
    CDB_ATOM_TYPE_FF = 31,
    CDB_ATOM_TYPE_MAC = 40,
    CDB_ATOM_TYPE_RAM = 50,
    CDB_ATOM_TYPE_LUTRAM = 51,
    CDB_ATOM_TYPE_IO_PAD = 60,
    CDB_ATOM_TYPE_IO_IBUF = 61,
    CDB_ATOM_TYPE_IO_OBUF = 62,
    CDB_ATOM_TYPE_CLKBUF = 80,
    CDB_ATOM_TYPE_CLK_GATE = 81,
    CDB_ATOM_TYPE_CLK_PULSE = 82,
    CDB_ATOM_TYPE_HIER_PORT = 220,
    CDB_ATOM_TYPE_IOPLL = 371,
    CDB_ATOM_TYPE_SECTOR_CLK_GATE = 1850
};

// The primitive (WYSIWYG) type of an atom (`CDB_ATOM_NODE::get_wysiwyg_type`):
// what the device is asked about when it lists the element kinds that can
// hold the atom. A combinational cell is 201, in arithmetic mode too; kinds
// that stand for hierarchy have none.
enum CDB_WYSIWYG_TYPE : uint16_t {
    CDB_WYSIWYG_NONE = 0,
    CDB_WYSIWYG_LCELL_COMB = 201,
    CDB_WYSIWYG_FF = 202,
    CDB_WYSIWYG_LUTRAM = 203,
    CDB_WYSIWYG_RAM = 204,
    CDB_WYSIWYG_MAC = 205,
    CDB_WYSIWYG_IO_PAD = 206,
    CDB_WYSIWYG_IO_IBUF = 207,
    CDB_WYSIWYG_IO_OBUF = 208,
    CDB_WYSIWYG_PLL = 209,
    CDB_WYSIWYG_CLKBUF = 210,
    CDB_WYSIWYG_CLK_GATE = 211,
    CDB_WYSIWYG_SECTOR_CLK_GATE = 212,
    CDB_WYSIWYG_CLK_PULSE = 213
};

// Physical implementation of an atom (`get_mode`).
using DEV_PHYS_IMPL_ENUM = uint16_t;
enum : DEV_PHYS_IMPL_ENUM {
    DEV_PHYS_IMPL_DEFAULT = 0,
    DEV_PHYS_IMPL_ALE_FF = 392,
    DEV_PHYS_IMPL_IO_FF = 396,
    DEV_PHYS_IMPL_RAM_FF = 397,
    DEV_PHYS_IMPL_MAC_FF = 398,
    DEV_PHYS_IMPL_TEPI = 401
};

// Input port types (`DB_INPUT_PORT_TYPE`). The symbol of a type in the
// input-port-type namespace is its name below ("DB_IPORT_DATAA").
enum DB_INPUT_PORT_TYPE : uint16_t {
    DB_IPORT_I = 0,         // buffer input
    DB_IPORT_OE = 1,        // output enable
    DB_IPORT_CIN = 2,       // carry in (dedicated)
    DB_IPORT_SHAREIN = 3,   // shared arithmetic in (dedicated)
    DB_IPORT_ACLR = 6,      // asynchronous clear
    DB_IPORT_CLK = 7,
    DB_IPORT_ENA = 8,       // clock enable
    DB_IPORT_CASCIN = 9,    // register cascade in (dedicated)
    DB_IPORT_DATAA = 12,    // LUT inputs a..f are 12..17
    DB_IPORT_DATAB = 13,
    DB_IPORT_DATAC = 14,
    DB_IPORT_DATAD = 15,
    DB_IPORT_DATAE = 16,
    DB_IPORT_DATAF = 17,
    DB_IPORT_D = 20,        // register data in; also the data an output pad receives
    DB_IPORT_SCLR = 30,     // synchronous clear
    DB_IPORT_SLOAD = 32,
    DB_IPORT_SDATA = 33,
    DB_IPORT_PORTAWE = 35,  // LUTRAM write enable
    DB_IPORT_APRESET = 39,  // asynchronous preset
    DB_IPORT_ACLR1 = 40,    // second asynchronous clear
    DB_IPORT_PORTBRE = 41,  // LUTRAM read enable
    DB_IPORT_PORTADATAIN = 83,
    DB_IPORT_PORTAADDR = 109,
    DB_IPORT_PORTBADDR = 173,
    DB_IPORT_SCANIN = 244,
    DB_IPORT_CHAININ = 273,  // dedicated chain in
    // Multiply (MAC) block: operands x, y and the pre-adder's z of the
    // first (A) and second (B) multiplier, further operands of the wide
    // modes, coefficient selects, and the controls the merge refuses.
    DB_IPORT_MAC_AX = 408,
    DB_IPORT_MAC_AY = 409,
    DB_IPORT_MAC_BX = 410,
    DB_IPORT_MAC_BY = 411,
    DB_IPORT_MAC_CX = 412,
    DB_IPORT_MAC_CY = 413,
    DB_IPORT_MAC_DX = 414,
    DB_IPORT_MAC_DY = 415,
    DB_IPORT_MAC_CHAININ = 543,
    DB_IPORT_MAC_AZ = 3043,
    DB_IPORT_MAC_COEFSELA = 3045,
    DB_IPORT_MAC_NEGATE = 3047,
    DB_IPORT_MAC_COEFSELB = 3048,
    DB_IPORT_MAC_ACCUMULATE = 3196,
    DB_IPORT_MAC_LOADCONST = 3197,
    DB_IPORT_MAC_SUB = 3198,
    DB_IPORT_MAC_BZ = 3364,
    DB_IPORT_BOX_IN = 900,   // black-box input ports, indexed by port number
    DB_IPORT_HIER_IN = 901,  // the input of a boundary-port atom
    DB_IPORT_DIRECT_IN = 910,
    DB_IPORT_DELAY_IN = 911,
    DB_IPORT_FBCLK = 3388,
    DB_IPORT_REFCLK = 3389,
    DB_IPORT_CASCADE_DEDICATED = 3672
};

// Input ports fed by a dedicated chain from the neighbouring site (carry,
// shared arithmetic, register cascade, DSP chains): no routing element of
// the route graph carries them.
inline bool db_is_dedicated_chain_input(DB_INPUT_PORT_TYPE t)
{
    return t == DB_IPORT_CIN || t == DB_IPORT_SHAREIN || t == DB_IPORT_CASCIN || t == DB_IPORT_CHAININ ||
           t == DB_IPORT_MAC_CHAININ || t == DB_IPORT_CASCADE_DEDICATED;
}

// Output port types (`DB_OUTPUT_PORT_TYPE`).
enum DB_OUTPUT_PORT_TYPE : uint16_t {
    DB_OPORT_COUT = 0,      // carry out (dedicated)
    DB_OPORT_SHAREOUT = 1,  // (dedicated)
    DB_OPORT_PADOUT = 3,    // what a pad drives into the design
    DB_OPORT_PADIO = 116,   // a pad's pin: holds the pin's name and assignments, drives nothing
    DB_OPORT_SUMOUT = 8,    // sum output of an arithmetic cell
    DB_OPORT_COMBOUT = 9,
    DB_OPORT_Q = 10,        // register output
    DB_OPORT_CASCOUT = 114, // (dedicated)
    DB_OPORT_SCANOUT = 223,
    DB_OPORT_DATAOUT = 252, // generic data output (buffers, RAM)
    DB_OPORT_MAC_RESULTA = 363, // product of the first multiplier
    DB_OPORT_MAC_RESULTB = 364, // product of the second multiplier
    DB_OPORT_BOX_OUT = 900, // black-box output ports, indexed by port number
    DB_OPORT_HIER_OUT = 901,
    DB_OPORT_PULSE = 910,
    DB_OPORT_MAC_CHAINOUT = 800,
    DB_OPORT_CLKOUT = 4541,
    DB_OPORT_CHAINOUT = 4872, // (dedicated)
    // Observable outputs of a multiply block: the value of a data input
    // after its input register, numbered as the input plus 10000.
    DB_OPORT_MAC_OBS_AX = 10408,
    DB_OPORT_MAC_OBS_AY = 10409,
    DB_OPORT_MAC_OBS_BX = 10410,
    DB_OPORT_MAC_OBS_BY = 10411,
    DB_OPORT_MAC_OBS_AZ = 13043,
    DB_OPORT_MAC_OBS_COEFSELA = 13045,
    DB_OPORT_MAC_OBS_COEFSELB = 13048,
    DB_OPORT_MAC_OBS_BZ = 13364
};

// The second operand of the second multiplier, by the name the flow uses.
inline constexpr DB_INPUT_PORT_TYPE DB_DATA_BY = DB_IPORT_MAC_BY;
// The offset of a multiply block's observable output from its input.
inline constexpr uint16_t DB_MAC_OBSERVABLE_OFFSET = 10000;

// The connect state of CDB_ATOM_ITERM::disconnect_from_source that leaves
// the input tied to ground.
inline constexpr int CDB_DISCONNECT_TO_GND = 2;

// The ports of a RAM by number: 0 the write port A, 1 the read port B.
using CDB_RAM_PORT_ENUM = int;
inline constexpr CDB_RAM_PORT_ENUM CDB_RAM_PORT_A = 0;
inline constexpr CDB_RAM_PORT_ENUM CDB_RAM_PORT_B = 1;

// An absent port in the per-port lookups.
inline constexpr uint16_t CDB_NO_PORT = 0xFFFF;

// The 5-bit connection kind of an input port; 0, 1, 3 and 4 are ordinary.
enum : uint8_t {
    CDB_CONN_NORMAL = 0,
    CDB_CONN_LOCAL = 1,
    CDB_CONN_DIRECT = 3,
    CDB_CONN_CHAIN = 4,
    CDB_CONN_GCLK = 5,
    CDB_CONN_RCLK = 6,
    CDB_CONN_LPCLK = 7,
    CDB_CONN_PCLK = 11,
    CDB_CONN_KIND_MASK = 0x1F
};
inline constexpr bool cdb_is_ordinary_connection_kind(uint8_t kind)
{
    return kind == 0 || kind == 1 || kind == 3 || kind == 4;
}

// Atom bits (`set_bit`, `test_bit`): 0..63, less those an atom's kind rules
// out (`bit_is_legal`). Bits below 60 are the flow's, with the meanings its
// operations give them; the stand-in's own bits take numbers from 60 up,
// which the flow never names.
enum : uint32_t {
    CDB_BIT_CREATED_FOR_TAP = 5,
    CDB_BIT_TEPI_FORCED = 41,
    CDB_BIT_VIRTUAL_IO = 41, // the same bit on combinational cells: a virtual IO (LCELL_AS_VIO)
    CDB_BIT_RETIMER_LOCKED = 42, // a register the retimer accepted and holds where it is
    CDB_BIT_FITTER_CREATED = 46,
    CDB_BIT_DONT_TOUCH = 60, // the stand-in's: the atom may not be edited (see CDB_ATOM_NODE::is_modifiable)
    CDB_NUM_ATOM_BITS = 64
};

// Kinds of atom parameters (`cga_current_interface`); each kind has its own
// enum space: CGA_UINT_DATA_ENUM 72 and CGA_ENUM_DATA_ENUM 72 differ.
enum class CGA_PARAM_KIND : uint8_t { UINT = 0, INT = 1, ENUM = 2, BOOL = 3, STRING = 4, TIME = 5, HDBID = 6 };
using CGA_UINT_DATA_ENUM = uint32_t;
using CGA_INT_DATA_ENUM = uint32_t;
using CGA_ENUM_DATA_ENUM = uint32_t;
using CGA_BOOL_DATA_ENUM = uint32_t;
using CGA_STRING_DATA_ENUM = uint32_t;
using CGA_TIME_DATA_ENUM = uint32_t;
using CGA_HDBID_DATA_ENUM = uint32_t;
enum : uint32_t {
    CGA_BOOL_BYPASS = 5,                    // bool: register passes its data through
    CGA_BOOL_SCLR_VALUE = 100,              // bool, the stand-in's: the value a register's synchronous clear loads
    CGA_BOOL_SCLR_NEEDS_ENA = 101,          // bool, the stand-in's: the synchronous clear acts only while enabled
    CGA_BOOL_POWER_UP_HIGH = 107,           // bool, the stand-in's: the register powers up at 1 (default 0)
    CGA_ENUM_CURRENT_STRENGTH = 18,         // enum
    CGA_ENUM_CLOCK_TYPE = 66,               // enum: a clock buffer's clock network, a connection-kind code
    CGA_ENUM_PHYS_IMPL = 71,                // enum: the mode (`get_mode`)
    CGA_ENUM_PULSE_WIDTH = 72,              // enum: time-borrowing pulse width 0..2
    CGA_UINT_TIME_BORROW = 72,              // uint: a time-borrowing register's time borrow; a periphery-transfer
                                            // register's pulse width from its delay-chain assignment
    CGA_ENUM_TDC_PULSE_WIDTH = 119,         // enum (TDC_PULSE_WIDTH_ENUM): a register's pulse-width setting
    CGA_ENUM_OPERAND_SOURCE_MAX = 175,      // enum
    CGA_INT_SLEW_RATE = 284,                // int
    // IO delay chains: the chain's setting is a uint parameter of the pin's
    // pad atom with the chain's code (cut_delay_chain_util.h).
    CGA_UINT_PAD_TO_CORE_0_DELAY = 12,       // older IO encoding: pad to core, first chain
    CGA_UINT_PAD_TO_CORE_1_DELAY = 13,       // pad to core, second chain
    CGA_UINT_TCO_DELAY = 14,                 // output register to pad
    CGA_UINT_PAD_TO_INPUT_REG_DELAY = 15,    // pad to input register
    CGA_UINT_TCOE_DELAY = 16,                // output-enable register to pad
    CGA_UINT_PAD_TO_INPUT_REG_PAIR_DELAY = 294, // pad to input register, on devices with the register pair
    CGA_UINT_PAD_TO_DDIO_REG_DELAY = 296,    // pad to DDIO input register
    CGA_UINT_PLL_DELAY_0 = 414,              // PLL chains 414..418, kept as time parameters
    CGA_UINT_PLL_DELAY_1 = 415,
    CGA_UINT_PLL_DELAY_2 = 416,
    CGA_UINT_PLL_DELAY_3 = 417,
    CGA_UINT_PLL_PHASE_SHIFT = 418,
    CGA_UINT_PAD_TO_CORE_DELAY = 429,        // pad to core as a plain uint parameter; no chain list holds it
    CGA_UINT_OUTPUT_DELAY = 430,             // newer IO encoding: core to pad data
    CGA_UINT_OE_DELAY = 431,                 // core to pad output enable
    CGA_UINT_INPUT_DELAY = 446,              // pad to core
    CGA_UINT_INPUT_REG_DELAY = 447,          // pad to input register (no stand-in device has it)
    CGA_UINT_IO_12_LANE_INPUT_DATA_DELAY = 448,   // 12-lane IO input data (none on the stand-in's devices)
    CGA_UINT_IO_12_LANE_INPUT_STROBE_DELAY = 449, // 12-lane IO input strobe
    // The time parameters that hold PLL chains 414..418: a PLL chain's
    // setting times its step (cut_delay_chain_util.h), in picoseconds.
    CGA_TIME_PLL_DELAY_0 = 414,
    CGA_TIME_PLL_DELAY_1 = 415,
    CGA_TIME_PLL_DELAY_2 = 416,
    CGA_TIME_PLL_DELAY_3 = 417,
    CGA_TIME_PLL_PHASE_SHIFT = 418,
    // The stand-in's: bool parameter 1000 + chain code is set on a pin when
    // the chain's setting is the user's (CUT_ATOM_IO::get_delay_chain_cga_bool_enum).
    CGA_BOOL_DELAY_CHAIN_USER_BASE = 1000
};

// Multiply blocks (CUT_MAC_UNIFIED_UTIL). The mode of a block; 2 holds one
// or two 18x19 multipliers, the only mode two blocks can share a DSP site
// in; 9 one 27x27 multiplier.
enum CDB_MAC_MODE_ENUM : int {
    CDB_MAC_MODE_NONE = 0,
    CDB_MAC_MODE_M18X18_FULL = 2,
    CDB_MAC_MODE_M18X18_SYSTOLIC = 4,
    CDB_MAC_MODE_M27X27 = 9,
    CDB_MAC_MODE_FLOATING_POINT = 20,
    CDB_MAC_MODE_M18X18_QUAD = 34,
    CDB_MAC_MODE_MAX = 35
};
// The clock of a register stage: 0 none, k = clock term k-1 with enable
// term k-1.
enum CDB_MAC_CLK_ENUM : int {
    CDB_MAC_CLK_NONE = 0,
    CDB_MAC_CLK_CLK0 = 1,
    CDB_MAC_CLK_CLK1 = 2,
    CDB_MAC_CLK_CLK2 = 3,
    CDB_MAC_CLK_CLK3 = 4,
    CDB_MAC_CLK_MAX = 5
};
// The enable of a register stage on a block clocked by its first clock:
// 0 none, e = enable term e-1.
enum CDB_MAC_CLKEN_ENUM : int {
    CDB_MAC_CLKEN_NONE = 0,
    CDB_MAC_CLKEN_ENA0 = 1,
    CDB_MAC_CLKEN_ENA1 = 2,
    CDB_MAC_CLKEN_ENA2 = 3,
    CDB_MAC_CLKEN_MAX = 4
};
// How a block names its register stages (get_mac_clk_param_type): by
// clock (CDB_MAC_CLK_ENUM) or by enable (CDB_MAC_CLKEN_ENUM).
enum CDB_MAC_CLK_PARAM_TYPE : int { CDB_MAC_CLK_PARAM_CLOCK = 0, CDB_MAC_CLK_PARAM_ENABLE = 1 };
// Where a multiplier's operands come from: x from its input or the
// coefficient table, y from its input or the pre-adder (y + z or y - z).
enum CDB_MAC_OP_SRC_ENUM : int { CDB_MAC_OP_SRC_INPUT = 0, CDB_MAC_OP_SRC_PREADDER = 1, CDB_MAC_OP_SRC_COEF = 2 };
// What the block's clears (aclr term 0: input registers, term 1: pipeline
// and output registers) do.
enum CDB_MAC_CLEAR_TYPE : int { CDB_MAC_CLEAR_NONE = 0, CDB_MAC_CLEAR_ASYNC = 1, CDB_MAC_CLEAR_SYNC = 2 };

// Parameters of multiply blocks that the flow reads and writes by number.
enum : uint32_t {
    CGA_BOOL_MAC_BY_FROM_AY = 483,    // the second multiplier's y is the first's (the scan chain inside the block)
    CGA_BOOL_MAC_AY_FROM_SCANIN = 489, // the first multiplier's y comes from scan-in
    CGA_BOOL_MAC_COEF_B_SIGNED = 490, // the second multiplier's coefficients are signed
    CGA_BOOL_MAC_COEF_A_SIGNED = 493  // the first multiplier's coefficients are signed
};
// The coefficient tables (integer parameters), entry i selected by the
// value i of the coefficient select: the first multiplier's, then the
// second's.
inline constexpr CGA_INT_DATA_ENUM CGA_INT_MAC_COEF_A[8] = {359, 363, 356, 366, 353, 361, 357, 355};
inline constexpr CGA_INT_DATA_ENUM CGA_INT_MAC_COEF_B[8] = {352, 360, 358, 365, 367, 362, 354, 364};

// 6-input LUT truth table: bit i is the output for inputs i (a = bit 0).
struct CDB_LUTMASK {
    static constexpr int max_num_inputs = 6;
    uint64_t bits = 0;

    CDB_LUTMASK() = default;
    explicit constexpr CDB_LUTMASK(uint64_t b) : bits(b) {}
    bool operator==(const CDB_LUTMASK& o) const { return bits == o.bits; }
    bool operator!=(const CDB_LUTMASK& o) const { return bits != o.bits; }
    // Output for the input vector `inputs` (bit k = input k).
    bool eval(unsigned inputs) const { return ((bits >> (inputs & 63u)) & 1u) != 0; }
    // Arithmetic use (sumout, cout; carry in on cin): dataf is no input
    // there. The lower half of the mask (dataf = 0) is the propagate
    // function of dataa..datae and the upper half the generate function;
    // sumout = propagate xor cin, cout = propagate ? cin : generate.
    bool propagate(unsigned inputs) const { return ((bits >> (inputs & 31u)) & 1u) != 0; }
    bool generate(unsigned inputs) const { return ((bits >> (32u + (inputs & 31u))) & 1u) != 0; }
    bool sum(unsigned inputs, bool cin) const { return propagate(inputs) != cin; }
    bool carry(unsigned inputs, bool cin) const { return propagate(inputs) ? cin : generate(inputs); }
    // Whether the function depends on input k.
    bool depends_on(int k) const
    {
        for (unsigned i = 0; i < 64; ++i)
            if (!(i & (1u << k)) && eval(i) != eval(i | (1u << k))) return true;
        return false;
    }
    // The mask of a function of `n` inputs, repeated so unused inputs do
    // not matter: `table` holds 2^n bits.
    static CDB_LUTMASK from_table(uint64_t table, int n)
    {
        uint64_t m = 0;
        unsigned period = 1u << n;
        for (unsigned i = 0; i < 64; ++i)
            if ((table >> (i % period)) & 1u) m |= uint64_t(1) << i;
        return CDB_LUTMASK(m);
    }
    static constexpr CDB_LUTMASK constant(bool v) { return CDB_LUTMASK(v ? ~uint64_t(0) : 0); }
    static CDB_LUTMASK buffer() { return from_table(0x2, 1); } // output = a
    // The mask whose output follows input `input` of `num_inputs` inputs
    // (1 to 6); any other argument gives the constant 0.
    static CDB_LUTMASK imask(int input, int num_inputs)
    {
        if (num_inputs < 1 || num_inputs > max_num_inputs || input < 0 || input >= num_inputs) return CDB_LUTMASK();
        uint64_t table = 0;
        for (unsigned i = 0; i < (1u << num_inputs); ++i)
            if ((i >> input) & 1u) table |= uint64_t(1) << i;
        return from_table(table, num_inputs);
    }
};
