// The register, memory and logic-module expansions of a keep set on small
// placed designs: what each adds to a keep set, what it leaves out, and
// the logic-module alternation on a long register pipeline.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cga_interface.h"
#include "cut_tepi_util.h"
#include "h/korva_bbic_expand_nodes.h"
#include "h/korva_bbic_expansions.h"
#include "korva/korva_bbic_expand_fixture.h"
#include "korva/korva_test_support.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;
using TEST::debug_has;
using namespace KORVA_BBIC_EXPAND_FIXTURE;

enum class OP { FFS, BYPASSED_FFS, LUTRAM_SLICES, RAM_SLICES };

// The block is a function and not a pointer, because the table of cases is built before any design
// is loaded, and blocks can be looked up only on the current device.
struct SITE {
    const char* atom;
    std::function<const DYGR_PLACE_BLOCK*()> block;
    int sub;
};

// One row of the table: `added` leaves out what is in `kept_before`, and an empty `debug_line`
// means that no message is checked.
struct CASE {
    const char* what;
    OP op;
    BUILD build;
    std::vector<SITE> sites;
    std::vector<std::string> kept_before;
    NAMES added;
    LINES settings = {};
    std::string debug_line = "";
};

// Calls one expansion directly, without the repeated passes of the driver, so a result shows what
// a single call adds.
void run_op(OP op, CDB_ATOM_NETLIST* n, KORVA_BBIC_KEEP_SET& keep)
{
    switch (op) {
    case OP::FFS: expand_ffs(n, keep); break;
    case OP::BYPASSED_FFS: expand_bypassed_ffs(n, keep); break;
    case OP::LUTRAM_SLICES: expand_lutram_slices(n, keep); break;
    case OP::RAM_SLICES: expand_ram_slices(n, keep); break;
    }
}

// An ordinary register turned into a pipeline-site register by its mode. Several rows depend on
// the mode alone, since expand_ffs treats the two kinds differently.
CDB_ATOM_FF* tepi_reg(NETLIST_BUILDER& in, const std::string& name, CDB_ATOM_OTERM* d)
{
    CDB_ATOM_FF* r = in.reg(name, d);
    CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
    return r;
}

// A register r with time borrow and pulse width as given (negative: not
// set), driving loads l1, l2.
BUILD skewed_register(int time_borrow, int pulse_width)
{
    return [=](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        CDB_ATOM_FF* r = in.reg("r", in.box_input("i"));
        if (time_borrow >= 0) cga_current_interface()->set_uint_data(r, CGA_UINT_TIME_BORROW, time_borrow);
        // Either setting is enough for a load to be kept: borrow 200 with width 0 passes, and so
        // does borrow 0 with width 2, while 199 with 1 does not. Both must be readable, though:
        // borrow 5000 with the width left out keeps no load.
        if (pulse_width >= 0) cga_current_interface()->set_enum_data(r, CGA_ENUM_TDC_PULSE_WIDTH, pulse_width);
        in.lut("l1", CDB_LUTMASK::buffer(), {in.out(r)});
        in.lut("l2", CDB_LUTMASK::buffer(), {in.out(r)});
    };
}

// LUTRAMs m1..m3 on the box input, and LUT and register neighbours.
void memories(NETLIST_BUILDER&, NETLIST_BUILDER& in)
{
    // In the LUTRAM row m1, m2 and m3 sit at sub-locations 0, 3 and 6. Six elements make a module,
    // so m1 and m2 share module 0 and m3 falls in module 1 and stays hidden.
    for (const char* m : {"m1", "m2", "m3"})
        in.connect(in.box_input("i"), NETLIST_BUILDER::in(in.atom("lutram", m), DB_IPORT_PORTADATAIN));
    // The RAM row places b1 and b2 on the two sites of one grid point and b3 at another block, so
    // keeping b1 brings in b2 but not b3.
    for (const char* m : {"b1", "b2", "b3"})
        in.connect(in.box_input("i"), NETLIST_BUILDER::in(in.atom("ram", m), DB_IPORT_PORTADATAIN));
    CDB_ATOM_FF* by = in.reg("by", in.box_input("i"));
    cga_current_interface()->set_bool_data(by, CGA_BOOL_BYPASS, true);
    // The bypass rule goes by place and not by connection. The register by is at sub-location 1,
    // n0 at 0 and n1 at 4, all in module 0, so n1 is added although by does not drive it. n6 at
    // sub-location 6 and the LUT without a place are loads of by and still stay out.
    in.lut("n0", CDB_LUTMASK::buffer(), {in.out(by)});
    in.reg("n1", in.box_input("i"));
    in.lut("n6", CDB_LUTMASK::buffer(), {in.out(by)});
    in.lut("unplaced", CDB_LUTMASK::buffer(), {in.out(by)});
}

