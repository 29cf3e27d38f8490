// What the simulator computes, atom kind by atom kind, on small netlists
// whose answers follow from the atoms' definitions: register controls,
// clock edges and their order, LUTs with ties and inversions, carry
// chains, black boxes, memories, multiply blocks and reached minterms.
#include "sim_fixture.h"

namespace {

using HOST::NETLIST_BUILDER;
using SIM_TEST::in;
using SIM_TEST::out;

// ---------------------------------------------------------------------------
// Registers

struct REG_CASE {
    // Rows fill this struct by position, so the field order must match the table's columns. This
    // text goes to SCOPED_TRACE, so a failing row names itself.
    const char* what;
    // Register parameters, written to the atom before the simulator is created from the netlist.
    bool power_up, sclr_value, sclr_needs_ena;
    // Pin levels, driven after the simulator is created and before the optional edge.
    bool d, ena, sclr, sload, sdata, aclr, apreset;
    // Whether clk is stepped once. Rows with 0 read q with no edge, which separates the
    // asynchronous controls from the synchronous ones.
    bool step;
    bool expected;
};

// Each row builds its own register and simulator, so no state carries over between rows. The
// inputs are chosen so that the wanted rule alone explains q: in "clear loads its value, no
// enable" the power-up value, d and ena are all 0, so the expected 1 can come only from the clear
// value.
TEST(SimRegister, ControlsActAsDefined)
{
    const REG_CASE cases[] = {
        // what                                 pu  scv sne   d  ena sclr sld sdt aclr apre step  q
        {"powers up low",                       0,  0,  0,    1, 1,  0,   0,  0,  0,   0,   0,    0},
        {"powers up high",                      1,  0,  0,    0, 1,  0,   0,  0,  0,   0,   0,    1},
        {"captures d while enabled",            0,  0,  0,    1, 1,  0,   0,  0,  0,   0,   1,    1},
        {"holds while disabled",                1,  0,  0,    0, 0,  0,   0,  0,  0,   0,   1,    1},
        {"clear loads its value, no enable",    0,  1,  0,    0, 0,  1,   0,  0,  0,   0,   1,    1},
        {"clear under enable waits for it",     0,  1,  1,    0, 0,  1,   0,  0,  0,   0,   1,    0},
        {"clear under enable, enabled",         1,  0,  1,    1, 1,  1,   0,  0,  0,   0,   1,    0},
        {"clear is synchronous",                0,  1,  0,    0, 1,  1,   0,  0,  0,   0,   0,    0},
        {"load takes sdata over d",             0,  0,  0,    0, 1,  0,   1,  1,  0,   0,   1,    1},
        {"load waits for the enable",           0,  0,  0,    0, 0,  0,   1,  1,  0,   0,   1,    0},
        {"clear before load",                   1,  0,  0,    1, 1,  1,   1,  1,  0,   0,   1,    0},
        {"aclr acts without a clock",           1,  0,  0,    1, 1,  0,   0,  0,  1,   0,   0,    0},
        {"apreset acts without a clock",        0,  0,  0,    0, 1,  0,   0,  0,  0,   1,   0,    1},
        {"aclr before apreset",                 0,  0,  0,    0, 1,  0,   0,  0,  1,   1,   0,    0},
        {"aclr holds against a capture",        0,  0,  0,    1, 1,  0,   0,  0,  1,   0,   1,    0},
    };
    for (const REG_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        NETLIST_BUILDER b;
        CDB_ATOM_FF* r = b.reg("r", b.out(b.input("d")), b.out(b.input("clk")), b.out(b.input("ena")));
        const std::pair<const char*, DB_INPUT_PORT_TYPE> controls[] = {{"sclr", DB_IPORT_SCLR},   {"sload", DB_IPORT_SLOAD},
                                                                        {"sdata", DB_IPORT_SDATA}, {"aclr", DB_IPORT_ACLR},
                                                                        {"apreset", DB_IPORT_APRESET}};
        // All five controls are wired in every row, so a 0 in the table is a pin driven low and
        // not an open terminal.
        for (const auto& ctl : controls) b.connect(b.out(b.input(ctl.first)), in(r, ctl.second));
        b.output("q", b.out(r));
        SIM_TEST::set_bool(r, CGA_BOOL_POWER_UP_HIGH, c.power_up);
        SIM_TEST::set_bool(r, CGA_BOOL_SCLR_VALUE, c.sclr_value);
        SIM_TEST::set_bool(r, CGA_BOOL_SCLR_NEEDS_ENA, c.sclr_needs_ena);
        auto sim = SIM_TEST::simulate(b.netlist());
        ASSERT_TRUE(sim);
        const std::pair<const char*, bool> levels[] = {{"d", c.d},         {"ena", c.ena},     {"sclr", c.sclr},
                                                       {"sload", c.sload}, {"sdata", c.sdata}, {"aclr", c.aclr},
                                                       {"apreset", c.apreset}};
        for (const auto& l : levels) ASSERT_TRUE(sim->set_input(l.first, l.second));
        // "clear is synchronous" and "aclr acts without a clock" both skip this step: the first
        // must leave q at its power-up 0 although the clear value is 1, the second must already
        // have changed q from 1 to 0.
        if (c.step) {
            ASSERT_TRUE(sim->step("clk"));
        }
        // The same state is read three ways: through the output pin, by register name and by atom
        // pointer. They have to agree, with asynchronous controls active too.
        EXPECT_EQ(sim->output("q"), c.expected);
        EXPECT_EQ(sim->register_value("r"), c.expected);
        EXPECT_EQ(sim->register_value(r), c.expected);
    }
}

// Two registers share d and clk and neither has an enable connected, so the bypass parameter is
// the only difference between them.
TEST(SimRegister, UnconnectedEnableCapturesAndBypassIsAWire)
{
    NETLIST_BUILDER b;
    CDB_ATOM_OTERM* d = b.out(b.input("d"));
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_FF* plain = b.reg("plain", d, clk);
    CDB_ATOM_FF* wire = b.reg("wire", d, clk);
    SIM_TEST::set_bool(wire, CGA_BOOL_BYPASS, true);
    b.output("plain_q", b.out(plain));
    b.output("wire_q", b.out(wire));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    sim->set_input("d", true);
    // No edge has happened yet, so the ordinary register still shows its low power-up value while
    // d is high.
    EXPECT_FALSE(sim->output("plain_q"));
    EXPECT_TRUE(sim->output("wire_q")); // no clock needed
    ASSERT_TRUE(sim->step("clk"));
    EXPECT_TRUE(sim->output("plain_q"));
    // A bypassed register holds no state, so it is absent from the list of registers.
    EXPECT_EQ(sim->registers(), std::vector<std::string>{"plain"});
}

// ---------------------------------------------------------------------------
// Clocks

TEST(SimClock, FallingEdgeRegistersCaptureAfterRisingOnes)
{
    // d -> r1 (rising) -> r2 (falling: inverted clock) and r1 -> r3 (rising).
    NETLIST_BUILDER b;
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_FF* r1 = b.reg("r1", b.out(b.input("d")), clk);
    CDB_ATOM_FF* r2 = b.reg("r2", b.out(r1), clk);
    // The inversion sits on r2's clock terminal, not on the net, so all three registers still
    // belong to the one clock "clk". One step covers both edges of that clock.
    CDB_ATOM_MUTATOR::set_inverted(in(r2, DB_IPORT_CLK), true);
    CDB_ATOM_FF* r3 = b.reg("r3", b.out(r1), clk);
    b.output("q2", b.out(r2));
    b.output("q3", b.out(r3));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->clocks(), std::vector<std::string>{"clk"});
    // In the first step the rising edge moves r1 from 0 to 1 while r3 captures the old 0, then the
    // falling edge gives r2 the new 1. The second step brings the 1 to r3.
    sim->set_input("d", true);
    ASSERT_TRUE(sim->step("clk"));
    EXPECT_TRUE(sim->register_value("r1"));
    EXPECT_TRUE(sim->output("q2"));  // took r1's new value half a cycle later
    EXPECT_FALSE(sim->output("q3")); // took r1's value before the edge
    ASSERT_TRUE(sim->step("clk"));
    EXPECT_TRUE(sim->output("q3"));
}

