#pragma once
// The simulator's model, shared by its sources: signals, the levelised
// combinational operations, the sequential elements and their clock pins.
//
// A signal is one value; signals 0 and 1 are the constants and signal 2 a
// sink for outputs nobody reads (no operation reads it). An operand ("source") is a signal number
// shifted left by one with the inversion in bit 0, so reading it is one
// load and one exclusive or.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>
#include "cdb/cdb_mac_model.h"
#include "sim/sim.h"

namespace HOST {

using SIM_SOURCE = uint32_t;
inline constexpr uint32_t SIM_SIG_ZERO = 0;
inline constexpr uint32_t SIM_SIG_ONE = 1;
inline constexpr uint32_t SIM_SIG_SINK = 2;
inline constexpr uint32_t SIM_NONE = 0xFFFFFFFFu;
inline constexpr SIM_SOURCE sim_source(uint32_t signal, bool inverted) { return (signal << 1) | (inverted ? 1u : 0u); }
inline constexpr uint32_t sim_signal_of(SIM_SOURCE s) { return s >> 1; }

enum class SIM_OP_KIND : uint8_t {
    LUT,   // in: dataa..dataf; out = mask(inputs)
    ARITH, // in: dataa..datae, cin; out = sum, out2 = carry
    BUF,   // in: one; out = in
    AND,   // in: two; out = in0 & in1 (a gated buffer)
    MAC    // in: the block's operand bits; drives its products and scan-out; out2 = the block's index in macs
};

struct SIM_OP {
    SIM_OP_KIND kind;
    uint32_t in;   // first operand in SIM_MODEL::srcs
    uint32_t n_in;
    uint32_t out;
    uint32_t out2;
    uint64_t mask;
    uint32_t atom; // index into SIM_MODEL::atoms
};

// A register; a bypassed one is a BUF operation instead.
struct SIM_REG {
    uint32_t q;
    SIM_SOURCE d, ena, sclr, sload, sdata, aclr, apreset;
    bool sclr_value, sclr_needs_ena, power_up;
    bool has_async;
    uint32_t atom;
};

struct SIM_RAM {
    SIM_SOURCE write_ena, write_we, read_ena, read_re, aclr;
    std::vector<SIM_SOURCE> wdata, waddr, raddr;
    std::vector<uint32_t> rdata; // output signals, SIM_SIG_SINK where absent
    uint32_t words, width;
    std::vector<uint64_t> contents; // power-up contents, `words` long
    std::vector<uint64_t> memory;
    uint32_t atom;
};

// A multiply block's combinational part: the operand bits after their input
// registers (by multiplier and CDB_MAC_OPERAND_SLOT), and the signals it
// drives: the products (before the pipeline and output registers) and the
// scan-out.
struct SIM_MAC {
    CDB_MAC_FUNCTION function;
    std::vector<SIM_SOURCE> operand[2][CDB_MAC_NUM_OPERANDS];
    std::vector<uint32_t> result[2];
    std::vector<uint32_t> scanout;
    uint32_t atom;
};

// A register of a multiply block (an input register, a pipeline stage or
// the output register), as many bits wide as it holds.
struct SIM_MAC_REG {
    std::vector<SIM_SOURCE> d;
    std::vector<uint32_t> q;
    SIM_SOURCE ena, clear;
    bool sync_clear;
    uint32_t atom;
};

// What a clock pin makes capture.
enum class SIM_PIN_ROLE : uint8_t { REG, RAM_WRITE, RAM_READ, MAC }; // MAC: a register of a block (mac_regs)

// One clock input of a sequential element. A static pin's clock is a free
// signal (input pin or PLL output) reached through buffers: it captures
// when that signal rises (falling = false) or falls, while every gate is
// high. A dynamic pin's clock comes from logic: it captures when its
// source rises in a settled state.
struct SIM_PIN {
    SIM_PIN_ROLE role;
    uint32_t element;
    SIM_SOURCE clock;      // the clock input itself
    uint32_t root = SIM_NONE; // static: the free signal
    bool falling = false;
    std::vector<SIM_SOURCE> gates;
    bool last = false;     // dynamic: the clock input's value in the last settled state
};

// What one clock pin's element takes on an edge, applied after every
// element of that edge has been staged.
struct SIM_CAPTURE {
    SIM_PIN_ROLE role;
    uint32_t element;
    uint64_t value;
    uint32_t address;
};

struct SIM_FREE {
    std::string name;
    uint32_t signal;
    bool is_pin;                 // an input pin (else a PLL output)
    std::vector<uint32_t> rising, falling; // static pins but those below
    std::vector<uint32_t> rising_regs, falling_regs; // registers on static pins without gates
    bool reaches_logic = false;  // something other than clock pins reads it
};

struct SIM_MODEL {
    // Atoms by index: names for messages and look-ups.
    std::vector<const CDB_ATOM_NODE*> atoms;
    std::vector<std::string> atom_names;

    std::vector<uint8_t> value;          // by signal
    std::vector<SIM_SOURCE> srcs;        // operands of the operations
    std::vector<SIM_OP> ops;             // in topological order
    std::vector<uint32_t> level_end;     // ops[level_end[k-1] .. level_end[k]) form level k
    std::vector<uint64_t> reached;       // by operation (LUT operations)
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> lut_op; // combinational cell -> its LUT operation
    std::unordered_map<std::string, uint32_t> lut_by_name;

    std::vector<SIM_REG> regs;
    std::vector<uint32_t> async_regs;
    std::vector<SIM_RAM> rams;
    std::vector<SIM_MAC> macs;            // every multiply block
    std::vector<SIM_MAC_REG> mac_regs;    // their registers
    std::vector<uint32_t> async_mac_regs; // those cleared asynchronously
    std::vector<SIM_PIN> pins;
    std::vector<uint32_t> dynamic_pins;
    std::vector<SIM_FREE> frees;
    std::vector<SIM_CAPTURE> captures; // of the current edge, kept to reuse its memory

    std::vector<std::string> input_names, output_names, clock_names, register_names;
    std::vector<uint32_t> input_free;                         // by position in input_names: frees index
    std::vector<SIM_SOURCE> output_source;                    // by position in output_names
    std::unordered_map<std::string, uint32_t> input_by_name;  // -> frees index (pins only)
    std::unordered_map<std::string, uint32_t> clock_by_name;  // -> frees index (clocks and pins)
    std::unordered_map<std::string, SIM_SOURCE> output_by_name;
    std::unordered_map<std::string, uint32_t> reg_by_name;
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> reg_by_atom;

    // Operations reading each signal (signal s: fanout_ops[fanout_begin[s]
    // .. fanout_begin[s + 1])), and those whose inputs changed since they
    // were last evaluated: evaluation visits only these.
    std::vector<uint32_t> fanout_begin, fanout_ops;
    std::vector<uint8_t> pending;
    bool any_pending = true; // the settled state is out of date

    bool failed = false;
    std::string error;

    bool read(SIM_SOURCE s) const { return (value[s >> 1] ^ (s & 1u)) != 0; }
    void touch(uint32_t signal)
    {
        for (uint32_t k = fanout_begin[signal]; k < fanout_begin[signal + 1]; ++k) pending[fanout_ops[k]] = 1;
        any_pending = true;
    }
    // Sets a signal from outside the evaluation (an input, a capture).
    void write(uint32_t signal, uint8_t v)
    {
        if (value[signal] == v) return;
        value[signal] = v;
        touch(signal);
    }
};

} // namespace HOST