// Wrappers without arguments, as SITE::block calls its function with none.
const DYGR_PLACE_BLOCK* lab0() { return lab(0); }
const DYGR_PLACE_BLOCK* mlab0() { return mlab(0); }
const DYGR_PLACE_BLOCK* ram(int n) { return block(DEV_ELEMENT_RAM_BLOCK, n); }

} // namespace

class KorvaBbicExpansions : public TEST::DEBUG_MESSAGE_TEST {};

TEST_F(KorvaBbicExpansions, EachExpansionAddsWhatItsKeptAtomsCannotDoWithout)
{
    const std::vector<CASE> cases = {
        {"a kept register's clock driver is kept", OP::FFS,
         [](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
             // Only the clock driver cb is expected. The LUT d on the data input of the same
             // register stays hidden, since r is not a pipeline-site register.
             CDB_ATOM_NODE* cb = in.atom("clkbuf", "cb");
             in.connect(in.box_input("c"), NETLIST_BUILDER::in(cb, DB_IPORT_CLK));
             CDB_ATOM_LCELL_COMB* d = in.lut("d", CDB_LUTMASK::buffer(), {in.box_input("i")});
             in.reg("r", in.out(d), NETLIST_BUILDER::out(cb));
         },
         {}, {"p|r"}, {"p|cb"}, {}, "expand_ffs added 1 + 0 (tepi) secondary signal drivers"},
        {"a clock driver already kept is not counted", OP::FFS,
         [](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
             CDB_ATOM_NODE* cb = in.atom("clkbuf", "cb");
             in.connect(in.box_input("c"), NETLIST_BUILDER::in(cb, DB_IPORT_CLK));
             in.reg("r", in.box_input("i"), NETLIST_BUILDER::out(cb));
         },
         {}, {"p|r", "p|cb"}, {}, {}, "expand_ffs added 0 + 0 (tepi) secondary signal drivers"},
        {"a pipeline-site register on a control input is kept, on the data input it is not", OP::FFS,
         [](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
             // t1 feeds the data input and t2 the enable. Both have the pipeline mode, so the
             // input they drive is what decides, and t2 alone is added.
             CDB_ATOM_FF* t1 = tepi_reg(in, "t1", in.box_input("i"));
             CDB_ATOM_FF* t2 = tepi_reg(in, "t2", in.box_input("i"));
             CDB_ATOM_FF* r = in.reg("r", in.out(t1));
             in.connect(in.out(t2), NETLIST_BUILDER::in(r, DB_IPORT_ENA));
         },
         {}, {"p|r"}, {"p|t2"}, {}, "expand_ffs added 0 + 1 (tepi) secondary signal drivers"},
        {"a kept pipeline-site register keeps its data driver and one load", OP::FFS,
         [](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
             CDB_ATOM_LCELL_COMB* d = in.lut("d", CDB_LUTMASK::buffer(), {in.box_input("i")});
             CDB_ATOM_FF* t = tepi_reg(in, "t", in.out(d));
             in.lut("l1", CDB_LUTMASK::buffer(), {in.out(t)});
             in.lut("l2", CDB_LUTMASK::buffer(), {in.out(t)});
         },
         {}, {"p|t"}, {"p|d", "p|l2"}, {}, "expand_ffs added 1 drivers for tepi ffs"},
        {"time borrow 199 and pulse width 1: no load", OP::FFS, skewed_register(199, 1), {}, {"p|r"}, {}},
        {"time borrow 200: the load with the highest id", OP::FFS, skewed_register(200, 0), {}, {"p|r"}, {"p|l2"}, {},
         "expand_ffs added 1 fanouts for 1 nodes with clock skew settings and 0 tepis"},
        {"pulse width 2: one load", OP::FFS, skewed_register(0, 2), {}, {"p|r"}, {"p|l2"}},
        {"a pulse width that cannot be read fails the test", OP::FFS, skewed_register(5000, -1), {}, {"p|r"}, {}},
        {"a LUTRAM's mate in its logic module, not the next module's", OP::LUTRAM_SLICES, memories,
         {{"p|m1", mlab0, 0}, {"p|m2", mlab0, 3}, {"p|m3", mlab0, 6}}, {"p|m1"}, {"p|m2"}, {},
         "expand_lutram_slices added 1 nodes"},
        {"an unplaced kept LUTRAM contributes nothing", OP::LUTRAM_SLICES, memories,
         {{"p|m2", mlab0, 3}}, {"p|m1"}, {}},
        {"RAM slices: every RAM at the grid point of a kept RAM", OP::RAM_SLICES, memories,
         {{"p|b1", [] { return ram(0); }, 0}, {"p|b2", [] { return ram(0); }, 1}, {"p|b3", [] { return ram(1); }, 0}},
         {"p|b1"}, {"p|b2"}, {"yhd_bbic_expand_ram_slices=on"}, "expand_ram_slices added 1 nodes"},
        {"RAM slices are off by default", OP::RAM_SLICES, memories,
         {{"p|b1", [] { return ram(0); }, 0}, {"p|b2", [] { return ram(0); }, 1}}, {"p|b1"}, {}},
        {"a bypassed register brings its logic module's LUTs and registers", OP::BYPASSED_FFS, memories,
         {{"p|by", lab0, 1}, {"p|n0", lab0, 0}, {"p|n1", lab0, 4}, {"p|n6", lab0, 6}}, {"p|by"}, {"p|n0", "p|n1"},
         {"yhd_bbic_expand_bypassed_ffs=on"}, "expand_bypassed_ffs found 1 bypassed_ffs, added 2 nodes"},
    };
    // Every row loads a design of its own, and env must live to the end of the iteration, because
    // the keep set refers to atoms of that design.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        auto env = make_design(c.build);
        // Placing has to wait until the design is loaded, as place() finds both the atom by its
        // name and the site on the current device.
        for (const SITE& s : c.sites) place(s.atom, s.block(), s.sub);
        debug_on();
        set(c.settings);
        // Clears what loading and earlier rows wrote, so a debug line can match only the call of
        // this row.
        clear_records();
        KORVA_BBIC_KEEP_SET keep;
        keep_all(keep, c.kept_before);
        const NAMES before = names_of(keep);
        run_op(c.op, netlist("p"), keep);
        NAMES added;
        for (const std::string& n : names_of(keep))
            if (before.count(n) == 0) added.insert(n);
        EXPECT_EQ(added, c.added);
        if (!c.debug_line.empty()) {
            EXPECT_TRUE(debug_has(c.debug_line)) << c.debug_line;
        }
        set({"yhd_bbic_expand_ram_slices=off", "yhd_bbic_expand_bypassed_ffs=off"});
    }
}