// The vector passed to step is an order, not a set: each clock's registers capture before the next
// clock in the list is applied, so a value can cross two domains in one call.
TEST(SimClock, ClocksStepInTheOrderGiven)
{
    // d -> ra (clock a) -> rb (clock b).
    NETLIST_BUILDER b;
    CDB_ATOM_FF* ra = b.reg("ra", b.out(b.input("d")), b.out(b.input("clka")));
    CDB_ATOM_FF* rb = b.reg("rb", b.out(ra), b.out(b.input("clkb")));
    b.output("q", b.out(rb));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->clocks(), (std::vector<std::string>{"clka", "clkb"}));
    sim->set_input("d", true);
    // With clkb first, rb captures ra's 0 before ra takes the 1 from d, so q stays low.
    ASSERT_TRUE(sim->step(std::vector<std::string>{"clkb", "clka"}));
    EXPECT_FALSE(sim->output("q"));
    // Without this reset ra would still hold 1 from the step above, rb would capture it in either
    // order, and the second half would prove nothing.
    sim->reset();
    // Driven again so that the check does not rest on what reset does to input levels.
    sim->set_input("d", true);
    ASSERT_TRUE(sim->step(std::vector<std::string>{"clka", "clkb"}));
    EXPECT_TRUE(sim->output("q"));
    // An unknown clock name makes this one call return false but does not put the simulator into
    // its failed state, unlike controls that never settle.
    EXPECT_FALSE(sim->step("no_such_clock"));
    EXPECT_FALSE(sim->failed());
}

