// The host placer and its independent checker: a small hand-built design
// with IO, registers of two control sets and location constraints; bad
// constraints and designs too large for the part; faults the checker must
// see; and the real synthesized designs on the default part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "lblk/lblk_host.h"
#include "place/place.h"
#include "place/place_initial.h"
#include "place/place_timing.h"
#include "dygr/dygr_impl.h"
#include "support/test_support.h"

namespace {

const DYGR_DIE_INFO& die_of(const char* part)
{
    DEV_DEVICE* d = DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(part));
    if (!d) ADD_FAILURE() << "no part " << part;
    return *d->get_die_info();
}

std::map<std::string, uint32_t> locations(const CDB_ATOM_NETLIST& n)
{
    std::map<std::string, uint32_t> out;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN)) out[a->get_string_hpath()] = a->get_location_index();
    return out;
}

bool any_placed(const CDB_ATOM_NETLIST& n)
{
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_placed()) return true;
    return false;
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& t : v) s += t + "\n";
    return s;
}

// A few LUTs and registers in two control sets, IO with an input register
// that must share its pad's block, and a LUT inside a black box.
struct SMALL_DESIGN {
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE *a, *en, *clk, *l1, *l2, *l3, *r1, *r2, *r3, *ioreg, *out;

    SMALL_DESIGN()
    {
        a = b.input("a");
        en = b.input("en");
        clk = b.input("clk");
        ioreg = b.reg("ioreg", b.out(a), b.out(clk));
        CDB_ATOM_MUTATOR::set_mode(ioreg, DEV_PHYS_IMPL_IO_FF);
        l1 = b.lut("l1", CDB_LUTMASK::from_table(0x8, 2), {b.out(ioreg), b.out(en)});
        l2 = b.lut("l2", CDB_LUTMASK::from_table(0x6, 2), {b.out(l1), b.out(a)});
        r1 = b.reg("r1", b.out(l1), b.out(clk));
        r2 = b.reg("r2", b.out(l2), b.out(clk), b.out(en));
        CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {"o"});
        HOST::NETLIST_BUILDER in = b.child(box);
        l3 = in.lut("inner", CDB_LUTMASK::buffer(), {in.box_input("i")});
        b.connect(b.out(l3), in.box_output("o"));
        b.connect(b.out(r2), HOST::NETLIST_BUILDER::box_in(box, "i"));
        r3 = b.reg("r3", HOST::NETLIST_BUILDER::box_out(box, "o"), b.out(clk));
        out = b.output("q", b.out(r3));
    }
    CDB_ATOM_NETLIST& netlist() { return b.netlist(); }
};

void set_location(const std::string& instance, const std::string& value)
{
    std::string error;
    ASSERT_TRUE(HOST::assignment_set_instance(instance, "NODE_LOCATION", value, &error)) << error;
}

// The name of the k-th site of a kind, as a location constraint names it.
std::string site_name(const DYGR_DIE_INFO& die, DEV_ELEMENT_ENUM kind, size_t k)
{
    return die.get_place_info()->get_place_block(die.get_place_info()->get_gids_of_type(kind).at(k))->get_name();
}

// Location constraints are project assignments: each test starts with none.
class PlaceSmall : public ::testing::Test {
protected:
    void SetUp() override { HOST::assignment_reset(); }
};
using PlaceCheck = PlaceSmall;

} // namespace

TEST_F(PlaceSmall, LegalLockedAndRepeatable)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    // l1 on an exact site; r2 anywhere in one LAB (short form); the pad
    // of "a" on an exact pad.
    const std::string lut_site = site_name(die, DEV_ELEMENT_LCELL_COMB, 137);
    const uint32_t lab = die.get_place_info()->get_place_block(die.get_place_info()->get_gids_of_type(DEV_ELEMENT_LAB).at(40))->get_gid();
    const DYGR_PLACE_BLOCK* lab_block = die.get_place_info()->get_place_block(lab);
    const std::string pad_site = site_name(die, DEV_ELEMENT_IO_PAD, 11);
    set_location("l1", lut_site);
    set_location("r2", "X" + std::to_string(lab_block->get_x()) + "_Y" + std::to_string(lab_block->get_y()));
    set_location("a", pad_site);

    std::map<std::string, uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        SMALL_DESIGN d;
        HOST::PLACER_RESULT r = HOST::place_design(d.netlist(), die, {});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.locked, 3u);
        EXPECT_EQ(r.placed, 15u); // every atom but the black box and its boundary atoms
        EXPECT_EQ(HOST::check_placement(d.netlist(), die), std::vector<std::string>{});
        EXPECT_EQ(die.get_place_info()->get_place_block(d.l1->get_location_index())->get_name(), lut_site);
        EXPECT_EQ(die.get_place_info()->get_place_block(d.r2->get_location_index())->get_parent_gid(), lab);
        EXPECT_EQ(die.get_place_info()->get_place_block(d.ioreg->get_location_index())->get_parent_gid(),
                  die.get_place_info()->get_place_block(die.get_place_info()->get_gids_of_type(DEV_ELEMENT_IO_PAD).at(11))->get_gid());
        EXPECT_TRUE(d.l3->is_placed()) << "atoms inside black boxes are placed too";
        EXPECT_LE(r.final_wirelength, r.initial_wirelength);
        EXPECT_EQ(HOST::placement_wirelength(d.netlist(), die), r.final_wirelength);
        if (run == 0)
            first = locations(d.netlist());
        else
            EXPECT_EQ(locations(d.netlist()), first) << "two runs on equal input differ";
    }
}

TEST_F(PlaceSmall, LocationsGoThroughTheMutatorAndUndo)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    SMALL_DESIGN d;
    CDB_UNDO_LOG log;
    {
        CDB_UNDO_SCOPE scope(&log);
        ASSERT_TRUE(HOST::place_design(d.netlist(), die, {}).ok);
    }
    EXPECT_TRUE(d.l3->is_placed());
    log.undo_all();
    EXPECT_FALSE(any_placed(d.netlist()));
}

TEST_F(PlaceSmall, EffortSettingBoundsTheSearch)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    HOST::cfg_reset();
    cfg_set_int_value("host_place_effort", 0);
    SMALL_DESIGN d0;
    HOST::PLACER_RESULT r0 = HOST::place_design(d0.netlist(), die, {});
    ASSERT_TRUE(r0.ok);
    EXPECT_EQ(r0.moves, 0u);
    EXPECT_EQ(r0.final_wirelength, r0.initial_wirelength);

    // An explicit effort wins over the setting; another seed stays legal.
    SMALL_DESIGN d1;
    HOST::PLACER_OPTIONS o;
    o.effort = 3;
    o.seed = 99;
    HOST::PLACER_RESULT r1 = HOST::place_design(d1.netlist(), die, o);
    ASSERT_TRUE(r1.ok);
    EXPECT_GT(r1.moves, 0u);
    EXPECT_EQ(HOST::check_placement(d1.netlist(), die), std::vector<std::string>{});
}

TEST_F(PlaceSmall, BadConstraintsFailCleanly)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    const std::string lut_site = site_name(die, DEV_ELEMENT_LCELL_COMB, 3);
    struct CASE {
        std::vector<std::pair<std::string, std::string>> locations;
        std::string message;
    } cases[] = {
        {{{"l1", "X900_Y1"}}, "location \"X900_Y1\" of l1 lies outside the grid"},
        {{{"l1", "NOWHERE"}}, "location \"NOWHERE\" of l1 names no placement location of the part"},
        {{{"r1", site_name(die, DEV_ELEMENT_DSP, 0)}}, "where a register cannot be placed"},
        {{{"l1", lut_site}, {"l2", lut_site}}, "of l2: the site is taken"},
    };
    for (const CASE& c : cases) {
        HOST::assignment_reset();
        for (const auto& l : c.locations) set_location(l.first, l.second);
        SMALL_DESIGN d;
        HOST::PLACER_RESULT r = HOST::place_design(d.netlist(), die, {});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_FALSE(any_placed(d.netlist())) << "nothing is written when placement fails";
    }
}

// The global or sector clock that a placed atom's block drives on the clock
// network (the index of the one it feeds), -1 for none.
int clock_line(const DYGR_DIE_INFO& die, const CDB_ATOM_NODE* atom)
{
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    const uint32_t block = die.get_place_info()->get_top_level_block_gid(atom->get_location_index());
    for (uint32_t pin : ri.get_block_pins(block))
        for (uint32_t f : ri.get_fanout_gids(pin)) {
            const DEV_ELEMENT_ENUM k = ri.get_dev_element_from_gid(f);
            DEV_LOCATION loc;
            if ((k == DEV_ELEMENT_GCLK || k == DEV_ELEMENT_SECTOR_CLK) && die.get_location(f, loc)) return loc[DEV_LOCATION_INDEX];
        }
    return -1;
}

// A clock pad, a clock buffer it feeds, a clock gate behind the buffer and
// a sector gate on the pad's clock, each clocking a chain of registers;
// the sector gate's registers are held to LABs of the upper-right sector.
struct CLOCKED_DESIGN {
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE *clk, *en, *buf, *gate, *sgate;
    std::vector<CDB_ATOM_NODE*> regs;

