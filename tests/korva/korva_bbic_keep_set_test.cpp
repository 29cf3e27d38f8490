// Keep sets of partition preservation: the cone walks with their walk
// counts, the seeding strategies on a preserved partition, the carry-chain
// searches, the one load an output must keep, and the explicit stacks
// against a recursive reference on a real design and on a chain far
// longer than a small thread stack allows for recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <pthread.h>

#include "cdb/cdb_design_file.h"
#include "cfg/cfg_host.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cga_interface.h"
#include "cut_tepi_util.h"
#include "h/korva_bbic_keep_set.h"
#include "korva/korva_bbic_fixture.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;
using HOST::NETLIST_BUILDER;
using NAMES = std::set<std::string>;

// Reduces a keep set to its leaf names so a failure prints readable text. Being a set, it hides
// order and merges atoms that share a leaf name in different boxes, so tests that depend on how
// many atoms were kept check size() as well.
NAMES names_of(const KORVA_BBIC_KEEP_SET& keep)
{
    NAMES out;
    // An atom without an instance name shows up as "?", so it fails a comparison visibly instead
    // of being dereferenced through null.
    for (const CDB_ATOM_NODE* a : keep) out.insert(a->get_instance_name() ? a->get_instance_name()->get_leaf_name() : "?");
    return out;
}

// Chooses which pair of walks a case exercises: towards the loads or towards the drivers.
enum class DIRECTION { FANOUT, FANIN };

// One cone-walk case: a netlist inside box "p" of a fresh design, the
// atom the walk starts at, the atoms kept beforehand.
struct CONE_CASE {
    const char* what;
    DIRECTION direction;
    // Builds inside the box; answers the start atom.
    std::function<CDB_ATOM_NODE*(NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>& kept_before)> build;
    // The complete set expected after the walk: the start atom, boundary atoms that were reached,
    // and atoms kept beforehand.
    NAMES kept;
    // Atoms the walk continued from, the start included. A boundary atom is kept but not counted,
    // so this can be smaller than the size of kept: port i driving register r keeps two atoms and
    // counts 1.
    int count;
};

// Answers the atom that stands for a box port inside the child netlist. An input port is reached
// through the driver it offers inside the box, an output port through the sink it offers there.
CDB_ATOM_NODE* port_atom(NETLIST_BUILDER& in, const std::string& port, bool input)
{
    return input ? in.box_input(port)->get_my_node() : in.box_output(port)->get_my_node();
}

} // namespace