TEST(SimClock, GatesAndBuffersPassEdgesOnlyWhileEnabled)
{
    // The three kinds share the port types CLK, ENA and CLKOUT, so one body serves them all.
    for (const char* kind : {"clk_gate", "clkbuf", "sector_clk_gate"}) {
        SCOPED_TRACE(kind);
        NETLIST_BUILDER b;
        CDB_ATOM_NODE* gate = b.atom(kind, "g");
        b.connect(b.out(b.input("clk")), in(gate, DB_IPORT_CLK));
        b.connect(b.out(b.input("en")), in(gate, DB_IPORT_ENA));
        CDB_ATOM_FF* r = b.reg("r", b.out(b.input("d")), out(gate, DB_OPORT_CLKOUT));
        b.output("q", b.out(r));
        auto sim = SIM_TEST::simulate(b.netlist());
        ASSERT_TRUE(sim);
        // The clock is named after the pin in front of the gate, since the gate passes edges on
        // and does not start a clock of its own.
        EXPECT_EQ(sim->clocks(), std::vector<std::string>{"clk"});
        sim->set_input("d", true);
        // en has not been driven high yet, so the step itself succeeds but its edge does not reach
        // r, and q stays low although d is high.
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_FALSE(sim->output("q"));
        sim->set_input("en", true);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_TRUE(sim->output("q"));
    }
}

// The simulator derives no edges for the PLL outputs from the reference. A caller must step each
// output clock by its own name.
TEST(SimClock, PllOutputsAreClocksOfTheirOwn)
{
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* pll = b.atom("iopll", "pll");
    b.connect(b.out(b.input("ref")), in(pll, DB_IPORT_REFCLK));
    // Index 1 picks the second clock output, and the same index appears in the clock's name below.
    CDB_ATOM_FF* r = b.reg("r", b.out(b.input("d")), out(pll, DB_OPORT_CLKOUT, 1));
    b.output("q", b.out(r));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->clocks(), std::vector<std::string>{"pll~outclk[1]"});
    // The reference pin counts as an ordinary input, not as a clock.
    EXPECT_EQ(sim->inputs(), (std::vector<std::string>{"d", "ref"}));
    sim->set_input("d", true);
    // Stepping the reference is accepted, because it is an input pin, but it clocks no register: q
    // stays low until the PLL output itself is stepped.
    ASSERT_TRUE(sim->step("ref"));
    EXPECT_FALSE(sim->output("q"));
    ASSERT_TRUE(sim->step("pll~outclk[1]"));
    EXPECT_TRUE(sim->output("q"));
}

TEST(SimClock, RegistersClockedFromLogicRipple)
{
    // A ripple counter: t0 toggles on clk, t1 toggles on t0 falling (its
    // clock input inverted), t2 on t1 falling.
    NETLIST_BUILDER b;
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    // A one-input table with only bit 0 set gives 1 for input 0 and 0 for input 1.
    const CDB_LUTMASK invert = CDB_LUTMASK::from_table(0x1, 1);
    CDB_ATOM_OTERM* clock = clk;
    for (int k = 0; k < 3; ++k) {
        const std::string name = "t" + std::to_string(k);
        // D stays open here because the inverter that drives it needs this register's output
        // first. The feedback is closed two lines on and passes through the register, so it is no
        // combinational loop.
        CDB_ATOM_FF* t = b.reg(name, nullptr, clock);
        CDB_ATOM_LCELL_COMB* n = b.lut(name + "_n", invert, {b.out(t)});
        b.connect(b.out(n), in(t, DB_IPORT_D));
        // Stage 0 keeps the rising edge of clk. The later stages must toggle when the previous bit
        // falls, which is when a binary counter carries.
        if (k > 0) CDB_ATOM_MUTATOR::set_inverted(in(t, DB_IPORT_CLK), true);
        b.output("q" + std::to_string(k), b.out(t));
        // The next stage is clocked by this register's output instead of by a pin.
        clock = b.out(t);
    }
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    // One step has to settle the whole ripple. Going from 3 to 4, t0 falls, which makes t1 fall,
    // which makes t2 rise, all within the same call. Ten cycles also cover the wrap from 7 to 0.
    for (unsigned n = 1; n <= 10; ++n) {
        ASSERT_TRUE(sim->step("clk"));
        const unsigned got = sim->output("q0") | (sim->output("q1") << 1) | (sim->output("q2") << 2);
        EXPECT_EQ(got, n % 8) << "after " << n << " cycles";
    }
    // Inputs set without a step clock nothing.
    sim->set_input("clk", true);
    // After ten cycles the count is 2, so q0 is low. Had the level change on clk acted as an edge,
    // t0 would have toggled and q0 would be high.
    EXPECT_EQ(sim->output("q0"), (10u % 8) & 1u);
}