    explicit CLOCKED_DESIGN(const DYGR_DIE_INFO& die)
    {
        clk = b.input("clk");
        en = b.input("en");
        buf = b.atom("clkbuf", "buf");
        b.connect(b.out(clk), b.in(buf, DB_IPORT_CLK));
        gate = b.atom("clk_gate", "gate");
        b.connect(b.out(buf), b.in(gate, DB_IPORT_CLK));
        b.connect(b.out(en), b.in(gate, DB_IPORT_ENA));
        sgate = b.atom("sector_clk_gate", "sgate");
        b.connect(b.out(clk), b.in(sgate, DB_IPORT_CLK));
        CDB_ATOM_OTERM* d = b.out(b.input("a"));
        const auto& labs = die.get_place_info()->get_gids_of_type(DEV_ELEMENT_LAB);
        for (int i = 0; i < 12; ++i) {
            CDB_ATOM_NODE* src = i < 4 ? buf : i < 8 ? gate : sgate;
            const std::string name = "r" + std::to_string(i);
            regs.push_back(b.reg(name, d, b.out(src)));
            d = b.out(regs.back());
            if (src == sgate) set_location(name, die.get_place_info()->get_place_block(labs[labs.size() - 1 - i])->get_name());
        }
        b.output("q", d);
    }
};

TEST_F(PlaceSmall, ClockSourcesTakeTheClockNetworkEachOnItsOwnClock)
{
    const DYGR_DIE_INFO& die = die_of("VN1M");
    const DYGR_PLACE_INFO& pi = *die.get_place_info();
    CLOCKED_DESIGN d(die);
    const HOST::PLACER_RESULT r = HOST::place_design(d.b.netlist(), die, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(HOST::check_placement(d.b.netlist(), die), std::vector<std::string>{});
    auto kind = [&](const CDB_ATOM_NODE* a) { return pi.get_place_block(a->get_location_index())->get_element_enum(); };
    EXPECT_EQ(kind(d.buf), DEV_ELEMENT_CLKCTRL);
    EXPECT_EQ(kind(d.gate), DEV_ELEMENT_CLKCTRL);
    EXPECT_EQ(kind(d.sgate), DEV_ELEMENT_SECTOR_CLKCTRL);
    // The clock pad drives a global clock; the pad, the buffer and the gate
    // each drive a global clock of their own.
    const CDB_ATOM_NODE* pad = HOST::NETLIST_BUILDER::in(d.clk, DB_IPORT_I)->get_source()->get_my_node();
    const std::set<int> lines = {clock_line(die, pad), clock_line(die, d.buf), clock_line(die, d.gate)};
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.count(-1), 0u);
    // The sector gate sits in the sector of the registers it clocks.
    const DYGR_CLOCK_REGION_INFO& regions = *pi.get_clock_region_info();
    auto sector = [&](const CDB_ATOM_NODE* a) {
        const DYGR_PLACE_BLOCK* blk = pi.get_place_block(a->get_location_index());
        return regions.get_sector_of(blk->get_x(), blk->get_y());
    };
    EXPECT_EQ(sector(d.sgate), sector(d.regs.back()));
    EXPECT_NE(sector(d.sgate), 0) << "not where the first free gate site is";
    for (size_t i = 8; i < 12; ++i) EXPECT_EQ(sector(d.regs[i]), sector(d.sgate));

    // A clock input left on a clock pad whose line the buffer drives moves
    // to a line of its own.
    {
        CLOCKED_DESIGN again(die);
        HOST::PLACE_MODEL m;
        std::string error;
        ASSERT_TRUE(m.build(again.b.netlist(), die, error)) << error;
        ASSERT_TRUE(HOST::place_initial(m, "VN1M", error)) << error;
        int pad_unit = -1, buf = -1;
        for (int i = 0; i < static_cast<int>(m.atoms.size()); ++i) {
            if (m.leader[i] == i && m.cls[i] == LBLK_SITE_CLASS::IO_PAD && m.unit_drives_clock(i)) pad_unit = i;
            if (m.atoms[i] == again.buf) buf = i;
        }
        ASSERT_GE(pad_unit, 0);
        ASSERT_GE(buf, 0);
        const int line = m.site_clock[m.atom_site[buf]];
        ASSERT_GE(line, 0);
        int to = -1;
        std::vector<int> fs;
        for (int site : m.class_sites[static_cast<int>(LBLK_SITE_CLASS::IO_PAD)])
            if (m.site_clock[site] == line && m.site_atom[site] < 0 && m.follower_sites(pad_unit, site, -1, fs)) {
                to = site;
                break;
            }
        ASSERT_GE(to, 0) << "no free pad on the buffer's line";
        for (int f : m.followers[pad_unit]) m.lift(f);
        m.lift(pad_unit);
        m.put(pad_unit, to);
        for (size_t k = 0; k < fs.size(); ++k) m.put(m.followers[pad_unit][k], fs[k]);
        HOST::place_clock_inputs(m);
        const int now = m.site_clock[m.atom_site[pad_unit]];
        EXPECT_GE(now, 0);
        EXPECT_NE(now, line);
        EXPECT_EQ(m.site_clock[m.atom_site[buf]], line);
    }

    // A clock pad held by a constraint to a pad that reaches no global clock stays there.
    HOST::assignment_reset();
    const std::string plain = pi.get_place_block(pi.get_gid_of_type(DEV_ELEMENT_IO_PAD, 0, 3, 5))->get_name();
    set_location("clk", plain);
    CLOCKED_DESIGN held(die);
    ASSERT_TRUE(HOST::place_design(held.b.netlist(), die, {}).ok);
    const CDB_ATOM_NODE* held_pad = HOST::NETLIST_BUILDER::in(held.clk, DB_IPORT_I)->get_source()->get_my_node();
    EXPECT_EQ(pi.get_place_block(held_pad->get_location_index())->get_name(), plain);
    EXPECT_EQ(clock_line(die, held_pad), -1);
}

TEST_F(PlaceSmall, DesignsTooLargeForThePartNameWhatDoesNotFit)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    struct CASE {
        const char* what;
        int count;
        std::string message;
    } cases[] = {
        {"lut", 2881, "design needs 2881 LUT sites, part VN1S has 2880"},
        {"mac", 4, "design needs 4 DSP sites, part VN1S has 3"},
        // 144 LABs with two clock pins each: 289 clocks need one LAB more.
        {"clocks", 289, "design needs more LABs for its 289 registers in 289 control sets (at most 2 per LAB) than part VN1S has (144)"},
        // One clock control per global clock; one gate per sector clock of its one sector.
        {"clkbuf", 9, "design needs 9 clock-control sites, part VN1S has 8"},
        {"sector_clk_gate", 9, "design needs 9 sector clock gate sites, part VN1S has 8"},
    };
    for (const CASE& c : cases) {
        HOST::NETLIST_BUILDER b;
        for (int i = 0; i < c.count; ++i) {
            const std::string n = std::string(c.what) + std::to_string(i);
            if (std::string(c.what) == "lut")
                b.lut(n);
            else if (std::string(c.what) == "mac" || std::string(c.what) == "clkbuf" || std::string(c.what) == "sector_clk_gate")
                b.atom(c.what, n);
            else
                b.reg(n, nullptr, HOST::NETLIST_BUILDER::out(b.lut(n + "~clk")));
        }
        HOST::PLACER_RESULT r = HOST::place_design(b.netlist(), die, {});
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, c.message);
        EXPECT_FALSE(any_placed(b.netlist())) << c.what;
    }
}

// The checker sees each kind of fault on its own, starting from a legal
// placement.
TEST_F(PlaceCheck, FindsEachKindOfFault)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    set_location("l2", site_name(die, DEV_ELEMENT_LCELL_COMB, 50));
    struct CASE {
        const char* name;
        std::function<void(SMALL_DESIGN&)> fault;
        std::string expect;
    } cases[] = {
        {"wrong kind", [&](SMALL_DESIGN& d) {
             const uint32_t g = place.get_gids_of_type(DEV_ELEMENT_FF).at(500);
             CDB_ATOM_MUTATOR::set_location(d.l1, DEV_ELEMENT_FF, g);
         }, "(LUT) is placed on"},
        {"shared site", [&](SMALL_DESIGN& d) {
             CDB_ATOM_MUTATOR::set_location(d.r3, d.r1->get_location_element(), d.r1->get_location_index());
         }, "holds both"},
        {"unplaced", [&](SMALL_DESIGN& d) { CDB_ATOM_MUTATOR::set_location(d.l3, 0, DEV_ILLEGAL_GLOBAL_ID); },
         "sub|inner is not placed"},
        {"away from pad", [&](SMALL_DESIGN& d) {
             uint32_t g = DEV_ILLEGAL_GLOBAL_ID;
             for (uint32_t s : place.get_gids_of_type(DEV_ELEMENT_IO_IREG))
                 if (place.get_place_block(s)->get_parent_gid() !=
                     place.get_place_block(d.ioreg->get_location_index())->get_parent_gid()) {
                     g = s;
                     break;
                 }
             CDB_ATOM_MUTATOR::set_location(d.ioreg, DEV_ELEMENT_IO_IREG, g);
         }, "away from its pad"},
        {"constraint", [&](SMALL_DESIGN& d) {
             const uint32_t g = place.get_gids_of_type(DEV_ELEMENT_LCELL_COMB).at(51);
             CDB_ATOM_MUTATOR::set_location(d.l2, DEV_ELEMENT_LCELL_COMB, g);
         }, "not at its location"},
        {"three control sets", [&](SMALL_DESIGN& d) {
             // r1 (clk), r2 (clk, en) and a register clocked by en share a LAB.
             const uint32_t lab = place.get_gids_of_type(DEV_ELEMENT_LAB).at(100);
             std::vector<uint32_t> ffs;
             for (uint32_t s : place.get_children(lab))
                 if (place.get_place_block(s)->get_element_enum() == DEV_ELEMENT_FF) ffs.push_back(s);
             CDB_ATOM_FF* r4 = d.b.reg("r4", nullptr, HOST::NETLIST_BUILDER::out(d.en));
             CDB_ATOM_MUTATOR::set_location(d.r1, DEV_ELEMENT_FF, ffs[0]);
             CDB_ATOM_MUTATOR::set_location(d.r2, DEV_ELEMENT_FF, ffs[1]);
             CDB_ATOM_MUTATOR::set_location(r4, DEV_ELEMENT_FF, ffs[2]);
         }, "control sets, more than its 2 clock pins carry"},
    };
    for (const CASE& c : cases) {
        SMALL_DESIGN d;
        ASSERT_TRUE(HOST::place_design(d.netlist(), die, {}).ok);
        ASSERT_EQ(HOST::check_placement(d.netlist(), die), std::vector<std::string>{}) << c.name;
        c.fault(d);
        const std::vector<std::string> problems = HOST::check_placement(d.netlist(), die);
        ASSERT_EQ(problems.size(), 1u) << c.name << "\n" << joined(problems);
        EXPECT_NE(problems[0].find(c.expect), std::string::npos) << c.name << ": " << problems[0];
    }
}

