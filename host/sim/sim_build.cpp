// Building the simulator's model of a netlist, once:
//   1. every output term of every atom (black boxes flattened) gets a signal;
//   2. each atom becomes operations (combinational) or a sequential element,
//      its inputs resolved across boundary ports to a signal, a constant or
//      the port's default;
//   3. the operations are levelised (Kahn); what is left lies on or behind a
//      combinational loop, which is refused with the atoms on one cycle;
//   4. every clock input is traced back through buffers to the input pin or
//      PLL output that clocks it, or marked as clocked from logic.
#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include "cdb_atom_factory.h"
#include "cga_interface.h"
#include "sim/sim_model.h"

namespace HOST {

namespace {

// Carries a refusal out of any depth of the build. SIMULATOR::create catches this type alone and
// turns its text into the caller's error string, so other exceptions, such as a failed allocation,
// pass through it.
struct REFUSED : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Tells whether a source reads a fixed value, and leaves *v untouched when it does not. The low
// bit of a source is its inversion, so an inverted SIM_SIG_ZERO gives (false) != (true), which is
// 1.
bool is_constant(SIM_SOURCE s, bool* v)
{
    const uint32_t sig = sim_signal_of(s);
    if (sig != SIM_SIG_ZERO && sig != SIM_SIG_ONE) return false;
    *v = (sig == SIM_SIG_ONE) != ((s & 1u) != 0);
    return true;
}

// Fills the model in a fixed order that build() sets out. The two vectors are sized by the number
// of signals when levelise() and trace_clocks() begin, so new_signal() must not be called after
// that point.
struct BUILDER {
    SIM_MODEL& m;
    std::unordered_map<const CDB_ATOM_OTERM*, uint32_t> signal_of;
    // The operation that computes each signal, or SIM_NONE for constants, free signals and the
    // outputs of registers and memories. It holds indices in creation order until levelise() has
    // sorted the operations, and sorted indices afterwards.
    std::vector<uint32_t> driver_op;  // by signal
    std::vector<uint32_t> free_of;    // by signal: index into m.frees

    explicit BUILDER(SIM_MODEL& model) : m(model) {}

    // Prefixes the reason with the atom's path and kind, so `atom` must be an index into m.atoms,
    // not into the operations or registers.
    [[noreturn]] void refuse(uint32_t atom, const std::string& why)
    {
        throw REFUSED(m.atom_names[atom] + " (" + CDB_ATOM_FACTORY::get_kind_name(m.atoms[atom]) + "): " + why);
    }

    uint32_t new_signal()
    {
        m.value.push_back(0);
        return static_cast<uint32_t>(m.value.size() - 1);
    }

    // A missing output term answers SIM_SIG_SINK, so callers can hand the result to an operation
    // without testing it. levelise() records no driver for the sink, which keeps the unrelated
    // operations that write it from depending on each other.
    uint32_t out_signal(const CDB_ATOM_NODE* a, DB_OUTPUT_PORT_TYPE type, uint16_t index = 0) const
    {
        const CDB_ATOM_OTERM* t = a->get_output_term_by_type(type, index);
        if (!t) return SIM_SIG_SINK;
        auto it = signal_of.find(t);
        return it == signal_of.end() ? SIM_SIG_SINK : it->second;
    }

    // What an input reads: followed across boundary ports to its driver,
    // with every inversion on the way; a tie reads its constant; an input
    // nothing drives reads the port's default (no inversion applies).
    SIM_SOURCE source(const CDB_ATOM_ITERM* t, bool dflt) const
    {
        // The default is built without an inversion, and each path that finds no driver returns it
        // as is, dropping whatever `inv` has gathered. An open enable with default true thus reads
        // 1 even if its terminal is marked inverted.
        const SIM_SOURCE open = sim_source(dflt ? SIM_SIG_ONE : SIM_SIG_ZERO, false);
        if (!t) return open;
        bool inv = t->is_inverted();
        const CDB_ATOM_ITERM* cur = t;
        // Bounds the walk at about a million boundary crossings, so that ports wired in a circle
        // end in a refusal instead of an endless loop.
        for (size_t guard = 0; guard < (size_t(1) << 20); ++guard) {
            // Unlike an open input, a tie does take the inversions met so far: tied to VCC behind
            // one inversion it reads 0.
            if (cur->is_tied()) return sim_source(cur->is_tied_to_vcc() ? SIM_SIG_ONE : SIM_SIG_ZERO, inv);
            const CDB_ATOM_OTERM* src = cur->get_source(CDB_TRAVERSE::LOCAL);
            if (!src) return open;
            if (!src->get_my_node()->is_hierarchical()) {
                auto it = signal_of.find(src);
                // A driver outside the flattened atoms has no entry in signal_of and is treated
                // like an open input.
                return it == signal_of.end() ? open : sim_source(it->second, inv);
            }
            const CDB_ATOM_ITERM* far = cdb_hier_get_equivalent_iterm(src);
            if (!far) return open;
            // Inversions add up by parity: one at the atom's input and one at a boundary port
            // cancel, and a third inverts again.
            inv ^= far->is_inverted();
            cur = far;
        }
        throw REFUSED(t->get_my_node()->get_string_hpath() + ": hierarchy boundaries form a loop");
    }
    SIM_SOURCE input(const CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE type, bool dflt, uint16_t index = 0) const
    {
        return source(a->get_input_term_by_type(type, index), dflt);
    }
    // Whether an input carries a signal (not open, not a constant).
    static bool is_driven(SIM_SOURCE s)
    {
        bool v;
        return !is_constant(s, &v);
    }