TEST(SimClock, OscillatingAsynchronousControlsFailTheRun)
{
    // q clears itself while high and presets itself while low.
    NETLIST_BUILDER b;
    // D is left open, as the oscillation comes from the asynchronous controls alone.
    CDB_ATOM_FF* r = b.reg("r", nullptr, b.out(b.input("clk")));
    b.connect(b.out(r), in(r, DB_IPORT_ACLR));
    b.connect(b.out(r), in(r, DB_IPORT_APRESET));
    // With this inversion one of the two controls is active at any time: q low presets it to high,
    // q high clears it to low, and no level is stable.
    CDB_ATOM_MUTATOR::set_inverted(in(r, DB_IPORT_APRESET), true);
    b.output("q", b.out(r));
    auto sim = SIM_TEST::simulate(b.netlist());
    // The netlist is accepted when the simulator is built. The trouble shows only when it runs.
    ASSERT_TRUE(sim);
    EXPECT_FALSE(sim->step("clk"));
    EXPECT_TRUE(sim->failed());
    EXPECT_NE(sim->error().find("do not settle"), std::string::npos) << sim->error();
    // The failure sticks: a later step is refused as well.
    EXPECT_FALSE(sim->step("clk"));
}

// ---------------------------------------------------------------------------
// Combinational cells

TEST(SimLut, TiesInversionsAndOpenInputs)
{
    // and2(a, b) with: a inverted, b tied high -> !a; b tied high and
    // inverted -> 0; b open -> 0; the same cell's output inverted at the pad's
    // buffer input -> !and.
    const CDB_LUTMASK and2 = CDB_LUTMASK::from_table(0x8, 2);
    NETLIST_BUILDER b;
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    // Signals in the list go to the data inputs in order, so a lands on DATAA and DATAB is left
    // for the tie. Table 0x8 sets only row 3, where both inputs are 1.
    CDB_ATOM_LCELL_COMB* inv_a = b.lut("inv_a", and2, {a});
    CDB_ATOM_MUTATOR::set_inverted(in(inv_a, DB_IPORT_DATAA), true);
    CDB_ATOM_MUTATOR::set_tie(in(inv_a, DB_IPORT_DATAB), CDB_ATOM_ITERM::TIE_VCC);
    CDB_ATOM_LCELL_COMB* tied_low = b.lut("tied_low", and2, {a});
    CDB_ATOM_MUTATOR::set_tie(in(tied_low, DB_IPORT_DATAB), CDB_ATOM_ITERM::TIE_VCC);
    // The inversion applies after the tie, so a terminal tied to VCC and inverted reads 0 and the
    // AND stays low for both levels of a.
    CDB_ATOM_MUTATOR::set_inverted(in(tied_low, DB_IPORT_DATAB), true);
    // DATAB is neither connected nor tied and reads as 0.
    CDB_ATOM_LCELL_COMB* open = b.lut("open", and2, {a});
    b.output("inv_a", b.out(inv_a));
    b.output("tied_low", b.out(tied_low));
    b.output("open", b.out(open));
    CDB_ATOM_NODE* pad = b.output("nand", b.out(open));
    // b.output puts a buffer between the signal and the pad, so the walk goes from the pad's D
    // terminal back to its driver to reach that buffer.
    CDB_ATOM_NODE* obuf = pad->get_input_term_by_type(DB_IPORT_D)->get_source()->get_my_node();
    // Only this buffer sees the inverted signal. The pin "open" is fed by the same cell and stays
    // low while "nand" is high.
    CDB_ATOM_MUTATOR::set_inverted(in(obuf, DB_IPORT_I), true);
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    for (bool level : {false, true}) {
        sim->set_input("a", level);
        EXPECT_EQ(sim->output("inv_a"), !level);
        EXPECT_FALSE(sim->output("tied_low"));
        EXPECT_FALSE(sim->output("open"));
        EXPECT_TRUE(sim->output("nand"));
    }
}

TEST(SimLut, ConnectedOutputEnablesAreObserved)
{
    NETLIST_BUILDER b;
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    CDB_ATOM_NODE* pad = b.output("p", a);
    CDB_ATOM_NODE* obuf = pad->get_input_term_by_type(DB_IPORT_D)->get_source()->get_my_node();
    // Connecting the enable adds a second observed output, named after the pad with "~oe".
    b.connect(b.out(b.input("oe")), in(obuf, DB_IPORT_OE));
    b.output("tied", a); // no enable: no second output
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->outputs(), (std::vector<std::string>{"p", "p~oe", "tied"}));
    sim->set_input("a", true);
    // The data value is reported even while the enable is low. The enable does not mask it, so a
    // caller has to look at both outputs.
    EXPECT_TRUE(sim->output("p"));
    EXPECT_FALSE(sim->output("p~oe"));
    sim->set_input("oe", true);
    EXPECT_TRUE(sim->output("p~oe"));
}