// Registers packed into a DSP block follow their multiply block onto the
// block's register sites; the checker names one moved into another DSP
// block and a packed register that neither feeds nor is fed by a block.
TEST(PlaceBlockRegisters, PackedRegistersSitInTheirBlocks)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* m[2];
    std::vector<CDB_ATOM_FF*> regs;
    for (int k = 0; k < 2; ++k) {
        m[k] = b.atom("mac", "m" + std::to_string(k));
        b.connect(b.out(b.input("a" + std::to_string(k))), m[k]->get_input_term_by_type(DB_IPORT_MAC_AX, 0));
        for (uint16_t t = 0; t < 3; ++t) {
            CDB_ATOM_FF* r = b.reg("r" + std::to_string(k) + "_" + std::to_string(t),
                                   m[k]->get_output_term_by_type(DB_OPORT_MAC_RESULTA, t), b.out(clk));
            CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_MAC_FF);
            b.output("q" + std::to_string(k) + "_" + std::to_string(t), b.out(r));
            regs.push_back(r);
        }
    }
    ASSERT_TRUE(HOST::place_design(b.netlist(), die, {}).ok);
    ASSERT_EQ(joined(HOST::check_placement(b.netlist(), die)), "");
    for (CDB_ATOM_FF* r : regs) {
        const DYGR_PLACE_BLOCK* site = place.get_place_block(r->get_location_index());
        EXPECT_EQ(site->get_phys_impl_enum(), DEV_PHYS_IMPL_MAC_FF) << r->get_string_hpath();
        EXPECT_EQ(site->get_parent_gid(), LBLK_LAB::block_atom_of(r)->get_location_index()) << r->get_string_hpath();
    }
    // r0_0 into m1's block.
    uint32_t other = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t s : place.get_children(m[1]->get_location_index()))
        if (s != regs[3]->get_location_index() && s != regs[4]->get_location_index() && s != regs[5]->get_location_index()) {
            other = s;
            break;
        }
    ASSERT_NE(other, DEV_ILLEGAL_GLOBAL_ID);
    const uint32_t home = regs[0]->get_location_index();
    CDB_ATOM_MUTATOR::set_location(regs[0], DEV_ELEMENT_FF, other);
    std::vector<std::string> problems = HOST::check_placement(b.netlist(), die);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems[0].find("r0_0 sits on"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("outside the block of m0"), std::string::npos) << problems[0];
    // Cut off from its block, the register is packed with nothing.
    CDB_ATOM_MUTATOR::set_location(regs[0], DEV_ELEMENT_FF, home);
    CDB_ATOM_MUTATOR::disconnect(regs[0]->get_input_term_by_type(DB_IPORT_D, 0));
    problems = HOST::check_placement(b.netlist(), die);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems[0].find("r0_0 (DSP register) neither feeds nor is fed by a block"), std::string::npos) << problems[0];
}

// Real synthesized designs on the default part: every atom legal, wire
// length down from the initial placement (a start packed into whole LABs
// near the global targets leaves less to win than a loose one), the
// reported figure the one the netlist shows.
TEST(PlaceReal, DesignsPlaceLegallyAndAnnealingShortensWires)
{
    SKIP_WITHOUT_DESIGNS();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    for (const char* file : {"crc32.json", "sddac.json", "cic5.json", "mul2.json", "picorv32.json"}) {
        HOST::DESIGN_DATA design;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path(file), design, error)) << error;
        HOST::PLACER_OPTIONS o;
        o.effort = 2;
        HOST::PLACER_RESULT r = HOST::place_design(*design.netlist, die, o);
        ASSERT_TRUE(r.ok) << file << ": " << r.error;
        EXPECT_EQ(joined(HOST::check_placement(*design.netlist, die)), "") << file;
        EXPECT_LT(r.final_wirelength, r.initial_wirelength) << file;
        EXPECT_EQ(HOST::placement_wirelength(*design.netlist, die), r.final_wirelength) << file;
        EXPECT_GT(r.placed, 0u);
    }
}

// Annealing keeps the model's bookkeeping in step with its assignment:
// after it, each LAB's atoms, outputs, distinct input signals, readers per
// signal and control sets equal those of a model that puts the same atoms
// on the same sites afresh. picorv32's pads move with their buffers; with
// whole-LAB moves too, and a locked atom keeps its site even when the
// other atoms of its LAB may move.
TEST(PlaceReal, AnnealingLeavesTheLabCountsOfItsAssignment)
{
    SKIP_WITHOUT_DESIGNS();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    for (const char* file : {"cic5.json", "picorv32.json"})
    for (const bool lab_swaps : {false, true}) {
        SCOPED_TRACE(std::string(file) + (lab_swaps ? " with whole-LAB moves" : ""));
        HOST::DESIGN_DATA design;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path(file), design, error)) << error;
        HOST::PLACE_MODEL m, fresh;
        ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
        ASSERT_TRUE(fresh.build(*design.netlist, die, error)) << error;
        ASSERT_TRUE(HOST::place_initial(m, "part", error)) << error;
        const std::vector<int> before = m.atom_site;
        // Every seventh LUT is held where it is.
        std::vector<int> held;
        for (int i = 0, luts = 0; i < static_cast<int>(m.atoms.size()); ++i)
            if (m.cls[i] == LBLK_SITE_CLASS::LUT && luts++ % 7 == 0) {
                m.locked[i] = 1;
                held.push_back(i);
            }
        HOST::ANNEAL_SETTINGS s;
        s.effort = 2;
        s.pack_weight = 1;
        s.lab_swaps = lab_swaps;
        const HOST::ANNEAL_STATS st = HOST::place_anneal(m, s);
        ASSERT_GT(st.accepted, 0u);
        ASSERT_NE(m.atom_site, before);
        for (int i : held) ASSERT_EQ(m.atom_site[i], before[i]) << "locked atom " << i << " moved";
        for (size_t i = 0; i < m.atoms.size(); ++i) {
            ASSERT_GE(m.atom_site[i], 0) << "atom " << i << " left unplaced";
            fresh.put(static_cast<int>(i), m.atom_site[i]);
        }
        EXPECT_EQ(m.site_atom, fresh.site_atom);
        EXPECT_EQ(m.lab_atoms, fresh.lab_atoms);
        EXPECT_EQ(m.lab_out, fresh.lab_out);
        EXPECT_EQ(m.lab_distinct, fresh.lab_distinct);
        EXPECT_EQ(m.total_cost(), fresh.total_cost());
        for (int lab = 0; lab < m.num_labs; ++lab) {
            auto sets = m.lab_sets[static_cast<size_t>(lab)], want = fresh.lab_sets[static_cast<size_t>(lab)];
            std::sort(sets.begin(), sets.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(sets, want) << "LAB " << lab;
        }
        for (size_t i = 0; i < m.atoms.size(); ++i) {
            const int lab = m.site_lab[static_cast<size_t>(m.atom_site[i])];
            if (lab < 0) continue;
            for (int sig : m.in_signals[i]) {
                ASSERT_EQ(m.lab_readers(lab, sig), fresh.lab_readers(lab, sig)) << "LAB " << lab;
                ASSERT_TRUE(m.lab_may_read(lab, sig)) << "LAB " << lab << " filter lost signal " << sig;
            }
        }
    }
}

