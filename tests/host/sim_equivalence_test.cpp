// The equivalence check: latency, warm-up and held inputs on small
// netlists, clear errors for netlists it cannot compare, and mutations of
// real designs (a flipped mask bit at a minterm the run reaches, two
// register enables swapped, a wrong multiplier sign), each reported with
// its output, sequence and cycle. Every reported difference is confirmed
// by replaying the check's stimulus on fresh simulators.
#include <algorithm>
#include <set>
#include "sim_fixture.h"

namespace {

using HOST::NETLIST_BUILDER;
using HOST::SIM_EQUIV_OPTIONS;
using HOST::SIM_EQUIV_RESULT;
using SIM_TEST::in;
using SIM_TEST::out;

// Replays the stimulus of sequences 0..r.sequence and checks that the
// outputs agree until the reported cycle and that the reported output
// differs there, with the reported values.
void confirm_difference(const CDB_ATOM_NETLIST& first, const CDB_ATOM_NETLIST& second, const SIM_EQUIV_OPTIONS& options,
                        const SIM_EQUIV_RESULT& r)
{
    ASSERT_TRUE(r.ran) << r.describe();
    ASSERT_FALSE(r.equivalent);
    auto a = SIM_TEST::simulate(first);
    auto b = SIM_TEST::simulate(second);
    ASSERT_TRUE(a && b);
    const std::vector<std::string> clocks = options.clocks.empty() ? a->clocks() : options.clocks;
    for (int seq = 0; seq <= r.sequence; ++seq) {
        a->reset();
        b->reset();
        YTL_RANDOM ra = HOST::sim_sequence_random(options.seed, seq);
        YTL_RANDOM rb = HOST::sim_sequence_random(options.seed, seq);
        std::vector<std::vector<bool>> seen_a, seen_b;
        const int last = seq < r.sequence ? options.cycles - 1 : r.cycle + options.latency;
        for (int cycle = 0; cycle <= last; ++cycle) {
            HOST::sim_drive_random_inputs(*a, ra, options, cycle);
            HOST::sim_drive_random_inputs(*b, rb, options, cycle);
            ASSERT_TRUE(a->step(clocks) && b->step(clocks));
            std::vector<bool> va, vb;
            for (const std::string& o : a->outputs()) {
                va.push_back(a->output(o));
                vb.push_back(b->output(o));
            }
            seen_a.push_back(va);
            seen_b.push_back(vb);
        }
        const int compared_end = seq < r.sequence ? options.cycles - options.latency : r.cycle;
        for (int t = options.warmup; t < compared_end; ++t)
            ASSERT_EQ(seen_a[t], seen_b[t + options.latency]) << "an earlier difference: sequence " << seq << " cycle " << t;
        if (seq < r.sequence) continue;
        const auto& outs = a->outputs();
        const size_t k = std::find(outs.begin(), outs.end(), r.output) - outs.begin();
        ASSERT_LT(k, outs.size());
        EXPECT_EQ(seen_a[r.cycle][k], r.first_value);
        EXPECT_EQ(seen_b[r.cycle + options.latency][k], r.second_value);
        EXPECT_NE(r.first_value, r.second_value);
    }
}

// The output pins a signal reaches through any logic.
std::set<std::string> pins_reached(std::vector<CDB_ATOM_OTERM*> todo)
{
    std::set<std::string> pins;
    std::set<CDB_ATOM_NODE*> seen;
    while (!todo.empty()) {
        CDB_ATOM_OTERM* o = todo.back();
        todo.pop_back();
        for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) {
            CDB_ATOM_NODE* n = t->get_my_node();
            if (!seen.insert(n).second) continue;
            if (n->is_io_pad()) pins.insert(n->get_string_hpath());
            for (CDB_ATOM_OTERM* next : n->oterms()) todo.push_back(next);
        }
    }
    return pins;
}

// ---------------------------------------------------------------------------
// Small netlists

// d -> r1 -> ... -> rN -> q, with r1 powering up at `first_power_up`, and r1
// enabled by pin "en" when `enable`.
std::unique_ptr<CDB_ATOM_NETLIST> shift_register(NETLIST_BUILDER& b, int stages, bool first_power_up = false,
                                                 bool enable = false)
{
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_OTERM* en = b.out(b.input("en"));
    CDB_ATOM_OTERM* s = b.out(b.input("d"));
    for (int k = 1; k <= stages; ++k) {
        CDB_ATOM_FF* r = b.reg("r" + std::to_string(k), s, clk, k == 1 && enable ? en : nullptr);
        if (k == 1) SIM_TEST::set_bool(r, CGA_BOOL_POWER_UP_HIGH, first_power_up);
        s = b.out(r);
    }
    b.output("q", s);
    return b.release();
}