TEST(SimLut, CarryChainAdds)
{
    // A 4-bit adder: cell k adds a[k] and b[k] with the carry on cin;
    // propagate a ^ b, generate a.
    const uint64_t propagate = CDB_LUTMASK::from_table(0x6, 2).bits & 0xFFFFFFFFull;
    // Table 0xA sets rows 1 and 3, the rows where a is 1, so it equals a. That suffices as the
    // carry: it is used when propagate is 0, where a and b are equal, so 1 + 1 carries and 0 + 0
    // does not.
    const uint64_t generate = CDB_LUTMASK::from_table(0xA, 2).bits & 0xFFFFFFFFull;
    // The low 32 bits of the mask hold propagate and the high 32 bits hold generate. For 3 + 1,
    // cell 0 has propagate 0 and carries a = 1, cell 1 propagates that carry, and cell 2 adds it
    // to 0 + 0, giving 4.
    const CDB_LUTMASK adder(propagate | (generate << 32));
    NETLIST_BUILDER b;
    CDB_ATOM_OTERM* carry = nullptr;
    for (int k = 0; k < 4; ++k) {
        const std::string i = std::to_string(k);
        CDB_ATOM_LCELL_COMB* cell =
            b.lut("add" + i, adder, {b.out(b.input("a[" + i + "]")), b.out(b.input("b[" + i + "]"))});
        // Cell 0 has no predecessor, so its CIN stays open and has to act as a carry of 0.
        if (carry) b.connect(carry, in(cell, DB_IPORT_CIN));
        b.output("s[" + i + "]", out(cell, DB_OPORT_SUMOUT));
        carry = out(cell, DB_OPORT_COUT);
    }
    // The last carry is the fifth sum bit; 15 + 15 = 30 does not fit in four.
    b.output("s[4]", carry);
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    for (uint64_t a = 0; a < 16; ++a)
        for (uint64_t c = 0; c < 16; ++c) {
            sim->set_input_bus("a", a);
            // The second operand is called c because b already names the builder; it drives bus
            // "b".
            sim->set_input_bus("b", c);
            EXPECT_EQ(sim->output_bus("s"), a + c) << a << " + " << c;
        }
}

TEST(SimLut, BlackBoxesAreFlattenedThroughTheirPorts)
{
    // in -> box(i) -> NOT -> box(o) -> out, and a register inside the box;
    // the box input term is inverted, so the pin sees in.
    NETLIST_BUILDER b;
    CDB_ATOM_BLACKBOX* box = b.box("sub", {"i", "clk"}, {"o", "r"});
    b.connect(b.out(b.input("in")), NETLIST_BUILDER::box_in(box, "i"));
    b.connect(b.out(b.input("clk")), NETLIST_BUILDER::box_in(box, "clk"));
    // The inversion on the outer terminal and the NOT inside cancel out, so losing either one
    // would invert "out".
    CDB_ATOM_MUTATOR::set_inverted(NETLIST_BUILDER::box_in(box, "i"), true);
    // The child builder adds atoms inside the box. box_input and box_output are the inner sides of
    // the ports that box_in and box_out reach from outside.
    NETLIST_BUILDER inside = b.child(box);
    CDB_ATOM_LCELL_COMB* n = inside.lut("not", CDB_LUTMASK::from_table(0x1, 1), {inside.box_input("i")});
    inside.connect(inside.out(n), inside.box_output("o"));
    // The register captures the NOT's output, so after an edge "rout" equals the level of "in" at
    // that edge.
    CDB_ATOM_FF* r = inside.reg("reg", inside.out(n), inside.box_input("clk"));
    inside.connect(inside.out(r), inside.box_output("r"));
    b.output("out", NETLIST_BUILDER::box_out(box, "o"));
    b.output("rout", NETLIST_BUILDER::box_out(box, "r"));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    // Names inside a box carry the box's name and a "|" in front.
    EXPECT_EQ(sim->registers(), std::vector<std::string>{"sub|reg"});
    // Going high, low and high again makes the register change in both directions, so a stuck
    // value cannot pass.
    for (bool level : {true, false, true}) {
        sim->set_input("in", level);
        EXPECT_EQ(sim->output("out"), level);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output("rout"), level);
    }
}