// The reader counts hold every (LAB, signal) count exactly while LABs read
// more signals than their window holds: the last LAB's entries run past the
// table's end into the first LAB's window, the counts rise and fall in a
// shuffled order, and entries that leave let the others keep being found.
TEST(PlaceModel, ReaderCountsStayExactWhenALabOutgrowsItsWindow)
{
    HOST::PLACE_MODEL::LAB_READERS t;
    const int labs = 8;
    t.reset(100, labs); // the windows alone size the table: one per LAB, end to end
    struct READS {
        int lab, signals;
    };
    const READS reads[] = {{7, 300}, {0, 100}, {6, 100}, {3, 5}};
    std::map<std::pair<int, int>, int> want;
    std::vector<std::pair<int, int>> ops; // (LAB, signal), once per reading atom
    for (const READS& r : reads)
        for (int s = 0; s < r.signals; ++s)
            for (int k = 0; k <= s % 3; ++k) ops.emplace_back(r.lab, s * 7919 + r.lab);
    uint64_t x = 12345;
    auto shuffle = [&]() {
        for (size_t i = ops.size(); i > 1; --i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            std::swap(ops[i - 1], ops[static_cast<size_t>(x >> 33) % i]);
        }
    };
    auto check = [&](const char* when, size_t step) {
        for (const auto& e : want) ASSERT_EQ(t.get(e.first.first, e.first.second), e.second) << when << " step " << step;
    };
    shuffle();
    for (size_t i = 0; i < ops.size(); ++i) {
        ASSERT_EQ(t.add(ops[i].first, ops[i].second, 1), ++want[ops[i]]);
        if (i % 97 == 0) check("adding", i);
    }
    check("full", 0);
    shuffle();
    for (size_t i = 0; i < ops.size(); ++i) {
        ASSERT_EQ(t.add(ops[i].first, ops[i].second, -1), --want[ops[i]]);
        check("removing", i);
    }
    for (const auto& e : want) EXPECT_EQ(t.get(e.first.first, e.first.second), 0);
}

// The LAB rule's answer for one atom leaving and another joining, from the
// model's counts and shortcuts, equals the rule applied to a recount of the
// LAB's members, for every LAB atom of an annealed picorv32 (LABs filled
// first-fit, so many answers are near the input limit) joining LABs in turn,
// alone and in exchange for each member there.
TEST(PlaceReal, LabRuleAnswersAsARecountOfTheMembers)
{
    SKIP_WITHOUT_DESIGNS();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path("picorv32.json"), design, error)) << error;
    HOST::PLACE_MODEL m;
    ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
    ASSERT_TRUE(HOST::place_initial(m, "part", error)) << error;
    HOST::ANNEAL_SETTINGS s;
    s.effort = 2;
    HOST::place_anneal(m, s);
    std::vector<std::vector<int>> members(static_cast<size_t>(m.num_labs));
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        const int lab = m.site_lab[static_cast<size_t>(m.atom_site[i])];
        if (lab >= 0) members[static_cast<size_t>(lab)].push_back(static_cast<int>(i));
    }
    auto recount = [&](int lab, int removed, int added) {
        std::set<int> signals, sets;
        LBLK_LAB_USE use;
        std::vector<int> atoms = members[static_cast<size_t>(lab)];
        atoms.erase(std::remove(atoms.begin(), atoms.end(), removed), atoms.end());
        atoms.push_back(added);
        for (int a : atoms) {
            signals.insert(m.in_signals[static_cast<size_t>(a)].begin(), m.in_signals[static_cast<size_t>(a)].end());
            use.outputs += m.out_used[static_cast<size_t>(a)];
            if (m.cset[static_cast<size_t>(a)] >= 0) sets.insert(m.cset[static_cast<size_t>(a)]);
        }
        use.inputs = static_cast<int>(signals.size());
        use.control_sets = static_cast<int>(sets.size());
        return LBLK_LAB::lab_fits(use, m.lab_input_target);
    };
    int checked = 0, refused = 0;
    for (int lab = 0; lab < m.num_labs; lab += 7) {
        if (members[static_cast<size_t>(lab)].empty()) continue;
        for (size_t i = 0; i < m.atoms.size(); i += 13) {
            const int added = static_cast<int>(i);
            const int home = m.site_lab[static_cast<size_t>(m.atom_site[i])];
            if (home < 0 || home == lab) continue;
            ASSERT_EQ(m.lab_ok(lab, -1, added), recount(lab, -1, added)) << "LAB " << lab << " atom " << added;
            for (int removed : members[static_cast<size_t>(lab)]) {
                const bool ok = m.lab_ok(lab, removed, added);
                ASSERT_EQ(ok, recount(lab, removed, added)) << "LAB " << lab << " atom " << added << " for " << removed;
                ++checked;
                refused += !ok;
            }
        }
    }
    // Both answers occur often enough to reach every shortcut.
    EXPECT_GT(refused, checked / 10);
    EXPECT_LT(refused, checked - checked / 10);
}

// Real designs fill their LABs up to the rule before opening new ones:
// LABs used stay within 1.3 times the lower bound that LUT, register and
// control-set counts give, with the placement still legal.
TEST(PlaceReal, SmallDesignsFillTheirLabsBeforeOpeningNewOnes)
{
    SKIP_WITHOUT_DESIGNS();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    // Sites of one LAB per class, from the device.
    std::map<uint32_t, std::pair<int, int>> lab_sites;   // LAB -> (LUT sites, register sites)
    for (uint32_t gid = 1; gid <= place.get_num_elements(); ++gid) {
        const DYGR_PLACE_BLOCK* b = place.get_place_block(gid);
        const uint32_t lab = b ? LBLK_LAB::lab_of(place, gid) : DEV_ILLEGAL_GLOBAL_ID;
        if (lab == DEV_ILLEGAL_GLOBAL_ID) continue;
        lab_sites[lab].first += LBLK_LAB::accepts(LBLK_SITE_CLASS::LUT, *b);
        lab_sites[lab].second += LBLK_LAB::accepts(LBLK_SITE_CLASS::FF, *b);
    }
    ASSERT_FALSE(lab_sites.empty());
    const int luts_per_lab = lab_sites.begin()->second.first, regs_per_lab = lab_sites.begin()->second.second;
    ASSERT_GT(luts_per_lab, 0);
    ASSERT_GT(regs_per_lab, 0);
    for (const char* file : {"crc32.json", "sddac.json", "cic5.json"}) {
        SCOPED_TRACE(file);
        HOST::DESIGN_DATA design;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path(file), design, error)) << error;
        ASSERT_TRUE(HOST::place_design(*design.netlist, die).ok);
        EXPECT_EQ(joined(HOST::check_placement(*design.netlist, die)), "");
        int luts = 0, regs = 0;
        std::set<uint32_t> used;
        std::set<LBLK_CONTROL_SET> sets;
        for (const CDB_ATOM_NODE* a : design.netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const LBLK_SITE_CLASS c = LBLK_LAB::site_class(a);
            luts += c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM;
            regs += c == LBLK_SITE_CLASS::FF;
            if (c == LBLK_SITE_CLASS::FF) sets.insert(LBLK_LAB::control_set(a));
            const uint32_t lab = a->is_placed() ? LBLK_LAB::lab_of(place, a->get_location_index()) : DEV_ILLEGAL_GLOBAL_ID;
            if (lab != DEV_ILLEGAL_GLOBAL_ID) used.insert(lab);
        }
        const int by_sets = (static_cast<int>(sets.size()) + LBLK_LAB::max_control_sets - 1) / LBLK_LAB::max_control_sets;
        const int bound = std::max({(luts + luts_per_lab - 1) / luts_per_lab, (regs + regs_per_lab - 1) / regs_per_lab, by_sets});
        EXPECT_LE(10 * static_cast<int>(used.size()), 13 * bound) << used.size() << " LABs for a bound of " << bound;
    }
}

// A large LAB region never presses against the die's edge, wherever the
// pads and blocks it gathers around lie: densely packed there it has only
// one side's wires to leave by and does not route. A small one stays by
// them.
TEST(PlaceReal, ALargeLabRegionKeepsClearOfTheDieEdge)
{
    SKIP_WITHOUT_DESIGNS();
    const DYGR_DIE_INFO& die = die_of("VN1L");
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path("cic5.json"), design, error)) << error;
    HOST::PLACE_MODEL m;
    ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
    const auto& all = m.all_class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)];
    ASSERT_FALSE(all.empty());
    int x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1, luts = 0;
    for (int s : all) {
        x0 = std::min<int>(x0, m.site_x[s]);
        x1 = std::max<int>(x1, m.site_x[s]);
        y0 = std::min<int>(y0, m.site_y[s]);
        y1 = std::max<int>(y1, m.site_y[s]);
    }
    for (LBLK_SITE_CLASS c : m.cls) luts += c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM;
    const int clear = HOST::PLACE_MODEL::region_edge_clearance;
    const struct {
        const char* where;
        double x, y;
    } centres[] = {{"lower left corner", 0, 0},
                   {"middle of the bottom edge", (m.nx - 1) / 2.0, 0},
                   {"upper right corner", m.nx - 1.0, m.ny - 1.0},
                   {"middle of the die", (m.nx - 1) / 2.0, (m.ny - 1) / 2.0}};
    for (const auto& c : centres)
        for (double factor : {2.0, 40.0}) {
            SCOPED_TRACE(std::string(c.where) + ", " + std::to_string(static_cast<int>(factor)) + " times the need");
            m.restrict_region(factor, c.x, c.y);
            const auto& kept = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)];
            EXPECT_GE(static_cast<double>(kept.size()), factor * luts);
            EXPECT_LT(kept.size(), all.size());
            int near = 1 << 30; // the kept site nearest the edge, in tiles
            for (int s : kept)
                near = std::min({near, m.site_x[s] - x0, x1 - m.site_x[s], m.site_y[s] - y0, y1 - m.site_y[s]});
            if (factor > 2) {
                EXPECT_GE(near, clear);
            } else if (c.y == 0 || c.y == m.ny - 1.0) {
                // A small one gathered at an edge stays there, by its pads.
                EXPECT_EQ(near, 0);
            }
        }
}

