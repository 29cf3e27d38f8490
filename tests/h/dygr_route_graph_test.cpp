// Route-graph accessors and iterators of the header code, on small
// hand-built graphs: mode dispatch, decoding of the built-in tables,
// fanout, fanin and GID iterators, and their internal errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dygr/dygr_host.h"
#include "dygr_die_info.h"
#include "dygr_route_graph_sys.h"
#include "support/test_support.h"

namespace {

using NODE = DYGR_ROUTE_GRAPH_BUILDER::NODE;
auto& manager() { return DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager; }

void expect_internal(const std::function<void()>& f, const std::string& text, const std::string& file, int line)
{
    try {
        f();
        ADD_FAILURE() << "no internal error, expected " << text;
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.file, file);
        EXPECT_EQ(e.line, line);
    }
}

NODE node(int x, int y, DEV_ELEMENT_ENUM e, int attribute, int index, int length, DEV_DIRECTION_ENUM dir)
{
    NODE n;
    n.x = x;
    n.y = y;
    n.element = e;
    n.attribute = attribute;
    n.index = index;
    n.length = length;
    n.direction = dir;
    return n;
}

// 0 H4 -> {1, 2}; 1 LEIM (sink); 2 V4 -> {3}; 3 LAB_RE -> {0}; 4 H1 -> {0}; 5 V1 -> {1}
class SmallGraph : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<NODE> nodes = {
            node(1, 1, DEV_ELEMENT_H4, 0, 0, 4, DEV_DIRECTION_RIGHT),  node(5, 1, DEV_ELEMENT_LEIM, 0, 3, 0, DEV_DIRECTION_NONE),
            node(5, 1, DEV_ELEMENT_V4, -7, -5, 4, DEV_DIRECTION_DOWN), node(5, 2, DEV_ELEMENT_LAB_RE, 0, 94, 0, DEV_DIRECTION_NONE),
            node(2, 2, DEV_ELEMENT_H1, 0, 1, 1, DEV_DIRECTION_LEFT),   node(3, 3, DEV_ELEMENT_V1, 0, 0, 1, DEV_DIRECTION_UP),
        };
        DYGR_ROUTE_GRAPH_BUILDER::build(die.graph(), nodes, {0, 2, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 0, 1});
        die.index_nodes();
    }
    void activate(int mode) { die.activate(mode); }
    const DYGR_ROUTE_GRAPH& graph() { return die.graph(); }
    const DYGR_ROUTE_ELEMENT* el(uint32_t id) { return graph().get_dygr_route_element(id); }
    std::vector<DYGR_FANOUT_ELEMENT> fanouts(uint32_t id)
    {
        std::vector<DYGR_FANOUT_ELEMENT> r;
        for (auto it = graph().begin_fanout(id), end = graph().end_fanout(id); it != end; ++it) r.push_back(*it);
        return r;
    }
    std::vector<uint32_t> fanout_gids(uint32_t id)
    {
        std::vector<uint32_t> r;
        const DYGR_ROUTE_INFO* ri = die.die().get_route_info();
        for (auto it = ri->begin_fanout_gids(dev_routing_gid(id)), end = ri->end_fanout_gids(dev_routing_gid(id)); it != end; ++it)
            r.push_back(*it);
        return r;
    }
    HOST::TEST_DIE die{8, 8};
};

TEST_F(SmallGraph, EveryAccessorNeedsAnActiveRouteInformation)
{
    ASSERT_FALSE(manager().m_active.is_valid());
    const DYGR_ROUTE_ELEMENT* e = el(0);
    const std::vector<std::function<void()>> ops = {
        [&] { e->get_element_enum(); },
        [&] { e->get_index(); },
        [&] { e->get_fanout_size(); },
        [&] { e->get_route_node(); },
        [&] { e->get_x(); },
        [&] { graph().begin_fanout(0); },
        [&] { DYGR_ROUTE_GRAPH::const_fanout_iterator(&graph(), 0, 2, true); },
        [&] { DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int>(e, 0); },
    };
    for (const auto& op : ops) expect_internal(op, "m_active.is_valid()", "dygr_route_info_singleton_manager_sys", 224);
}