    // Appends the inputs to m.srcs as one contiguous run and stores only its start and length.
    // After an operation with 6 inputs, the next one starts at 6. Because the run is found by
    // offset, levelise() can reorder the operations without touching m.srcs.
    uint32_t add_op(SIM_OP_KIND kind, const std::vector<SIM_SOURCE>& in, uint32_t out, uint32_t out2, uint64_t mask,
                    uint32_t atom)
    {
        SIM_OP op;
        op.kind = kind;
        op.in = static_cast<uint32_t>(m.srcs.size());
        op.n_in = static_cast<uint32_t>(in.size());
        op.out = out;
        op.out2 = out2;
        op.mask = mask;
        op.atom = atom;
        m.srcs.insert(m.srcs.end(), in.begin(), in.end());
        m.ops.push_back(op);
        return static_cast<uint32_t>(m.ops.size() - 1);
    }

    // Registers a signal that no operation computes and that is set from outside the netlist: an
    // input pin or a PLL output. The index returned is what input_by_name and a pin's root refer
    // to.
    uint32_t add_free(const std::string& name, uint32_t signal, bool is_pin)
    {
        SIM_FREE f;
        f.name = name;
        f.signal = signal;
        f.is_pin = is_pin;
        m.frees.push_back(f);
        return static_cast<uint32_t>(m.frees.size() - 1);
    }

    // Records one clock input of a sequential element. `element` indexes the table that goes with
    // the role: regs, mac_regs or rams. trace_clocks() later works out from `clock` what steps it.
    void add_pin(SIM_PIN_ROLE role, uint32_t element, SIM_SOURCE clock)
    {
        SIM_PIN p;
        p.role = role;
        p.element = element;
        p.clock = clock;
        m.pins.push_back(p);
    }

    // Output names share one map, so a pad's value and a buffer's "~oe" entry must differ by name
    // as well. Input names live in a separate map, which lets a bidirectional pad appear under the
    // same name in both.
    void add_output(const std::string& name, SIM_SOURCE s, uint32_t atom)
    {
        if (!m.output_by_name.emplace(name, s).second) refuse(atom, "a second output pin named '" + name + "'");
        m.output_names.push_back(name);
    }

    // -----------------------------------------------------------------------
    // Each atom becomes operations and registers.

    void add_atom(uint32_t ai)
    {
        const CDB_ATOM_NODE* a = m.atoms[ai];
        if (a->is_lcell_comb()) return add_lcell(ai, static_cast<const CDB_ATOM_LCELL_COMB*>(a));
        if (a->is_ff()) return add_ff(ai);
        if (a->is_mac()) return add_mac(ai);
        if (a->is_ram() || a->is_lutram()) return add_ram(ai, static_cast<const CDB_ATOM_RAM*>(a));
        if (a->is_io_pad()) return add_pad(ai, static_cast<const CDB_ATOM_IO_PAD*>(a));
        if (a->is_io_ibuf() || a->is_io_obuf()) return add_buffer(ai);
        if (a->is_pll()) {
            // PLL outputs become free signals, since the PLL's own behaviour is not computed here.
            // Outputs without a term are skipped and get no entry in the list of frees.
            for (uint16_t k = 0; k < a->get_output_port_width(DB_OPORT_CLKOUT); ++k) {
                const uint32_t s = out_signal(a, DB_OPORT_CLKOUT, k);
                if (s != SIM_SIG_SINK) add_free(m.atom_names[ai] + "~outclk[" + std::to_string(k) + "]", s, false);
            }
            return;
        }
        const CDB_ATOM_BASIC_TYPE basic = a->get_basic_type();
        if (basic == CDB_BASIC_CLKBUF || basic == CDB_BASIC_CLK_GATE) {
            // The order of the inputs matters: trace_clocks() follows input 0 as the clock and
            // takes input 1 as the gate. An open enable reads 1, so the clock passes.
            add_op(SIM_OP_KIND::AND, {input(a, DB_IPORT_CLK, false), input(a, DB_IPORT_ENA, true)},
                   out_signal(a, DB_OPORT_CLKOUT), 0, 0, ai);
            return;
        }
        // Anything else is only allowed when nothing reads it.
        if (a->has_fanout()) refuse(ai, "this kind of atom is not modelled");
    }