// A small region's side reaches along its pads: the nets of a long row of
// pads do not converge into one small square (picorv32's 409 pads on
// VN1L's bottom edge did not route from it). A region that covers the
// pads' span already, and a large design's, keep their size.
TEST(PlaceReal, ASmallLabRegionReachesAlongItsPads)
{
    SKIP_WITHOUT_DESIGNS();
    const DYGR_DIE_INFO& die = die_of("VN1L");
    const double share = HOST::PLACE_MODEL::span_share;
    auto extent = [](const HOST::PLACE_MODEL& m) {
        int x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1;
        for (int s : m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)]) {
            x0 = std::min<int>(x0, m.site_x[s]);
            x1 = std::max<int>(x1, m.site_x[s]);
            y0 = std::min<int>(y0, m.site_y[s]);
            y1 = std::max<int>(y1, m.site_y[s]);
        }
        return std::make_pair(x1 - x0 + 1, y1 - y0 + 1);
    };
    {
        HOST::DESIGN_DATA design;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path("cic5.json"), design, error)) << error;
        HOST::PLACE_MODEL m;
        ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
        const size_t all = m.all_class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)].size();
        m.restrict_region(2, (m.nx - 1) / 2.0, 0);
        const auto square = extent(m);
        const size_t square_sites = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)].size();
        ASSERT_LT(2 * square.first, m.nx);
        const struct {
            const char* what;
            double factor, x, y, span;
            bool along_x, large_design, grows;
        } cases[] = {
            {"pads along the bottom edge", 2, (m.nx - 1) / 2.0, 0, m.nx - 10.0, true, false, true},
            {"pads along the left edge", 2, 0, (m.ny - 1) / 2.0, m.ny - 10.0, false, false, true},
            {"pads within the square's side", 2, (m.nx - 1) / 2.0, 0, square.first * 0.9 / share, true, false, false},
            {"a large design", 2, (m.nx - 1) / 2.0, 0, m.nx - 10.0, true, true, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            m.region_along_pads = !c.large_design;
            m.restrict_region(c.factor, c.x, c.y);
            const auto before = extent(m);
            const size_t before_sites = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)].size();
            m.restrict_region(c.factor, c.x, c.y, c.span);
            const auto after = extent(m);
            const size_t sites = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)].size();
            EXPECT_LT(sites, all);
            if (c.grows) {
                // Grown at the edge, then large enough to keep clear of it,
                // where the same sites form a squarer region.
                EXPECT_GE(2 * (c.along_x ? after.first : after.second), share * c.span);
                EXPECT_GT(sites, square_sites);
            } else {
                EXPECT_EQ(sites, before_sites);
                EXPECT_EQ(after, before);
            }
        }
    }
    // The legal placement passes the pads' span: picorv32's region, chosen
    // after its pads are placed, reaches along them.
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path("picorv32.json"), design, error)) << error;
    HOST::PLACE_MODEL m;
    ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
    ASSERT_TRUE(HOST::place_initial(m, "VN1L", error, 4)) << error;
    int x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1;
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        const int s = m.atom_site[i];
        if (m.cls[i] != LBLK_SITE_CLASS::IO_PAD || s < 0) continue;
        x0 = std::min<int>(x0, m.site_x[s]);
        x1 = std::max<int>(x1, m.site_x[s]);
        y0 = std::min<int>(y0, m.site_y[s]);
        y1 = std::max<int>(y1, m.site_y[s]);
    }
    ASSERT_GE(x1, x0);
    const int span = std::max(x1 - x0, y1 - y0) + 1;
    ASSERT_GT(span, m.nx / 2);
    const auto region = extent(m);
    EXPECT_GE(2 * std::max(region.first, region.second), share * span);
}

// picorv32's 409 pads on VN1L: in the part's order they filled 100 tiles
// of the bottom edge, its logic spread over a region grown along them and
// took a quarter more LABs than on VN1M. From a corner they run along two
// edges, and the logic packs as densely as on the medium part.
TEST(PlaceReal, ManyPadsOnALargeDieRunFromACorner)
{
    SKIP_WITHOUT_DESIGNS();
    std::map<std::string, size_t> labs;
    for (const char* part : {"VN1M", "VN1L"}) {
        SCOPED_TRACE(part);
        const DYGR_DIE_INFO& die = die_of(part);
        HOST::DESIGN_DATA design;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(TEST::design_path("picorv32.json"), design, error)) << error;
        ASSERT_TRUE(HOST::place_design(*design.netlist, die).ok);
        EXPECT_EQ(joined(HOST::check_placement(*design.netlist, die)), "");
        HOST::PLACE_MODEL m;
        ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
        const DYGR_PLACE_INFO& place = *die.get_place_info();
        std::set<uint32_t> used;
        for (const CDB_ATOM_NODE* a : design.netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const uint32_t lab = a->is_placed() ? LBLK_LAB::lab_of(place, a->get_location_index()) : DEV_ILLEGAL_GLOBAL_ID;
            if (lab != DEV_ILLEGAL_GLOBAL_ID) used.insert(lab);
        }
        // The pads with a net to the logic (those without go anywhere).
        std::vector<std::pair<int, int>> pads;
        for (size_t i = 0; i < m.atoms.size(); ++i) {
            if (m.cls[i] != LBLK_SITE_CLASS::IO_PAD || m.leader[i] != static_cast<int>(i)) continue;
            bool connected = false;
            std::vector<int> unit = m.followers[i];
            unit.push_back(static_cast<int>(i));
            for (int u : unit)
                for (int net : m.atom_nets[u])
                    for (int b : m.net_atoms[net]) connected = connected || m.leader[b] != static_cast<int>(i);
            const int s = m.site_of_gid(m.atoms[i]->get_location_index());
            if (connected && s >= 0) pads.emplace_back(m.site_x[s], m.site_y[s]);
        }
        labs[part] = used.size();
        if (std::string(part) != "VN1L") continue;
        ASSERT_FALSE(pads.empty());
        // Their distances from the corner nearest their mean; the clock
        // input, on its clock pad, and a few others may lie farther.
        double mx = 0, my = 0;
        for (const auto& p : pads) {
            mx += p.first;
            my += p.second;
        }
        const int cx = 2 * mx / pads.size() < m.nx ? 0 : m.nx - 1, cy = 2 * my / pads.size() < m.ny ? 0 : m.ny - 1;
        std::vector<int> far;
        int on_x = 0, on_y = 0;
        for (const auto& p : pads) {
            far.push_back(std::abs(p.first - cx) + std::abs(p.second - cy));
            on_x += p.second == cy;
            on_y += p.first == cx;
        }
        std::sort(far.begin(), far.end());
        const int most = far[far.size() * 9 / 10];
        EXPECT_LE(2 * most, m.nx) << "nine pads in ten within " << most << " tiles of the corner";
        EXPECT_GT(4 * on_x, static_cast<int>(pads.size())) << "pads on the corner's horizontal edge";
        EXPECT_GT(4 * on_y, static_cast<int>(pads.size())) << "pads on the corner's vertical edge";
    }
    EXPECT_LE(10 * labs["VN1L"], 11 * labs["VN1M"]) << labs["VN1L"] << " LABs on VN1L, " << labs["VN1M"] << " on VN1M";
}

namespace {

// Three copies of picorv32 in one netlist (a large design), from the
// scale generator; false with the reason when it cannot be made.
bool three_copies(HOST::DESIGN_DATA& design, std::string& error)
{
    const std::string file = std::string(::testing::TempDir()) + "picorv32_x3_" + std::to_string(::getpid()) + ".json";
    const std::string cmd = "python3 " + std::string(ORVANE_SOURCE_DIR) + "/scripts/gen-scale-design.py copies 3 " +
                            TEST::design_path("picorv32.json") + " " + file + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        error = "failed: " + cmd;
        return false;
    }
    const bool read = HOST::read_design_file(file, design, error);
    std::remove(file.c_str());
    return read;
}

// The three copies' placement model on VN1L, placed legally in a first
// region of six times their need: the start of a global placement.
::testing::AssertionResult three_copies_placed_on_vn1l(HOST::DESIGN_DATA& design, HOST::PLACE_MODEL& m)
{
    std::string error;
    if (!three_copies(design, error) || !m.build(*design.netlist, die_of("VN1L"), error))
        return ::testing::AssertionFailure() << error;
    if (m.atoms.size() < HOST::LARGE_DESIGN_UNITS)
        return ::testing::AssertionFailure() << m.atoms.size() << " units: not a large design";
    if (!HOST::place_initial(m, "VN1L", error, 6.0)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

} // namespace

// A large design's global placement spreads its LUTs over the region in
// both axes at once: each cell of 8x8 tiles gets about its share of the
// region's LUT sites. Ranks per axis even out only each axis's totals, and
// the copies then stack into patches of twice the mean or more beside
// empty cells.
TEST(PlaceReal, ALargeDesignsGlobalPlacementFillsEachCellInProportionToItsSites)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA design;
    HOST::PLACE_MODEL m;
    ASSERT_TRUE(three_copies_placed_on_vn1l(design, m));
    const std::vector<HOST::PLACE_TARGET> t = HOST::place_global(m);
    const int gw = (m.nx + 7) / 8;
    auto cell = [gw](double x, double y) { return static_cast<int>(y) / 8 * gw + static_cast<int>(x) / 8; };
    std::map<int, std::pair<int, int>> cells; // cell -> (LUT sites of the region, LUT targets)
    std::map<int, int> die_sites;
    const auto& sites = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)];
    for (int s : sites) ++cells[cell(m.site_x[s], m.site_y[s])].first;
    for (int s : m.all_class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)]) ++die_sites[cell(m.site_x[s], m.site_y[s])];
    int luts = 0;
    for (size_t i = 0; i < m.atoms.size(); ++i)
        if (m.cls[i] == LBLK_SITE_CLASS::LUT && m.leader[i] == static_cast<int>(i) && !m.locked[i]) {
            ASSERT_GE(t[i].x, 0);
            ++luts;
            ++cells[cell(t[i].x, t[i].y)].second;
        }
    const double share = static_cast<double>(luts) / static_cast<double>(sites.size());
    for (const auto& e : cells) {
        SCOPED_TRACE("cell X" + std::to_string(e.first % gw * 8) + " Y" + std::to_string(e.first / gw * 8));
        EXPECT_LE(e.second.second, 1.2 * share * e.second.first + 8);
        // A cell wholly inside the region gets no fewer either.
        if (e.second.first == die_sites[e.first]) {
            EXPECT_GE(e.second.second, 0.8 * share * e.second.first - 8);
        }
    }
}

