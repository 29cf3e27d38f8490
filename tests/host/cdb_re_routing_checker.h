/*
 * Counts free and live slots, then walks each sibling list down from the roots, and last compares
 * the terminal maps and the tepi marks with the nodes found. The order matters: the walk fills the
 * set of reached nodes that the mark checks go over, and the map pass gathers the sink nodes that
 * the payload checks look up. Nothing stops at the first problem, so one broken link can show up
 * in several messages. The macro at the end turns a non-empty list into a test failure.
 */
#pragma once
// An independent consistency check of a routing forest, written apart from
// the editing code it checks: it reads only the public accessors.
//
// It answers a list of problems (empty when consistent): broken sibling or
// parent links, nodes not reachable from the roots, terminal maps that
// disagree with the nodes, tepi marks without a live marked partner that
// points back.
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "cdb_re_routing_sys.h"

namespace TEST {

inline std::vector<std::string> check_routing(const CDB_RE_ROUTING& r)
{
    std::vector<std::string> problems;
    // The number is usually a node id. The two count checks pass a count instead, and -1 stands
    // for the root list or for no single node.
    auto fail = [&](const std::string& what, int id) {
        std::ostringstream os;
        os << what << " at #" << id;
        problems.push_back(os.str());
    };
    const CDB_RE_ROUTING::FOREST& f = r.get_forest();
    int slots = f.get_num_node_slots();
    int live = 0, free_count = 0;
    for (int id = 0; id < slots; ++id) {
        if (f.is_free_slot(id)) {
            ++free_count;
            if (r.is_tepi_node(id)) fail("free slot is marked", id);
        } else {
            ++live;
        }
    }
    if (free_count != f.get_num_free_slots()) fail("free count differs from free slots", free_count);

    // Every sibling list from its parent: prev/next and parent links agree,
    // the last element is the list's recorded last. Count what is reached.
    std::set<int> reached;
    // A parent of -1 stands for the list of roots. The explicit stack keeps long wire chains from
    // using up call depth.
    std::vector<int> lists{-1};
    while (!lists.empty()) {
        int parent = lists.back();
        lists.pop_back();
        int prev = -1;
        int first = parent == -1 ? f.get_first_root() : f.get_first_child(parent);
        for (int c = first; c != -1; c = f.get_next_sibling(c)) {
            // The range test has to come first, since the free-slot query and the link reads below
            // need an id inside the table.
            if (c < 0 || c >= slots || f.is_free_slot(c)) {
                fail("list holds a dead id", c);
                break;
            }
            // Leaving at the second visit keeps the walk finite when the links form a loop.
            if (!reached.insert(c).second) {
                fail("node reached twice (loop)", c);
                break;
            }
            if (f.get_parent(c) != parent) fail("child's parent does not point back", c);
            if (f.get_prev_sibling(c) != prev) fail("previous-sibling link broken", c);
            prev = c;
            lists.push_back(c);
        }
        // An empty list must have a recorded last of -1, because prev never moved. After a break,
        // prev is the last good child.
        int last = parent == -1 ? f.get_last_root() : f.get_last_child(parent);
        if (last != prev) fail("last child is not the list's end", parent);
    }
    // Live nodes cut off from the roots are never visited above, so only this count shows them.
    if (static_cast<int>(reached.size()) != live) fail("live nodes not reachable from the roots", live);

    // Terminal maps against the nodes.
    std::set<int> mapped_sinks;
    r.for_each_iterm_mapping([&](const CDB_ATOM_ITERM* iterm, const CDB_RE_ROUTING::ITERM_LIST& list) {
        if (list.empty()) fail("input terminal maps to no node", -1);
        for (int n : list) {
            if (!r.is_valid_id(n)) {
                fail("input terminal maps to a dead node", n);
                continue;
            }
            if (r.get_iterm(n) != iterm) fail("input terminal maps to a node of another port", n);
            mapped_sinks.insert(n);
        }
    });
    r.for_each_oterm_mapping([&](const CDB_ATOM_OTERM* oterm, int root) {
        if (!r.is_valid_id(root)) {
            fail("output terminal maps to a dead node", root);
            return;
        }
        if (r.get_parent(root) != -1) fail("output terminal maps to a non-root", root);
        if (r.get_oterm(root) != oterm) fail("output terminal maps to a node of another port", root);
    });
    for (int id : reached) {
        CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
        if (p >= static_cast<int>(r.get_atom_ports().size())) fail("payload beyond the port table", id);
        // Being in some list is enough here, because the map pass has already reported a node
        // listed under the wrong terminal.
        if (p >= 0 && r.get_iterm(id) && !mapped_sinks.count(id)) fail("sink node missing from its terminal's list", id);
        if (p >= 0 && r.get_oterm(id) && r.get_oterm_mapping(r.get_oterm(id)) != id) fail("source node not mapped", id);
        if (r.is_tepi_node(id)) {
            // The partner is kept with the port entry, which a negative payload does not have, so
            // the partner lookup must not be reached.
            if (p < 0) {
                fail("tepi mark on a non-port node", id);
                continue;
            }
            int partner = r.get_corresponding_tepi_id(id);
            if (!r.is_valid_id(partner) || !r.is_tepi_node(partner)) {
                fail("tepi partner is not a live marked node", id);
                continue;
            }
            if (r.get_corresponding_tepi_id(partner) != id) fail("tepi partner does not point back", id);
            // A register input ends the tree above it, and its output starts a new tree as a root.
            if (r.get_iterm(id) && (r.get_parent(id) == -1 || r.get_first_child(id) != -1))
                fail("tepi input is not a leaf below a parent", id);
            if (r.get_oterm(id) && r.get_parent(id) != -1) fail("tepi output is not a root", id);
        }
    }
    if (r.get_atom_ports().ports.size() != r.get_atom_ports().port_info.size()) fail("ports.size() != port_info.size()", -1);
    return problems;
}

} // namespace TEST

// The argument is expanded once, and EXPECT lets the test run on after a failure.
#define EXPECT_ROUTING_CONSISTENT(r)                                                      \
    do {                                                                                  \
        std::vector<std::string> problems_ = TEST::check_routing(r);                      \
        EXPECT_TRUE(problems_.empty()) << ::testing::PrintToString(problems_);            \
    } while (0)