TEST(SimEquivalence, LatencyWarmUpAndHeldInputs)
{
    NETLIST_BUILDER b1, b2, b3, b4;
    auto one = shift_register(b1, 1);
    auto two = shift_register(b2, 2);
    auto two_high = shift_register(b3, 2, true);
    auto enabled = shift_register(b4, 1, false, true);
    SIM_EQUIV_OPTIONS options;
    options.sequences = 4;
    options.cycles = 50;

    EXPECT_TRUE(HOST::sim_check_equivalence(*one, *one->clone(), options).equivalent);

    // One stage more: a difference, unless the second's outputs lag by one.
    SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*one, *two, options);
    EXPECT_EQ(r.output, "q");
    confirm_difference(*one, *two, options, r);
    options.latency = 1;
    EXPECT_TRUE(HOST::sim_check_equivalence(*one, *two, options).equivalent);
    options.latency = 0;

    // A power-up value that shows on the first cycle only.
    r = HOST::sim_check_equivalence(*two, *two_high, options);
    EXPECT_EQ(r.sequence, 0);
    EXPECT_EQ(r.cycle, 0);
    EXPECT_FALSE(r.first_value);
    EXPECT_TRUE(r.second_value);
    confirm_difference(*two, *two_high, options, r);
    options.warmup = 1;
    EXPECT_TRUE(HOST::sim_check_equivalence(*two, *two_high, options).equivalent);
    options.warmup = 0;

    // An enable that random inputs exercise, and the same held high.
    r = HOST::sim_check_equivalence(*one, *enabled, options);
    confirm_difference(*one, *enabled, options, r);
    options.held["en"] = true;
    EXPECT_TRUE(HOST::sim_check_equivalence(*one, *enabled, options).equivalent);
}

TEST(SimEquivalence, NetlistsItCannotCompareAreClearErrors)
{
    NETLIST_BUILDER b1, b2, b3;
    auto plain = shift_register(b1, 1);
    auto extra = shift_register(b2, 1);
    {
        NETLIST_BUILDER more(extra.get(), &b2.names(), nullptr);
        more.output("p", more.out(more.input("x")));
    }
    NETLIST_BUILDER loop_builder;
    CDB_ATOM_LCELL_COMB* l = loop_builder.lut("l", CDB_LUTMASK::buffer());
    loop_builder.connect(loop_builder.out(l), in(l, DB_IPORT_DATAA));
    SIM_EQUIV_OPTIONS options;
    struct CASE {
        const char* what;
        const CDB_ATOM_NETLIST* second;
        SIM_EQUIV_OPTIONS options;
        std::string error;
    };
    SIM_EQUIV_OPTIONS bad_clock, bad_hold, negative;
    bad_clock.clocks = {"nope"};
    bad_hold.held["nope"] = true;
    negative.latency = -1;
    const CASE cases[] = {
        {"other pins", extra.get(), options, "the input pins differ (only in the second: x)"},
        {"a loop", &loop_builder.netlist(), options, "second netlist: combinational loop: l -> l"},
        {"an unknown clock", plain.get(), bad_clock, "first netlist: no clock or input pin named 'nope'"},
        {"an unknown held input", plain.get(), bad_hold, "no input pin named 'nope' to hold"},
        {"a negative latency", plain.get(), negative, "must not be negative"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*plain, *c.second, c.options);
        EXPECT_FALSE(r.ran);
        EXPECT_FALSE(r.equivalent);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// ---------------------------------------------------------------------------
// Mutations of real designs

TEST(SimEquivalence, FlippedMaskBitAtAReachedMintermIsFound)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA d;
    ASSERT_TRUE(SIM_TEST::load("crc32.json", d));
    SIM_EQUIV_OPTIONS options;
    options.seed = 7;
    options.sequences = 4;
    options.cycles = 100;
    // The minterms the check's own stimulus reaches, from a run against an
    // unchanged copy.
    std::unique_ptr<CDB_ATOM_NETLIST> copy = d.netlist->clone();
    auto a = SIM_TEST::simulate(*d.netlist);
    auto b = SIM_TEST::simulate(*copy);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(HOST::sim_check_equivalence(*a, *b, options).equivalent);

    // A cell that feeds a CRC register directly, and its lowest reached minterm.
    CDB_ATOM_LCELL_COMB* cell = nullptr;
    for (CDB_ATOM_NODE* n : copy->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!n->is_lcell_comb()) continue;
        for (CDB_ATOM_ITERM* t : n->get_output_term_by_type(DB_OPORT_COMBOUT)->fanout(CDB_TRAVERSE::FLATTEN))
            if (t->get_my_node()->is_ff() && t->get_port_type() == DB_IPORT_D) cell = static_cast<CDB_ATOM_LCELL_COMB*>(n);
        if (cell) break;
    }
    ASSERT_NE(cell, nullptr);
    const uint64_t reached = b->reached_minterms(cell);
    ASSERT_NE(reached, 0u);
    EXPECT_EQ(reached, a->reached_minterms(cell->get_string_hpath()));
    int minterm = 0;
    while (!((reached >> minterm) & 1u)) ++minterm;
    CDB_ATOM_MUTATOR::set_lutmask(cell, CDB_LUTMASK(cell->get_lutmask().bits ^ (uint64_t(1) << minterm)));

    const SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*d.netlist, *copy, options);
    ASSERT_FALSE(r.equivalent) << r.describe();
    RecordProperty("difference", r.describe());
    EXPECT_EQ(pins_reached({cell->get_output_term_by_type(DB_OPORT_COMBOUT)}).count(r.output), 1u) << r.output;
    confirm_difference(*d.netlist, *copy, options, r);
}