// The wires a placement's nets ask of each cell of 8x8 tiles, per tile:
// each net's half perimeter spread evenly over its box. By cell.
static std::map<int, double> wire_demand(const HOST::PLACE_MODEL& m, const std::vector<HOST::PLACE_TARGET>& t)
{
    std::vector<double> tile(static_cast<size_t>(m.nx) * static_cast<size_t>(m.ny), 0.0);
    for (const auto& net : m.net_atoms) {
        int x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1;
        for (int a : net) {
            const HOST::PLACE_TARGET& p = t[static_cast<size_t>(m.leader[a])];
            if (p.x < 0) continue;
            x0 = std::min(x0, static_cast<int>(p.x));
            x1 = std::max(x1, static_cast<int>(p.x));
            y0 = std::min(y0, static_cast<int>(p.y));
            y1 = std::max(y1, static_cast<int>(p.y));
        }
        if (x1 < 0) continue;
        const double d = static_cast<double>(x1 - x0 + y1 - y0 + 1) / ((x1 - x0 + 1) * (y1 - y0 + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) tile[static_cast<size_t>(y) * m.nx + x] += d;
    }
    const int gw = (m.nx + 7) / 8;
    std::map<int, double> cells;
    for (int y = 0; y < m.ny; ++y)
        for (int x = 0; x < m.nx; ++x) cells[y / 8 * gw + x / 8] += tile[static_cast<size_t>(y) * m.nx + x] / 64;
    return cells;
}

// Spread by sites alone, a large design's logic is as dense in the middle
// of its region, where its nets cross, as at the sides; the middle's
// wires then run out first (two copies of picorv32 on VN1M stalled at
// over a hundred shared wires). Spread by the wires its nets need, the
// busiest cells ask less of their wires, at little cost in wire length.
TEST(PlaceReal, ALargeDesignsWireAwareSpreadingThinsItsBusiestCells)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA design;
    HOST::PLACE_MODEL m;
    ASSERT_TRUE(three_copies_placed_on_vn1l(design, m));
    struct SUMMARY {
        double busiest = 0, top = 0, total = 0;
    };
    auto summarise = [&](const std::vector<HOST::PLACE_TARGET>& t) {
        std::vector<double> d;
        SUMMARY s;
        for (const auto& e : wire_demand(m, t)) {
            d.push_back(e.second);
            s.total += e.second;
        }
        std::sort(d.rbegin(), d.rend());
        s.busiest = d.front();
        // The busiest tenth of the cells.
        const size_t n = std::max<size_t>(1, d.size() / 10);
        for (size_t k = 0; k < n; ++k) s.top += d[k] / static_cast<double>(n);
        return s;
    };
    const SUMMARY plain = summarise(HOST::place_global(m, false));
    const SUMMARY aware = summarise(HOST::place_global(m, true));
    SCOPED_TRACE("busiest " + std::to_string(plain.busiest) + " -> " + std::to_string(aware.busiest) + ", busiest tenth " +
                 std::to_string(plain.top) + " -> " + std::to_string(aware.top) + ", total " + std::to_string(plain.total) + " -> " +
                 std::to_string(aware.total));
    // Three copies fill a small part of VN1L: about 6 % off the busiest
    // cell, 2 % off the busiest tenth, 4 % more wire in all.
    EXPECT_LT(aware.busiest, 0.97 * plain.busiest);
    EXPECT_LT(aware.top, plain.top);
    EXPECT_LT(aware.total, 1.1 * plain.total);
}

// A large design leaves each part of its region room for the wires: no
// cell of 8x8 tiles uses much more than the region's mean share of its
// LABs. Wire length alone gathers LABs into dense patches beside empty
// ones (three copies of picorv32 reached over twice the mean share), and
// such a patch asks more of its wires than they carry.
TEST(PlaceReal, ALargeDesignSpreadsItsLabsEvenlyOverItsRegion)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(three_copies(design, error)) << error;
    const DYGR_DIE_INFO& die = die_of("VN1L");
    HOST::PLACER_OPTIONS o;
    o.effort = 4;
    ASSERT_TRUE(HOST::place_design(*design.netlist, die, o).ok);
    EXPECT_EQ(joined(HOST::check_placement(*design.netlist, die)), "");
    HOST::PLACE_MODEL m;
    ASSERT_TRUE(m.build(*design.netlist, die, error)) << error;
    ASSERT_GE(m.atoms.size(), HOST::LARGE_DESIGN_UNITS);
    // Each LAB's tile, and which LABs the placement uses.
    std::map<uint32_t, std::pair<int, int>> lab_tile;
    std::set<uint32_t> used;
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    for (int s : m.all_class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)])
        lab_tile[LBLK_LAB::lab_of(place, m.site_gid[s])] = {m.site_x[s], m.site_y[s]};
    for (const CDB_ATOM_NODE* a : design.netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_placed() && lab_tile.count(LBLK_LAB::lab_of(place, a->get_location_index())))
            used.insert(LBLK_LAB::lab_of(place, a->get_location_index()));
    ASSERT_FALSE(used.empty());
    // The region: the box of the used LABs (at most the placer's region, so
    // its mean share is at least the placer's).
    int x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1;
    for (uint32_t l : used) {
        x0 = std::min(x0, lab_tile[l].first);
        x1 = std::max(x1, lab_tile[l].first);
        y0 = std::min(y0, lab_tile[l].second);
        y1 = std::max(y1, lab_tile[l].second);
    }
    const int gw = (m.nx + 7) / 8;
    std::map<int, std::pair<int, int>> cells; // cell -> (LABs, used)
    int region = 0;
    for (const auto& e : lab_tile) {
        const auto& xy = e.second;
        auto& c = cells[xy.second / 8 * gw + xy.first / 8];
        ++c.first;
        c.second += used.count(e.first) ? 1 : 0;
        region += xy.first >= x0 && xy.first <= x1 && xy.second >= y0 && xy.second <= y1;
    }
    const double share = static_cast<double>(used.size()) / region;
    for (const auto& e : cells)
        EXPECT_LE(e.second.second, std::ceil(1.25 * share * e.second.first) + 1)
            << "cell X" << e.first % gw * 8 << " Y" << e.first / gw * 8 << ": " << e.second.second << " of " << e.second.first
            << " LABs used, the mean share being " << share;
}

// With the placement-aware DSP merge selected, each multiply block keeps
// the position the global placement gave it (the legal placement's without
// a global one) as its prior position; otherwise the prior stays unset.
TEST_F(PlaceSmall, MultiplyBlocksKeepTheirPriorPositionForThePlacementAwareMerge)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    const DYGR_PLACE_INFO* place = die.get_place_info();
    struct MACS {
        HOST::NETLIST_BUILDER b;
        CDB_ATOM_NODE* m[2];
        MACS()
        {
            for (int k = 0; k < 2; ++k) {
                m[k] = b.atom("mac", "m" + std::to_string(k));
                for (uint16_t t = 0; t < 4; ++t)
                    b.connect(b.out(b.input("a" + std::to_string(k) + "_" + std::to_string(t))),
                              m[k]->get_input_term_by_type(DB_IPORT_MAC_AX, t));
                b.output("r" + std::to_string(k), m[k]->get_output_term_by_type(DB_OPORT_MAC_RESULTA, 0));
            }
        }
    };
    struct CASE {
        const char* what;
        std::vector<std::string> settings;
        bool written;
        bool at_site;   // the prior is the site the atom ends on
    };
    const CASE cases[] = {
        {"not selected", {}, false, false},
        {"selected, from the global placement", {"use_physical_mac_merge=on"}, true, false},
        {"selected, no global placement, no annealing",
         {"use_physical_mac_merge=on", "host_place_global=0", "host_place_effort=0"}, true, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        for (const std::string& setting : c.settings) {
            std::string error;
            ASSERT_TRUE(HOST::cfg_set_from_text(setting, &error)) << error;
        }
        MACS d;
        ASSERT_TRUE(HOST::place_design(d.b.netlist(), die, {}).ok);
        for (const CDB_ATOM_NODE* m : d.m) {
            SCOPED_TRACE(m->get_string_hpath());
            ASSERT_TRUE(m->is_placed());
            if (!c.written) {
                EXPECT_EQ(m->get_x(), -1.0f);
                EXPECT_EQ(m->get_y(), -1.0f);
                continue;
            }
            EXPECT_GE(m->get_x(), 0.0f);
            EXPECT_GE(m->get_y(), 0.0f);
            EXPECT_LE(m->get_x(), static_cast<float>(place->get_nx() - 1));
            EXPECT_LE(m->get_y(), static_cast<float>(place->get_ny() - 1));
            if (!c.at_site) continue;
            const DYGR_PLACE_BLOCK* site = place->get_place_block(m->get_location_index());
            EXPECT_EQ(m->get_x(), static_cast<float>(site->get_x()));
            EXPECT_EQ(m->get_y(), static_cast<float>(site->get_y()));
        }
    }
    HOST::cfg_reset();
}