TEST_F(SmallGraph, BuiltInTablesDecodeIntoTheRouteNode)
{
    activate(0);
    const DYGR_ROUTE_NODE n = el(2)->get_route_node();
    EXPECT_EQ(n.element, DEV_ELEMENT_V4);
    EXPECT_EQ(n.x, 5);
    EXPECT_EQ(n.y, 1);
    EXPECT_EQ(n.attribute, -7);
    EXPECT_EQ(n.index, -5) << "index is sign-extended";
    EXPECT_EQ(n.length, 4);
    EXPECT_EQ(n.direction, DEV_DIRECTION_DOWN) << "direction from the high four bits";
    EXPECT_EQ(el(2)->get_index(), -5);
    EXPECT_EQ(el(2)->get_element_enum(), DEV_ELEMENT_V4);
    EXPECT_EQ(el(0)->get_fanout_size(), 2);
    EXPECT_EQ(el(1)->get_fanout_size(), 0) << "a type without fanouts";
    EXPECT_EQ(el(0)->get_fanin_size(), 2);
    // Elements of one kind and pattern share one type record.
    EXPECT_LE(graph().get_num_element_types(), 6u);
}

TEST_F(SmallGraph, BuiltInFlavourWalksFanoutsAndFanins)
{
    activate(0);
    EXPECT_EQ(fanouts(0), (std::vector<DYGR_FANOUT_ELEMENT>{{0, 1, false}, {0, 2, false}}));
    EXPECT_TRUE(fanouts(1).empty());
    std::vector<DYGR_FANOUT_ELEMENT> ins;
    for (auto it = graph().begin_fanin(0), end = graph().end_fanin(0); it != end; ++it) ins.push_back(*it);
    EXPECT_EQ(ins, (std::vector<DYGR_FANOUT_ELEMENT>{{3, 0, false}, {4, 0, false}}));
    // Built with the end flag or in this mode the iterator keeps no count and keeps the flag.
    for (bool end : {false, true}) {
        DYGR_ROUTE_GRAPH::const_fanout_iterator it(&graph(), 0, 1, end);
        EXPECT_EQ(it.get_count(), 0xFFFF);
        EXPECT_EQ(it.is_end(), end);
        EXPECT_EQ(it.get_mode(), 0);
    }
    // Element iterator: GIDs with bit 31 set, also through the element's real fanouts.
    EXPECT_EQ(fanout_gids(0), (std::vector<uint32_t>{dev_routing_gid(1), dev_routing_gid(2)}));
    std::vector<uint32_t> real;
    for (auto it = el(0)->begin_real_fanout(), end = el(0)->end_real_fanout(); it != end; ++it) real.push_back(*it);
    EXPECT_EQ(real, fanout_gids(0));
    EXPECT_TRUE(el(1)->begin_real_fanout() == el(1)->end_real_fanout());
    // A position past the list is refused instead of reading another type's list.
    DYGR_ROUTE_GRAPH::const_fanout_iterator past(&graph(), 1, 0, false);
    EXPECT_THROW(*past, TEST::INTERNAL_ERROR);
}

