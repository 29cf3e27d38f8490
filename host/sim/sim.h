#pragma once
// The host's netlist simulator, for tests that must show a netlist edit
// keeps the design's function: a cycle-based, two-valued simulation of a
// top atom netlist (black boxes flattened through their boundary ports),
// and on top of it an equivalence check of two netlists on seeded random
// inputs.
//
// Start here: SIMULATOR::create builds the model once (sim_build.cpp: the
// atoms become operations, levelised into one topological order; a
// combinational loop is refused, naming its atoms); sim_step.cpp evaluates
// and clocks it; sim_equivalence.cpp compares two netlists.
//
// What each atom computes:
//   lcell_comb   combout = mask(dataa..dataf); sumout and cout as
//                CDB_LUTMASK::sum and ::carry say, with the carry in on cin
//                (carry chains are ordinary connections cout -> cin)
//   ff           on a rising edge of its clock input (after the input's
//                inversion): a synchronous clear (sclr) loads bool parameter
//                CGA_BOOL_SCLR_VALUE, with or without the enable as
//                CGA_BOOL_SCLR_NEEDS_ENA says; otherwise, while enabled, a
//                synchronous load (sload) takes sdata, else d. aclr (before
//                apreset) forces 0, apreset 1, at any time. Power-up value:
//                CGA_BOOL_POWER_UP_HIGH. With CGA_BOOL_BYPASS the register
//                is a wire from d to q.
//   mac          as cdb/cdb_mac_model.h says (cdb_mac_function, cdb_mac_evaluate):
//                input registers, products, pipeline and output registers,
//                scan-out and observable outputs
//   ram          1024 words of 32 bits from its contents: on a rising edge of
//                clock 0 while enable 0 and portawe are high, word portaaddr
//                takes portadatain; on a rising edge of clock 1 (clock 0 when
//                clock 1 is not driven) while its enable and portbre are high,
//                portbdataout takes word portbaddr as it was before that
//                edge's write; aclr clears the output
//   lutram       the same with 32 words of 2 bits and one clock and enable
//   pads, IO buffers, clock buffers and gates pass their input (an enable
//                input, unconnected = high, gates it); an output buffer's
//                connected output enable is observed as output "<pad>~oe"
//   iopll        each output is a clock of its own, "<pll>~outclk[k]"
// An input that nothing drives reads its port's default (enables, portbre
// and output enables high, everything else low); a tie reads its constant
// and an inversion applies to ties and driven inputs alike.
//
// Clocks: every input pin (or PLL output) from which a clock input is
// reached through IO and clock buffers and gates. step(clock) raises it
// and lowers it again: registers on its rising edge capture first, those
// on its falling edge (an inverted clock input) after; a clock or
// clock-buffer enable gates the edges when it is low just before them.
// Registers clocked from logic capture when their clock input rises in
// the settled state after an edge. Inputs set with set_input never clock
// anything by themselves; asynchronous clears and presets act whenever
// the netlist settles.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "ytl_random.h"

namespace HOST {

struct SIM_MODEL;

class SIMULATOR {
public:
    // The model of a top netlist at power-up, or null with `error` saying
    // why: a combinational loop (naming the atoms on it), an atom or a port
    // use the simulator does not model, two pins of one name.
    static std::unique_ptr<SIMULATOR> create(const CDB_ATOM_NETLIST& netlist, std::string& error);
    ~SIMULATOR();
    SIMULATOR(const SIMULATOR&) = delete;
    SIMULATOR& operator=(const SIMULATOR&) = delete;

    // Names in ascending order: input pins (the clocks among them), output
    // pins (and observed output enables), clocks, registers (a bypassed
    // register is a wire and not among them).
    const std::vector<std::string>& inputs() const;
    const std::vector<std::string>& outputs() const;
    const std::vector<std::string>& clocks() const;
    const std::vector<std::string>& registers() const;
    bool has_input(const std::string& name) const;
    bool has_output(const std::string& name) const;
    bool has_clock(const std::string& name) const;

    // Back to power-up: registers at their power-up values, memories at
    // their contents, inputs low; the error and the reached minterms stay.
    void reset();

    // An input's level (false: no input pin of that name). The bus form
    // sets pins "bus[0]", "bus[1]", ... from the bits of `value` and answers
    // how many it set.
    bool set_input(const std::string& pin, bool value);
    int set_input_bus(const std::string& bus, uint64_t value);
    // By position in inputs(), for callers that drive every pin every cycle
    // (a position out of range is an internal error).
    void set_input_at(size_t index, bool value);