// A LAB's pins bound what its atoms read and drive: the placer keeps to
// them on a design that would overflow one LAB, and the checker sees a LAB
// filled past them by hand.
TEST_F(PlaceCheck, LabPinLimits)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    // The last plain LAB (not an MLAB): empty after placing a small design.
    uint32_t lab = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : place.get_gids_of_type(DEV_ELEMENT_LAB))
        if (place.get_place_block(g)->get_phys_impl_enum() == DEV_PHYS_IMPL_ALE_FF) lab = g;
    auto sites_of_lab = [&](DEV_ELEMENT_ENUM kind) {
        std::vector<uint32_t> out;
        for (uint32_t s : place.get_children(lab))
            if (place.get_place_block(s)->get_element_enum() == kind) out.push_back(s);
        return out;
    };
    using OTERM = CDB_ATOM_OTERM;
    // 11 LUTs reading 66 distinct signals.
    {
        HOST::NETLIST_BUILDER b;
        std::vector<OTERM*> sources;
        for (int k = 0; k < 66; ++k) sources.push_back(b.out(b.lut("s" + std::to_string(k))));
        std::vector<CDB_ATOM_LCELL_COMB*> readers;
        for (int k = 0; k < 11; ++k)
            readers.push_back(b.lut("r" + std::to_string(k), CDB_LUTMASK::constant(true),
                                    std::vector<OTERM*>(sources.begin() + 6 * k, sources.begin() + 6 * k + 6)));
        // In netlist order the readers would share one LAB; the initial
        // placement alone must spread them.
        HOST::PLACER_OPTIONS initial_only;
        initial_only.effort = 0;
        ASSERT_TRUE(HOST::place_design(b.netlist(), die, initial_only).ok);
        ASSERT_EQ(joined(HOST::check_placement(b.netlist(), die)), "");
        const std::vector<uint32_t> luts = sites_of_lab(DEV_ELEMENT_LCELL_COMB);
        for (size_t k = 0; k < readers.size(); ++k) CDB_ATOM_MUTATOR::set_location(readers[k], DEV_ELEMENT_LCELL_COMB, luts[k]);
        EXPECT_EQ(joined(HOST::check_placement(b.netlist(), die)),
                  place.get_place_block(lab)->get_name() + " reads 66 signals, more than its 60 input pins\n");
    }
    // 20 LUT-register loops and one more register: 41 outputs in use.
    {
        HOST::NETLIST_BUILDER b;
        std::vector<CDB_ATOM_NODE*> luts, regs;
        for (int k = 0; k < 20; ++k) luts.push_back(b.lut("l" + std::to_string(k)));
        for (int k = 0; k < 21; ++k) regs.push_back(b.reg("q" + std::to_string(k), b.out(luts[k % 20])));
        for (int k = 0; k < 20; ++k) b.connect(b.out(regs[k]), b.in(luts[k], DB_IPORT_DATAA));
        b.connect(b.out(regs[20]), b.in(luts[1], DB_IPORT_DATAB));
        ASSERT_TRUE(HOST::place_design(b.netlist(), die, {}).ok);
        ASSERT_EQ(joined(HOST::check_placement(b.netlist(), die)), "");
        const std::vector<uint32_t> ls = sites_of_lab(DEV_ELEMENT_LCELL_COMB), fs = sites_of_lab(DEV_ELEMENT_FF);
        for (size_t k = 0; k < luts.size(); ++k) CDB_ATOM_MUTATOR::set_location(luts[k], DEV_ELEMENT_LCELL_COMB, ls[k]);
        for (size_t k = 0; k < regs.size(); ++k) CDB_ATOM_MUTATOR::set_location(regs[k], DEV_ELEMENT_FF, fs[k]);
        const std::vector<std::string> p = HOST::check_placement(b.netlist(), die);
        ASSERT_EQ(p.size(), 1u) << joined(p);
        EXPECT_NE(p[0].find("drives 41 outputs, more than its 40 output pins"), std::string::npos) << p[0];
    }
}

// A placed atom of a frozen netlist (a partition preserved from an earlier
// fit) keeps its site through placement and is checked there; a site that
// cannot hold it is a clear error, not a move.
TEST_F(PlaceSmall, PreservedAtomsKeepTheirSites)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    SMALL_DESIGN first;
    ASSERT_TRUE(HOST::place_design(first.netlist(), die, {}).ok);
    const uint32_t inner_site = first.l3->get_location_index();

    SMALL_DESIGN d;
    CDB_ATOM_NETLIST* child = d.l3->get_parent_netlist();
    CDB_ATOM_MUTATOR::set_location(d.l3, first.l3->get_location_element(), inner_site);
    child->set_modifiable(false);
    HOST::PLACER_RESULT r = HOST::place_design(d.netlist(), die, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.locked, 1u);
    EXPECT_EQ(d.l3->get_location_index(), inner_site);
    EXPECT_EQ(HOST::check_placement(d.netlist(), die), std::vector<std::string>{});

    // The frozen atom on a pad site: refused, and it stays where it was.
    SMALL_DESIGN bad;
    const uint32_t pad = die.get_place_info()->get_gids_of_type(DEV_ELEMENT_IO_PAD).at(3);
    CDB_ATOM_MUTATOR::set_location(bad.l3, DEV_ELEMENT_IO_PAD, pad);
    bad.l3->get_parent_netlist()->set_modifiable(false);
    r = HOST::place_design(bad.netlist(), die, {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("the preserved location"), std::string::npos) << r.error;
    EXPECT_EQ(bad.l3->get_location_index(), pad);
}

// LUTs that fill a LAB's input pins long before its LUT sites leave a
// remainder group after packing: 44 LUTs, all wanted at one spot, each
// reading three signals of its own and one they share, group thirteen at a
// time to the packing's pin share, and the last five fit no group whole.
// Spread one by one they fill the groups they are connected to up to the
// pins annealing allows, so no LAB opens for them. The signals' sources
// lie beyond the packing's reach and pack on their own.
TEST(PlacePack, RemaindersSpreadOverTheGroupsNearThemInsteadOfOpeningALab)
{
    const DYGR_DIE_INFO& die = die_of("VN1S");
    HOST::NETLIST_BUILDER b;
    const int count = 44, own = 3;
    CDB_ATOM_OTERM* shared = b.out(b.lut("shared"));
    std::vector<const CDB_ATOM_NODE*> readers;
    for (int k = 0; k < count; ++k) {
        std::vector<CDB_ATOM_OTERM*> in{shared};
        for (int j = 0; j < own; ++j) in.push_back(b.out(b.lut("s" + std::to_string(k) + "_" + std::to_string(j))));
        readers.push_back(b.lut("r" + std::to_string(k), CDB_LUTMASK::constant(true), in));
    }
    HOST::PLACE_MODEL m;
    std::string error;
    ASSERT_TRUE(m.build(b.netlist(), die, error)) << error;
    const int pins = LBLK_LAB::max_inputs * 8 / 10, fill = LBLK_LAB::max_inputs * 7 / 10, reach = 10;
    m.lab_input_target = pins;
    std::vector<HOST::PLACE_TARGET> targets(m.atoms.size());
    std::vector<char> is_reader(m.atoms.size(), 0);
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        is_reader[i] = std::find(readers.begin(), readers.end(), m.atoms[i]) != readers.end();
        targets[i] = is_reader[i] ? HOST::PLACE_TARGET{m.nx - 3.0, m.ny - 3.0} : HOST::PLACE_TARGET{2.0, 2.0};
    }
    ASSERT_GT(m.nx + m.ny - 10, reach) << "the sources must lie beyond the packing's reach";
    ASSERT_TRUE(HOST::place_initial(m, "VN1S", error, 0, &targets, 1, fill, reach)) << error;
    std::set<int> labs;
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        ASSERT_GE(m.atom_site[i], 0);
        if (is_reader[i]) labs.insert(m.site_lab[static_cast<size_t>(m.atom_site[i])]);
    }
    // The fewest LABs the pins allow: fifteen readers each.
    const int per_lab = (pins - 1) / own;
    EXPECT_EQ(labs.size(), static_cast<size_t>((count + per_lab - 1) / per_lab));
    for (int lab : labs) EXPECT_LE(m.lab_distinct[static_cast<size_t>(lab)], pins) << "LAB " << lab;
}