TEST_F(KorvaBbicExpansions, WithoutTheClockSkewTestOnlyPipelineRegistersKeepALoad)
{
    // Both values lie above the limits of 200 and 2, so with the test switched on r would keep l2.
    auto env = make_design(skewed_register(5000, 2));
    // Read once per process: set before the first expansion.
    set({"korva_bbic_expand_clk_skew_ffs=off"});
    KORVA_BBIC_KEEP_SET keep;
    keep_all(keep, {"p|r"});
    expand_ffs(netlist("p"), keep);
    EXPECT_EQ(names_of(keep), (NAMES{"p|r"}));
    // Off as a whole: nothing at all, also for a pipeline register.
    CDB_ATOM_MUTATOR::set_mode(atom("p|r"), DEV_PHYS_IMPL_TEPI);
    set({"yhd_bbic_expand_ffs=off"});
    expand_ffs(netlist("p"), keep);
    // r now has the pipeline mode, yet the set still holds r alone, so the general switch comes
    // before the rule for pipeline registers.
    EXPECT_EQ(keep.size(), 1u);
    set({"yhd_bbic_expand_ffs=on"});
    expand_ffs(netlist("p"), keep);
    // The same call with the switch on adds the data driver i and the load l2, this time because
    // of the mode and not the clock skew values.
    EXPECT_EQ(names_of(keep), (NAMES{"p|r", "p|i", "p|l2"}));
}

TEST_F(KorvaBbicExpansions, LutramSlicesRequireLogicModulesOfSixElements)
{
    auto env = make_design(memories, expansion_part(4));
    KORVA_BBIC_KEEP_SET keep;
    // The keep set is empty, so the module size is checked before any kept atom is looked at.
    EXPECT_EQ(internal_error_of([&] { expand_lutram_slices(netlist("p"), keep); }), "ale_size == 6");
}

