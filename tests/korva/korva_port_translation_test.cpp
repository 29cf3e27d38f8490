// Port translation: the single-path walk on hand-built route graphs, the
// top-level port lookup, the splicing of port chains into routing trees on
// a small real part (each result compared with the tree written out from
// the part's port chains), trees of other nets left alone, and a routed
// real design translated end to end.
//
// Hand-built graphs use port wires (stitched edges between them) and H1
// fabric wires (an edge between a port wire and a fabric wire belongs to
// the core fabric, class 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "dbcm_bundle.h"
#include "dbcm_chip.h"
#include "dev_device.h"
#include "dygr/dygr_host.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_port_translation.h"
#include "korva/korva_test_support.h"
#include "route/route.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "u2b2_port_map.h"

namespace {

using namespace KORVA_TEST;
using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;
using NODE = DYGR_ROUTE_GRAPH_BUILDER::NODE;

constexpr DEV_ELEMENT_ENUM PW = DEV_ELEMENT_PORT_WIRE;
constexpr DEV_ELEMENT_ENUM FW = DEV_ELEMENT_H1;
constexpr DEV_ELEMENT_ENUM TAP = DEV_ELEMENT_PORT_TAP;
constexpr DEV_ELEMENT_ENUM TE = DEV_ELEMENT_TE_TEST;

DEV_PART_ENUM part_named(const char* name) { return dstr_get_dev_part_enum_by_string(name); }

// ---- the walk on hand-built graphs --------------------------------------------------------------

// A route graph: node kinds and each node's fanouts (node indices).
struct GRAPH {
    std::vector<DEV_ELEMENT_ENUM> kinds;
    std::vector<std::vector<int>> fanouts;
};

struct WALK_CASE {
    const char* what;
    GRAPH graph;
    std::vector<int> stop;          // stop set (node indices)
    bool backward = false;
    std::vector<int> path;          // expected, node indices
};

class SisoWalk : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(nullptr, 0);
        m_die.reset();
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    // A manager over the hand-built graph, on an environment of `family`.
    KORVA_PORT_TRANSLATION_MGR& manager(const GRAPH& g, DEV_FAMILY_ENUM family = DEV_FAMILY_VINTREL_II)
    {
        if (!m_env || m_family != family) {
            m_manager.reset();
            m_env.reset();
            m_env = std::make_unique<T_ENV>(T_ENV::small_part(family));
            m_family = family;
        }
        std::vector<NODE> nodes(g.kinds.size());
        std::vector<uint32_t> start{0}, targets;
        for (std::size_t i = 0; i < g.kinds.size(); ++i) {
            nodes[i].x = static_cast<int>(i) + 1;
            nodes[i].y = 1;
            nodes[i].element = g.kinds[i];
            for (int t : i < g.fanouts.size() ? g.fanouts[i] : std::vector<int>()) targets.push_back(static_cast<uint32_t>(t));
            start.push_back(static_cast<uint32_t>(targets.size()));
        }
        m_die = std::make_unique<HOST::TEST_DIE>(40, 4);
        DYGR_ROUTE_GRAPH_BUILDER::build(m_die->graph(), nodes, start, targets);
        m_die->index_nodes();
        m_die->activate();
        m_manager = std::make_unique<KORVA_PORT_TRANSLATION_MGR>(m_env->env(), &m_die->die());
        return *m_manager;
    }

    static std::vector<int> indices(const std::vector<unsigned>& gids)
    {
        std::vector<int> out;
        for (unsigned g : gids) out.push_back(static_cast<int>(dev_routing_index(g)));
        return out;
    }

    std::vector<int> run(const WALK_CASE& c, DEV_FAMILY_ENUM family = DEV_FAMILY_VINTREL_II)
    {
        KORVA_PORT_TRANSLATION_MGR& m = manager(c.graph, family);
        YTL::DENSE_HASH_SET<unsigned> stop;
        for (int s : c.stop) stop.insert(dev_routing_gid(static_cast<uint32_t>(s)));
        std::vector<unsigned> path;
        if (c.backward)
            m.siso_walk_from_port_re_gid(path, dev_routing_gid(0), stop, &DYGR_ROUTE_INFO::begin_fanin_gids,
                                         &DYGR_ROUTE_INFO::end_fanin_gids);
        else
            m.siso_walk_from_port_re_gid(path, dev_routing_gid(0), stop, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                         &DYGR_ROUTE_INFO::end_fanout_gids);
        return indices(path);
    }