TEST(SimEquivalence, SwappedRegisterEnablesAreFound)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA d;
    ASSERT_TRUE(SIM_TEST::load("picorv32.json", d));
    std::unique_ptr<CDB_ATOM_NETLIST> copy = d.netlist->clone();
    // The registers behind pins mem_addr[2] (loaded on every fetch) and
    // pcpi_rs1[0] (loaded for a coprocessor instruction): swap their enables.
    auto register_of_pin = [&](const std::string& pin) -> CDB_ATOM_NODE* {
        CDB_ATOM_NODE* pad = HOST::cdb_find_atom_by_name(*copy, pin);
        if (!pad) return nullptr;
        CDB_ATOM_NODE* buf = in(pad, DB_IPORT_D)->get_source()->get_my_node();
        CDB_ATOM_NODE* reg = in(buf, DB_IPORT_I)->get_source()->get_my_node();
        return reg->is_ff() ? reg : nullptr;
    };
    std::vector<CDB_ATOM_NODE*> picked = {register_of_pin("mem_addr[2]"), register_of_pin("pcpi_rs1[0]")};
    ASSERT_TRUE(picked[0] && picked[1]);
    ASSERT_NE(in(picked[0], DB_IPORT_ENA)->get_source(), in(picked[1], DB_IPORT_ENA)->get_source());
    CDB_ATOM_ITERM* e0 = in(picked[0], DB_IPORT_ENA);
    CDB_ATOM_ITERM* e1 = in(picked[1], DB_IPORT_ENA);
    CDB_ATOM_OTERM* s0 = e0->get_source();
    const bool i0 = e0->is_inverted();
    CDB_ATOM_MUTATOR::connect(e1->get_source(), e0);
    CDB_ATOM_MUTATOR::set_inverted(e0, e1->is_inverted());
    CDB_ATOM_MUTATOR::connect(s0, e1);
    CDB_ATOM_MUTATOR::set_inverted(e1, i0);

    SIM_EQUIV_OPTIONS options;
    options.sequences = 4;
    options.cycles = 100;
    const SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*d.netlist, *copy, options);
    ASSERT_FALSE(r.equivalent) << r.describe();
    RecordProperty("difference", r.describe());
    EXPECT_EQ(pins_reached({out(picked[0], DB_OPORT_Q), out(picked[1], DB_OPORT_Q)}).count(r.output), 1u) << r.output;
    confirm_difference(*d.netlist, *copy, options, r);
}

TEST(SimEquivalence, WrongMultiplierSignIsFound)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA d;
    ASSERT_TRUE(SIM_TEST::load("mul2.json", d));
    // mul2 repeats each operand's sign bit up to 18 bits; a signed 8-bit
    // operand computes the same.
    std::unique_ptr<CDB_ATOM_NETLIST> narrow = d.netlist->clone();
    CDB_ATOM_NODE* mac = nullptr;
    for (CDB_ATOM_NODE* n : narrow->nodes(CDB_TRAVERSE::FLATTEN))
        if (n->is_mac()) {
            mac = n;
            break;
        }
    ASSERT_NE(mac, nullptr);
    SIM_TEST::set_uint(mac, HOST::cga_mac_input_width(DB_IPORT_MAC_AX), 8);
    SIM_EQUIV_OPTIONS options;
    options.sequences = 2;
    options.cycles = 50;
    EXPECT_TRUE(HOST::sim_check_equivalence(*d.netlist, *narrow, options).equivalent);

    // Read unsigned, a negative 8-bit operand is 256 too large.
    SIM_TEST::set_bool(mac, HOST::cga_mac_input_signed(DB_IPORT_MAC_AX), false);
    const SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*d.netlist, *narrow, options);
    ASSERT_FALSE(r.equivalent) << r.describe();
    RecordProperty("difference", r.describe());
    std::vector<CDB_ATOM_OTERM*> results;
    for (CDB_ATOM_OTERM* o : mac->oterms()) results.push_back(o);
    EXPECT_EQ(pins_reached(results).count(r.output), 1u) << r.output;
    EXPECT_GE(r.cycle, 2) << "three registers lie between the multiplier and the pins";
    confirm_difference(*d.netlist, *narrow, options, r);
}

} // namespace
