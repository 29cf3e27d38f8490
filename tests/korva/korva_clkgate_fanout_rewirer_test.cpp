// The clock-gate fanout rewirer: after placement every clock input driven
// by a gate of a group of sector-level gates ends on the group's gate in
// its own sector. A fixture on a part with four clock sectors: gates g0
// (the original) in the lower left sector and g1 in the lower right one,
// core registers in both sectors on the wrong and on the right gate, and
// a pipeline register whose assigned site lies in the other sector.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cdb/cdb_netlist_check.h"
#include "cfg/cfg_host.h"
#include "dev/dev_test_device.h"
#include "route/routing_check.h"
#include "trz_facade.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "h/korva_clkgate_fanout_rewirer.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"
#include "ysym_sys.h"

namespace {

using namespace KORVA_TEST;
using T_ENV = HOST::FITCC_TEST_ENV;

constexpr DEV_PART_ENUM k_part = static_cast<DEV_PART_ENUM>(482);   // GS1M: 2 x 2 sectors of 17 x 13

// Where the fixture puts things: sector 0 is x 0..16, y 0..12; sector 1
// is x 17..33, y 0..12.
const std::map<std::string, std::pair<int, int>> k_places = {
    {"ra", {5, 5}},     // sector 0, on g0: already right
    {"rb", {20, 5}},    // sector 1, on g0: moves to g1
    {"rc", {3, 3}},     // sector 0, on g1: moves to g0
    {"lt", {22, 8}},    // the core cell after the pipeline register, sector 1
    {"l", {4, 4}},      // the cell feeding it, sector 0
};

struct OPTIONS {
    bool groups = true;           // the gates carry the group mark
    bool original = true;         // g0 is marked original
    bool assignment = true;       // the pipeline register has a site assigned
    bool third_gate = false;      // g2, after g1 in netlist order, also in sector 1
    bool periphery = false;       // g0 drives an IO register and an output buffer placed in sector 1
    bool blackbox = false;        // g0 drives a register inside a black box, placed in sector 1
    std::vector<std::string> unrecorded;   // atoms whose location the host does not record
    std::map<std::string, std::pair<int, int>> moved;   // recorded elsewhere than k_places
};

// The name of a pipeline-register site of the part inside sector 1.
std::string tepi_site_in_sector_1()
{
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_device(k_part)->get_die_info();
    for (uint32_t gid : die->get_place_info()->get_gids_of_type(DEV_ELEMENT_LAB_RE)) {
        const DYGR_PLACE_BLOCK* b = die->get_place_info()->get_place_block(gid);
        if (b->get_x() == 22 && b->get_y() == 6) return die->get_gid_name(gid);
    }
    return "";
}

uint32_t gate_site(int x, int y, int nth)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_device(k_part)->get_die_info()->get_place_info();
    int seen = 0;
    for (uint32_t gid : place->get_gids_of_type(DEV_ELEMENT_SECTOR_CLKCTRL)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(gid);
        if (b->get_x() == x && b->get_y() == y && seen++ == nth) return gid;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

class KorvaClkgateFanoutRewirer : public OPERATION_TEST {
protected:
    void build(const OPTIONS& o)
    {
        m_options = o;
        const std::string site = tepi_site_in_sector_1();
        ASSERT_FALSE(site.empty());
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        if (o.assignment) assignments.push_back({"t", "PLEXA_REGISTER_LOCATION", site});
        auto design = [&](HOST::NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* a = b.input("a");
            CDB_ATOM_NODE* clk = b.input("clk");
            auto gate = [&](const char* name, bool original) {
                CDB_ATOM_NODE* g = b.atom("sector_clk_gate", name);
                b.connect(b.out(clk), b.in(g, DB_IPORT_CLK));
                if (o.groups)
                    CDB_ATOM_MUTATOR::set_metadata(g, YSYM::use(A2C_METADATA_NAMESPACE, "SECTOR_LEVEL_CLK_GATE_GROUP"),
                                                   YSYM::use(A2C_METADATA_NAMESPACE, "7"));
                if (o.groups && original)
                    CDB_ATOM_MUTATOR::set_metadata(g, YSYM::use(A2C_METADATA_NAMESPACE, "SECTOR_LEVEL_CLK_GATE"),
                                                   YSYM::use(A2C_METADATA_NAMESPACE, "ORIGINAL"));
                return b.out(g);
            };
            CDB_ATOM_OTERM* g0 = gate("g0", o.original);
            CDB_ATOM_OTERM* g1 = gate("g1", false);
            if (o.third_gate) gate("g2", false);
            CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
            CDB_ATOM_FF* ra = b.reg("ra", b.out(l), g0);
            CDB_ATOM_FF* rb = b.reg("rb", b.out(l), g0);
            CDB_ATOM_FF* rc = b.reg("rc", b.out(l), g1);
            CDB_ATOM_FF* t = b.reg("t", b.out(l), g0);
            CDB_ATOM_MUTATOR::set_mode(t, DEV_PHYS_IMPL_TEPI);
            CDB_ATOM_LCELL_COMB* lt = b.lut("lt", CDB_LUTMASK::buffer(), {b.out(t)});
            b.output("q", b.out(b.reg("rq", b.out(lt), b.out(clk))));
            b.output("qa", b.out(ra));
            b.output("qb", b.out(rb));
            b.output("qc", b.out(rc));
            if (o.periphery) {
                CDB_ATOM_FF* io = b.reg("rio", b.out(l), g0);
                CDB_ATOM_MUTATOR::set_mode(io, DEV_PHYS_IMPL_IO_FF);
                b.output("qio", b.out(io));
                b.output("clkout", g0);
            }
            if (o.blackbox) {
                CDB_ATOM_BLACKBOX* box = b.box("bb", {"c", "d"}, {"q"});
                b.connect(g0, HOST::NETLIST_BUILDER::box_in(box, "c"));
                b.connect(b.out(l), HOST::NETLIST_BUILDER::box_in(box, "d"));
                HOST::NETLIST_BUILDER inner = b.child(box);
                CDB_ATOM_FF* r = inner.reg("rbb", inner.box_input("d"), inner.box_input("c"));
                inner.connect(b.out(r), inner.box_output("q"));
            }
        };
        m_env.reset();
        m_env = std::make_unique<T_ENV>(k_part, design, assignments);
        place_gate("g0", gate_site(0, 0, 0));
        place_gate("g1", gate_site(17, 0, 0));
        if (o.third_gate) place_gate("g2", gate_site(17, 0, 1));
        m_rewirer = std::make_unique<KORVA_CLKGATE_FANOUT_REWIRER>(m_env->env());
        record_locations();
        clear_records();
    }
    void TearDown() override
    {
        m_rewirer.reset();
        OPERATION_TEST::TearDown();
    }

    void place_gate(const char* name, uint32_t gid)
    {
        ASSERT_NE(gid, DEV_ILLEGAL_GLOBAL_ID);
        CDB_ATOM_MUTATOR::set_location(atom(name), DEV_ELEMENT_SECTOR_CLKCTRL, gid);
    }
    void record_locations()
    {
        std::map<std::string, std::pair<int, int>> at = k_places;
        if (m_options.periphery) at["rio"] = at["qio~obuf"] = at["clkout~obuf"] = {21, 4};
        if (m_options.blackbox) at["bb|rbb"] = {25, 9};
        for (const auto& m : m_options.moved) at[m.first] = m.second;
        for (const auto& p : at) {
            bool skip = false;
            for (const std::string& u : m_options.unrecorded) skip = skip || u == p.first;
            if (!skip) m_rewirer->set_atom_location(static_cast<int>(atom(p.first)->get_id()), p.second.first, p.second.second);
        }
    }

    static CDB_ATOM_NODE* atom(const std::string& name)
    {
        CDB_ATOM_NODE* a = T_ENV::atom(name);
        if (!a) ADD_FAILURE() << "no atom " << name;
        return a;
    }
    // The name of the atom driving `name`'s clock input (the input of an
    // output buffer for one).
    static std::string clock_driver(const std::string& name)
    {
        CDB_ATOM_NODE* a = atom(name);
        CDB_ATOM_ITERM* in = a->get_input_term_by_type(a->is_ff() ? DB_IPORT_CLK : DB_IPORT_I);
        const CDB_ATOM_OTERM* src = in ? in->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        return src ? src->get_my_node()->get_string_hpath() : "none";
    }
    static std::map<std::string, std::string> drivers(const std::vector<std::string>& names)
    {
        std::map<std::string, std::string> out;
        for (const std::string& n : names) out[n] = clock_driver(n);
        return out;
    }
    static int spine_tap_calls() { return static_cast<int>(journal_with_prefixes({"lchip_rewire_spine_tap"}).size()); }
    void expect_consistent() const
    {
        std::string problems;
        EXPECT_TRUE(HOST::cdb_check_netlist(*m_env->env()->get_atom_netlist(), &problems)) << problems;
    }

    OPTIONS m_options;
    std::unique_ptr<KORVA_CLKGATE_FANOUT_REWIRER> m_rewirer;
};

const std::vector<std::string> k_sinks = {"ra", "rb", "rc", "t"};

TEST_F(KorvaClkgateFanoutRewirer, MovesExactlyTheFanoutsInTheWrongSector)
{
    build({});
    EXPECT_TRUE(m_rewirer->work());
    const std::map<std::string, std::string> want = {{"ra", "g0"}, {"rb", "g1"}, {"rc", "g0"}, {"t", "g1"}};
    EXPECT_EQ(drivers(k_sinks), want);
    EXPECT_EQ(spine_tap_calls(), 1);
    // The moves went through the design's disconnect and connect, one pair each.
    EXPECT_EQ(journal_with_prefixes({"FITCC_DESIGN::break_connection", "FITCC_DESIGN::insert_fanout"}).size(), 6u);
    // The register clocked from the input pin is no gate's fanout.
    EXPECT_EQ(clock_driver("rq"), "clk~ibuf");
    expect_consistent();
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open"}),
              LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, Sector Level Clock Gating Fanout Rewiring, 2147483647, TRZ - Other)"});
}

TEST_F(KorvaClkgateFanoutRewirer, EdgeCases)
{
    struct CASE {
        const char* what;
        OPTIONS options;
        std::function<void(KORVA_CLKGATE_FANOUT_REWIRER&)> before;   // between the records and work
        bool result;
        std::map<std::string, std::string> want;
        std::string debug_line;   // "" for none expected
    };
    const std::map<std::string, std::string> all_moved = {{"ra", "g0"}, {"rb", "g1"}, {"rc", "g0"}, {"t", "g1"}};
    const std::map<std::string, std::string> none_moved = {{"ra", "g0"}, {"rb", "g0"}, {"rc", "g1"}, {"t", "g0"}};
    OPTIONS no_groups, no_original, overlap, periphery, forward, backward, neither, unrecorded;
    no_groups.groups = false;
    no_original.original = false;
    overlap.third_gate = true;
    periphery.periphery = true;
    forward.assignment = false;
    backward.assignment = false;
    backward.unrecorded = {"lt"};
    backward.moved = {{"l", {30, 2}}};
    neither.assignment = false;
    neither.unrecorded = {"lt", "l"};
    unrecorded.unrecorded = {"rb"};
    const std::vector<CASE> cases = {
        {"no gate carries a group mark", no_groups, nullptr, false, none_moved, ""},
        {"a group without an original gate starts with its first gate", no_original, nullptr, true, all_moved, ""},
        {"two gates whose boxes hold a location: the first of the list takes it", overlap, nullptr, true, all_moved, ""},
        {"periphery fanouts stay", periphery, nullptr, true,
         {{"ra", "g0"}, {"rb", "g1"}, {"rc", "g0"}, {"t", "g1"}, {"rio", "g0"}, {"clkout~obuf", "g0"}}, ""},
        {"a pipeline register without a site takes the core cell after it", forward, nullptr, true, all_moved, ""},
        {"... else the core cell feeding it", backward, nullptr, true, all_moved, ""},
        {"... else it stays", neither, nullptr, true, {{"ra", "g0"}, {"rb", "g1"}, {"rc", "g0"}, {"t", "g0"}},
         "Not rewiring TePI atom %"},
        {"a fanout the host never placed stays", unrecorded, nullptr, true,
         {{"ra", "g0"}, {"rb", "g0"}, {"rc", "g0"}, {"t", "g1"}}, "Not rewiring atom %: no recorded location"},
        {"forgotten locations change nothing", neither, [](KORVA_CLKGATE_FANOUT_REWIRER& r) { r.free_all_atom_locations(); },
         false, none_moved, "Not rewiring atom %: no recorded location"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.options);
        if (c.before) c.before(*m_rewirer);
        EXPECT_EQ(m_rewirer->work(), c.result);
        std::vector<std::string> names;
        for (const auto& w : c.want) names.push_back(w.first);
        EXPECT_EQ(drivers(names), c.want);
        EXPECT_EQ(spine_tap_calls(), c.result ? 1 : 0);
        if (!c.debug_line.empty()) {
            // The atom id in the line: the one atom the case leaves unplaced.
            const std::string head = c.debug_line.substr(0, c.debug_line.find('%'));
            const std::string tail = c.debug_line.substr(c.debug_line.find('%') + 1);
            bool found = false;
            for (const std::string& l : debug_texts())
                found = found || (l.rfind(head, 0) == 0 && l.size() >= tail.size() &&
                                  l.compare(l.size() - tail.size(), tail.size(), tail) == 0);
            EXPECT_TRUE(found) << c.debug_line;
        }
        expect_consistent();
    }
}

TEST_F(KorvaClkgateFanoutRewirer, TheOriginalGateIsListedFirstAndAMissingOneAsMinusOne)
{
    for (bool original : {true, false}) {
        SCOPED_TRACE(original ? "with an original gate" : "without one");
        OPTIONS o;
        o.original = original;
        set({"korva_clkgate_fanout_rewirer_debug_verbose=on"});
        build(o);
        m_rewirer->work();
        const std::string g0 = std::to_string(atom("g0")->get_id()), g1 = std::to_string(atom("g1")->get_id());
        const std::string box0 = "(0, 0) - (16, 12)", box1 = "(17, 0) - (33, 12)";
        const LINES listing = {"GORSEL clkgate fanout rewirer: Extract_clkgate_group_info...",
                               " group 7 with original gate id " + (original ? g0 + " with bbox " + box0
                                                                              : std::string("-1 with bbox (-1, -1) - (-1, -1)")),
                               "    " + g0 + " with bbox " + box0, "    " + g1 + " with bbox " + box1};
        const LINES lines = debug_texts();
        ASSERT_GE(lines.size(), listing.size());
        EXPECT_EQ(LINES(lines.begin(), lines.begin() + static_cast<long>(listing.size())), listing);
        const std::string rb = std::to_string(atom("rb")->get_id());
        EXPECT_TRUE(has_line(lines, " rewire atom " + rb + " from gate " + g0 + " to gate " + g1));
        EXPECT_TRUE(has_line(lines, "fanout " + std::to_string(atom("ra")->get_id()) + " placed in (5, 5) is already in the correct spot"));
        // The two netlist dumps go into the output folder.
        const LINES dumps = journal_with_prefixes({"CUT_ATOM_DUMPER::dump_current_atom_netlist"});
        ASSERT_EQ(dumps.size(), 2u);
        EXPECT_NE(dumps[0].find("/atom_netlist.before_kd_clkgate_fanout_rewiring"), std::string::npos) << dumps[0];
        EXPECT_NE(dumps[1].find("/atom_netlist.after_kd_clkgate_fanout_rewiring"), std::string::npos) << dumps[1];
    }
}

TEST_F(KorvaClkgateFanoutRewirer, ASecondWorkSeesEachGateOnceAndChangesNothingMore)
{
    set({"korva_clkgate_fanout_rewirer_debug_verbose=on"});
    build({});
    EXPECT_TRUE(m_rewirer->work());
    const std::map<std::string, std::string> after_first = drivers(k_sinks);
    clear_records();
    EXPECT_FALSE(m_rewirer->work());
    EXPECT_EQ(drivers(k_sinks), after_first);
    const std::string g0 = std::to_string(atom("g0")->get_id()), g1 = std::to_string(atom("g1")->get_id());
    const LINES lines = debug_texts();
    EXPECT_EQ(count_of(lines, "    " + g0 + " with bbox (0, 0) - (16, 12)"), 1);
    EXPECT_EQ(count_of(lines, "    " + g1 + " with bbox (17, 0) - (33, 12)"), 1);
    EXPECT_EQ(spine_tap_calls(), 0);
}

TEST_F(KorvaClkgateFanoutRewirer, AFanoutInsideABlackBoxStaysOnItsGate)
{
    OPTIONS o;
    o.blackbox = true;
    build(o);
    EXPECT_TRUE(m_rewirer->work());
    // The register inside is still reached through the box's port, and the
    // port is still on g0: no connection crosses the boundary.
    EXPECT_EQ(clock_driver("bb|rbb"), "g0");
    const CDB_ATOM_ITERM* port = HOST::NETLIST_BUILDER::box_in(static_cast<CDB_ATOM_BLACKBOX*>(atom("bb")), "c");
    ASSERT_NE(port->get_source(), nullptr);
    EXPECT_EQ(port->get_source()->get_my_node()->get_string_hpath(), "g0");
    EXPECT_EQ(drivers(k_sinks), (std::map<std::string, std::string>{{"ra", "g0"}, {"rb", "g1"}, {"rc", "g0"}, {"t", "g1"}}));
    expect_consistent();
}

TEST_F(KorvaClkgateFanoutRewirer, AFanoutOutsideEveryBoxOfItsGroupIsAnInternalError)
{
    OPTIONS o;
    o.moved = {{"rb", {20, 20}}};   // sector 3, where the group has no gate
    build(o);
    EXPECT_EQ(internal_error_of([&] { m_rewirer->work(); }), "rewired");
    // The profile bin is closed on the way out.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::close"}).size(), 1u);
}

TEST_F(KorvaClkgateFanoutRewirer, InstalledRewirerIsAnInterfaceObjectUntilDeleted)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(live_interface_object_kinds().empty());
    auto* rewirer = new KORVA_CLKGATE_FANOUT_REWIRER(env);
    EXPECT_EQ(live_interface_object_kinds(), LINES{"KORVA_CLKGATE_FANOUT_REWIRER"});