// A reached set is a bit mask with one bit per input vector, DATAA being the lowest index bit. The
// outputs are read between input changes so that each vector is evaluated before the next one
// replaces it.
TEST(SimLut, ReachedMintermsAreTheInputVectorsSeen)
{
    NETLIST_BUILDER b;
    CDB_ATOM_LCELL_COMB* l =
        b.lut("xor", CDB_LUTMASK::from_table(0x6, 2), {b.out(b.input("a")), b.out(b.input("b"))});
    b.output("y", b.out(l));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    sim->output("y"); // a = b = 0
    sim->set_input("a", true);
    sim->output("y"); // a = 1
    // Vectors 0 (a = b = 0) and 1 (a = 1) have been seen, which sets bits 0 and 1.
    EXPECT_EQ(sim->reached_minterms("xor"), 0x3u);
    sim->set_input("b", true);
    sim->output("y");
    // a = b = 1 is vector 3 and adds 0x8 to 0x3. Vector 2, b alone, was never applied, so bit 2
    // stays clear.
    EXPECT_EQ(sim->reached_minterms(l), 0xBu);
    EXPECT_EQ(sim->all_reached_minterms(), (std::map<std::string, uint64_t>{{"xor", 0xBu}}));
    sim->clear_reached_minterms();
    EXPECT_EQ(sim->reached_minterms(l), 0u);
    // An unknown cell name throws instead of returning 0, which would look like a cell that was
    // never exercised.
    EXPECT_THROW(sim->reached_minterms("nothing"), TEST::INTERNAL_ERROR);
}

// ---------------------------------------------------------------------------
// Memories and multiply blocks

TEST(SimRam, WritesReadsAndOldDataOnOneEdge)
{
    // Both memory kinds have to give the same answers here, including the registered read.
    for (const char* kind : {"ram", "lutram"}) {
        SCOPED_TRACE(kind);
        NETLIST_BUILDER b;
        auto* ram = static_cast<CDB_ATOM_RAM*>(b.atom(kind, "mem"));
        // Four words of two bits each. Word 2 starts as 3, the word the rest of the test reads and
        // overwrites.
        CDB_ATOM_MUTATOR::set_contents(ram, {0x1, 0x2, 0x3, 0x0});
        b.connect(b.out(b.input("clk")), in(ram, DB_IPORT_CLK));
        b.connect(b.out(b.input("we")), in(ram, DB_IPORT_PORTAWE));
        // Port A writes and port B reads, with separate two-bit addresses, so one edge can do both
        // on the same word.
        for (uint16_t k = 0; k < 2; ++k) {
            const std::string i = std::to_string(k);
            b.connect(b.out(b.input("wa[" + i + "]")), in(ram, DB_IPORT_PORTAADDR, k));
            b.connect(b.out(b.input("ra[" + i + "]")), in(ram, DB_IPORT_PORTBADDR, k));
            b.connect(b.out(b.input("wd[" + i + "]")), in(ram, DB_IPORT_PORTADATAIN, k));
            b.output("rd[" + i + "]", out(ram, DB_OPORT_DATAOUT, k));
        }
        auto sim = SIM_TEST::simulate(b.netlist());
        ASSERT_TRUE(sim);
        EXPECT_EQ(sim->output_bus("rd"), 0u); // the output register powers up low
        sim->set_input_bus("ra", 2);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output_bus("rd"), 3u);
        // Write 0 to word 2 while reading it: the read sees the old word.
        sim->set_input("we", true);
        sim->set_input_bus("wa", 2);
        sim->set_input_bus("wd", 0);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output_bus("rd"), 3u);
        // With the write enable low, the next edge only reads and shows the 0 stored by the
        // previous one.
        sim->set_input("we", false);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output_bus("rd"), 0u);
        // The reset has to undo the write as well as the registers: word 2 reads 3 again, not the
        // 0 written above.
        sim->reset(); // back to the contents
        sim->set_input_bus("ra", 2);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output_bus("rd"), 3u);
    }
}

// Operand bits of a block driven from input pins "<bus>[k]".
void drive_operand(NETLIST_BUILDER& b, CDB_ATOM_NODE* m, DB_INPUT_PORT_TYPE port, const std::string& bus, int width)
{
    for (int k = 0; k < width; ++k) {
        const std::string pin = bus + "[" + std::to_string(k) + "]";
        // Several blocks may share a bus. If the pin exists already, its input buffer is found by
        // name and reused, so one pin drives all of them; otherwise the pin is created.
        CDB_ATOM_NODE* buf = HOST::cdb_find_atom_by_name(b.netlist(), pin + "~ibuf");
        b.connect(b.out(buf ? buf : b.input(pin)), in(m, port, static_cast<uint16_t>(k)));
    }
}

// Makes one output pin per bit for the low width bits of a block's port, so that output_bus can
// read them as one number.
void observe(NETLIST_BUILDER& b, CDB_ATOM_NODE* m, DB_OUTPUT_PORT_TYPE port, const std::string& bus, int width)
{
    for (int k = 0; k < width; ++k)
        b.output(bus + "[" + std::to_string(k) + "]", out(m, port, static_cast<uint16_t>(k)));
}