TEST(KorvaBbicKeepSet, ConeWalksStopAtTimingBoundariesAndCountTheAtomsTheyContinueFrom)
{
    // The box of each case has one input i and one output o. Ports a case leaves unconnected must
    // not turn up in its kept set.
    const std::vector<CONE_CASE> cases = {
        {"a port driving a register keeps the register and stops", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             in.reg("r", in.box_input("i"));
             return port_atom(in, "i", true);
         },
         {"i", "r"}, 1},
        {"a port through a LUT to a port keeps both ports and the LUT", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             // The count is 3 (i, l, o): an output port is no timing boundary, so it is counted
             // although nothing inside the box follows it.
             in.connect(in.out(in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
             return port_atom(in, "i", true);
         },
         {"i", "l", "o"}, 3},
        {"a RAM is a boundary", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             CDB_ATOM_NODE* ram = in.atom("ram", "m");
             in.connect(in.box_input("i"), NETLIST_BUILDER::in(ram, DB_IPORT_PORTADATAIN));
             // This LUT hangs behind the RAM to expose a walk that fails to stop: it would then
             // appear in the kept set and raise the count.
             in.lut("after", CDB_LUTMASK::buffer(), {NETLIST_BUILDER::out(ram)});
             return port_atom(in, "i", true);
         },
         {"i", "m"}, 1},
        {"a DSP block is a boundary", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             CDB_ATOM_NODE* mac = in.atom("mac", "dsp");
             in.connect(in.box_input("i"), NETLIST_BUILDER::in(mac, DB_IPORT_MAC_AX));
             in.lut("after", CDB_LUTMASK::buffer(), {NETLIST_BUILDER::out(mac)});
             return port_atom(in, "i", true);
         },
         {"i", "dsp"}, 1},
        {"a bypassed register is passed through", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             CDB_ATOM_FF* r = in.reg("pipe", in.box_input("i"));
             // The bypass flag alone turns the register from a boundary into an atom to walk
             // through. The count is 3 for i, pipe and l; the second register r is kept but ends
             // the walk.
             cga_current_interface()->set_bool_data(r, CGA_BOOL_BYPASS, true);
             in.reg("r", in.out(in.lut("l", CDB_LUTMASK::buffer(), {in.out(r)})));
             return port_atom(in, "i", true);
         },
         {"i", "pipe", "l", "r"}, 3},
        {"a non-routed fan-out connection is not followed", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             CDB_ATOM_LCELL_COMB* l = in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")});
             // Kind 2 is the one the shared fixture names GLOBAL. The sink's kind decides, so l is
             // not kept at all, and the walk ends after counting i.
             CDB_ATOM_MUTATOR::set_connection_kind(NETLIST_BUILDER::in(l, DB_IPORT_DATAA), 2);
             return port_atom(in, "i", true);
         },
         {"i"}, 1},
        {"an atom already kept is not walked again", DIRECTION::FANOUT,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>& kept) {
             CDB_ATOM_LCELL_COMB* l = in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")});
             in.reg("r", in.out(l));
             // Keeping l in advance prunes the walk there, so r behind it stays out of the set. A
             // caller that seeds an atom by hand therefore does not get its cone.
             kept.push_back(l);
             return port_atom(in, "i", true);
         },
         {"i", "l"}, 1},
        {"fan-in stops at a register", DIRECTION::FANIN,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             // The LUT before feeds the register's data input. It must stay out, since the walk
             // keeps r and does not look at r's own drivers.
             CDB_ATOM_FF* r = in.reg("r", in.out(in.lut("before", CDB_LUTMASK::buffer(), {in.box_input("i")})));
             in.connect(in.out(in.lut("l", CDB_LUTMASK::buffer(), {in.out(r)})), in.box_output("o"));
             return port_atom(in, "o", false);
         },
         {"o", "l", "r"}, 2},
        {"fan-in follows a non-routed input", DIRECTION::FANIN,
         [](NETLIST_BUILDER& in, std::vector<CDB_ATOM_NODE*>&) {
             CDB_ATOM_LCELL_COMB* g = in.lut("g", CDB_LUTMASK::buffer(), {in.box_input("i")});
             CDB_ATOM_LCELL_COMB* l = in.lut("l", CDB_LUTMASK::buffer(), {in.out(g)});
             // The same kind that stops a fan-out walk has no effect here, because the fan-in walk
             // does not test it. The walk passes from l to g and on to port i, giving o, l, g, i
             // and a count of 4.
             CDB_ATOM_MUTATOR::set_connection_kind(NETLIST_BUILDER::in(l, DB_IPORT_DATAA), 2);
             in.connect(in.out(l), in.box_output("o"));
             return port_atom(in, "o", false);
         },
         {"o", "l", "g", "i"}, 4},
    };
    for (const CONE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        NETLIST_BUILDER b;
        CDB_ATOM_BLACKBOX* box = b.box("p", {"i"}, {"o"});
        NETLIST_BUILDER in = b.child(box);
        std::vector<CDB_ATOM_NODE*> before;
        CDB_ATOM_NODE* start = c.build(in, before);
        KORVA_BBIC_KEEP_SET keep;
        // These atoms must be in the set before the walk starts, as the walk consults the set
        // while it runs.
        for (CDB_ATOM_NODE* a : before) keep.insert(a);
        const int count = c.direction == DIRECTION::FANOUT ? undelete_fanouts_up_to_registers(start, keep)
                                                           : undelete_fanins_up_to_registers(start, keep);
        EXPECT_EQ(names_of(keep), c.kept);
        EXPECT_EQ(count, c.count);
        // A second walk from the same atom adds nothing and counts 1.
        const uint32_t size = keep.size();
        // The start is inserted and counted without asking whether it was kept already, hence 1
        // and not 0. Its neighbours are found in the set and end the walk at once.
        EXPECT_EQ(c.direction == DIRECTION::FANOUT ? undelete_fanouts_up_to_registers(start, keep)
                                                   : undelete_fanins_up_to_registers(start, keep),
                  1);
        EXPECT_EQ(keep.size(), size);
    }
}

