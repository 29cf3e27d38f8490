// Running the simulator's model: evaluating the levelised operations,
// settling asynchronous controls, and clocking.
//
// A step of a clock is two half steps (up, then down). Each half step
// first works out what every element clocked on that edge captures, from
// the settled state before the edge, then applies all of it at once (so
// register chains shift by one and a memory read sees the word before the
// same edge's write), settles, and lets registers clocked from logic
// capture while their clock inputs rise.
#include <algorithm>
#include "msg_internal_error.h"
#include "sim/sim_model.h"

namespace HOST {

namespace {

// Rounds of asynchronous controls, or of registers clocked from logic,
// after which the netlist is taken not to settle.
constexpr int SETTLE_LIMIT = 1000;

using CAPTURE = SIM_CAPTURE;

// Packs the operands into a word, the first in bit 0, with each inversion applied by `read`:
// operands reading 1, 0, 1 give 5. The list may hold at most 64 entries, the width of the word; an
// empty one gives 0.
uint64_t read_bits(const SIM_MODEL& m, const std::vector<SIM_SOURCE>& bits)
{
    uint64_t v = 0;
    for (size_t k = 0; k < bits.size(); ++k)
        if (m.read(bits[k])) v |= uint64_t(1) << k;
    return v;
}

// Each bit goes through `write`, so only the signals that really change mark their readers for
// evaluation.
void write_bits(SIM_MODEL& m, const std::vector<uint32_t>& signals, uint64_t v)
{
    for (size_t k = 0; k < signals.size(); ++k) m.write(signals[k], static_cast<uint8_t>((v >> k) & 1u));
}

// One pass in topological order over the operations whose inputs changed;
// an operation whose output changes marks the operations reading it, which
// come later in the order.
void evaluate(SIM_MODEL& m)
{
    // These raw pointers hold during the pass because nothing in it resizes the vectors.
    uint8_t* v = m.value.data();
    uint8_t* pending = m.pending.data();
    const SIM_SOURCE* srcs = m.srcs.data();
    auto rd = [v](SIM_SOURCE s) -> unsigned { return v[s >> 1] ^ (s & 1u); };
    // Does the work of `SIM_MODEL::write` without raising any_pending: the readers it marks lie
    // further on in this same pass, which clears the flag at its end.
    auto set = [&m, v](uint32_t sig, unsigned val) {
        if (v[sig] == val) return;
        v[sig] = static_cast<uint8_t>(val);
        for (uint32_t k = m.fanout_begin[sig]; k < m.fanout_begin[sig + 1]; ++k) m.pending[m.fanout_ops[k]] = 1;
    };
    const size_t n = m.ops.size();
    for (size_t i = 0; i < n; ++i) {
        if (!pending[i]) continue;
        pending[i] = 0;
        const SIM_OP& op = m.ops[i];
        const SIM_SOURCE* in = srcs + op.in;
        switch (op.kind) {
        case SIM_OP_KIND::LUT: {
            // The inputs form the position in the mask, in[0] being the lowest bit. With in[0] and
            // in[2] high and the others low, idx is 5 and the output is bit 5 of the mask.
            const unsigned idx = rd(in[0]) | (rd(in[1]) << 1) | (rd(in[2]) << 2) | (rd(in[3]) << 3) |
                                 (rd(in[4]) << 4) | (rd(in[5]) << 5);
            // Recorded at every evaluation, even when the output stays the same, so patterns that
            // appear only between two rounds of settling count as reached too.
            m.reached[i] |= uint64_t(1) << idx;
            set(op.out, static_cast<unsigned>((op.mask >> idx) & 1u));
            break;
        }
        case SIM_OP_KIND::ARITH: {
            const unsigned idx = rd(in[0]) | (rd(in[1]) << 1) | (rd(in[2]) << 2) | (rd(in[3]) << 3) | (rd(in[4]) << 4);
            const CDB_LUTMASK mask(op.mask);
            // The carry-in stays out of the index: in[0] to in[4] choose the position, and the sum
            // and the carry each combine it with in[5].
            const bool cin = rd(in[5]) != 0;
            set(op.out, mask.sum(idx, cin));
            set(op.out2, mask.carry(idx, cin));
            break;
        }
        case SIM_OP_KIND::BUF: set(op.out, rd(in[0])); break;
        case SIM_OP_KIND::AND: set(op.out, rd(in[0]) & rd(in[1])); break;
        case SIM_OP_KIND::MAC: {
            // One operation covers both multipliers and the scan-out, so a change in any operand
            // bit recomputes the whole block; `set` then passes on only the result bits that
            // differ.
            const SIM_MAC& mac = m.macs[op.out2];
            uint64_t bits[2][CDB_MAC_NUM_OPERANDS];
            for (int k = 0; k < 2; ++k)
                for (int o = 0; o < CDB_MAC_NUM_OPERANDS; ++o) bits[k][o] = read_bits(m, mac.operand[k][o]);
            const CDB_MAC_OUTPUTS r = cdb_mac_evaluate(mac.function, bits);
            for (int k = 0; k < 2; ++k)
                for (size_t b = 0; b < mac.result[k].size(); ++b)
                    set(mac.result[k][b], static_cast<unsigned>((r.result[k] >> b) & 1u));
            for (size_t b = 0; b < mac.scanout.size(); ++b)
                set(mac.scanout[b], static_cast<unsigned>((r.scanout >> b) & 1u));
            break;
        }
        }
    }
    m.any_pending = false;
}

// Asynchronous clears and presets; answers whether a state changed.
bool apply_async(SIM_MODEL& m)
{
    // Every change goes through `m.write`, which marks the readers of the signal, so after a true
    // answer the caller has to evaluate again.
    bool changed = false;
    auto set = [&](uint32_t sig, uint8_t val) {
        if (m.value[sig] == val) return;
        m.write(sig, val);
        changed = true;
    };
    for (uint32_t i : m.async_regs) {
        const SIM_REG& r = m.regs[i];
        // The clear wins when both controls are active.
        if (m.read(r.aclr)) set(r.q, 0);
        else if (m.read(r.apreset)) set(r.q, 1);
    }
    // A memory's clear sets its read outputs to 0; the stored words stay as they are.
    for (const SIM_RAM& r : m.rams)
        if (m.read(r.aclr))
            for (uint32_t s : r.rdata) set(s, 0);
    for (uint32_t i : m.async_mac_regs) {
        const SIM_MAC_REG& r = m.mac_regs[i];
        if (m.read(r.clear))
            for (uint32_t s : r.q) set(s, 0);
    }
    return changed;
}

// Keeps the first failure's message. From then on `step` refuses to run, and `SIMULATOR::reset`
// does not lift the failure.
void fail(SIM_MODEL& m, const std::string& why)
{
    if (m.failed) return;
    m.failed = true;
    m.error = why;
}

// A register's next state on an edge of its clock; staged only when it
// changes.
inline void stage_register(const SIM_MODEL& m, uint32_t index, std::vector<CAPTURE>& out)
{
    const SIM_REG& r = m.regs[index];
    const bool ena = m.read(r.ena);
    bool next;
    // The order of the tests is the priority: synchronous clear, enable, load, data. With sclr
    // high and ena low, the register takes sclr_value if sclr_needs_ena is false and otherwise
    // keeps its state. sclr_value may be 1, which makes the clear a synchronous set.
    if (m.read(r.sclr) && (ena || !r.sclr_needs_ena)) next = r.sclr_value;
    else if (!ena) return;
    else if (m.read(r.sload)) next = m.read(r.sdata);
    else next = m.read(r.d);
    if (static_cast<uint8_t>(next) != m.value[r.q]) out.push_back({SIM_PIN_ROLE::REG, index, next ? 1u : 0u, 0});
}

// What a clock pin's element captures on its edge (nothing when it is not
// enabled), from the settled state before the edge.
void stage(SIM_MODEL& m, const SIM_PIN& pin, std::vector<CAPTURE>& out)
{
    switch (pin.role) {
    case SIM_PIN_ROLE::REG: stage_register(m, pin.element, out); return;
    case SIM_PIN_ROLE::RAM_WRITE: {
        const SIM_RAM& r = m.rams[pin.element];
        if (!m.read(r.write_ena) || !m.read(r.write_we)) return;
        // Data and address are both read now, because another capture of the same edge may change
        // the signals they come from before the write is applied.
        out.push_back({pin.role, pin.element, read_bits(m, r.wdata), static_cast<uint32_t>(read_bits(m, r.waddr))});
        return;
    }
    case SIM_PIN_ROLE::RAM_READ: {
        const SIM_RAM& r = m.rams[pin.element];
        if (!m.read(r.read_ena) || !m.read(r.read_re)) return;
        // The word is fetched while staging, before any write of this edge reaches the memory.
        // Addresses wrap at the depth, so with 10 words address 12 reads word 2; `words` must not
        // be 0.
        out.push_back({pin.role, pin.element, r.memory[read_bits(m, r.raddr) % r.words], 0});
        return;
    }
    case SIM_PIN_ROLE::MAC: {
        const SIM_MAC_REG& r = m.mac_regs[pin.element];
        // The synchronous clear works without the enable. A clear that is not synchronous is left
        // to `apply_async`.
        if (r.sync_clear && m.read(r.clear)) {
            out.push_back({pin.role, pin.element, 0, 0});
            return;
        }
        if (!m.read(r.ena)) return;
        out.push_back({pin.role, pin.element, read_bits(m, r.d), 0});
        return;
    }
    }
}

// The values were all fixed during staging, so the order of the list matters only where two
// captures have the same target: of two writes to one word, the later in the list stays. A memory
// write marks no operation, since logic sees a word only through the read outputs.
void apply_captures(SIM_MODEL& m, const std::vector<CAPTURE>& captures)
{
    for (const CAPTURE& c : captures) {
        switch (c.role) {
        case SIM_PIN_ROLE::REG: m.write(m.regs[c.element].q, static_cast<uint8_t>(c.value)); break;
        case SIM_PIN_ROLE::RAM_WRITE: m.rams[c.element].memory[c.address % m.rams[c.element].words] = c.value; break;
        case SIM_PIN_ROLE::RAM_READ: write_bits(m, m.rams[c.element].rdata, c.value); break;
        case SIM_PIN_ROLE::MAC: write_bits(m, m.mac_regs[c.element].q, c.value); break;
        }
    }
}

// Evaluates until asynchronous controls change nothing more.
void settle_values(SIM_MODEL& m)
{
    for (int round = 0;; ++round) {
        // Evaluation comes first because the asynchronous controls may themselves come from logic.
        // Each change they make can alter that logic again, hence the loop; a register whose
        // output releases its own clear needs a further round, and one that keeps toggling ends at
        // the limit.
        evaluate(m);
        if (m.async_regs.empty() && m.rams.empty() && m.async_mac_regs.empty()) break;
        if (!apply_async(m)) break;
        if (round >= SETTLE_LIMIT) {
            fail(m, "asynchronous clears and presets do not settle");
            break;
        }
    }
}

// Settles; when `clocking`, registers clocked from logic then capture for
// as long as their clock inputs rise.
void settle(SIM_MODEL& m, bool clocking)
{
    settle_values(m);
    if (m.dynamic_pins.empty()) return;
    std::vector<CAPTURE> captures;
    for (int round = 0; !m.failed; ++round) {
        captures.clear();
        for (uint32_t p : m.dynamic_pins) {
            SIM_PIN& pin = m.pins[p];
            // Each pin's level is recorded even when `clocking` is false, so a clock input that is
            // already high before a step is not taken for a rise during it.
            const bool now = m.read(pin.clock);
            if (clocking && now && !pin.last) stage(m, pin, captures);
            pin.last = now;
        }
        // Without `clocking` nothing is ever staged, so the loop ends here in its first round,
        // with the levels brought up to date.
        if (captures.empty()) return;
        if (round >= SETTLE_LIMIT) {
            fail(m, "clock inputs driven by logic do not settle");
            return;
        }
        // All pins are examined before anything is applied, so registers on the same derived clock
        // shift together. In a ripple counter, where one register's output clocks the next, the
        // second register captures one round after the first.
        apply_captures(m, captures);
        settle_values(m);
    }
}

void settle_if_dirty(SIM_MODEL& m)
{
    if (m.any_pending) settle(m, false);
}

// Without registers clocked from logic, the state after an edge settles
// when it is next read (the next edge's staging, an output).
void half_step(SIM_MODEL& m, SIM_FREE& f, bool up)
{
    const std::vector<uint32_t>& pins = up ? f.rising : f.falling;
    const std::vector<uint32_t>& regs = up ? f.rising_regs : f.falling_regs;
    std::vector<CAPTURE>& captures = m.captures;
    captures.clear();
    // Staging must read the settled state before the edge. With nothing clocked on this edge,
    // settling can wait.
    if (!pins.empty() || !regs.empty()) settle_if_dirty(m);
    for (uint32_t r : regs) stage_register(m, r, captures);
    for (uint32_t p : pins) {
        const SIM_PIN& pin = m.pins[p];
        // The gates are read before the clock signal moves, so they have their level from before
        // the edge. One low gate blocks the capture.
        bool open = true;
        for (SIM_SOURCE g : pin.gates) open = open && m.read(g);
        if (open) stage(m, pin, captures);
    }
    // The clock's new level is written only after staging; earlier, logic fed by the clock could
    // already show its new state to the elements being staged.
    if (f.reaches_logic) m.write(f.signal, up ? 1 : 0);
    else m.value[f.signal] = up ? 1 : 0; // nothing but clock pins reads it
    apply_captures(m, captures);
    // Registers clocked from logic cannot wait for the next read: a clock input that is high only
    // between the up and the down half would rise and fall unseen.
    if (!m.dynamic_pins.empty() && m.any_pending) settle(m, true);
}

} // namespace

SIMULATOR::SIMULATOR(std::unique_ptr<SIM_MODEL> model) : m(std::move(model)) {}
SIMULATOR::~SIMULATOR() = default;

const std::vector<std::string>& SIMULATOR::inputs() const { return m->input_names; }
const std::vector<std::string>& SIMULATOR::outputs() const { return m->output_names; }
const std::vector<std::string>& SIMULATOR::clocks() const { return m->clock_names; }
const std::vector<std::string>& SIMULATOR::registers() const { return m->register_names; }
bool SIMULATOR::has_input(const std::string& name) const { return m->input_by_name.count(name) != 0; }
bool SIMULATOR::has_output(const std::string& name) const { return m->output_by_name.count(name) != 0; }
// The search relies on clock_names being sorted. An input pin that is not a clock gives false
// here, though `step` accepts it, as clock_by_name holds pins as well.
bool SIMULATOR::has_clock(const std::string& name) const
{
    return std::binary_search(m->clock_names.begin(), m->clock_names.end(), name);
}
bool SIMULATOR::failed() const { return m->failed; }
const std::string& SIMULATOR::error() const { return m->error; }
size_t SIMULATOR::num_operations() const { return m->ops.size(); }
size_t SIMULATOR::num_levels() const { return m->level_end.size(); }

// The order matters: everything is zeroed first, then the constant one and the registers' power-up
// values are put back. All operations are marked pending, so the next read evaluates the whole
// netlist. The reached minterms are kept and add up over several resets.
void SIMULATOR::reset()
{
    std::fill(m->value.begin(), m->value.end(), 0);
    m->value[SIM_SIG_ONE] = 1;
    for (const SIM_REG& r : m->regs) m->value[r.q] = r.power_up ? 1 : 0;
    for (SIM_RAM& r : m->rams) r.memory = r.contents;
    for (SIM_PIN& p : m->pins) p.last = false;
    std::fill(m->pending.begin(), m->pending.end(), 1);
    m->any_pending = true;
}

bool SIMULATOR::set_input(const std::string& pin, bool value)
{
    auto it = m->input_by_name.find(pin);
    if (it == m->input_by_name.end()) return false;
    // This changes the level and nothing more: registers on static clock pins capture in
    // `half_step` alone, so setting a clock pin here does not clock them.
    m->write(m->frees[it->second].signal, value ? 1 : 0);
    return true;
}

void SIMULATOR::set_input_at(size_t index, bool value)
{
    INTERNAL_CHECK(index < m->input_free.size(), "simulator: no input pin at this position", "HOST");
    m->write(m->frees[m->input_free[index]].signal, value ? 1 : 0);
}

// Bits without a pin are skipped, and the answer is the number of pins set. For a bus with pins
// [0] to [3], the value 0x1A sets 1010, drops bit 4 and returns 4.
int SIMULATOR::set_input_bus(const std::string& bus, uint64_t value)
{
    int n = 0;
    for (int k = 0; k < 64; ++k)
        if (set_input(bus + "[" + std::to_string(k) + "]", ((value >> k) & 1u) != 0)) ++n;
    return n;
}

// An unknown clock also gives false, but leaves `failed` unset and the message unchanged.
bool SIMULATOR::step(const std::string& clock)
{
    if (m->failed) return false;
    auto it = m->clock_by_name.find(clock);
    if (it == m->clock_by_name.end()) return false;
    SIM_FREE& f = m->frees[it->second];
    // `half_step` settles first only if something is clocked on its edge. Settling here records
    // the levels of clock inputs driven by logic, so a rise caused by inputs set before the step
    // is not mistaken for one caused by the clock.
    settle_if_dirty(*m);
    half_step(*m, f, true);
    if (!m->failed) half_step(*m, f, false);
    return !m->failed;
}

// The clocks are stepped one after another, each up and then down, not on a common edge: a
// register on the second clock sees what the first clock has just captured. On a failure, the
// clocks before it have already been stepped.
bool SIMULATOR::step(const std::vector<std::string>& clocks)
{
    for (const std::string& c : clocks)
        if (!step(c)) return false;
    return true;
}

bool SIMULATOR::output(const std::string& pin)
{
    auto it = m->output_by_name.find(pin);
    INTERNAL_CHECK(it != m->output_by_name.end(), "simulator: no output pin of this name", "HOST");
    // Inputs and captures only mark work as pending, so every read has to settle first; this is
    // why reading an output can change the model.
    settle_if_dirty(*m);
    return m->read(it->second);
}

bool SIMULATOR::output_at(size_t index)
{
    INTERNAL_CHECK(index < m->output_source.size(), "simulator: no output pin at this position", "HOST");
    settle_if_dirty(*m);
    return m->read(m->output_source[index]);
}

// Bits without an output pin read as 0.
uint64_t SIMULATOR::output_bus(const std::string& bus)
{
    uint64_t v = 0;
    for (int k = 0; k < 64; ++k) {
        const std::string name = bus + "[" + std::to_string(k) + "]";
        if (has_output(name) && output(name)) v |= uint64_t(1) << k;
    }
    return v;
}

bool SIMULATOR::register_value(const std::string& name)
{
    auto it = m->reg_by_name.find(name);
    INTERNAL_CHECK(it != m->reg_by_name.end(), "simulator: no register of this name", "HOST");
    // Settling is needed even for a stored value, since a pending asynchronous clear or preset may
    // still change it.
    settle_if_dirty(*m);
    return m->value[m->regs[it->second].q] != 0;
}

bool SIMULATOR::register_value(const CDB_ATOM_NODE* reg)
{
    auto it = m->reg_by_atom.find(reg);
    INTERNAL_CHECK(it != m->reg_by_atom.end(), "simulator: the atom is not a register of this netlist", "HOST");
    settle_if_dirty(*m);
    return m->value[m->regs[it->second].q] != 0;
}

void SIMULATOR::set_register_value(const std::string& name, bool value)
{
    auto it = m->reg_by_name.find(name);
    INTERNAL_CHECK(it != m->reg_by_name.end(), "simulator: no register of this name", "HOST");
    // The value holds until the next capture, or until settling finds an active asynchronous clear
    // or preset that overrides it.
    m->write(m->regs[it->second].q, value ? 1 : 0);
}

// Bit i is set once the inputs have formed index i of the mask, so 0x21 means that indices 0 and 5
// were seen. Nothing is settled here: inputs set since the last evaluation do not count yet.
uint64_t SIMULATOR::reached_minterms(const std::string& lut) const
{
    auto it = m->lut_by_name.find(lut);
    INTERNAL_CHECK(it != m->lut_by_name.end(), "simulator: no combinational cell of this name", "HOST");
    return m->reached[it->second];
}

uint64_t SIMULATOR::reached_minterms(const CDB_ATOM_NODE* lut) const
{
    auto it = m->lut_op.find(lut);
    INTERNAL_CHECK(it != m->lut_op.end(), "simulator: the atom is not a combinational cell of this netlist", "HOST");
    return m->reached[it->second];
}

std::map<std::string, uint64_t> SIMULATOR::all_reached_minterms() const
{
    std::map<std::string, uint64_t> all;
    for (const auto& e : m->lut_by_name) all[e.first] = m->reached[e.second];
    return all;
}

// Marks no operation as pending, so a pattern that is still applied is recorded again only when
// its cell is next evaluated.
void SIMULATOR::clear_reached_minterms() { std::fill(m->reached.begin(), m->reached.end(), 0); }

} // namespace HOST