    void add_lcell(uint32_t ai, const CDB_ATOM_LCELL_COMB* l)
    {
        const CDB_ATOM_ITERM* share_in = l->get_input_term_by_type(DB_IPORT_SHAREIN);
        const CDB_ATOM_OTERM* share_out = l->get_output_term_by_type(DB_OPORT_SHAREOUT);
        bool tie_value = false;
        // An unconnected sharein, or one that reads constant 0, adds nothing and is accepted. One
        // that carries a signal or a constant 1 is refused, as is a shareout that something reads.
        if ((share_in && (is_driven(source(share_in, false)) || (is_constant(source(share_in, false), &tie_value) && tie_value))) ||
            (share_out && share_out->has_fanout()))
            refuse(ai, "shared arithmetic (sharein, shareout) is not modelled");
        std::vector<SIM_SOURCE> in;
        // Takes the data inputs in port order from DATAA, so bit k of the address into the mask is
        // input k. This relies on the data port types being consecutive values.
        for (int k = 0; k < CDB_LUTMASK::max_num_inputs; ++k)
            in.push_back(input(l, static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k), false));
        // The LUT operation is made even if nothing reads its output, which goes to the sink then,
        // so that each such cell has an entry in lut_op. The index stored there is provisional
        // until levelise() renumbers it.
        const uint32_t op = add_op(SIM_OP_KIND::LUT, in, out_signal(l, DB_OPORT_COMBOUT), 0, l->get_lutmask().bits, ai);
        m.lut_op[l] = op;
        const CDB_ATOM_OTERM* sum = l->get_output_term_by_type(DB_OPORT_SUMOUT);
        const CDB_ATOM_OTERM* cout = l->get_output_term_by_type(DB_OPORT_COUT);
        // The sum and carry are costly to keep for plain logic, so the second operation exists
        // only if one of them is read. One cell can therefore own two operations with the same
        // atom index.
        if ((sum && sum->has_fanout()) || (cout && cout->has_fanout())) {
            // The carry input takes the place of the last data input, so the arithmetic operation
            // has as many inputs as the LUT one and uses the same mask.
            in.pop_back();
            in.push_back(input(l, DB_IPORT_CIN, false));
            add_op(SIM_OP_KIND::ARITH, in, out_signal(l, DB_OPORT_SUMOUT), out_signal(l, DB_OPORT_COUT),
                   l->get_lutmask().bits, ai);
        }
    }

    void add_ff(uint32_t ai)
    {
        const CDB_ATOM_NODE* a = m.atoms[ai];
        const CGA_INTERFACE* cga = cga_current_interface();
        bool bypass = false;
        cga->get_bool_data(a, CGA_BOOL_BYPASS, &bypass);
        // A bypassed register holds no state: it becomes a buffer from D to Q, takes part in
        // levelising and loop detection, and gets no register name and no clock pin.
        if (bypass) {
            add_op(SIM_OP_KIND::BUF, {input(a, DB_IPORT_D, false)}, out_signal(a, DB_OPORT_Q), 0, 0, ai);
            return;
        }
        SIM_REG r;
        r.q = out_signal(a, DB_OPORT_Q);
        if (r.q == SIM_SIG_SINK) r.q = new_signal(); // a register nothing reads still has a state
        r.d = input(a, DB_IPORT_D, false);
        // The defaults give an unconnected control its inactive value: the enable reads 1, while
        // the clears, preset and load read 0.
        r.ena = input(a, DB_IPORT_ENA, true);
        r.sclr = input(a, DB_IPORT_SCLR, false);
        r.sload = input(a, DB_IPORT_SLOAD, false);
        r.sdata = input(a, DB_IPORT_SDATA, false);
        r.aclr = input(a, DB_IPORT_ACLR, false);
        r.apreset = input(a, DB_IPORT_APRESET, false);
        r.sclr_value = r.sclr_needs_ena = r.power_up = false;
        cga->get_bool_data(a, CGA_BOOL_SCLR_VALUE, &r.sclr_value);
        cga->get_bool_data(a, CGA_BOOL_SCLR_NEEDS_ENA, &r.sclr_needs_ena);
        cga->get_bool_data(a, CGA_BOOL_POWER_UP_HIGH, &r.power_up);
        bool v;
        // False only if both the clear and the preset are constant 0. A clear stuck at 1 still
        // counts as asynchronous, because it acts on the state without a clock edge.
        r.has_async = !(is_constant(r.aclr, &v) && !v) || !(is_constant(r.apreset, &v) && !v);
        r.atom = ai;
        // The index is taken before the push, and the same number goes into async_regs,
        // reg_by_name, reg_by_atom and the clock pin. m.regs must not be reordered afterwards.
        const uint32_t index = static_cast<uint32_t>(m.regs.size());
        if (r.has_async) m.async_regs.push_back(index);
        m.regs.push_back(r);
        if (!m.reg_by_name.emplace(m.atom_names[ai], index).second) refuse(ai, "a second register of this name");
        m.reg_by_atom[a] = index;
        m.register_names.push_back(m.atom_names[ai]);
        add_pin(SIM_PIN_ROLE::REG, index, input(a, DB_IPORT_CLK, false));
    }