// Reads the low width bits of v as a two's complement number: with width 5, 16 becomes -16 and 15
// stays 15.
int64_t sext(uint64_t v, int width) { return HOST::cdb_mac_operand_value(v, static_cast<uint32_t>(width), true); }

TEST(SimMac, CombinationalAndRegisteredProducts)
{
    // Two 4x4 signed multipliers on the same operands; the second's output
    // register on clock 1 of the block, whose enable is pin en.
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* comb = SIM_TEST::mac(b, "comb");
    CDB_ATOM_NODE* reg = SIM_TEST::mac(b, "reg");
    for (CDB_ATOM_NODE* m : {comb, reg}) {
        SIM_TEST::set_bool(m, HOST::cga_mac_input_signed(DB_IPORT_MAC_AX), true);
        SIM_TEST::set_bool(m, HOST::cga_mac_input_signed(DB_IPORT_MAC_AY), true);
        drive_operand(b, m, DB_IPORT_MAC_AX, "a", 4);
        drive_operand(b, m, DB_IPORT_MAC_AY, "b", 4);
    }
    // Giving the result a clock turns on its output register. The value picks clock 1 of the
    // block, so clk and en must be connected at index 1 below. Block comb keeps the default and
    // follows its operands without an edge.
    SIM_TEST::set_enum(reg, HOST::cga_mac_output_clock(DB_OPORT_MAC_RESULTA), CDB_MAC_CLK_CLK1);
    b.connect(b.out(b.input("clk")), in(reg, DB_IPORT_CLK, 1));
    b.connect(b.out(b.input("en")), in(reg, DB_IPORT_ENA, 1));
    observe(b, comb, DB_OPORT_MAC_RESULTA, "y", 8);
    observe(b, reg, DB_OPORT_MAC_RESULTA, "r", 8);
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    sim->set_input("en", true);
    // All 256 operand pairs. Masking with 0xF gives the four-bit pattern, for example -3 becomes
    // 0xD.
    for (int a = -8; a < 8; ++a)
        for (int c = -8; c < 8; ++c) {
            sim->set_input_bus("a", static_cast<uint64_t>(a) & 0xF);
            sim->set_input_bus("b", static_cast<uint64_t>(c) & 0xF);
            // The low eight bits of the signed product: -3 * 2 = -6 becomes 0xFA. Even the
            // largest, -8 * -8 = 64, fits in eight signed bits.
            const uint64_t product = static_cast<uint64_t>(a * c) & 0xFF;
            EXPECT_EQ(sim->output_bus("y"), product) << a << " * " << c;
            ASSERT_TRUE(sim->step("clk"));
            EXPECT_EQ(sim->output_bus("r"), product) << a << " * " << c;
        }
    // The loop ended with 7 * 7 = 49. The operands change to 1 * 1, so r would become 1 if the
    // edge got past the low enable.
    sim->set_input("en", false);
    sim->set_input_bus("a", 1);
    sim->set_input_bus("b", 1);
    ASSERT_TRUE(sim->step("clk"));
    EXPECT_EQ(sim->output_bus("r"), static_cast<uint64_t>(7 * 7) & 0xFF); // held: the last product
}

TEST(SimMac, RegisterStagesDelayAndClearsClear)
{
    // x and y through their input registers, one pipeline stage and the
    // output register, all on clock 1: after an edge the result is the
    // product of the operands two edges earlier. The observable x shows the
    // input register; an asynchronous clear on aclr term 1 empties the
    // pipeline and output registers and leaves the input registers.
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* m = SIM_TEST::mac(b, "m");
    drive_operand(b, m, DB_IPORT_MAC_AX, "a", 6);
    drive_operand(b, m, DB_IPORT_MAC_AY, "b", 6);
    for (DB_INPUT_PORT_TYPE p : {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY})
        SIM_TEST::set_enum(m, HOST::cga_mac_input_clock(p, 0), CDB_MAC_CLK_CLK0);
    // The second argument, 1, names the pipeline stage behind the input registers, which have 0.
    // It is set through the y operand only, yet the products expected below need x and y delayed
    // alike.
    SIM_TEST::set_enum(m, HOST::cga_mac_input_clock(DB_IPORT_MAC_AY, 1), CDB_MAC_CLK_CLK0);
    SIM_TEST::set_enum(m, HOST::cga_mac_output_clock(DB_OPORT_MAC_RESULTA), CDB_MAC_CLK_CLK0);
    // The clear type has to be asynchronous for the last check, which raises clr and reads the
    // result without a step.
    SIM_TEST::set_enum(m, CGA_ENUM_MAC_CLEAR_TYPE, CDB_MAC_CLEAR_ASYNC);
    b.connect(b.out(b.input("clk")), in(m, DB_IPORT_CLK, 0));
    b.connect(b.out(b.input("clr")), in(m, DB_IPORT_ACLR, 1));
    observe(b, m, DB_OPORT_MAC_RESULTA, "r", 12);
    observe(b, m, DB_OPORT_MAC_OBS_AX, "ox", 6);
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    // The operands stay below 32, so the top bit of each six-bit operand is 0 and they read the
    // same signed or unsigned. The products all differ, so one from the wrong cycle would be
    // noticed.
    const uint64_t as[] = {3, 5, 7, 11, 13, 17, 19, 23};
    const uint64_t bs[] = {2, 4, 6, 8, 10, 12, 14, 16};
    for (int t = 0; t < 8; ++t) {
        sim->set_input_bus("a", as[t]);
        sim->set_input_bus("b", bs[t]);
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output_bus("ox"), as[t]) << t;
        // At t = 2 the result is 3 * 2 = 6, the operands of t = 0. Before that the registers still
        // hold their initial zeros.
        EXPECT_EQ(sim->output_bus("r"), t >= 2 ? as[t - 2] * bs[t - 2] : 0u) << t;
    }
    sim->set_input("clr", true);
    // No edge is given between raising clr and this read, so the 0 comes from the clear itself.
    EXPECT_EQ(sim->output_bus("r"), 0u);
    EXPECT_EQ(sim->output_bus("ox"), as[7]); // term 0 clears only the input registers
}