TEST_F(KorvaBbicExpansions, ARegisterDrivesAnOutputBufferAlsoThroughABoxBoundary)
{
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        CDB_ATOM_FF* r = in.reg("r", in.box_input("i"));
        // r reaches the output buffer of q only by leaving the box through port o, while s drives
        // a LUT inside it. l is not a register, so the answer for it is false as well.
        in.connect(in.out(r), in.box_output("o"));
        CDB_ATOM_FF* s = in.reg("s", in.box_input("i"));
        in.lut("l", CDB_LUTMASK::buffer(), {in.out(s)});
    });
    EXPECT_TRUE(is_ff_driving_io_obuff(atom("p|r")));
    EXPECT_FALSE(is_ff_driving_io_obuff(atom("p|s")));
    EXPECT_FALSE(is_ff_driving_io_obuff(atom("p|l")));
}

// ---- logic modules ----------------------------------------------------------------------------

namespace {

// Modules M0..M2 in LAB 0 (modules 0..2), a carry chain M0 -> M1 -> M2; in
// M0 a LUT l and a register r whose data comes from LUT d in M1 (sub 6)
// and whose enable comes from an unplaced LUT e; in M2 a register s on d.
void modules(NETLIST_BUILDER&, NETLIST_BUILDER& in)
{
    CDB_ATOM_NODE* prev = nullptr;
    for (const char* m : {"M0", "M1", "M2"}) {
        CDB_ATOM_NODE* mod = in.atom("logic_module", m);
        // M0 has no predecessor, so its carry input stays undriven and the chain ends there when
        // followed backwards.
        if (prev) in.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(mod, DB_IPORT_CIN));
        prev = mod;
    }
    in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")});
    CDB_ATOM_LCELL_COMB* d = in.lut("d", CDB_LUTMASK::buffer(), {in.box_input("i")});
    CDB_ATOM_LCELL_COMB* e = in.lut("e", CDB_LUTMASK::buffer(), {in.box_input("i")});
    // The arguments after the name are data, clock and enable, so r has the three drivers d, c and
    // e.
    CDB_ATOM_FF* r = in.reg("r", in.out(d), in.box_input("c"), in.out(e));
    in.reg("s", in.out(d), in.box_input("c"));
    in.connect(in.out(r), in.box_output("o"));
}

// Gives the atoms places that fall into modules by sub-location / 6: M0, l and r at 0 and 1 in
// module 0, M1 and d at 6 in module 1, M2 and s at 12 and 13 in module 2. e gets no place and so
// belongs to no module.
void place_modules()
{
    const DYGR_PLACE_BLOCK* b = lab(0);
    place("p|M0", b, 0);
    place("p|M1", b, 6);
    place("p|M2", b, 12);
    place("p|l", b, 0);
    place("p|r", b, 1);
    place("p|d", b, 6);
    place("p|s", b, 13);
}

KORVA_BBIC_ALM_LOC_FN location_function()
{
    return KORVA_BBIC_DETAIL::make_alm_location_function(place_info(), 6);
}

} // namespace

TEST_F(KorvaBbicExpansions, AKeptLutPullsItsModuleAndTheDriversOfItsRegistersInOneCall)
{
    auto env = make_design(modules);
    place_modules();
    KORVA_BBIC_KEEP_SET keep;
    keep_all(keep, {"p|l"});
    // One register expansion: M0's atoms and the drivers of r.
    EXPECT_TRUE(korva_bbic_expand_logic_modules_by_ffs(netlist("p"), keep, location_function()));
    // d is kept here but its module M1 is not: the module of a driver added in this call has to
    // wait for another one. The port i stays out, since l is a LUT and its driver is not followed.
    EXPECT_EQ(names_of(keep), (NAMES{"p|l", "p|M0", "p|r", "p|d", "p|e", "p|c"}));
    // The whole expansion: d's module M1 next, and the carry chain from M0
    // and M1 forward to M2 with M2's register and its driver.
    korva_bbic_expand_logic_modules(netlist("p"), keep, location_function());
    // Nine atoms are kept, which leaves only the ports i and o hidden. s comes in through its
    // module M2, and its drivers d and c are already there.
    EXPECT_EQ(names_of(keep), (NAMES{"p|l", "p|M0", "p|r", "p|d", "p|e", "p|c", "p|M1", "p|M2", "p|s"}));
    // Closed: one more alternation adds nothing.
    EXPECT_FALSE(korva_bbic_expand_logic_modules_by_chains(netlist("p"), keep));
    EXPECT_FALSE(korva_bbic_expand_logic_modules_by_ffs(netlist("p"), keep, location_function()));
}