    // A multiply block: its input registers, one MAC operation for the
    // products and the scan-out, buffers for the observable outputs, and its
    // pipeline and output registers (cdb_mac_model.h).
    void add_mac(uint32_t ai)
    {
        const CDB_ATOM_NODE* a = m.atoms[ai];
        SIM_MAC mac;
        std::string why;
        if (!cdb_mac_function(a, mac.function, why)) refuse(ai, why);
        const CDB_MAC_FUNCTION& f = mac.function;
        const SIM_SOURCE no_clear = sim_source(SIM_SIG_ZERO, false);
        const bool sync = f.clear == CDB_MAC_CLEAR_SYNC;
        // Clear terminal 0 serves the input registers and terminal 1 the pipeline and output
        // registers. A block without a clear gets constant 0, which keeps its registers off the
        // asynchronous list.
        auto clear_of = [&](int term) { return f.clear == CDB_MAC_CLEAR_NONE ? no_clear : input(a, DB_IPORT_ACLR, false, term); };
        for (int k = 0; k < f.multipliers; ++k) {
            const CDB_MAC_MULTIPLIER& u = f.mult[k];
            for (int o = 0; o < CDB_MAC_NUM_OPERANDS; ++o) {
                const CDB_MAC_OPERAND& op = u.operand[o];
                std::vector<SIM_SOURCE> bits;
                // This reads the first multiplier's Y after its own input register, so multiplier
                // 0 must be handled before multiplier 1. A register of this operand's own stage is
                // then added on top.
                if (o == CDB_MAC_Y && u.y_from_first) {
                    bits = mac.operand[0][CDB_MAC_Y];
                } else {
                    for (uint32_t b = 0; b < op.width; ++b)
                        bits.push_back(input(a, op.port, false, static_cast<uint16_t>(b)));
                }
                if (op.stage.registered() && !bits.empty()) bits = add_mac_reg(ai, bits, op.stage, clear_of(0), sync);
                mac.operand[k][o] = bits;
                // What the observable output of the multiplier's own input carries.
                const DB_OUTPUT_PORT_TYPE obs = static_cast<DB_OUTPUT_PORT_TYPE>(u.input[o] + DB_MAC_OBSERVABLE_OFFSET);
                for (size_t b = 0; b < bits.size(); ++b) {
                    const uint32_t sig = out_signal(a, obs, static_cast<uint16_t>(b));
                    if (sig != SIM_SIG_SINK) add_op(SIM_OP_KIND::BUF, {bits[b]}, sig, 0, 0, ai);
                }
            }
        }
        // Products through the pipeline stages and the output register to
        // the results.
        std::vector<CDB_MAC_STAGE> stages = f.pipeline;
        // The output register is treated as one more stage at the end, so the loop below needs no
        // separate case for it.
        if (f.output.registered()) stages.push_back(f.output);
        for (int k = 0; k < f.multipliers; ++k) {
            const DB_OUTPUT_PORT_TYPE port = f.mult[k].result;
            const uint16_t n = a->get_output_port_width(port);
            std::vector<uint32_t> finals;
            for (uint16_t b = 0; b < n; ++b) finals.push_back(out_signal(a, port, b));
            // With no registers on the way, the MAC operation drives the port's signals directly,
            // and anything reading them depends on it combinationally.
            if (stages.empty()) {
                mac.result[k] = finals;
                continue;
            }
            // With registers, the products go to fresh signals, and only the last stage writes the
            // port. Two pipeline stages and an output register make three banks: the first two get
            // new signals, the third gets `finals`. The port's signals then have no driving
            // operation, which is what cuts combinational paths there.
            for (uint16_t b = 0; b < n; ++b) mac.result[k].push_back(new_signal());
            std::vector<SIM_SOURCE> d;
            for (uint32_t sig : mac.result[k]) d.push_back(sim_source(sig, false));
            for (size_t s = 0; s < stages.size(); ++s)
                d = add_mac_reg(ai, d, stages[s], clear_of(1), sync, s + 1 == stages.size() ? &finals : nullptr);
        }
        for (uint16_t b = 0; b < a->get_output_port_width(DB_OPORT_SCANOUT); ++b)
            mac.scanout.push_back(out_signal(a, DB_OPORT_SCANOUT, b));
        mac.atom = ai;
        // The operands of both multipliers are listed so that levelise() sees what the operation
        // waits for. A multiplier not in use contributes empty lists.
        std::vector<SIM_SOURCE> in;
        for (int k = 0; k < 2; ++k)
            for (int o = 0; o < CDB_MAC_NUM_OPERANDS; ++o)
                in.insert(in.end(), mac.operand[k][o].begin(), mac.operand[k][o].end());
        const uint32_t index = static_cast<uint32_t>(m.macs.size());
        m.macs.push_back(std::move(mac));
        // For this kind out2 is an index into m.macs rather than a signal, and out is unused. Code
        // that walks the outputs of operations must test for MAC first, as levelise() does.
        add_op(SIM_OP_KIND::MAC, in, 0, index, 0, ai);
    }