    std::unique_ptr<T_ENV> m_env;
    DEV_FAMILY_ENUM m_family = DEV_FAMILY_INVALID;
    std::unique_ptr<HOST::TEST_DIE> m_die;
    std::unique_ptr<KORVA_PORT_TRANSLATION_MGR> m_manager;
};

// A chain of n port wires from node 0, the last feeding fabric wire n.
GRAPH chain(int n)
{
    GRAPH g;
    for (int i = 0; i < n; ++i) {
        g.kinds.push_back(PW);
        g.fanouts.push_back({i + 1});
    }
    g.kinds.push_back(FW);
    g.fanouts.push_back({});
    return g;
}

TEST_F(SisoWalk, OutcomesFollowTheNeighboursOfEachHop)
{
    const WALK_CASE cases[] = {
        {"a chain ends at the fabric", chain(3), {}, false, {0, 1, 2}},
        {"an element with no fan empties the path", {{PW, PW}, {{1}, {}}}, {}, false, {}},
        {"the start itself has no fan", {{PW}, {{}}}, {}, false, {}},
        {"a fabric edge at the first hop", {{PW, FW}, {{1}, {}}}, {}, false, {0}},
        {"a fabric edge beside a port wire at the first hop", {{PW, PW, FW}, {{1, 2}, {2}, {}}}, {}, false, {0}},
        {"a fork of two port wires", {{PW, PW, PW, FW}, {{1, 2}, {3}, {3}, {}}}, {}, false, {}},
        {"ten single-neighbour hops", chain(12), {}, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a port tap is never a neighbour", {{PW, TAP, PW, FW}, {{1, 2}, {}, {3}, {}}}, {}, false, {0, 2}},
        {"a test-atom element is ignored", {{PW, PW, TE, FW}, {{1, 2}, {3}, {}, {}}}, {}, false, {0, 1}},
        {"a stopped fabric neighbour does not end the walk", {{PW, FW, PW, FW}, {{1, 2}, {}, {3}, {}}}, {1}, false, {0, 2}},
        {"a stopped neighbour does not count as a second one", {{PW, PW, PW, FW}, {{1, 2}, {3}, {3}, {}}}, {2}, false, {0, 1}},
        {"a stopped only neighbour ends the walk unchanged", {{PW, PW, PW}, {{1}, {2}, {}}}, {2}, false, {0, 1}},
        {"a visited neighbour first in a hop is passed over", {{PW, PW, PW, FW}, {{1}, {0, 2}, {3}, {}}}, {}, false, {0, 1, 2}},
        {"a visited neighbour after one was taken counts", {{PW, PW, PW, FW}, {{1}, {2, 0}, {3}, {}}}, {}, false, {}},
        {"an element and a fabric edge in a later hop", {{PW, PW, PW, FW}, {{1}, {2, 3}, {}, {}}}, {}, false, {0, 1, 2}},
        {"backwards along fanins", {{PW, PW, PW, FW}, {{}, {0}, {1}, {2}}}, {}, true, {0, 1, 2}},
    };
    for (const WALK_CASE& c : cases) EXPECT_EQ(run(c), c.path) << c.what;
}

TEST_F(SisoWalk, EmptyFansOfSecondNeighboursOnlyMatterOnBaseFamily28)
{
    // 0 -> {1, 2}: 1 goes on to the fabric, 2 is a dead end; then the dead
    // end listed first.
    const GRAPH dead_end_second{{PW, PW, PW, FW}, {{1, 2}, {3}, {}, {}}};
    const GRAPH dead_end_first{{PW, PW, PW, FW}, {{2, 1}, {3}, {}, {}}};
    EXPECT_EQ(run({"", dead_end_second, {}, false, {}}, DEV_FAMILY_SELVANECREST), (std::vector<int>{0, 1}));
    EXPECT_EQ(run({"", dead_end_first, {}, false, {}}, DEV_FAMILY_SELVANECREST), (std::vector<int>{0, 1}));
    EXPECT_EQ(run({"", dead_end_second, {}, false, {}}, DEV_FAMILY_VINTREL_II), std::vector<int>());
    EXPECT_EQ(run({"", dead_end_first, {}, false, {}}, DEV_FAMILY_VINTREL_II), std::vector<int>());
}

TEST_F(SisoWalk, TestAtomElementsCountWhenTheSettingIsOff)
{
    set({"port_translation_ignore_te_test_atoms=off"});
    const GRAPH g{{PW, PW, TE, FW}, {{1, 2}, {3}, {}, {}}};
    EXPECT_EQ(run({"", g, {}, false, {}}), std::vector<int>());
    const GRAPH tap{{PW, TAP, PW, FW}, {{1, 2}, {}, {3}, {}}};
    EXPECT_EQ(run({"", tap, {}, false, {}}), (std::vector<int>{0, 2}));
}

TEST_F(SisoWalk, WalksGiveTheFarEndFirstAndNothingWhenTheyAbort)
{
    KORVA_PORT_TRANSLATION_MGR& m = manager({{PW, PW, PW, FW, PW}, {{1}, {2}, {3}, {}, {1}}});
    EXPECT_EQ(indices(m.walk_forwards(dev_routing_gid(0))), (std::vector<int>{2, 1, 0}));
    // Backwards from 2: 1 has two fanins (0 and 4).
    EXPECT_EQ(indices(m.walk_backwards(dev_routing_gid(2))), std::vector<int>());
    EXPECT_EQ(indices(m.walk_forwards(dev_routing_gid(2))), std::vector<int>{2});
    std::vector<unsigned> path;
    m.siso_walk_from_port_re_gid(path, DEV_ILLEGAL_GLOBAL_ID, YTL::DENSE_HASH_SET<unsigned>(),
                                 &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
    EXPECT_EQ(path, std::vector<unsigned>{DEV_ILLEGAL_GLOBAL_ID});
}

TEST_F(SisoWalk, VerboseWalkNamesEachElementAndWhyItEnded)
{
    set({"korva_verbose_port_translation=on"});
    KORVA_PORT_TRANSLATION_MGR& m = manager(chain(2));
    HOST::msg_reset();
    HOST::msg_initialize();
    m.walk_forwards(dev_routing_gid(0));
    const LINES lines = debug_texts();
    const std::string first = "\t- " + m_die->die().get_route_info()->get_gid_name(dev_routing_gid(0)) + ":PORT_WIRE (GID " +
                              std::to_string(dev_routing_gid(0)) + ")";
    EXPECT_TRUE(has_line(lines, "* Now SISO walking"));
    EXPECT_TRUE(has_line(lines, first)) << first;
    EXPECT_TRUE(has_line(lines, "SISO walk: ended at CRF edges"));
}

// ---- translation on a small real part -----------------------------------------------------------

// The port chain of a pin, read from the route graph: the three port wires
// that lead from an output pin to the fabric, or into an input pin, next
// to the pin first; empty when a dead-end port wire stands beside it (a
// walk that cannot be told apart from a fork).
std::vector<unsigned> port_chain(const DYGR_ROUTE_INFO& ri, unsigned pin, bool output)
{
    std::vector<unsigned> chain;
    unsigned at = pin;
    for (int step = 0; step < 3; ++step) {
        const std::vector<uint32_t> next = output ? ri.get_fanout_gids(at) : ri.get_fanin_gids(at);
        unsigned found = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t n : next) {
            if (ri.get_dev_element_from_gid(n) != DEV_ELEMENT_PORT_WIRE) continue;
            const bool dead = (output ? ri.get_fanout_gids(n) : ri.get_fanin_gids(n)).empty();
            if (dead) return {};
            found = n;
        }
        if (found == DEV_ILLEGAL_GLOBAL_ID) return {};
        chain.push_back(found);
        at = found;
    }
    return chain;
}

// The routing forest as text: each tree "label(child child ...)", trees in
// root order; atom ports by their atom, virtual elements "V", wires by name.
std::string tree_text(const CDB_RE_ROUTING& r, int id, const DYGR_ROUTE_INFO& ri)
{
    const CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
    std::string s;
    if (cdb_re_routing_is_virtual(p)) s = "V";
    else if (cdb_re_routing_is_routing_element(p)) s = ri.get_gid_name(cdb_re_routing_gid(p));
    else if (r.get_oterm(id)) s = r.get_oterm(id)->get_my_node()->get_string_hpath();
    else s = "->" + r.get_iterm(id)->get_my_node()->get_string_hpath() + "." +
             cdb_input_port_type_name(r.get_iterm(id)->get_port_type());
    if (r.get_first_child(id) == -1) return s;
    s += "(";
    for (int c = r.get_first_child(id); c != -1; c = r.get_next_sibling(c)) {
        if (c != r.get_first_child(id)) s += " ";
        s += tree_text(r, c, ri);
    }
    return s + ")";
}

std::set<std::string> forest_text(const CDB_RE_ROUTING& r, const DYGR_ROUTE_INFO& ri)
{
    std::set<std::string> out;
    for (int id : r.node_ids(CDB_RE_ROUTING_TEPI_SKIP{}))
        if (r.get_parent(id) == -1) out.insert(tree_text(r, id, ri));
    return out;
}

// Pads a, b (drivers) and q, s, u (sinks) on IO tiles of a small part,
// each on a pad whose chains have no dead end beside them:
//   a~ibuf -> q~obuf.I and q~obuf.OE     b~ibuf -> s~obuf
//   clk~ibuf (the clock pad: its walk forks into the clock network) -> r.CLK
//   register r (in a LAB) -> u~obuf and w~obuf
class Translation : public TEST::DEBUG_MESSAGE_TEST {
protected:
    static void design(B& b)
    {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* bb = b.input("b");
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_NODE* q = b.output("q", B::out(a));
        B::connect(B::out(a), B::in(B::in(q, DB_IPORT_D)->get_source()->get_my_node(), DB_IPORT_OE));
        b.output("s", B::out(bb));
        CDB_ATOM_FF* r = b.reg("r", B::out(a), B::out(clk));
        b.output("u", B::out(r));
        b.output("w", B::out(r));
    }

    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_env = std::make_unique<T_ENV>(part_named("VN2S"), design);
        m_die = DMGR_UTILITY::get_current_device()->get_die_info();
        m_ri = m_die->get_route_info();
        CDB_ATOM_NETLIST& n = *m_env->env()->get_atom_netlist();
        // The clock pad: pad 0 of a left IO tile drives a global clock.
        place_pad("clk", 0, 7, 0, true);
        for (const char* name : {"a", "b"}) place_free_pad(name, true);
        for (const char* name : {"q", "s", "u", "w"}) place_free_pad(name, false);
        place(atom_named(n, "r"), DEV_ELEMENT_FF, 4, 4, 1);
        routing().clear();
        routing().attach_atom_netlist(&n);
        clear_records();
    }
    void TearDown() override
    {
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    CDB_RE_ROUTING& routing() { return *m_env->env()->get_chip_db_entry()->get_routing(); }
    CDB_ATOM_NETLIST& netlist() { return *m_env->env()->get_atom_netlist(); }
    CDB_ATOM_NODE* atom(const std::string& name) { return atom_named(netlist(), name); }

    void place(CDB_ATOM_NODE* a, DEV_ELEMENT_ENUM kind, int x, int y, int z)
    {
        ASSERT_NE(a, nullptr);
        const uint32_t gid = m_die->get_place_info()->get_gid_of_type(kind, x, y, z);
        ASSERT_NE(gid, DEV_ILLEGAL_GLOBAL_ID);
        CDB_ATOM_MUTATOR::set_location(a, static_cast<uint16_t>(kind), gid);
    }
    void place_pad(const std::string& name, int x, int y, int p, bool input)
    {
        place(atom(name), DEV_ELEMENT_IO_PAD, x, y, 5 * p);
        place(atom(name + (input ? "~ibuf" : "~obuf")), input ? DEV_ELEMENT_IO_IBUF : DEV_ELEMENT_IO_OBUF, x, y,
              5 * p + (input ? 1 : 2));
        m_used.insert(m_die->get_place_info()->get_gid_of_type(DEV_ELEMENT_IO_PAD, x, y, 5 * p));
    }
    // A pad of the left column, below the clock pad's row, whose chain is plain.
    void place_free_pad(const std::string& name, bool input)
    {
        const DYGR_PLACE_INFO& pi = *m_die->get_place_info();
        for (int y = 1; y < pi.get_ny() - 1; ++y)
            for (int p = 1; p < 4; ++p) {
                const uint32_t pad = pi.get_gid_of_type(DEV_ELEMENT_IO_PAD, 0, y, 5 * p);
                if (pad == DEV_ILLEGAL_GLOBAL_ID || m_used.count(pad)) continue;
                const uint32_t pin = m_ri->get_block_icd_port_gid(pad, input ? 2 : 1, input ? "dataout" : "datain");
                if (port_chain(*m_ri, pin, input).size() != 3) continue;
                place_pad(name, 0, y, p, input);
                return;
            }
        FAIL() << "no plain pad for " << name;
    }

    // The block pin of an IO pad's port.
    unsigned pin_of(const std::string& pad, const char* port)
    {
        const uint32_t block = m_die->get_place_info()->get_top_level_block_gid(atom(pad)->get_location_index());
        return m_ri->get_block_icd_port_gid(block, 3, port);
    }
    std::string name(unsigned gid) { return m_ri->get_gid_name(gid); }
    // "P(c1(c2(c3<inner>)))" from the pin outwards.
    std::string out_chain(const std::string& pad, const std::string& inner)
    {
        const unsigned p = pin_of(pad, "dataout");
        const std::vector<unsigned> c = port_chain(*m_ri, p, true);
        return name(p) + "(" + name(c[0]) + "(" + name(c[1]) + "(" + name(c[2]) + inner + ")))";
    }
    // "c3(c2(c1(Q(<sinks>))))" down to the pin.
    std::string in_chain(const std::string& pad, const std::string& sinks)
    {
        const unsigned q = pin_of(pad, "datain");
        const std::vector<unsigned> c = port_chain(*m_ri, q, false);
        return name(c[2]) + "(" + name(c[1]) + "(" + name(c[0]) + "(" + name(q) + "(" + sinks + "))))";
    }
    static std::string obuf_i(const std::string& pad) { return "->" + pad + "~obuf.DB_IPORT_I"; }

    void translate()
    {
        KORVA_PORT_TRANSLATION_MGR m(m_env->env());
        m.perform_port_translation();
    }
    std::set<std::string> forest() { return forest_text(routing(), *m_ri); }

    // A wire as the last child of a node (index form).
    int wire(int parent, unsigned gid) { return routing().append_child(parent, gid & ~CDB_RE_ROUTING_GID_BIT); }

    std::unique_ptr<T_ENV> m_env;
    const DYGR_DIE_INFO* m_die = nullptr;
    const DYGR_ROUTE_INFO* m_ri = nullptr;
    std::set<uint32_t> m_used;
};

TEST_F(Translation, UnroutedNetsGetTheirChainsAndVirtualAnchors)
{
    translate();
    const std::string q_sinks = obuf_i("q") + " ->q~obuf.DB_IPORT_OE";
    const std::set<std::string> expected{
        // a: the driver chain ends in a virtual sink that gathers both ports of q on one pin.
        "a~ibuf(" + out_chain("a", "(V(" + in_chain("q", q_sinks) + "))") + ")",
        "b~ibuf(" + out_chain("b", "(V(" + in_chain("s", obuf_i("s")) + "))") + ")",
        // r is not translated: a virtual source gathers its translated sinks.
        "V(" + in_chain("u", obuf_i("u")) + " " + in_chain("w", obuf_i("w")) + ")",
    };
    EXPECT_EQ(forest(), expected);
    // The clock pad's walk forks: no source, nothing for its net.
    EXPECT_EQ(routing().get_oterm_mapping(B::out(atom("clk~ibuf"))), -1);
}

TEST_F(Translation, RunTakesTheBundleAgainAndEditsThroughOneModifier)
{
    set({"korva_verbose_port_translation=on"});
    translate();
    EXPECT_EQ(journal_with_prefixes({"DBCM_BUNDLE_SINGLETON::", "CDB_RE_ROUTING_MODIFIER::"}),
              (LINES{"DBCM_BUNDLE_SINGLETON::get_bundle()", "DBCM_BUNDLE_SINGLETON::get_bundle()",
                     "CDB_RE_ROUTING_MODIFIER::open(PELK_port_translation)", "CDB_RE_ROUTING_MODIFIER::close(true, true)"}));
    const LINES lines = debug_texts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Port translation begins");
    EXPECT_EQ(lines.back(), "Port translation ends");
    // One line per top-level port looked up, naming the port, its atom and the block port.
    const std::string q_line = "TERM DB_IPORT_I of atom " + std::to_string(atom("q~obuf")->get_id()) + " (q~obuf) of type = " +
                               atom("q~obuf")->get_definition()->get_name() + " has a ICD name of datain with gid=" +
                               std::to_string(pin_of("q", "datain")) + " (mapping 0)";
    EXPECT_TRUE(has_line(lines, q_line)) << q_line;
}

TEST_F(Translation, QuietWithoutTheVerboseSetting)
{
    translate();
    EXPECT_TRUE(debug_texts().empty());
}

TEST_F(Translation, PartlyRoutedDriverTreeIsMovedUnderTheSourceAndCompleted)
{
    // A stray tree reaches a's pin and the first wire of its chain.
    const unsigned p = pin_of("a", "dataout");
    const std::vector<unsigned> c = port_chain(*m_ri, p, true);
    const int v = routing().insert_virtual_source();
    wire(wire(v, p), c[0]);
    translate();
    const std::string q_sinks = obuf_i("q") + " ->q~obuf.DB_IPORT_OE";
    EXPECT_TRUE(forest().count("a~ibuf(V(" + out_chain("a", "(V(" + in_chain("q", q_sinks) + "))") + "))"))
        << *forest().begin();
}

TEST_F(Translation, DriverRoutedThroughItsWholeChainGetsNoNewWire)
{
    const unsigned p = pin_of("b", "dataout");
    const std::vector<unsigned> c = port_chain(*m_ri, p, true);
    const int source = routing().insert_source(B::out(atom("b~ibuf"))).first;
    wire(wire(wire(wire(source, p), c[0]), c[1]), c[2]);
    translate();
    // The unrouted sink hangs under a virtual sink below the chain's last wire.
    EXPECT_TRUE(forest().count("b~ibuf(" + out_chain("b", "(V(" + in_chain("s", obuf_i("s")) + "))") + ")"));
    // Translating again changes nothing.
    const std::set<std::string> before = forest();
    translate();
    EXPECT_EQ(forest(), before);
}

TEST_F(Translation, RoutedSinkGetsOnlyTheMissingUpstreamWires)
{
    // s hangs below its pin and the chain's first wire, under a virtual
    // element of b's tree.
    const unsigned q = pin_of("s", "datain");
    const std::vector<unsigned> c = port_chain(*m_ri, q, false);
    const int source = routing().insert_source(B::out(atom("b~ibuf"))).first;
    const int v = routing().insert_virtual_sink(source);
    routing().insert_sink(routing().insert_virtual_sink(wire(wire(v, c[0]), q)), B::in(atom("s~obuf"), DB_IPORT_I));
    translate();
    // The two missing wires go above the highest matching one; b's own
    // chain goes beside, and b's source keeps two children.
    const std::string expected =
        "b~ibuf(V(" + in_chain("s", "V(" + obuf_i("s") + ")") + ") " + out_chain("b", "(V)") + ")";
    EXPECT_TRUE(forest().count(expected)) << expected << "\n" << *forest().begin();
}

TEST_F(Translation, PathGidInAnotherNetsTreeLeavesBothNetsApart)
{
    // Illegal routing: b's tree holds a's pin and first chain wire.
    const unsigned p = pin_of("a", "dataout");
    const std::vector<unsigned> c = port_chain(*m_ri, p, true);
    const int source = routing().insert_source(B::out(atom("b~ibuf"))).first;
    wire(wire(source, p), c[0]);
    translate();
    const std::set<std::string> f = forest();
    // b keeps the stray wires beside its own chain and, with two children
    // under its source, hangs its sink under a virtual sink of its own; a
    // gets no driver chain, and its sinks hang under a virtual source.
    const std::string q_sinks = obuf_i("q") + " ->q~obuf.DB_IPORT_OE";
    const std::string b_tree = "b~ibuf(" + name(p) + "(" + name(c[0]) + ") " + out_chain("b", "(V)") + " V(" +
                               in_chain("s", obuf_i("s")) + "))";
    EXPECT_TRUE(f.count(b_tree)) << b_tree;
    EXPECT_TRUE(f.count("V(" + in_chain("q", q_sinks) + ")"));
    EXPECT_EQ(routing().get_oterm_mapping(B::out(atom("a~ibuf"))), -1);
    bool named = false;
    for (const std::string& l : debug_texts())
        if (l.find("a~ibuf") != std::string::npos && l.find("b~ibuf") != std::string::npos) named = true;
    EXPECT_TRUE(named);
}

TEST_F(Translation, TopLevelPortsComeFromThePlacementPortMap)
{
    KORVA_PORT_TRANSLATION_MGR m(m_env->env());
    std::vector<unsigned> gids;
    // Before any routing a core register's output maps to the output pin
    // of its block that the placement assignment gives it.
    m.append_top_level_port_gids(std::back_inserter(gids), B::out(atom("r")), 2);
    ASSERT_EQ(gids.size(), 1u);
    EXPECT_EQ(m_ri->get_dev_element_from_gid(gids[0]), DEV_ELEMENT_LAB_RE);
    gids.clear();
    // q's data and output enable share one pin.
    CDB_ATOM_NODE* obuf = atom("q~obuf");
    m.append_top_level_port_gids(std::back_inserter(gids), B::in(obuf, DB_IPORT_I), 1);
    m.append_top_level_port_gids(std::back_inserter(gids), B::in(obuf, DB_IPORT_OE), 1);
    EXPECT_EQ(gids, (std::vector<unsigned>{pin_of("q", "datain"), pin_of("q", "datain")}));
    YTL::DENSE_HASH_SET<unsigned> set;
    m.append_top_level_port_gids(std::inserter(set, set.end()), B::in(obuf, DB_IPORT_I), 1);
    m.append_top_level_port_gids(std::inserter(set, set.end()), B::in(obuf, DB_IPORT_OE), 1);
    EXPECT_EQ(set.size(), 1u);
    // An input pin asked for as an output port is found under any type.
    gids.clear();
    m.append_top_level_port_gids(std::back_inserter(gids), B::in(obuf, DB_IPORT_I), 2);
    EXPECT_EQ(gids, std::vector<unsigned>{pin_of("q", "datain")});
}

TEST_F(Translation, PlaceBlockOfAChipModelInstance)
{
    KORVA_PORT_TRANSLATION_MGR m(m_env->env());
    const DBCM_CHIP* chip = DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip();
    const uint32_t pad = m_die->get_place_info()->get_top_level_block_gid(atom("a")->get_location_index());
    EXPECT_EQ(m.get_place_block_gid_from_bcm_info(chip->get_instance_id_of_block(pad)), pad);
    EXPECT_EQ(internal_error_of([&] { m.get_place_block_gid_from_bcm_info(chip->get_num_instances()); }), "intent_instance");
}

TEST_F(Translation, NoChipModelBundleIsAnInternalError)
{
    HOST::fault_inject("DBCM_BUNDLE_SINGLETON::get_bundle");
    EXPECT_EQ(internal_error_of([&] { KORVA_PORT_TRANSLATION_MGR m(m_env->env()); }),
              "DBCM chip must be loaded before running delay annotation!");
}

TEST_F(Translation, RouterFollowsThePortMapAndTranslationKeepsItsRouting)
{
    HOST::ROUTER_RESULT result = HOST::route_design(netlist(), *m_die, routing());
    ASSERT_TRUE(result.ok) << result.summary();
    const std::set<std::string> routed = forest();
    translate();
    EXPECT_EQ(forest(), routed);
    EXPECT_TRUE(HOST::check_routing(netlist(), routing(), *m_die).empty());
    // Each translated sink arrives on its mapped pin through its whole chain.
    const CDB_ATOM_ITERM* s_in = B::in(atom("s~obuf"), DB_IPORT_I);
    ASSERT_EQ(routing().get_iterm_mappings(s_in).size(), 1u);
    const int sink = routing().get_iterm_mappings(s_in)[0];
    int at = routing().get_parent(sink);
    EXPECT_EQ(cdb_re_routing_gid(routing().get_payload(at)), pin_of("s", "datain"));
    for (unsigned g : port_chain(*m_ri, pin_of("s", "datain"), false)) {
        at = routing().get_parent(at);
        EXPECT_EQ(cdb_re_routing_gid(routing().get_payload(at)), g);
    }
}

// ---- a real design end to end -------------------------------------------------------------------

// Every net is one tree (from its source, or from a virtual source when
// its driver is not translated), and every translated port whose single
// path is two or more GIDs long has its top-level GID in that tree.
// Answers how many such ports there are.
std::size_t check_translated_trees(KORVA_PORT_TRANSLATION_MGR& m, CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing)
{
    std::size_t ports = 0;
    auto root_of = [&](int id) {
        while (routing.get_parent(id) != -1) id = routing.get_parent(id);
        return id;
    };
    auto tree_gids = [&](int root) {
        std::set<unsigned> gids;
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            if (cdb_re_routing_is_routing_element(routing.get_payload(id))) gids.insert(cdb_re_routing_gid(routing.get_payload(id)));
            for (int c = routing.get_first_child(id); c != -1; c = routing.get_next_sibling(c)) stack.push_back(c);
        }
        return gids;
    };
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        for (CDB_ATOM_OTERM* o : atom->oterms()) {
            if (!o || !o->has_fanout(CDB_TRAVERSE::FLATTEN)) continue;
            int root = routing.get_oterm_mapping(o);
            for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
                for (int s : routing.get_iterm_mappings(t)) {
                    if (root == -1) root = root_of(s);
                    EXPECT_EQ(root_of(s), root) << "one tree for the net of " << atom->get_string_hpath();
                }
            if (root == -1) continue;
            const std::set<unsigned> gids = tree_gids(root);
            std::vector<unsigned> tops;
            if (m.process_atom_of_type(atom)) m.append_top_level_port_gids(std::back_inserter(tops), o, 2);
            for (unsigned g : tops)
                if (m.walk_forwards(g).size() >= 2) {
                    EXPECT_TRUE(gids.count(g)) << atom->get_string_hpath();
                    ++ports;
                }
            for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) {
                if (!m.process_atom_of_type(t->get_my_node())) continue;
                tops.clear();
                m.append_top_level_port_gids(std::back_inserter(tops), t, 1);
                for (unsigned g : tops)
                    if (m.walk_backwards(g).size() >= 2) {
                        EXPECT_TRUE(gids.count(g)) << t->get_my_node()->get_string_hpath();
                        ++ports;
                    }
            }
        }
    }
    return ports;
}

TEST(PortTranslationRealDesign, Picorv32ReachesEveryPortBeforeAndAfterRoutingAndStaysLegal)
{
    SKIP_WITHOUT_DESIGNS();
    SHARED_DESIGN_ENV d("picorv32.json", part_named("VN2M"));
    ASSERT_TRUE(d.loaded()) << d.error();
    TRZ_FACADE trz;
    FMAIN_ENV::set_trz20k_facade(&trz);
    ASSERT_TRUE(trz.place());
    CDB_RE_ROUTING& routing = *d.env()->get_chip_db_entry()->get_routing();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    {
        // Placed, not routed: the chains of the translated ports are spliced in.
        KORVA_PORT_TRANSLATION_MGR m(d.env());
        m.perform_port_translation();
        EXPECT_GT(check_translated_trees(m, d.netlist(), routing), 0u);
    }
    ASSERT_TRUE(trz.route());
    KORVA_PORT_TRANSLATION_MGR m(d.env());
    m.perform_port_translation();
    FMAIN_ENV::set_trz20k_facade(nullptr);
    const std::vector<std::string> problems = HOST::check_routing(d.netlist(), routing, die);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    EXPECT_GT(check_translated_trees(m, d.netlist(), routing), 0u);
}

} // namespace