TEST_F(KorvaBbicExpansions, AChainDriverIsFollowedBackwards)
{
    auto env = make_design(modules);
    place_modules();
    KORVA_BBIC_KEEP_SET keep;
    keep_all(keep, {"p|M2"});
    EXPECT_TRUE(korva_bbic_expand_logic_modules_by_chains(netlist("p"), keep));
    // The chain step adds modules alone: s shares module 2 with M2 and is still hidden, because
    // registers are left to the other expansion.
    EXPECT_EQ(names_of(keep), (NAMES{"p|M2", "p|M1", "p|M0"}));
    // An empty keep set: neither expansion adds anything.
    KORVA_BBIC_KEEP_SET empty;
    EXPECT_FALSE(korva_bbic_expand_logic_modules_by_chains(netlist("p"), empty));
    EXPECT_FALSE(korva_bbic_expand_logic_modules_by_ffs(netlist("p"), empty, location_function()));
    EXPECT_TRUE(empty.empty());
}

TEST_F(KorvaBbicExpansions, LogicModulesWithoutALocationOrSharingOneAreBrokenInvariants)
{
    auto env = make_design(modules);
    place_modules();
    // The stand-in's preserved contents are placed; an unplaced module is
    // a broken invariant even when nothing of it is kept.
    CDB_ATOM_MUTATOR::set_location(atom("p|M2"), 0, 0xFFFFFFFFu);
    KORVA_BBIC_KEEP_SET keep;
    EXPECT_EQ(internal_error_of([&] { korva_bbic_expand_logic_modules_by_ffs(netlist("p"), keep, location_function()); }),
              "std::get<BBIC_ALM_LOC_FOUND>(alm_loc)");
    // M2 now has a valid place but shares module 0 with M0, so the first check passes and the one
    // for two modules at a single location fails.
    place("p|M2", lab(0), 0);
    EXPECT_EQ(internal_error_of([&] { korva_bbic_expand_logic_modules_by_ffs(netlist("p"), keep, location_function()); }),
              "atoms_in_logic_module_alms.count( alm_loc ) == 0");
}

TEST_F(KorvaBbicExpansions, ALongRegisterPipelineThroughLogicModulesCompletes)
{
    // 2,000 stages, each a register in its own logic module fed by the
    // previous stage: every alternation brings one more stage, far more
    // alternations than a fixed cap of a thousand would allow.
    const int stages = 2000;
    auto env = make_design([&](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        // d carries the output of the stage before, starting with the port, so r0 is fed by i and
        // r1999 drives o.
        CDB_ATOM_OTERM* d = in.box_input("i");
        for (int k = 0; k < stages; ++k) {
            in.atom("logic_module", "M" + std::to_string(k));
            d = in.out(in.reg("r" + std::to_string(k), d, in.box_input("c")));
        }
        in.connect(d, in.box_output("o"));
    });
    // A location of its own for each module and its register.
    KORVA_BBIC_ALM_LOC_FN location = [](const CDB_ATOM_NODE* a) {
        const std::string name = a->get_instance_name()->get_leaf_name();
        // The ports are named i, c and o and get no module. For the rest the number in the name is
        // the location: M1999 and r1999 both give 1999 and so share a module.
        if (name[0] != 'M' && name[0] != 'r') return KORVA_BBIC_ALM_LOC(false, 0, 0, 0);
        return KORVA_BBIC_ALM_LOC(true, static_cast<uint32_t>(std::stoul(name.substr(1))), 0, 0);
    };
    KORVA_BBIC_KEEP_SET keep;
    // Starts at the far end, so the set has to grow backwards: r1999 brings M1999 and its driver
    // r1998, whose module comes in the next round. The modules have no carry connections, so the
    // chain step adds nothing here.
    keep_all(keep, {"p|r" + std::to_string(stages - 1)});
    korva_bbic_expand_logic_modules(netlist("p"), keep, location);
    // Every stage with its module, the clock and data input ports.
    EXPECT_EQ(keep.size(), static_cast<uint32_t>(2 * stages + 2));
    // The atoms of stage 0 are the last to be reached, so finding both shows that the expansion
    // ran to the end of the pipeline.
    EXPECT_TRUE(keep.exists(atom("p|M0")));
    EXPECT_TRUE(keep.exists(atom("p|r0")));
}