    // A register of a block on `d`; answers what it holds (its outputs, or
    // `q` when given).
    std::vector<SIM_SOURCE> add_mac_reg(uint32_t ai, const std::vector<SIM_SOURCE>& d, const CDB_MAC_STAGE& stage,
                                        SIM_SOURCE clear, bool sync_clear, const std::vector<uint32_t>* q = nullptr)
    {
        const CDB_ATOM_NODE* a = m.atoms[ai];
        SIM_MAC_REG r;
        r.d = d;
        if (q) {
            r.q = *q;
        } else {
            for (size_t b = 0; b < d.size(); ++b) r.q.push_back(new_signal());
        }
        // A negative enable terminal means the stage has no enable and is clocked on each edge.
        r.ena = stage.enable_term >= 0 ? input(a, DB_IPORT_ENA, true, static_cast<uint16_t>(stage.enable_term))
                                       : sim_source(SIM_SIG_ONE, false);
        r.clear = clear;
        r.sync_clear = sync_clear;
        r.atom = ai;
        const uint32_t index = static_cast<uint32_t>(m.mac_regs.size());
        bool v;
        // Only a clear that acts without a clock edge, and is not constant 0, puts the bank on the
        // asynchronous list.
        if (!r.sync_clear && !(is_constant(clear, &v) && !v)) m.async_mac_regs.push_back(index);
        // The outputs are copied out before `r` is moved into the model, since its q is no longer
        // usable after that. Feeding them to the next call is how add_mac() chains its stages.
        std::vector<SIM_SOURCE> out;
        for (uint32_t sig : r.q) out.push_back(sim_source(sig, false));
        m.mac_regs.push_back(std::move(r));
        add_pin(SIM_PIN_ROLE::MAC, index, input(a, DB_IPORT_CLK, false, static_cast<uint16_t>(stage.clock_term)));
        return out;
    }

    void add_ram(uint32_t ai, const CDB_ATOM_RAM* a)
    {
        SIM_RAM r;
        const bool lut = a->is_lutram();
        r.words = lut ? 32 : 1024;
        r.width = lut ? 2 : 32;
        // Contents longer than the block are refused rather than cut off. Shorter ones leave the
        // remaining words at 0.
        if (a->get_contents().size() > r.words)
            refuse(ai, std::to_string(a->get_contents().size()) + " words of contents; the block holds " +
                           std::to_string(r.words));
        r.contents.assign(r.words, 0);
        // The shift is done in 64 bits because a width of 32 would overflow a 32-bit one. For the
        // LUT RAM, width 2 gives the mask 3.
        const uint64_t mask = (uint64_t(1) << r.width) - 1;
        for (size_t k = 0; k < a->get_contents().size(); ++k) r.contents[k] = a->get_contents()[k] & mask;
        // `memory` starts as a copy, so the initial contents stay available separately from the
        // working words.
        r.memory = r.contents;
        // The address widths match the word counts: 5 bits reach 32 words and 10 bits reach 1024.
        const uint16_t abits = lut ? 5 : 10;
        for (uint16_t k = 0; k < r.width; ++k) {
            r.wdata.push_back(input(a, DB_IPORT_PORTADATAIN, false, k));
            r.rdata.push_back(out_signal(a, DB_OPORT_DATAOUT, k));
        }
        for (uint16_t k = 0; k < abits; ++k) {
            r.waddr.push_back(input(a, DB_IPORT_PORTAADDR, false, k));
            r.raddr.push_back(input(a, DB_IPORT_PORTBADDR, false, k));
        }
        r.write_ena = input(a, DB_IPORT_ENA, true, 0);
        r.write_we = input(a, DB_IPORT_PORTAWE, false);
        r.read_re = input(a, DB_IPORT_PORTBRE, true);
        r.aclr = lut ? sim_source(SIM_SIG_ZERO, false) : input(a, DB_IPORT_ACLR, false);
        const SIM_SOURCE clk0 = input(a, DB_IPORT_CLK, false, 0);
        const SIM_SOURCE clk1 = lut ? clk0 : input(a, DB_IPORT_CLK, false, 1);
        // The read port has a clock of its own only if clock terminal 1 carries a signal.
        // Otherwise, and for a LUT RAM in any case, it steps on clock 0 and shares the write
        // port's enable.
        const bool own_read_clock = !lut && is_driven(clk1);
        r.read_ena = own_read_clock ? input(a, DB_IPORT_ENA, true, 1) : r.write_ena;
        r.atom = ai;
        const uint32_t index = static_cast<uint32_t>(m.rams.size());
        m.rams.push_back(std::move(r));
        // One memory gives two pins with the same element index, told apart by role, so each port
        // can be traced to a different clock, edge or gate.
        add_pin(SIM_PIN_ROLE::RAM_WRITE, index, clk0);
        add_pin(SIM_PIN_ROLE::RAM_READ, index, own_read_clock ? clk1 : clk0);
    }