    delete static_cast<FMAIN_CLKGATE_FANOUT_REWIRER*>(rewirer);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}


// A placed and routed real design on a family-48 die of two sectors, its
// clock split over two gates of one group, each locked in one sector: after
// placement every clock input is driven by the gate of its own sector, and
// the routing is legal.
TEST(KorvaClkgateFanoutRewirerRealDesign, Picorv32ClockSplitOverTwoSectorGates)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DEV_TEST_DEVICE_DESC d;
    d.name = "TEST_GS_TWO_SECTORS";
    d.family = DEV_FAMILY_GORSEL;
    d.nx = 34;   // two sectors of 17 columns, one sector row of all 25 rows
    d.ny = 25;
    const DEV_PART_ENUM part = HOST::dev_test_device(d);
    T_ENV t(part, T_ENV::FROM_FILE{TEST::design_path("picorv32.json")});
    FITCC_ENV* env = t.env();
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    const DYGR_DIE_INFO* die = env->get_device()->get_die_info();
    ASSERT_EQ(die->get_place_info()->get_clock_region_info()->get_clock_region_list(7).size(), 2u);

    // The clock: the output driving the most clock inputs.
    CDB_ATOM_OTERM* clock = nullptr;
    size_t most = 0;
    for (CDB_ATOM_NODE* a : netlist->nodes())
        for (CDB_ATOM_OTERM* o : a->oterms()) {
            size_t n = 0;
            for (CDB_ATOM_ITERM* i : o->fanout()) n += i->get_port_type() == DB_IPORT_CLK ? 1 : 0;
            if (n > most) {
                most = n;
                clock = o;
            }
        }
    ASSERT_NE(clock, nullptr);
    ASSERT_GT(most, 100u);

    // Two gates of group 3 behind it, each locked in one sector; the clock
    // inputs alternate between them. The placer gathers a gate's inputs into
    // its sector where it may; sixteen registers held by location
    // constraints in the other gate's sector it may not move.
    HOST::NETLIST_BUILDER b(netlist, HOST::current_design()->names.get(), nullptr);
    CDB_ATOM_OTERM* gate[2];
    const char* names[2] = {"clkgate_west", "clkgate_east"};
    for (int k = 0; k < 2; ++k) {
        CDB_ATOM_NODE* g = b.atom("sector_clk_gate", names[k]);
        CDB_ATOM_MUTATOR::set_metadata(g, YSYM::use(A2C_METADATA_NAMESPACE, "SECTOR_LEVEL_CLK_GATE_GROUP"),
                                       YSYM::use(A2C_METADATA_NAMESPACE, "3"));
        if (k == 0)
            CDB_ATOM_MUTATOR::set_metadata(g, YSYM::use(A2C_METADATA_NAMESPACE, "SECTOR_LEVEL_CLK_GATE"),
                                           YSYM::use(A2C_METADATA_NAMESPACE, "ORIGINAL"));
        gate[k] = b.out(g);
        uint32_t site = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t gid : die->get_place_info()->get_gids_of_type(DEV_ELEMENT_SECTOR_CLKCTRL)) {
            const DYGR_PLACE_BLOCK* s = die->get_place_info()->get_place_block(gid);
            if (site == DEV_ILLEGAL_GLOBAL_ID && s->get_x() == 17 * k && s->get_y() == 0) site = gid;
        }
        ASSERT_NE(site, DEV_ILLEGAL_GLOBAL_ID);
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_instance(names[k], "NODE_LOCATION", die->get_gid_name(site), &error)) << error;
    }
    std::vector<CDB_ATOM_ITERM*> sinks;
    for (CDB_ATOM_ITERM* i : clock->fanout())
        if (i->get_port_type() == DB_IPORT_CLK) sinks.push_back(i);
    for (size_t k = 0; k < sinks.size(); ++k) {
        CDB_ATOM_MUTATOR::disconnect(sinks[k]);
        HOST::NETLIST_BUILDER::connect(gate[k % 2], sinks[k]);
    }
    for (CDB_ATOM_OTERM* g : gate) HOST::NETLIST_BUILDER::connect(clock, HOST::NETLIST_BUILDER::in(g->get_my_node(), DB_IPORT_CLK));
    const int east_labs[] = {19, 20, 22}, west_labs[] = {2, 3, 5};
    std::vector<const CDB_ATOM_NODE*> held;
    for (size_t k = 0, placed = 0; k < sinks.size() && placed < 16; ++k) {
        CDB_ATOM_NODE* r = sinks[k]->get_my_node();
        if (!r->is_ff()) continue;
        // A west input held in the east, an east one in the west.
        const int x = held.size() % 2 == 0 ? east_labs[placed % 3] : west_labs[placed % 3];
        if ((k % 2 == 0) != (held.size() % 2 == 0)) continue;
        const std::string where = "X" + std::to_string(x) + "_Y" + std::to_string(2 + static_cast<int>(placed));
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_instance(r->get_instance_name()->get_short_hpath(), "NODE_LOCATION", where, &error))
            << error;
        held.push_back(r);
        ++placed;
    }
    ASSERT_EQ(held.size(), 16u);
    env->get_design()->load_basic_atom_information();

    FMAIN_ENV::set_fmain_clkgate_fanout_rewirer(new KORVA_CLKGATE_FANOUT_REWIRER(env));
    TRZ_FACADE f;
    HOST::journal_clear();
    const bool placed = f.place();
    delete FMAIN_ENV::get_fmain_clkgate_fanout_rewirer();
    FMAIN_ENV::set_fmain_clkgate_fanout_rewirer(nullptr);
    ASSERT_TRUE(placed);
    EXPECT_EQ(HOST::journal_filtered({"FMAIN_CLKGATE_FANOUT_REWIRER::work"}).size(), 1u);
    EXPECT_EQ(HOST::journal_filtered({"FMAIN_CLKGATE_FANOUT_REWIRER::work"}),
              std::vector<std::string>{"FMAIN_CLKGATE_FANOUT_REWIRER::work(true)"});
    EXPECT_GE(HOST::journal_filtered({"FITCC_DESIGN::insert_fanout"}).size(), held.size());
    EXPECT_EQ(HOST::journal_filtered({"lchip_rewire_spine_tap_to_sector_level_clk_gate"}).size(), 1u);

    const DYGR_CLOCK_REGION_INFO* sectors = die->get_place_info()->get_clock_region_info();
    auto sector_of = [&](const CDB_ATOM_NODE* a) {
        const DYGR_PLACE_BLOCK* p = die->get_place_info()->get_place_block(a->get_location_index());
        return p ? sectors->get_sector_of(p->get_x(), p->get_y()) : -1;
    };
    ASSERT_NE(sector_of(gate[0]->get_my_node()), sector_of(gate[1]->get_my_node()));
    size_t wrong = 0, on_gates = 0;
    for (CDB_ATOM_ITERM* i : sinks) {
        const CDB_ATOM_OTERM* src = i->get_source();
        ASSERT_TRUE(src == gate[0] || src == gate[1]);
        ++on_gates;
        if (sector_of(src->get_my_node()) != sector_of(i->get_my_node())) ++wrong;
    }
    EXPECT_EQ(on_gates, sinks.size());
    EXPECT_EQ(wrong, 0u);
    std::string problems;
    EXPECT_TRUE(HOST::cdb_check_netlist(*netlist, &problems)) << problems;

    ASSERT_TRUE(f.route());
    EXPECT_EQ(HOST::check_routing(*netlist, *env->get_chip_db_entry()->get_routing(), *die), std::vector<std::string>{});
}

} // namespace