TEST_F(SmallGraph, UnifiedFlavourHonoursVirtualAndRedundantEdges)
{
    DYGR_ROUTE_GRAPH& g = die.graph();
    DYGR_ROUTE_GRAPH_BUILDER::set_virtual_only(g, 4);
    DYGR_ROUTE_GRAPH_BUILDER::add_redundant_fanout(g, 0, 5);
    activate(1);
    // The only fanout of element 4 is a virtual edge: begin equals end.
    EXPECT_TRUE(graph().begin_fanout(4) == graph().end_fanout(4));
    EXPECT_TRUE(fanouts(4).empty());
    EXPECT_EQ(el(4)->get_fanout_size(), 0);
    EXPECT_TRUE(el(4)->begin_real_fanout() == el(4)->end_real_fanout());
    // Excluding redundant edges: the regular fanouts, none flagged.
    EXPECT_EQ(fanouts(0), (std::vector<DYGR_FANOUT_ELEMENT>{{0, 1, false}, {0, 2, false}}));
    // Including them: the redundant one follows, flagged.
    DYGR_ROUTE_GRAPH_BUILDER::set_includes_redundant(g, true);
    EXPECT_EQ(fanouts(0), (std::vector<DYGR_FANOUT_ELEMENT>{{0, 1, false}, {0, 2, false}, {0, 5, true}}));
    // A built-in iterator read after the mode changed takes the flavour's fanout.
    DYGR_ROUTE_GRAPH_BUILDER::set_includes_redundant(g, false);
    activate(0);
    DYGR_ROUTE_GRAPH::const_fanout_iterator it(&graph(), 0, 2, false);
    DYGR_ROUTE_GRAPH_BUILDER::set_includes_redundant(g, true);
    manager().m_mode = 1;
    EXPECT_EQ(*it, (DYGR_FANOUT_ELEMENT{0, 5, true}));
    // Modes 1 to 3 agree with the built-in flavour on regular fanouts and GIDs.
    DYGR_ROUTE_GRAPH_BUILDER::set_includes_redundant(g, false);
    for (int mode : {1, 2, 3}) {
        activate(mode);
        EXPECT_EQ(fanouts(2), (std::vector<DYGR_FANOUT_ELEMENT>{{2, 3, false}})) << mode;
        EXPECT_EQ(fanout_gids(0), (std::vector<uint32_t>{dev_routing_gid(1), dev_routing_gid(2)})) << mode;
        EXPECT_EQ(el(2)->get_route_node().index, -5) << mode;
    }
}

TEST_F(SmallGraph, HierarchicalFlavourPushesBoundaryNodesUp)
{
    DYGR_ROUTE_GRAPH& g = die.graph();
    DYGR_ROUTE_GRAPH_BUILDER::set_top_boundary(g, 3);
    DYGR_ROUTE_GRAPH_BUILDER::add_boundary_alias(g, 3, 1);
    activate(2);
    EXPECT_EQ(fanouts(2), (std::vector<DYGR_FANOUT_ELEMENT>{{2, 1, false}}));
    EXPECT_EQ(fanout_gids(2), (std::vector<uint32_t>{dev_routing_gid(1)}));
    EXPECT_EQ(fanouts(0), (std::vector<DYGR_FANOUT_ELEMENT>{{0, 1, false}, {0, 2, false}})) << "below the boundary: unchanged";
    activate(1);
    EXPECT_EQ(fanouts(2), (std::vector<DYGR_FANOUT_ELEMENT>{{2, 3, false}})) << "only mode 2 pushes";
}

TEST_F(SmallGraph, UnknownModesAreInternalErrors)
{
    activate(0);
    manager().m_mode = 7;
    expect_internal([&] { graph().begin_fanout(0); }, "Unhandled mode", "dygr_route_graph_sys", 147);
    expect_internal([&] { graph().begin_fanin(0); }, "Unhandled mode", "dygr_route_graph_sys", 359);
    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int> it(el(0), 0);
    expect_internal([&] { *it; }, "unhandled", "dygr_route_objects_sys", 2814);
    EXPECT_THROW(manager().set_mode(7), TEST::INTERNAL_ERROR);
}

TEST_F(SmallGraph, ElementIteratorAtItsEndAndCopiesOfForwardIterators)
{
    activate(0);
    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int> it(el(2), 0);
    EXPECT_EQ(*it, dev_routing_gid(3));
    ++it;
    EXPECT_TRUE(it.is_end());
    expect_internal([&] { *it; }, "!m_is_end", "dygr_route_objects_sys", 2789);

    const DYGR_ROUTE_INFO* ri = die.die().get_route_info();
    DYGR_FORWARD_ITERATOR<unsigned int> a = ri->begin_fanout_gids(dev_routing_gid(0));
    DYGR_FORWARD_ITERATOR<unsigned int> b(a);
    ++a;
    EXPECT_EQ(*a, dev_routing_gid(2));
    EXPECT_EQ(*b, dev_routing_gid(1)) << "the copy has a state of its own";
    EXPECT_TRUE(a != b);
    ++b;
    EXPECT_TRUE(a == b);
    DYGR_FORWARD_ITERATOR<unsigned int> c;
    c = b;
    ++b;
    EXPECT_TRUE(b == ri->end_fanout_gids(dev_routing_gid(0)));
    EXPECT_EQ(*c, dev_routing_gid(2));
}