    void add_pad(uint32_t ai, const CDB_ATOM_IO_PAD* p)
    {
        const std::string& name = m.atom_names[ai];
        if (p->is_input() || p->is_bidir()) {
            uint32_t s = out_signal(p, DB_OPORT_PADOUT);
            // An input pin that nothing reads still gets a signal of its own. Writing it to the
            // shared sink would make several such pins overlap.
            if (s == SIM_SIG_SINK) s = new_signal();
            if (m.input_by_name.count(name)) refuse(ai, "a second input pin named '" + name + "'");
            // Duplicates are ruled out on the line above, so this assignment cannot replace an
            // earlier pin.
            m.input_by_name[name] = add_free(name, s, true);
            m.input_names.push_back(name);
        }
        if (p->is_output() || p->is_bidir()) add_output(name, input(p, DB_IPORT_D, false), ai);
    }

    void add_buffer(uint32_t ai)
    {
        const CDB_ATOM_NODE* a = m.atoms[ai];
        const uint32_t out = out_signal(a, DB_OPORT_DATAOUT);
        add_op(SIM_OP_KIND::BUF, {input(a, DB_IPORT_I, false)}, out, 0, 0, ai);
        if (!a->is_io_obuf()) return;
        const SIM_SOURCE oe = input(a, DB_IPORT_OE, true);
        // A constant output enable adds no observable output. Only one that carries a signal is
        // published under the "~oe" name.
        if (!is_driven(oe)) return;
        // Named after the pad the buffer drives.
        std::string name = m.atom_names[ai];
        // The first pad found among the flattened sinks gives the name. If there is none, the
        // buffer's own path stays.
        if (const CDB_ATOM_OTERM* o = a->get_output_term_by_type(DB_OPORT_DATAOUT))
            for (const CDB_ATOM_ITERM* sink : o->cfanout(CDB_TRAVERSE::FLATTEN))
                if (sink->get_my_node()->is_io_pad()) {
                    name = sink->get_my_node()->get_string_hpath();
                    break;
                }
        add_output(name + "~oe", oe, ai);
    }

    // -----------------------------------------------------------------------
    // Operations ordered into levels.