TEST(SimMac, TwoMultipliersAndAScanChain)
{
    // Block p: A = a * b, its scan-out (b) feeds block q's scan-in, where
    // q's A takes its y from scan-in (bool 489) and its B takes the same y
    // inside the block (bool 483): q computes c * b and d * b.
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* p = SIM_TEST::mac(b, "p");
    CDB_ATOM_NODE* q = SIM_TEST::mac(b, "q");
    for (CDB_ATOM_NODE* m : {p, q})
        for (DB_INPUT_PORT_TYPE port : {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_BX, DB_IPORT_MAC_BY, DB_IPORT_SCANIN})
            SIM_TEST::set_bool(m, HOST::cga_mac_input_signed(port), true);
    // p's B multiplier gets no operands; only its A result and its scan-out are used.
    drive_operand(b, p, DB_IPORT_MAC_AX, "a", 5);
    drive_operand(b, p, DB_IPORT_MAC_AY, "b", 5);
    drive_operand(b, q, DB_IPORT_MAC_AX, "c", 5);
    drive_operand(b, q, DB_IPORT_MAC_BX, "d", 5);
    // The chain carries eight bits although y has five, so bits 5 to 7 must arrive as copies of
    // y's sign bit for q to see the same number.
    for (uint16_t k = 0; k < 8; ++k) b.connect(out(p, DB_OPORT_SCANOUT, k), in(q, DB_IPORT_SCANIN, k));
    SIM_TEST::set_bool(q, CGA_BOOL_MAC_AY_FROM_SCANIN, true);
    SIM_TEST::set_bool(q, CGA_BOOL_MAC_BY_FROM_AY, true);
    observe(b, p, DB_OPORT_MAC_RESULTA, "pa", 12);
    observe(b, q, DB_OPORT_MAC_RESULTA, "qa", 12);
    observe(b, q, DB_OPORT_MAC_RESULTB, "qb", 12);
    observe(b, q, DB_OPORT_SCANOUT, "qs", 8);
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    // Includes both ends of the five-bit signed range, -16 and 15, besides values around zero.
    const int64_t values[] = {-16, -5, -1, 0, 1, 7, 15};
    for (int64_t a : values)
        for (int64_t y : values) {
            // c can leave the five-bit range: a = -16 gives c = 16, which the block reads as -16.
            // The expected value therefore passes c through sext. d stays within -5 and 10, as a /
            // 2 rounds toward zero.
            const int64_t c = -a, d = a / 2 + 3;
            // A negative value converts to 64 bits with all upper bits set. The bus has five pins,
            // and the products below expect just those five bits to count.
            sim->set_input_bus("a", static_cast<uint64_t>(a));
            sim->set_input_bus("b", static_cast<uint64_t>(y));
            sim->set_input_bus("c", static_cast<uint64_t>(c));
            sim->set_input_bus("d", static_cast<uint64_t>(d));
            // The twelve observed bits are sign-extended before comparing, because a product can
            // be negative. The largest magnitude, 256, fits.
            EXPECT_EQ(sext(sim->output_bus("pa"), 12), a * y);
            EXPECT_EQ(sext(sim->output_bus("qa"), 12), sext(static_cast<uint64_t>(c), 5) * y);
            EXPECT_EQ(sext(sim->output_bus("qb"), 12), sext(static_cast<uint64_t>(d), 5) * y);
            EXPECT_EQ(sext(sim->output_bus("qs"), 8), y); // the 5-bit y, sign-extended along the chain
        }
}

} // namespace