    // One cycle of a clock: up, then down. False when there is no such
    // clock or the run has failed (error() says why).
    bool step(const std::string& clock);
    // Each clock in turn, in the order given.
    bool step(const std::vector<std::string>& clocks);

    // Values in the settled state. An unknown name is an internal error.
    bool output(const std::string& pin);
    // Pins "bus[0]", "bus[1]", ... as the bits of a number (up to 64).
    uint64_t output_bus(const std::string& bus);
    // By position in outputs().
    bool output_at(size_t index);
    bool register_value(const std::string& name);
    bool register_value(const CDB_ATOM_NODE* reg);
    // Sets a register's state (as after a capture); asynchronous controls
    // still act on it when the netlist settles.
    void set_register_value(const std::string& name, bool value);

    // The input vectors a combinational cell's mask was read at since
    // creation (or clear_reached_minterms): bit i = input vector i (dataa
    // is bit 0 of i). An unknown name or atom is an internal error.
    uint64_t reached_minterms(const std::string& lut) const;
    uint64_t reached_minterms(const CDB_ATOM_NODE* lut) const;
    // Every combinational cell's, by name.
    std::map<std::string, uint64_t> all_reached_minterms() const;
    void clear_reached_minterms();

    // A run that cannot go on (asynchronous controls that oscillate, clocks
    // from logic that never settle) fails; every later step answers false.
    bool failed() const;
    const std::string& error() const;

    // Size of the model: combinational operations and their levels.
    size_t num_operations() const;
    size_t num_levels() const;

private:
    explicit SIMULATOR(std::unique_ptr<SIM_MODEL> model);
    std::unique_ptr<SIM_MODEL> m;
};

// ---------------------------------------------------------------------------
// Equivalence of two netlists (before and after an edit): both see the same
// seeded random inputs, N sequences of M cycles each from power-up, and
// every output of the first is compared with the output of the same name
// of the second every cycle.

struct SIM_EQUIV_OPTIONS {
    uint64_t seed = 1;
    int sequences = 8;  // N
    int cycles = 200;   // M per sequence
    int warmup = 0;     // K: cycles of each sequence left uncompared
    // The second netlist's outputs lag by this many cycles: its cycle
    // t + latency is compared with the first's cycle t.
    int latency = 0;
    // Stepped once per cycle in this order; empty = every clock of the
    // first netlist, in name order.
    std::vector<std::string> clocks;
    // Inputs held at a level instead of random ones.
    std::map<std::string, bool> held;
    // Inputs at these levels during the first `reset_cycles` cycles of each
    // sequence (a reset pulse; afterwards they are random or held).
    std::map<std::string, bool> reset;
    int reset_cycles = 0;
};

struct SIM_EQUIV_RESULT {
    bool ran = false;        // both netlists simulated to the end or to a difference
    bool equivalent = false; // ran, and no output differed
    std::string error;       // why it did not run (a netlist the simulator refuses, pins that differ, ...)
    // The first difference.
    std::string output;
    int sequence = -1;
    int cycle = -1;          // the first netlist's cycle (the second's is cycle + latency)
    bool first_value = false;
    bool second_value = false;
    // "equivalent", the difference or the error, for a test's message.
    std::string describe() const;
};

SIM_EQUIV_RESULT sim_check_equivalence(const CDB_ATOM_NETLIST& first, const CDB_ATOM_NETLIST& second,
                                       const SIM_EQUIV_OPTIONS& options);
// The same on two simulators the caller made (their reached minterms then
// tell what the check exercised); both are reset before each sequence.
SIM_EQUIV_RESULT sim_check_equivalence(SIMULATOR& first, SIMULATOR& second, const SIM_EQUIV_OPTIONS& options);

// The check's stimulus, for a test that replays it: the generator of one
// sequence, and the inputs of one cycle of it (every input pin of `sim`
// that is not a stepped clock, in name order, takes its reset level, its
// held level or one random bit).
YTL_RANDOM sim_sequence_random(uint64_t seed, int sequence);
void sim_drive_random_inputs(SIMULATOR& sim, YTL_RANDOM& random, const SIM_EQUIV_OPTIONS& options, int cycle);

} // namespace HOST