    void levelise()
    {
        const size_t n = m.ops.size();
        driver_op.assign(m.value.size(), SIM_NONE);
        auto drive = [&](uint32_t sig, uint32_t op) {
            if (sig != SIM_SIG_SINK && sig < driver_op.size()) driver_op[sig] = op;
        };
        for (uint32_t i = 0; i < n; ++i) {
            const SIM_OP& op = m.ops[i];
            if (op.kind == SIM_OP_KIND::MAC) {
                const SIM_MAC& mac = m.macs[op.out2];
                for (const std::vector<uint32_t>* v : {&mac.result[0], &mac.result[1], &mac.scanout})
                    for (uint32_t s : *v) drive(s, i);
            } else {
                drive(op.out, i);
                if (op.kind == SIM_OP_KIND::ARITH) drive(op.out2, i);
            }
        }
        std::vector<std::vector<uint32_t>> fanout(n);
        std::vector<uint32_t> pending(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const SIM_OP& op = m.ops[i];
            for (uint32_t k = 0; k < op.n_in; ++k) {
                const uint32_t d = driver_op[sim_signal_of(m.srcs[op.in + k])];
                if (d == SIM_NONE) continue;
                fanout[d].push_back(i);
                ++pending[i];
            }
        }
        std::vector<uint32_t> level(n, 0), order, frontier;
        for (uint32_t i = 0; i < n; ++i)
            if (pending[i] == 0) frontier.push_back(i);
        uint32_t depth = 0;
        while (!frontier.empty()) {
            std::vector<uint32_t> next;
            for (uint32_t i : frontier) {
                level[i] = depth;
                order.push_back(i);
                for (uint32_t f : fanout[i])
                    if (--pending[f] == 0) next.push_back(f);
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            frontier.swap(next);
            m.level_end.push_back(static_cast<uint32_t>(order.size()));
            ++depth;
        }
        if (order.size() != n) report_loop(pending);

        std::vector<uint32_t> new_index(n);
        std::vector<SIM_OP> sorted;
        sorted.reserve(n);
        for (uint32_t k = 0; k < n; ++k) {
            new_index[order[k]] = k;
            sorted.push_back(m.ops[order[k]]);
        }
        m.ops.swap(sorted);
        for (auto& e : m.lut_op) e.second = new_index[e.second];
        for (uint32_t& d : driver_op)
            if (d != SIM_NONE) d = new_index[d];
        m.reached.assign(n, 0);

        // Who reads each signal, for the evaluation of changed operations.
        std::vector<std::vector<uint32_t>> readers(m.value.size());
        for (uint32_t i = 0; i < n; ++i) {
            const SIM_OP& op = m.ops[i];
            for (uint32_t k = 0; k < op.n_in; ++k) {
                std::vector<uint32_t>& r = readers[sim_signal_of(m.srcs[op.in + k])];
                if (r.empty() || r.back() != i) r.push_back(i);
            }
        }
        m.fanout_begin.assign(1, 0);
        for (const std::vector<uint32_t>& r : readers) {
            m.fanout_ops.insert(m.fanout_ops.end(), r.begin(), r.end());
            m.fanout_begin.push_back(static_cast<uint32_t>(m.fanout_ops.size()));
        }
        m.pending.assign(n, 1);
    }

    // Every operation left over waits on another one left over: walking
    // back along those finds a cycle.
    [[noreturn]] void report_loop(const std::vector<uint32_t>& pending)
    {
        uint32_t start = 0;
        while (pending[start] == 0) ++start;
        std::vector<uint32_t> walk;
        std::vector<int> seen(m.ops.size(), -1);
        uint32_t cur = start;
        while (seen[cur] < 0) {
            seen[cur] = static_cast<int>(walk.size());
            walk.push_back(cur);
            const SIM_OP& op = m.ops[cur];
            uint32_t next = SIM_NONE;
            for (uint32_t k = 0; k < op.n_in && next == SIM_NONE; ++k) {
                const uint32_t d = driver_op[sim_signal_of(m.srcs[op.in + k])];
                if (d != SIM_NONE && pending[d] != 0) next = d;
            }
            cur = next; // never SIM_NONE: a waiting operation has a waiting driver
        }
        // The cycle runs against the signal flow: print it along the flow.
        std::vector<uint32_t> cycle(walk.begin() + seen[cur], walk.end());
        std::reverse(cycle.begin(), cycle.end());
        std::string text = "combinational loop: ";
        for (uint32_t op : cycle) text += m.atom_names[m.ops[op].atom] + " -> ";
        text += m.atom_names[m.ops[cycle.front()].atom];
        throw REFUSED(text);
    }

    // -----------------------------------------------------------------------
    // Clocks and the registers each one steps.

    void trace_clocks()
    {
        free_of.assign(m.value.size(), SIM_NONE);
        for (uint32_t f = 0; f < m.frees.size(); ++f) free_of[m.frees[f].signal] = f;
        std::vector<bool> clock_path(m.ops.size(), false);
        for (uint32_t p = 0; p < m.pins.size(); ++p) {
            SIM_PIN& pin = m.pins[p];
            SIM_SOURCE s = pin.clock;
            std::vector<uint32_t> path;
            bool never = false, dynamic = false;
            for (size_t guard = 0;; ++guard) {
                const uint32_t sig = sim_signal_of(s);
                bool v;
                if (is_constant(s, &v) || guard > m.ops.size()) {
                    never = true;
                    break;
                }
                if (free_of[sig] != SIM_NONE) {
                    pin.root = free_of[sig];
                    pin.falling = (s & 1u) != 0;
                    break;
                }
                const uint32_t d = driver_op[sig];
                if (d == SIM_NONE || (m.ops[d].kind != SIM_OP_KIND::BUF && m.ops[d].kind != SIM_OP_KIND::AND)) {
                    dynamic = true;
                    break;
                }
                const SIM_OP& op = m.ops[d];
                path.push_back(d);
                if (op.kind == SIM_OP_KIND::AND) {
                    const SIM_SOURCE gate = m.srcs[op.in + 1];
                    if (is_constant(gate, &v)) {
                        if (!v) {
                            never = true;
                            break;
                        }
                    } else {
                        pin.gates.push_back(gate);
                    }
                }
                s = m.srcs[op.in] ^ (s & 1u);
            }
            if (never) continue;
            if (dynamic) {
                pin.root = SIM_NONE;
                pin.gates.clear();
                m.dynamic_pins.push_back(p);
                continue;
            }
            for (uint32_t d : path) clock_path[d] = true;
            SIM_FREE& f = m.frees[pin.root];
            if (pin.role == SIM_PIN_ROLE::REG && pin.gates.empty())
                (pin.falling ? f.falling_regs : f.rising_regs).push_back(pin.element);
            else
                (pin.falling ? f.falling : f.rising).push_back(p);
        }
        mark_clocks_reaching_logic(clock_path);
        for (const SIM_FREE& f : m.frees)
            if (!f.rising.empty() || !f.falling.empty() || !f.rising_regs.empty() || !f.falling_regs.empty())
                m.clock_names.push_back(f.name);
        for (uint32_t f = 0; f < m.frees.size(); ++f)
            m.clock_by_name[m.frees[f].name] = f;
    }

    // A clock that only reaches clock pins need not settle the netlist when
    // it falls with no register on that edge.
    void mark_clocks_reaching_logic(const std::vector<bool>& clock_path)
    {
        std::vector<bool> read(m.value.size(), false);
        auto mark = [&](SIM_SOURCE s) { read[sim_signal_of(s)] = true; };
        std::vector<std::vector<uint32_t>> path_from(m.value.size());
        for (uint32_t i = 0; i < m.ops.size(); ++i) {
            const SIM_OP& op = m.ops[i];
            if (clock_path[i]) {
                path_from[sim_signal_of(m.srcs[op.in])].push_back(i);
                for (uint32_t k = 1; k < op.n_in; ++k) mark(m.srcs[op.in + k]);
                continue;
            }
            for (uint32_t k = 0; k < op.n_in; ++k) mark(m.srcs[op.in + k]);
        }
        for (const SIM_REG& r : m.regs)
            for (SIM_SOURCE s : {r.d, r.ena, r.sclr, r.sload, r.sdata, r.aclr, r.apreset}) mark(s);
        for (const SIM_RAM& r : m.rams) {
            for (SIM_SOURCE s : {r.write_ena, r.write_we, r.read_ena, r.read_re, r.aclr}) mark(s);
            for (const auto* v : {&r.wdata, &r.waddr, &r.raddr})
                for (SIM_SOURCE s : *v) mark(s);
        }
        for (const SIM_MAC_REG& r : m.mac_regs) {
            for (SIM_SOURCE s : r.d) mark(s);
            mark(r.ena);
            mark(r.clear);
        }
        for (const auto& o : m.output_by_name) mark(o.second);
        for (const SIM_PIN& p : m.pins) {
            for (SIM_SOURCE g : p.gates) mark(g);
            if (p.root == SIM_NONE) mark(p.clock);
        }
        for (SIM_FREE& f : m.frees) {
            std::vector<uint32_t> todo{f.signal};
            std::unordered_set<uint32_t> seen{f.signal};
            while (!todo.empty() && !f.reaches_logic) {
                const uint32_t sig = todo.back();
                todo.pop_back();
                if (read[sig]) f.reaches_logic = true;
                for (uint32_t op : path_from[sig]) {
                    const SIM_OP& o = m.ops[op];
                    if (seen.insert(o.out).second) todo.push_back(o.out);
                }
            }
        }
    }

    void build(const CDB_ATOM_NETLIST& netlist)
    {
        if (netlist.get_owner() != nullptr) throw REFUSED("the simulator takes a top netlist, not a child netlist");
        m.value.assign(3, 0);
        m.value[SIM_SIG_ONE] = 1;
        for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            if (a->is_hierarchical()) continue;
            m.atoms.push_back(a);
            m.atom_names.push_back(a->get_string_hpath());
            for (const CDB_ATOM_OTERM* o : a->coterms()) signal_of[o] = new_signal();
        }
        for (uint32_t ai = 0; ai < m.atoms.size(); ++ai) add_atom(ai);
        levelise();
        for (const auto& e : m.lut_op) m.lut_by_name[m.atom_names[m.ops[e.second].atom]] = e.second;
        trace_clocks();
        std::sort(m.input_names.begin(), m.input_names.end());
        std::sort(m.output_names.begin(), m.output_names.end());
        std::sort(m.clock_names.begin(), m.clock_names.end());
        std::sort(m.register_names.begin(), m.register_names.end());
        for (const std::string& name : m.input_names) m.input_free.push_back(m.input_by_name.at(name));
        for (const std::string& name : m.output_names) m.output_source.push_back(m.output_by_name.at(name));
    }
};

} // namespace

std::unique_ptr<SIMULATOR> SIMULATOR::create(const CDB_ATOM_NETLIST& netlist, std::string& error)
{
    auto model = std::make_unique<SIM_MODEL>();
    try {
        BUILDER(*model).build(netlist);
    } catch (const REFUSED& e) {
        error = e.what();
        return nullptr;
    }
    std::unique_ptr<SIMULATOR> sim(new SIMULATOR(std::move(model)));
    sim->reset();
    return sim;
}

} // namespace HOST