TEST_F(SmallGraph, RouteInformationNamesAndLooksUpHandBuiltElements)
{
    activate(0);
    const DYGR_ROUTE_INFO* ri = die.die().get_route_info();
    for (uint32_t i = 0; i < graph().get_num_elements(); ++i) {
        const uint32_t gid = dev_routing_gid(i);
        EXPECT_EQ(ri->get_gid_from_name(ri->get_gid_name(gid)), gid) << ri->get_gid_name(gid);
    }
    EXPECT_EQ(ri->get_gid_name(dev_routing_gid(0)), "H4_X1_Y1_N0_I0");
    EXPECT_EQ(ri->get_dygr_route_element(0), nullptr) << "placement GIDs name no routing element";
    EXPECT_EQ(ri->get_dygr_route_element(dev_routing_gid(6)), nullptr);
    EXPECT_EQ(ri->get_top_level_graph_from_edge(dev_routing_gid(0), dev_routing_gid(2), 0), DYGR_GRAPH_CRF);
    EXPECT_EQ(ri->get_top_level_graph_from_edge(dev_routing_gid(0), dev_routing_gid(5), 0), DYGR_GRAPH_NONE);
}

// Raw tables: counts and offsets exactly as stored.
TEST(RawTables, NegativeCountsAndSumsPastBit31)
{
    HOST::TEST_DIE die(4, 4);
    auto type = [](uint32_t fanout_entry, uint32_t fanin_entry) {
        DYGR_ROUTE_ELEMENT_TYPE t{};
        t.element = DEV_ELEMENT_H1;
        t.length = 1;
        t.fanout_entry = fanout_entry;
        t.fanin_entry = fanin_entry;
        return t;
    };
    // Type 0: one fanout at offset 0x7FFFFFFE; type 1: no fanouts; type 2: a count of -3.
    std::vector<DYGR_ROUTE_ELEMENT_TYPE> types = {type(0, DYGR_NO_FANOUT_ENTRY), type(DYGR_NO_FANOUT_ENTRY, DYGR_NO_FANOUT_ENTRY),
                                                  type(3, DYGR_NO_FANOUT_ENTRY)};
    std::vector<DYGR_ROUTE_ELEMENT> elements(6, DYGR_ROUTE_ELEMENT{0, 0, 1});
    elements[5].m_type = 0;
    elements[4].m_type = 2;
    DYGR_ROUTE_GRAPH_BUILDER::build_raw(die.graph(), elements, types, {0, 1, 0x7FFFFFFE, 0, -3}, {});
    die.activate(0);
    const DYGR_ROUTE_GRAPH& g = die.graph();
    EXPECT_EQ(g.get_dygr_route_element(4)->get_fanout_size(), 0) << "a negative count is no fanouts";
    EXPECT_EQ(g.get_dygr_route_element(1)->get_fanout_size(), 0);
    ASSERT_EQ(g.get_dygr_route_element(5)->get_fanout_size(), 1);
    // (5 with bit 31 set) + 0x7FFFFFFE passes bit 31; the destination is taken modulo 2^31.
    EXPECT_EQ((*g.begin_fanout(5)).dst, (5u + 0x7FFFFFFEu) & 0x7FFFFFFFu);
    EXPECT_EQ((*g.begin_fanout(5)).dst, 3u);
    EXPECT_FALSE((*g.begin_fanout(5)).redundant);
}

} // namespace