// In flat mode the connection is resolved through the box boundary, so port atoms i and o are
// neither kept nor counted. The map supplies the set that belongs to the netlist of each atom
// reached.
TEST(KorvaBbicKeepSet, FlatWalksCrossBoxesAndKeepEachAtomInItsOwnNetlistsSet)
{
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_BLACKBOX* box = b.box("p", {"i"}, {"o"});
    b.connect(b.out(a), NETLIST_BUILDER::box_in(box, "i"));
    NETLIST_BUILDER in = b.child(box);
    in.connect(in.out(in.lut("inner", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
    CDB_ATOM_FF* r = b.reg("r", NETLIST_BUILDER::box_out(box, "o"));

    KORVA_BBIC_KEEP_SET top_keep, child_keep;
    // The map holds pointers to the sets, so the sets must outlive it and are filled in place.
    KORVA_BBIC_KEEP_SET_MAP sets{{&b.netlist(), &top_keep}, {box->get_child_netlist(), &child_keep}};
    // The ibuf of pin a: its load is the inner LUT, across the box input.
    EXPECT_EQ(undelete_fanouts_up_to_registers_flat(a, sets), 2);
    // The count of 2 stands for the ibuf and inner. Register r is kept as the boundary but not
    // counted.
    EXPECT_EQ(names_of(top_keep), (NAMES{"a~ibuf", "r"}));
    EXPECT_EQ(names_of(child_keep), (NAMES{"inner"}));

    // Fresh sets are needed: with the sets of the first walk, inner would already be kept and the
    // fan-in walk would stop after one atom.
    KORVA_BBIC_KEEP_SET top2, child2;
    KORVA_BBIC_KEEP_SET_MAP sets2{{&b.netlist(), &top2}, {box->get_child_netlist(), &child2}};
    // The boundary test applies to atoms reached, not to the start, so a walk may begin at a
    // register. It counts r, inner, the ibuf and the pin atom a.
    EXPECT_EQ(undelete_fanins_up_to_registers_flat(r, sets2), 4);
    EXPECT_EQ(names_of(top2), (NAMES{"r", "a~ibuf", "a"}));
    EXPECT_EQ(names_of(child2), (NAMES{"inner"}));

    // A netlist the map does not hold is the caller's broken invariant.
    KORVA_BBIC_KEEP_SET only_top;
    // The start atom's own netlist is present, so the failure comes when the walk reaches inner
    // and needs the child netlist's set.
    KORVA_BBIC_KEEP_SET_MAP partial{{&b.netlist(), &only_top}};
    EXPECT_THROW(undelete_fanouts_up_to_registers_flat(a, partial), std::out_of_range);
}

TEST(KorvaBbicKeepSet, CarryChainSearchesKeepTheChainUpToItsEndsOrTheFirstKeptAtom)
{
    NETLIST_BUILDER b;
    std::vector<CDB_ATOM_NODE*> chain;
    for (int k = 0; k < 4; ++k) {
        CDB_ATOM_NODE* l = b.atom("lcell_comb_arith", "c" + std::to_string(k));
        // Each carry output drives the next link's carry input, so c0 is the start of the chain
        // and c3 its end.
        if (k > 0) b.connect(chain.back()->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(l, DB_IPORT_CIN));
        chain.push_back(l);
    }
    KORVA_BBIC_KEEP_SET keep;
    keep.insert(chain[2]);
    // From c2 the search climbs over c1 to c0 and answers true, having added atoms. The calls
    // below that find nothing to add answer false.
    EXPECT_TRUE(search_logic_module_cin(&b.netlist(), keep, chain[2]));
    EXPECT_EQ(names_of(keep), (NAMES{"c0", "c1", "c2"}));
    EXPECT_FALSE(search_logic_module_cin(&b.netlist(), keep, chain[0])); // the chain's start
    // The opposite direction adds just c3, which brings the set to four atoms.
    EXPECT_TRUE(search_logic_module_cout(&b.netlist(), keep, chain[2]));
    EXPECT_EQ(keep.size(), 4u);
    EXPECT_FALSE(search_logic_module_cout(&b.netlist(), keep, chain[3])); // no load
    // A carry output with two loads ends the search.
    CDB_ATOM_NODE* extra = b.atom("lcell_comb_arith", "x");
    // The second load is a plain data input, not a carry input. It still makes the output
    // ambiguous for the search, so neither x nor y is added.
    b.connect(chain[3]->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(extra, DB_IPORT_CIN));
    b.connect(chain[3]->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(b.lut("y"), DB_IPORT_DATAA));
    EXPECT_FALSE(search_logic_module_cout(&b.netlist(), keep, chain[3]));
    EXPECT_EQ(keep.size(), 4u);
}

TEST(KorvaBbicKeepSet, AnOutputWithoutAKeptLoadKeepsTheLoadWithTheHighestId)
{
    NETLIST_BUILDER b;
    CDB_ATOM_LCELL_COMB* src = b.lut("src");
    CDB_ATOM_LCELL_COMB* a1 = b.lut("a1");
    CDB_ATOM_LCELL_COMB* a2 = b.lut("a2");
    CDB_ATOM_LCELL_COMB* a3 = b.lut("a3");
    // The highest id comes first in the fan-out list; a pad and a box, both
    // newer, are loads too and are never chosen.
    b.connect(b.out(src), NETLIST_BUILDER::in(a3, DB_IPORT_DATAA));
    b.connect(b.out(src), NETLIST_BUILDER::in(a1, DB_IPORT_DATAA));
    b.connect(b.out(src), NETLIST_BUILDER::in(a2, DB_IPORT_DATAA));
    CDB_ATOM_BLACKBOX* box = b.box("bx", {"i"}, {});
    b.connect(b.out(src), NETLIST_BUILDER::box_in(box, "i"));
    CDB_ATOM_NODE* pad = b.atom("io_pad_out", "pad");
    b.connect(b.out(src), NETLIST_BUILDER::in(pad, DB_IPORT_D));
    // Guards the setup: if the pad did not have a higher id than a3, the result below would not
    // show that pads are passed over.
    ASSERT_GT(pad->get_id(), a3->get_id());

    KORVA_BBIC_KEEP_SET keep;
    // True reports that a load had to be added. The repeated call finds a3 kept and answers false,
    // so calling it again does not grow the set.
    EXPECT_TRUE(must_keep_at_least_one_fanout(b.out(src), keep));
    EXPECT_EQ(names_of(keep), (NAMES{"a3"}));
    EXPECT_FALSE(must_keep_at_least_one_fanout(b.out(src), keep));
    EXPECT_EQ(keep.size(), 1u);

    KORVA_BBIC_KEEP_SET one_kept;
    // Any eligible kept load satisfies the rule, even one with a lower id: a1 is enough, and a3 is
    // not added.
    one_kept.insert(a1);
    EXPECT_FALSE(must_keep_at_least_one_fanout(b.out(src), one_kept));
    EXPECT_EQ(one_kept.size(), 1u);

    NETLIST_BUILDER c;
    CDB_ATOM_LCELL_COMB* s2 = c.lut("s2");
    CDB_ATOM_BLACKBOX* box2 = c.box("bx2", {"i"}, {});
    c.connect(c.out(s2), NETLIST_BUILDER::box_in(box2, "i"));
    CDB_ATOM_NODE* pad2 = c.atom("io_pad_out", "pad2");
    c.connect(c.out(s2), NETLIST_BUILDER::in(pad2, DB_IPORT_D));
    KORVA_BBIC_KEEP_SET none;
    // With just a box and a pad as loads there is no candidate, so the answer is false and the set
    // stays empty. False therefore does not prove that a load is kept.
    EXPECT_FALSE(must_keep_at_least_one_fanout(c.out(s2), none));
    EXPECT_EQ(none.size(), 0u);
}

// ---- the seeding strategies on p1 ---------------------------------------------------------------

namespace {

// Searches one level of the hierarchy and answers the first box with that leaf name, or null if
// there is none. The is_box test must come first, as it is what makes the downcast valid.
CDB_ATOM_NETLIST* child_netlist(CDB_ATOM_NETLIST& parent, const std::string& box_leaf)
{
    for (CDB_ATOM_NODE* a : parent.nodes(CDB_TRAVERSE::LOCAL))
        if (a->is_box() && a->get_instance_name()->get_leaf_name() == box_leaf)
            return static_cast<CDB_ATOM_BLACKBOX*>(a)->get_child_netlist();
    return nullptr;
}

struct SEEDED {
    NAMES kept;
    LINES report; // the walk report and statistics lines, in order
};

// Seeds p1's keep set of the shared fixture under `settings`.
SEEDED seed_p1(const LINES& settings)
{
    // Configuration is process-wide, so it is reset before this call's settings are applied;
    // otherwise one row's settings would carry over into the next.
    HOST::cfg_reset();
    debug_on();
    set(settings);
    // Records are cleared before the design is built and seeded, so the report cannot contain
    // lines from an earlier call.
    clear_records();
    NETLIST_BUILDER b;
    KORVA_BBIC_FIXTURE::build(b);
    CDB_ATOM_NETLIST* p1 = child_netlist(b.netlist(), "p1");
    // The cookie is compared after seeding to show that computing a keep set leaves the top
    // netlist unmodified.
    const uint64_t cookie = b.netlist().get_cookie();
    // The pointer really refers to a netlist. If determine_keep_set ever reads through its
    // partition argument, this helper needs a genuine partition object.
    YHD_PARTITION* partition = reinterpret_cast<YHD_PARTITION*>(p1); // only tested for null
    KORVA_BBIC_KEEP_SET keep;
    determine_keep_set(partition, p1, keep);
    EXPECT_EQ(b.netlist().get_cookie(), cookie) << "seeding changed the netlist";
    SEEDED out{names_of(keep), {}};
    for (const std::string& line : debug_texts())
        if (line.rfind("....", 0) == 0 || line.rfind("BBIC stats", 0) == 0) out.report.push_back(line);
    return out;
}

} // namespace

TEST(KorvaBbicKeepSet, SeedingStrategiesReadTheirSettingsAtEveryCall)
{
    struct ROW {
        const char* what;
        LINES settings;
        NAMES kept;
    };
    // Traced on the fixture: i brings its loads x and s (s sits inside sub, and sub itself is not
    // kept), c brings cb, o brings its driver y, and co brings its driver w. Register r is one
    // step further and stays out.
    const NAMES first_nodes = {"i", "x", "s", "c", "cb", "o", "y", "co", "w"};
    const std::vector<ROW> rows = {
        {"registers (the default): the cone up to the first registers; the loop, the memories, the chain stay out",
         {},
         {"i", "c", "o", "co", "x", "r", "y", "cb", "w", "sub"}},
        {"first nodes: ports with their loads (also below the box) and drivers", {"bbic_keep_to_boundary_node=on"},
         first_nodes},
        {"first nodes win whatever the register setting says",
         {"bbic_keep_to_boundary_node=on", "bbic_keep_to_boundary_reg=off"}, first_nodes},
        {"ports only", {"bbic_keep_to_boundary_reg=off"}, {"i", "c", "o", "co"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows run one after another in the same process, so a setting remembered from the first
        // row would make the later rows fail.
        EXPECT_EQ(seed_p1(row.settings).kept, row.kept);
    }
}

TEST(KorvaBbicKeepSet, TheRegisterStrategyReportsItsLongWalksLargestFirst)
{
    // The count for c is c, cb, w, co; for i it is i, x, sub, with r as the uncounted boundary;
    // for o it is o, y. The walks from co and sub count 1 each and are left out of the default
    // report.
    const SEEDED s = seed_p1({});
    // 15 real atoms in p1 and below (boundary ports and the box do not
    // count), of which x, r, y, cb and w are kept.
    const LINES expected = {
        "BBIC stats @ Before Blackboxify: Netlist (p1) atoms(15) ==> KEEPING (0 = 0.00%)",
        "BBIC stats @ After expand to FF: Netlist (p1) atoms(15) ==> KEEPING (5 = 33.33%)",
        ".... input port(p1|c) led to 4 keep nodes",
        ".... input port(p1|i) led to 3 keep nodes",
        ".... output port(p1|o) led to 2 keep nodes",
        "BBIC stats @ After Blackboxify: Netlist (p1) atoms(15) ==> KEEPING (5 = 33.33%)",
    };
    EXPECT_EQ(s.report, expected);
}

TEST(KorvaBbicKeepSet, EveryWalkIsReportedWhenAsked)
{
    const SEEDED s = seed_p1({"bbic_show_all_keep_node_stat=on"});
    // Strips the two statistics lines at the front and the one at the end. This needs a report of
    // at least three lines.
    const LINES walks(s.report.begin() + 2, s.report.end() - 1);
    // co counts 1 because the walk from c has already kept its driver w. The box sub is walked in
    // both directions, which gives two lines, and both carry the output port wording.
    const LINES expected = {".... input port(p1|c) led to 4 keep nodes",    ".... input port(p1|i) led to 3 keep nodes",
                            ".... output port(p1|o) led to 2 keep nodes",   ".... output port(p1|co) led to 1 keep nodes",
                            ".... output port(p1|sub) led to 1 keep nodes", ".... output port(p1|sub) led to 1 keep nodes"};
    EXPECT_EQ(walks, expected);
}

TEST(KorvaBbicKeepSet, PortsThatOnlyFacePreservedLogicStartNoWalk)
{
    // i and c are driven from the preserved top; o and co feed the
    // recompiled p2. The box's own walk still reaches i.
    const SEEDED s = seed_p1({"bbic_hide_logic_to_preserved_partition=on"});
    // x is missing because just the fan-out walk from i would reach it; the fan-in walk from o
    // stops at r, in front of which x sits.
    EXPECT_EQ(s.kept, (NAMES{"i", "c", "o", "co", "y", "r", "w", "cb", "sub"}));
    // With no walk from c beforehand, co now finds its cone unkept and counts co, w, cb and c. The
    // same port counted 1 in the test above.
    EXPECT_TRUE(has_line(s.report, ".... output port(p1|co) led to 4 keep nodes"));
    EXPECT_FALSE(has_line(s.report, ".... input port(p1|i) led to 3 keep nodes"));
}

// ---- explicit stacks ----------------------------------------------------------------------------

namespace {

// The walks as their definition states them, one call per atom, kept here
// only to check the explicit stacks against.
using SET_OF = std::function<KORVA_BBIC_KEEP_SET&(const CDB_ATOM_NODE*)>;

// The result is one for this atom plus the counts of the drivers it continues into. The set is
// shared by the whole recursion, so an atom reachable along two paths is counted once.
int reference_fanin(CDB_ATOM_NODE* atom, const SET_OF& set_of, CDB_TRAVERSE mode)
{
    set_of(atom).insert(atom);
    int count = 1;
    for (CDB_ATOM_ITERM* t : atom->iterms()) {
        CDB_ATOM_OTERM* source = t->get_source(mode);
        // An input with no driver contributes nothing.
        if (source == nullptr) continue;
        CDB_ATOM_NODE* driver = source->get_my_node();
        KORVA_BBIC_KEEP_SET& keep = set_of(driver);
        if (keep.exists(driver)) continue;
        // Inserting before recursing is what ends the walk on a combinational loop: coming round
        // again, the driver is found in the set.
        keep.insert(driver);
        if (!is_a_timing_boundary(driver)) count += reference_fanin(driver, set_of, mode);
    }
    return count;
}

int reference_fanout(CDB_ATOM_NODE* atom, const SET_OF& set_of, CDB_TRAVERSE mode)
{
    set_of(atom).insert(atom);
    int count = 1;
    for (CDB_ATOM_OTERM* o : atom->oterms())
        for (CDB_ATOM_ITERM* t : o->fanout(mode)) {
            // This test has no counterpart in reference_fanin. The asymmetry is deliberate in the
            // expected results: a global clock load is not followed, while a global input is
            // traced back to its driver.
            if (!cdb_is_ordinary_connection_kind(t->get_connection_kind())) continue;
            CDB_ATOM_NODE* load = t->get_my_node();
            KORVA_BBIC_KEEP_SET& keep = set_of(load);
            if (keep.exists(load)) continue;
            keep.insert(load);
            if (!is_a_timing_boundary(load)) count += reference_fanout(load, set_of, mode);
        }
    return count;
}

// One run of the register strategy's walks over a netlist's ports and
// boxes: the counts and the order in which atoms were added.
struct WALK_RUN {
    // One entry per walk in the order the walks ran; a box contributes its fan-out count first,
    // then its fan-in count.
    std::vector<int> counts;
    std::vector<CDB_ATOM_NODE*> additions;
};

// Runs the same sequence of walks with either implementation. One keep set serves the whole
// sequence, so each count depends on the walks before it, and the two runs are comparable only
// because they visit the atoms in the same order.
WALK_RUN run_walks(CDB_ATOM_NETLIST& netlist, bool reference, bool flat)
{
    WALK_RUN run;
    KORVA_BBIC_KEEP_SET keep;
    keep.record_additions(&run.additions);
    // The map knows just this netlist, so a flat walk that reached an atom of a child netlist
    // would throw std::out_of_range. The reference would not notice, as its lookup answers the
    // same set for any atom.
    KORVA_BBIC_KEEP_SET_MAP map{{&netlist, &keep}};
    const SET_OF one = [&](const CDB_ATOM_NODE*) -> KORVA_BBIC_KEEP_SET& { return keep; };
    const CDB_TRAVERSE mode = flat ? CDB_TRAVERSE::FLATTEN : CDB_TRAVERSE::LOCAL;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::LOCAL)) {
        const bool out = KORVA_BBIC_DETAIL::is_input_port(atom) || atom->is_box();
        const bool in = KORVA_BBIC_DETAIL::is_output_port(atom) || atom->is_box();
        if (out)
            run.counts.push_back(reference ? reference_fanout(atom, one, mode)
                                 : flat    ? undelete_fanouts_up_to_registers_flat(atom, map)
                                           : undelete_fanouts_up_to_registers(atom, keep));
        if (in)
            run.counts.push_back(reference ? reference_fanin(atom, one, mode)
                                 : flat    ? undelete_fanins_up_to_registers_flat(atom, map)
                                           : undelete_fanins_up_to_registers(atom, keep));
    }
    // Then from every register, so the cones between registers are walked too.
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::LOCAL)) {
        // Registers end the earlier walks, so logic lying between two registers is reached only by
        // starting from them.
        if (!atom->is_ff()) continue;
        run.counts.push_back(reference ? reference_fanout(atom, one, mode)
                             : flat    ? undelete_fanouts_up_to_registers_flat(atom, map)
                                       : undelete_fanouts_up_to_registers(atom, keep));
    }
    return run;
}

// Runs `f` on a thread with a stack of `bytes`.
void run_with_stack(std::size_t bytes, const std::function<void()>& f)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // std::thread offers no way to choose a stack size, hence the pthread calls. A failed ASSERT
    // returns from this helper alone; the caller continues with its results at their initial
    // values.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    // A pthread entry point takes a single void pointer, so the function is passed through this
    // small struct on the caller's stack.
    struct ARG {
        const std::function<void()>* f;
    } arg{&f};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      (*static_cast<ARG*>(p)->f)();
                      return nullptr;
                  },
                  &arg),
              0);
    // Joining before returning keeps arg and f alive while the thread uses them, and makes the
    // results written by f visible to the caller.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

} // namespace