// Two full groups of thirteen LUTs, each reading its own shared signal and
// three of each reader's own, and between them one LUT too far from either
// to grow with it and too few for a LAB. It reads both shared signals and
// three more: those of one of the far group's readers, or three of its own.
// Input pins fill LABs first, so it joins the group it brings the fewest
// new signals to, though that lies a little farther; among equals, the
// nearer one.
TEST(PlacePack, ARemainderJoinsTheGroupWhoseSignalsItReads)
{
    for (const bool reads_far_group : {true, false}) {
        SCOPED_TRACE(reads_far_group ? "reads a far reader's signals" : "reads signals of its own");
        const DYGR_DIE_INFO& die = die_of("VN1M");
        HOST::NETLIST_BUILDER b;
        CDB_ATOM_OTERM* shared_near = b.out(b.lut("shared_near"));
        CDB_ATOM_OTERM* shared_far = b.out(b.lut("shared_far"));
        std::vector<const CDB_ATOM_NODE*> near, far;
        std::vector<CDB_ATOM_OTERM*> far0_signals;
        auto reader = [&](const std::string& name, CDB_ATOM_OTERM* shared, std::vector<CDB_ATOM_OTERM*>* own) {
            std::vector<CDB_ATOM_OTERM*> in{shared};
            for (int j = 0; j < 3; ++j) {
                in.push_back(b.out(b.lut(name + "_s" + std::to_string(j))));
                if (own) own->push_back(in.back());
            }
            return b.lut(name, CDB_LUTMASK::constant(true), in);
        };
        for (int k = 0; k < 13; ++k) near.push_back(reader("n" + std::to_string(k), shared_near, nullptr));
        for (int k = 0; k < 13; ++k) far.push_back(reader("f" + std::to_string(k), shared_far, k == 0 ? &far0_signals : nullptr));
        std::vector<CDB_ATOM_OTERM*> in{shared_near, shared_far};
        for (int j = 0; j < 3; ++j) in.push_back(reads_far_group ? far0_signals[static_cast<size_t>(j)] : b.out(b.lut("x_s" + std::to_string(j))));
        const CDB_ATOM_NODE* x = b.lut("x", CDB_LUTMASK::constant(true), in);
        HOST::PLACE_MODEL m;
        std::string error;
        ASSERT_TRUE(m.build(b.netlist(), die, error)) << error;
        ASSERT_GT(m.nx, 30);
        const int pins = LBLK_LAB::max_inputs * 8 / 10, fill = LBLK_LAB::max_inputs * 7 / 10;
        // Full at the packing's share; either group has pins left for x.
        ASSERT_GT(1 + 14 * 3, fill);
        ASSERT_LE(1 + 13 * 3 + 4, pins);
        m.lab_input_target = pins;
        auto in_list = [&m](const std::vector<const CDB_ATOM_NODE*>& v, size_t i) { return std::find(v.begin(), v.end(), m.atoms[i]) != v.end(); };
        // x lies beyond the growth's reach (10) of both groups and the
        // merge's (6), within the spread's (12).
        std::vector<HOST::PLACE_TARGET> targets(m.atoms.size());
        for (size_t i = 0; i < m.atoms.size(); ++i)
            targets[i] = in_list(near, i)  ? HOST::PLACE_TARGET{3, 3}
                         : in_list(far, i) ? HOST::PLACE_TARGET{24.6, 3}
                         : m.atoms[i] == x ? HOST::PLACE_TARGET{13.5, 3}
                                           : HOST::PLACE_TARGET{m.nx - 3.0, m.ny - 3.0};
        ASSERT_TRUE(HOST::place_initial(m, "VN1M", error, 0, &targets, 1, fill, 10, 12)) << error;
        auto lab_of = [&m](const CDB_ATOM_NODE* a) {
            for (size_t i = 0; i < m.atoms.size(); ++i)
                if (m.atoms[i] == a) return m.site_lab[static_cast<size_t>(m.atom_site[i])];
            return -1;
        };
        const int near_lab = lab_of(near[0]), far_lab = lab_of(far[0]);
        for (const auto* a : near) EXPECT_EQ(lab_of(a), near_lab);
        for (const auto* a : far) EXPECT_EQ(lab_of(a), far_lab);
        EXPECT_EQ(lab_of(x), reads_far_group ? far_lab : near_lab);
        EXPECT_LE(m.lab_distinct[static_cast<size_t>(lab_of(x))], pins);
    }
}

// The placer weighs timing by its own delay estimate: one that undercuts
// what any route between LABs costs lets every connection look fast, and
// criticality against the clock period fades early in annealing.
TEST(PlaceTiming, EstimateBetweenLabsIsNoLowerThanAnyRoute)
{
    for (const char* part : {"VN1M", "SC1M", "GS1M", "VN2M"}) {
        SCOPED_TRACE(part);
        const DYGR_DIE_INFO& die = die_of(part);
        const DYGR_ROUTE_INFO& info = *die.get_route_info();
        const auto est = HOST::PLACE_TIMING::INTERCONNECT::of(die);
        ASSERT_GT(est.tile_ps, 0);
        float wire = 0, per_tile = 0;
        for (const HOST::DYGR_WIRE_DEF& w : HOST::dygr_wire_defs()) {
            const float d = info.get_element_type_delay(w.element).max_rise;
            wire = wire > 0 ? std::min(wire, d) : d;
            per_tile = per_tile > 0 ? std::min(per_tile, d / static_cast<float>(w.length)) : d / static_cast<float>(w.length);
        }
        const float pins = info.get_element_type_delay(DEV_ELEMENT_LAB_RE).max_rise + info.get_element_type_delay(DEV_ELEMENT_LEIM).max_rise;
        for (int distance : {1, 2, 5, 12, 40})
            EXPECT_GE(est.delay_ps(distance), pins + std::max(wire, per_tile * static_cast<float>(distance))) << distance;
        // Farther is slower; within a LAB and unplaced keep the generic estimate.
        EXPECT_LT(est.delay_ps(3), est.delay_ps(4));
        EXPECT_LT(est.delay_ps(0), est.delay_ps(1));
        EXPECT_GT(est.delay_ps(-1), 0);
    }
}

// A full group of thirteen LUTs and, eleven tiles from it (beyond the
// packing's reach of 10), two more reading the same shared signal: too few
// for a LAB, and the group has pins left for both. They join it only when
// the spread reaches that far, or when the criticalities say their
// connections can stretch; otherwise they open a LAB of their own.
TEST(PlacePack, SparseGroupJoinsAConnectedGroupOnlyWithinTheSpreadReach)
{
    struct CASE {
        int spread_reach;
        float criticality; // of every atom; negative: none known
        bool joins;
    };
    for (const CASE& c : {CASE{6, -1, false}, CASE{12, -1, true}, CASE{6, 0.0f, true}, CASE{6, 0.2f, true}, CASE{6, 0.9f, false}}) {
        SCOPED_TRACE("spread reach " + std::to_string(c.spread_reach) + ", criticality " + std::to_string(c.criticality));
        const DYGR_DIE_INFO& die = die_of("VN1M");
        HOST::NETLIST_BUILDER b;
        CDB_ATOM_OTERM* shared = b.out(b.lut("shared"));
        std::vector<const CDB_ATOM_NODE*> full, sparse;
        auto reader = [&](const std::string& name) {
            std::vector<CDB_ATOM_OTERM*> in{shared};
            for (int j = 0; j < 3; ++j) in.push_back(b.out(b.lut(name + "_s" + std::to_string(j))));
            return b.lut(name, CDB_LUTMASK::constant(true), in);
        };
        for (int k = 0; k < 13; ++k) full.push_back(reader("f" + std::to_string(k)));
        for (int k = 0; k < 2; ++k) sparse.push_back(reader("p" + std::to_string(k)));
        HOST::PLACE_MODEL m;
        std::string error;
        ASSERT_TRUE(m.build(b.netlist(), die, error)) << error;
        ASSERT_GT(m.nx, 30);
        const int pins = LBLK_LAB::max_inputs * 8 / 10, fill = LBLK_LAB::max_inputs * 7 / 10;
        // Thirteen readers fill the packing's share; two more fit the pins.
        ASSERT_LE(1 + 13 * 3, fill);
        ASSERT_GT(1 + 14 * 3, fill);
        ASSERT_LE(1 + 15 * 3, pins);
        m.lab_input_target = pins;
        auto in = [&m](const std::vector<const CDB_ATOM_NODE*>& v, size_t i) { return std::find(v.begin(), v.end(), m.atoms[i]) != v.end(); };
        std::vector<HOST::PLACE_TARGET> targets(m.atoms.size());
        for (size_t i = 0; i < m.atoms.size(); ++i)
            targets[i] = in(full, i)     ? HOST::PLACE_TARGET{3, 3}
                         : in(sparse, i) ? HOST::PLACE_TARGET{14, 3}
                                         : HOST::PLACE_TARGET{m.nx - 3.0, m.ny - 3.0};
        const std::vector<float> crit(m.atoms.size(), c.criticality);
        ASSERT_TRUE(HOST::place_initial(m, "VN1M", error, 0, &targets, 1, fill, 10, c.spread_reach,
                                        c.criticality < 0 ? nullptr : &crit)) << error;
        std::set<int> full_labs, sparse_labs;
        for (size_t i = 0; i < m.atoms.size(); ++i) {
            ASSERT_GE(m.atom_site[i], 0);
            const int lab = m.site_lab[static_cast<size_t>(m.atom_site[i])];
            if (in(full, i)) full_labs.insert(lab);
            if (in(sparse, i)) sparse_labs.insert(lab);
        }
        ASSERT_EQ(full_labs.size(), 1u);
        ASSERT_EQ(sparse_labs.size(), 1u);
        EXPECT_EQ(*sparse_labs.begin() == *full_labs.begin(), c.joins);
        EXPECT_LE(m.lab_distinct[static_cast<size_t>(*full_labs.begin())], pins);
    }
}