TEST(KorvaBbicKeepSet, ExplicitStacksWalkLikeTheRecursiveDefinitionOnARealDesign)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(TEST::design_path("picorv32.json"), design, error)) << error;
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "local");
        const WALK_RUN expected = run_walks(*design.netlist, true, flat);
        const WALK_RUN got = run_walks(*design.netlist, false, flat);
        // Guards against a vacuous pass: two runs that walked almost nothing would also compare
        // equal.
        ASSERT_GT(expected.additions.size(), 1000u);
        // Equal counts and equal addition order together require the recursion's depth-first
        // order: the whole cone behind one neighbour is added before the next neighbour is looked
        // at.
        EXPECT_EQ(got.counts, expected.counts);
        EXPECT_TRUE(got.additions == expected.additions) << "the atoms were added in another order";
    }
}

TEST(KorvaBbicKeepSet, LongChainsWalkOnASmallStack)
{
    // With the 256 KiB stack used below, 10000 nested calls would have about 26 bytes each, too
    // little for a call frame, so a recursive walk would overflow.
    const int stages = 10000;
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_OTERM* last = b.out(a);
    for (int k = 0; k < stages; ++k) last = b.out(b.lut("l" + std::to_string(k), CDB_LUTMASK::buffer(), {last}));
    CDB_ATOM_NODE* q = b.output("q", last);
    std::vector<CDB_ATOM_NODE*> carry;
    for (int k = 0; k < stages; ++k) {
        CDB_ATOM_NODE* link = b.atom("lcell_comb_arith", "c" + std::to_string(k));
        // The first link has no predecessor and its carry input stays unconnected, which is where
        // the upward search ends.
        if (!carry.empty()) b.connect(carry.back()->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(link, DB_IPORT_CIN));
        carry.push_back(link);
    }
    int out_count = 0, in_count = 0;
    bool cin = false, cout = false;
    // Each call gets its own empty set; sharing one would let an earlier result cut a later walk
    // short.
    KORVA_BBIC_KEEP_SET out_keep, in_keep, up, down;
    run_with_stack(256 * 1024, [&] {
        out_count = undelete_fanouts_up_to_registers(a, out_keep);
        in_count = undelete_fanins_up_to_registers(q, in_keep);
        cin = search_logic_module_cin(&b.netlist(), up, carry.back());
        cout = search_logic_module_cout(&b.netlist(), down, carry.front());
    });
    // The ibuf, every LUT, the output buffer and the pad.
    EXPECT_EQ(out_count, stages + 3);
    EXPECT_EQ(out_keep.size(), static_cast<uint32_t>(stages + 3));
    // One more than the fan-out count: walking back from the output pad also reaches the pin atom
    // in front of the ibuf, where the fan-out walk began.
    EXPECT_EQ(in_count, stages + 4);
    EXPECT_TRUE(cin);
    EXPECT_TRUE(cout);
    // The searches do not insert the atom they start from, so each set holds the other 9999 links
    // of the 10000.
    EXPECT_EQ(up.size(), static_cast<uint32_t>(stages - 1));
    EXPECT_EQ(down.size(), static_cast<uint32_t>(stages - 1));
}
