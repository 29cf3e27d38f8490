// Forest: ids and the free list, erase, copy, merge, sort, equality and the
// leaf iterator. Forests are written as text: "1[2,3[4]],5" is a root 1
// with children 2 and 3 (3 with child 4), then a root 5.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "support/test_support.h"
#include "ygl_forest_detail_sys.h"

namespace {

using FOREST = YGL::FOREST<int, int>;

// Parses the text form, appending trees as last roots (or below parent).
void parse_into(FOREST& forest, const std::string& text, std::size_t& pos, int parent)
{
    // A closing bracket is left unread here, so the caller that saw the opening one steps over it.
    // Because pos is shared by reference, each level resumes exactly where the nested one stopped.
    while (pos < text.size() && text[pos] != ']') {
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        std::size_t used = 0;
        // The number ends at the first character that cannot belong to it, and used says how many
        // characters that took: at "12[3]" it yields 12 with used 2. Text that does not start with
        // a number makes std::stoi throw.
        int payload = std::stoi(text.substr(pos), &used);
        pos += used;
        // A parent of -1 makes the node a last root. The node is created before its children are
        // read, so ids follow the order of the numbers in the text.
        int id = forest.append_child(parent, payload);
        if (pos < text.size() && text[pos] == '[') {
            ++pos;
            parse_into(forest, text, pos, id);
            ++pos; // ']'
        }
    }
}

// Builds a fresh forest, so the first number in the text gets id 0, the next id 1, and so on. For
// "5[7],9" the ids are 5→0, 7→1, 9→2. Tests pass such literal ids, so changing the order in which
// the parser creates nodes would break them.
FOREST parse(const std::string& text)
{
    FOREST forest;
    std::size_t pos = 0;
    parse_into(forest, text, pos, -1);
    return forest;
}

// Writes one sibling list starting at first, recursing for child lists, and gives an empty string
// for -1. The call depth grows with the tree depth, so very deep forests must not be dumped.
template <class Forest>
std::string dump_list(const Forest& forest, int first)
{
    std::string out;
    for (int id = first; id != -1; id = forest.get_next_sibling(id)) {
        if (!out.empty()) out += ',';
        out += std::to_string(forest.get_payload(id));
        if (forest.get_first_child(id) != -1) out += '[' + dump_list(forest, forest.get_first_child(id)) + ']';
    }
    return out;
}

std::string dump(const FOREST& forest) { return dump_list(forest, forest.get_first_root()); }

// Checks every link of the forest against the data model: sibling links
// both ways, list ends held by the parent (or the forest), parent links,
// and a free list whose length is the free count with every slot marked.
template <class Forest>
void expect_consistent(const Forest& forest)
{
    using ID = typename Forest::id_type;
    // Counts visits per slot. A second visit ends the check at once, which also keeps a looping
    // sibling list from running forever.
    std::vector<int> seen(forest.get_num_node_slots(), 0);
    // Work list of (parent, first child) pairs, used instead of recursion. The root list enters it
    // with -1 as its parent, so roots and children go through the same checks.
    std::vector<std::pair<ID, ID>> lists{{ID(-1), forest.get_first_root()}};
    std::size_t live = 0;
    while (!lists.empty()) {
        auto [parent, first] = lists.back();
        lists.pop_back();
        ID prev = -1;
        for (ID id = first; id != -1; id = forest.get_next_sibling(id)) {
            // A failing ASSERT returns from this helper only; the calling test carries on after
            // it.
            ASSERT_TRUE(forest.is_valid_id(id)) << id;
            ASSERT_EQ(seen[id]++, 0) << "node " << id << " linked twice";
            ++live;
            EXPECT_EQ(forest.get_parent(id), parent) << id;
            EXPECT_EQ(forest.get_prev_sibling(id), prev) << id;
            if (forest.get_first_child(id) != -1) lists.emplace_back(id, forest.get_first_child(id));
            else EXPECT_EQ(forest.get_last_child(id), -1) << id;
            prev = id;
        }
        // After the walk prev is the last node seen, or -1 if the list was empty. An empty forest
        // must therefore report -1 as its last root too.
        EXPECT_EQ(parent == -1 ? forest.get_last_root() : forest.get_last_child(parent), prev);
    }
    // Only nodes reachable from the roots were counted, so a slot that is neither linked nor free
    // shows up as a difference here.
    EXPECT_EQ(live, static_cast<std::size_t>(forest.get_num_nodes()));
    ID free_count = 0;
    // Free slots are chained through next_sibling, and a prev_sibling of -2 marks a slot as free.
    // A live node without a previous sibling has -1 there, so the two states stay distinct.
    for (ID id = forest.get_free_list_head(); id != -1; id = forest.get_node_data()[id].next_sibling) {
        ASSERT_LT(free_count, forest.get_num_node_slots()) << "free list loops";
        EXPECT_EQ(forest.get_node_data()[id].prev_sibling, -2);
        EXPECT_EQ(forest.get_node_data()[id].parent, -1);
        ++free_count;
    }
    EXPECT_EQ(free_count, forest.get_num_free_slots());
}

// Lists ids rather than payloads, for cases where equal payloads would make two different orders
// look the same in a dump.
std::vector<int> ids_of_list(const FOREST& forest, int first)
{
    std::vector<int> ids;
    for (int id = first; id != -1; id = forest.get_next_sibling(id)) ids.push_back(id);
    return ids;
}

} // namespace

// ---------------------------------------------------------------- ids, erase

TEST(ForestIds, ErasedTreeFreesEveryIdAndTheLastFreedIsReusedFirst)
{
    FOREST f = parse("1[2[3],4],5");
    ASSERT_EQ(f.get_num_node_slots(), 5); // ids: 1→0, 2→1, 3→2, 4→3, 5→4
    f.erase(0);
    EXPECT_EQ(dump(f), "5");
    EXPECT_EQ(f.get_first_root(), 4);
    EXPECT_EQ(f.get_num_free_slots(), 4);
    expect_consistent(f);
    for (int id : {0, 1, 2, 3}) {
        EXPECT_FALSE(f.is_valid_id(id));
        // Erasing also resets the payload of each slot to the value-initialised one, so old data
        // does not linger in the free list.
        EXPECT_EQ(f.get_node_data()[id].payload, 0);
    }
    // Leaves go first (3, then 2, 4, then 1), so 1's slot heads the list.
    std::vector<int> reused;
    // The slots were freed in the order 2, 1, 3, 0, and each one became the new head, so the list
    // reads 0, 3, 1, 2. The fifth call finds it empty and extends the table with id 5.
    for (int i = 0; i < 5; ++i) reused.push_back(f.new_id());
    EXPECT_EQ(reused, (std::vector<int>{0, 3, 1, 2, 5}));
    EXPECT_EQ(f.get_num_free_slots(), 0);
    // Taking a slot must replace the free mark -2 by -1, or the new node would still count as
    // free.
    for (int id : reused) EXPECT_EQ(f.get_node_data()[id].prev_sibling, -1);
}

TEST(ForestIds, EraseUnlinksFromEveryPositionOfASiblingList)
{
    // The cases cover the first, middle, last and only child, a middle and a last root, a first
    // root that takes its subtree along, and the only root, which leaves the forest empty.
    struct CASE {
        const char* text;
        int payload;
        const char* after;
    } cases[] = {
        {"1[2,3,4]", 2, "1[3,4]"}, {"1[2,3,4]", 3, "1[2,4]"}, {"1[2,3,4]", 4, "1[2,3]"},
        {"1[2]", 2, "1"},          {"7,8,9", 8, "7,9"},       {"7,8,9", 9, "7,8"},
        {"7[1[2]],8", 7, "8"},     {"7", 7, ""},
    };
    for (const CASE& c : cases) {
        FOREST f = parse(c.text);
        int victim = -1;
        // Payloads are unique within each text, so this finds exactly one node.
        for (int id : f.node_ids())
            if (f.get_payload(id) == c.payload) victim = id;
        f.erase(victim);
        EXPECT_EQ(dump(f), c.after) << c.text << " erase " << c.payload;
        expect_consistent(f);
        // New nodes land in the freed slots and link correctly.
        f.add_root(99);
        expect_consistent(f);
    }
}

TEST(ForestIds, NodeIterationSkipsFreeSlotsBothWays)
{
    FOREST f = parse("1,2,3,4,5");
    f.erase(1);
    f.erase(3);
    // Ids are not renumbered by an erase: the survivors of five nodes keep 0, 2 and 4, and
    // iteration steps over the holes.
    std::vector<int> ids(f.node_ids().begin(), f.node_ids().end());
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 4}));
    auto it = f.nodes_end();
    --it;
    EXPECT_EQ(it.id(), 4);
    --it;
    EXPECT_EQ(it.id(), 2);
    --it;
    EXPECT_EQ(it.id(), 0);
    FOREST empty;
    EXPECT_TRUE(empty.nodes_begin() == empty.nodes_end());
}

TEST(ForestIds, ExhaustingTheIdTypeIsAnInternalError)
{
    // A 16-bit id type reaches its limit quickly; the check is the same.
    YGL::FOREST<int16_t, int> f;
    // Ids 0 to 32766 are handed out here. The next would be 32767, the maximum of int16_t, which
    // is refused as an id.
    for (int i = 0; i < 32767; ++i) f.new_id();
    try {
        f.new_id();
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        // Text, file, line and tag are compared exactly, so a change to any of them at the check
        // has to be repeated here.
        EXPECT_EQ(e.text, "new_id != std:: numeric_limits< ID >::max()");
        EXPECT_EQ(e.file, "ygl_forest_detail_sys");
        EXPECT_EQ(e.line, 2256);
        EXPECT_EQ(e.tag, "HOST");
    }
    // new_id returns nodes that are not linked anywhere, so node 5 is made a root before it is
    // erased. Its slot can then be handed out again although the table cannot grow: the limit
    // applies to new slots, not to reused ones.
    f.link_as_last_child(-1, 5);
    f.erase(5);
    EXPECT_EQ(f.new_id(), 5);
}

TEST(ForestIds, EditingThroughAFreeOrUnknownIdIsAnInternalError)
{
    FOREST f = parse("1[2]");
    f.erase(1);
    // Three kinds of bad id are tried: 1 is a freed slot, 7 lies beyond the table, and -1 stands
    // for no node.
    EXPECT_THROW(f.erase(1), TEST::INTERNAL_ERROR);
    EXPECT_THROW(f.erase(7), TEST::INTERNAL_ERROR);
    EXPECT_THROW(f.erase(-1), TEST::INTERNAL_ERROR);
    // Slot 1 heads the free list, so a call that took its new id before checking its argument
    // would be handed slot 1 itself and then find it valid. The argument has to be checked first.
    EXPECT_THROW(f.append_child(1, 3), TEST::INTERNAL_ERROR);
    EXPECT_THROW(f.insert_before(1, 3), TEST::INTERNAL_ERROR);
    // Refused calls must leave no trace, such as a slot that was taken but never linked.
    expect_consistent(f);
    EXPECT_EQ(dump(f), "1");
}

TEST(ForestIds, PointerPayloadsAreResetToNull)
{
    int a = 1;
    YGL::FOREST<int, const int*> f;
    int r = f.add_root(&a);
    f.append_child(r, &a);
    f.erase(r);
    EXPECT_EQ(f.get_node_data()[0].payload, nullptr);
    EXPECT_EQ(f.get_node_data()[1].payload, nullptr);
    EXPECT_EQ(f.get_payload(f.new_id()), nullptr);
}

TEST(ForestIds, InsertBeforeTheFirstSiblingMakesItTheFirst)
{
    FOREST f = parse("5[7],9");
    // The three calls take different paths. Node 0 is the first root, so the forest's first root
    // must change; node 1 is a first child, so its parent's link must change; node 2 follows
    // another root, so the new node goes between the two.
    f.insert_before(0, 3);
    f.insert_before(1, 6);
    f.insert_before(2, 8);
    EXPECT_EQ(dump(f), "3,5[6,7],8,9");
    expect_consistent(f);
}

// ------------------------------------------------------------------ copy

TEST(ForestCopy, CopiesChildrenBelowTheTargetInPreOrderIds)
{
    FOREST src = parse("1[2[3,4],5[6]],9[8]");
    FOREST dst = parse("7[0]");
    // Only what lies below source node 0 is copied, not the node itself, and it goes after the
    // child the target already has. The tree 9[8] is not touched.
    YGL::DETAIL::recursively_copy_children(src, 0, dst, 0, YGL::DETAIL::TRUE_FN());
    EXPECT_EQ(dump(dst), "7[0,2[3,4],5[6]]");
    expect_consistent(dst);
    // Fresh ids in pre-order: 2, 3, 4, 5, 6.
    std::vector<int> payloads;
    for (int id = 2; id < dst.get_num_node_slots(); ++id) payloads.push_back(dst.get_payload(id));
    EXPECT_EQ(payloads, (std::vector<int>{2, 3, 4, 5, 6}));

    // A leaf has no children to copy, so the call must neither link a node nor use up a slot.
    FOREST unchanged = dst;
    YGL::DETAIL::recursively_copy_children(src, 7, dst, 0, YGL::DETAIL::TRUE_FN()); // payload 8, a leaf
    EXPECT_EQ(dump(dst), dump(unchanged));
    EXPECT_EQ(dst.get_num_node_slots(), unchanged.get_num_node_slots());
}

TEST(ForestCopy, FilterLeavesOutRejectedSubtrees)
{
    FOREST src = parse("1[2[3],4,6[7]]");
    FOREST dst = parse("0");
    // Returning true keeps a node, so the odd payloads 3 and 7 are dropped. The start node has the
    // odd payload 1 and its children are copied all the same: the filter decides about the nodes
    // below it.
    auto odd_payloads_out = [](const FOREST& f, int id) { return f.get_payload(id) % 2 == 0; };
    YGL::DETAIL::recursively_copy_children(src, 0, dst, 0, odd_payloads_out);
    EXPECT_EQ(dump(dst), "0[2,4,6]");
}

// ----------------------------------------------------------------- merge

TEST(ForestMerge, MergesRootsAndChildrenByPayload)
{
    // All sibling lists here are in ascending order, as a merge of sorted lists needs. Nodes with
    // equal payloads become one and their children are merged in turn. For "2[5,9]" and
    // "2[1,5[6],7,10]", 1 goes before 5, the existing 5 gains child 6, 7 goes between 5 and 9, and
    // 10 goes last.
    struct CASE {
        const char* target;
        const char* source;
        const char* merged;
    } cases[] = {
        {"1[3]", "1[2,4]", "1[2,3,4]"},
        {"1", "5", "1,5"},
        {"5", "1", "1,5"},
        {"1[2[7]],3", "1[2[6,7,8]],3[4]", "1[2[6,7,8]],3[4]"},
        {"3", "1[2],3[5],9", "1[2],3[5],9"},
        {"2[5,9]", "2[1,5[6],7,10]", "2[1,5[6],7,9,10]"},
        {"2[5,9]", "2[5,9]", "2[5,9]"},
        {"1[2],4", "2,3[9],5[6[7]]", "1[2],2,3[9],4,5[6[7]]"},
        {"1", "", "1"},
        {"", "1[2],3", "1[2],3"},
        {"1[2[3[4]]]", "1[2[3[4[5]]]]", "1[2[3[4[5]]]]"},
        {"4[1,3]", "4[0,2,4]", "4[0,1,2,3,4]"},
    };
    for (const CASE& c : cases) {
        FOREST target = parse(c.target);
        FOREST before = target;
        FOREST source = parse(c.source);
        FOREST source_before = source;
        YGL::merge_forests(target, source, std::less<int>());
        EXPECT_EQ(dump(target), c.merged) << c.target << " <- " << c.source;
        expect_consistent(target);
        EXPECT_TRUE(source == source_before);
        // Target nodes keep their ids, payloads and order.
        for (int id : before.node_ids()) {
            ASSERT_TRUE(target.is_valid_id(id));
            EXPECT_EQ(target.get_payload(id), before.get_payload(id));
            int next = before.get_next_sibling(id);
            if (next != -1) {
                // Merged nodes may now stand between two old neighbours, so the walk goes on until
                // it meets the old next sibling. With 4[1,3] and a merged 2, it starts at 1,
                // passes 2 and stops at 3. Reaching -1 instead means that the old order was lost.
                int walk = target.get_next_sibling(id);
                while (walk != -1 && walk != next) walk = target.get_next_sibling(walk);
                EXPECT_EQ(walk, next) << "target siblings reordered";
            }
        }
    }
}

TEST(ForestMerge, IntoAnEmptyForestCopiesSlotsAndIdsExactly)
{
    FOREST source = parse("1[2,3],4[5],6");
    // The two erased slots make this more than a copy of live nodes: the source's free list is 5,
    // then 2, and it has to arrive in the target unchanged.
    source.erase(2); // payload 3
    source.erase(5); // root 6
    FOREST target = parse("8,9");
    target.erase(0);
    target.erase(1); // empty, with free slots of its own
    YGL::merge_forests(target, source, std::less<int>());
    ASSERT_EQ(target.get_node_data().size(), source.get_node_data().size());
    for (std::size_t i = 0; i < source.get_node_data().size(); ++i) {
        const auto& a = target.get_node_data()[i];
        const auto& b = source.get_node_data()[i];
        // Free slots are compared as well, since their links carry the free list.
        EXPECT_EQ(std::tie(a.payload, a.first_child, a.last_child, a.prev_sibling, a.next_sibling, a.parent),
                  std::tie(b.payload, b.first_child, b.last_child, b.prev_sibling, b.next_sibling, b.parent))
            << "slot " << i;
    }
    EXPECT_EQ(target.get_first_root(), source.get_first_root());
    EXPECT_EQ(target.get_last_root(), source.get_last_root());
    // Both forests had two free slots, so the count alone could not tell whose list survived. The
    // heads can: 5 in the source, 1 in the old target.
    EXPECT_EQ(target.get_free_list_head(), source.get_free_list_head());
    EXPECT_EQ(target.get_num_free_slots(), 2);
    expect_consistent(target);
}

TEST(ForestMerge, MergingAForestIntoItselfIsAnInternalError)
{
    FOREST f = parse("1[2]");
    try {
        YGL::merge_forests(f, f, std::less<int>());
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "&to_forest != &from_forest");
        EXPECT_EQ(e.file, "ygl_forest_detail_sys");
        EXPECT_EQ(e.line, 2625);
    }
    // The refusal has to come before any change to the forest.
    EXPECT_EQ(dump(f), "1[2]");
}

TEST(ForestMerge, MergeTreesWorksOnOneSubtreeOfEachForest)
{
    FOREST target = parse("1[3],7[2]");
    FOREST source = parse("9,5[2[8],4]");
    // The source comes first here, whereas merge_forests takes the target first. The payloads 5
    // and 7 of the two start nodes are not matched; only their child lists are merged, so the
    // existing 2 gains child 8 and 4 is appended.
    YGL::DETAIL::recursively_merge_trees(source, 1, target, 2, std::less<int>()); // 5's children into 7
    EXPECT_EQ(dump(target), "1[3],7[2[8],4]");
    expect_consistent(target);
}

TEST(ForestMerge, DeepChainsMergeWithoutRecursion)
{
    FOREST target, source;
    int t = -1, s = -1;
    // Each node becomes the only child of the one before it, giving a chain 100000 levels deep.
    // The recursive dump is avoided for that reason.
    for (int i = 0; i < 100000; ++i) {
        t = target.append_child(t, i);
        s = source.append_child(s, i);
    }
    source.append_child(s, -5);
    YGL::merge_forests(target, source, std::less<int>());
    EXPECT_EQ(target.get_num_nodes(), 100001);
    // Target nodes keep their ids in a merge, so t still names the deepest old node, and the extra
    // source node must be its child.
    EXPECT_EQ(target.get_payload(target.get_first_child(t)), -5);
    EXPECT_TRUE(target == source);
    // Comparing, sorting and erasing have to cope with the same depth. The forest has a single
    // root, so erasing it frees every slot.
    target.sort();
    target.erase(target.get_first_root());
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(target.get_num_free_slots(), 100001);
}

// ------------------------------------------------------------------ sort

TEST(ForestSort, SortsRootsAndEveryChildList)
{
    // A node moves with its whole subtree, and each child list is sorted on its own: in the first
    // case root 3 goes last, while its children become 1[4,5],9.
    struct CASE {
        const char* text;
        const char* sorted;
    } cases[] = {
        {"3[9,1[5,4]],2,1[7,6,8]", "1[6,7,8],2,3[1[4,5],9]"},
        {"5", "5"},
        {"", ""},
        {"2,1", "1,2"},
        {"1,2", "1,2"},
        {"9[8[7[6,5,4]]]", "9[8[7[4,5,6]]]"},
        {"4[3,1,2],3[3,1,2]", "3[1,2,3],4[1,2,3]"},
    };
    for (const CASE& c : cases) {
        FOREST f = parse(c.text);
        f.sort();
        EXPECT_EQ(dump(f), c.sorted) << c.text;
        expect_consistent(f);
    }
}

TEST(ForestSort, TwoEqualSiblingsTradePlacesAndOneSiblingStaysPut)
{
    FOREST f = parse("5,5");
    f.sort();
    // The sort is not stable for a pair: equal payloads swap, giving ids 1, 0. A dump would read
    // "5,5" either way.
    EXPECT_EQ(ids_of_list(f, f.get_first_root()), (std::vector<int>{1, 0}));
    expect_consistent(f);

    FOREST children = parse("1[5,5]");
    children.sort();
    EXPECT_EQ(ids_of_list(children, children.get_first_child(0)), (std::vector<int>{2, 1}));
    // The parent's links to both ends of the list must follow the swap.
    EXPECT_EQ(children.get_first_child(0), 2);
    EXPECT_EQ(children.get_last_child(0), 1);

    FOREST one = parse("1[2[3]]");
    // A copy of the node table taken before the sort, so the sibling links can be compared slot by
    // slot afterwards.
    auto table = one.get_node_data();
    one.sort();
    ASSERT_EQ(one.get_node_data().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(one.get_node_data()[i].prev_sibling, table[i].prev_sibling);
        EXPECT_EQ(one.get_node_data()[i].next_sibling, table[i].next_sibling);
    }
}

TEST(ForestSort, LongListsAndCustomComparators)
{
    // Beyond the 32-entry buffer, with many equal payloads.
    std::mt19937 rng(7);
    // 32 and 33 lie on either side of the buffer size. Seeding the generator with a constant gives
    // the same payloads on every run.
    for (int count : {3, 17, 32, 33, 100, 1000}) {
        FOREST f;
        int root = f.add_root(0);
        std::vector<int> payloads;
        for (int i = 0; i < count; ++i) {
            payloads.push_back(static_cast<int>(rng() % 10));
            f.append_child(root, payloads.back());
        }
        f.sort_children(root, std::greater<int>(), false);
        std::sort(payloads.begin(), payloads.end(), std::greater<int>());
        std::vector<int> got;
        for (int id : f.child_ids(root)) got.push_back(f.get_payload(id));
        // Payloads are compared instead of ids, because the order among equal payloads is not part
        // of what is checked.
        EXPECT_EQ(got, payloads) << count;
        expect_consistent(f);
    }

    // Not recursive: only the given list moves.
    FOREST g = parse("1[3[9,8],2[7,6]]");
    g.sort_children(0, std::less<int>(), false);
    EXPECT_EQ(dump(g), "1[2[7,6],3[9,8]]");
}

TEST(ForestSort, RangeSortKeepsTheNeighboursOutsideTheRange)
{
    FOREST f = parse("0[9,5,3,4,1]");
    int first = f.get_next_sibling(f.get_first_child(0)); // 5
    int last = f.get_last_child(0);                       // 1, not sorted
    // The range is half-open: 5, 3 and 4 are sorted, while 9 before it and 1 at its end stay in
    // place. The sorted nodes must be joined again to both neighbours.
    f.sort(FOREST::sort_position(f, first), FOREST::sort_position(f, last), std::less<int>(), false);
    EXPECT_EQ(dump(f), "0[9,3,4,5,1]");
    expect_consistent(f);
}

TEST(ForestSort, IntrosortMatchesAReferenceOnEveryPath)
{
    std::mt19937 rng(11);
    // -1 selects the overload without an explicit limit. The small limits run out early, which
    // makes introsort fall back to heap sort, a path that ordinary input seldom reaches.
    for (int depth_limit : {-1, 0, 1, 3}) {
        // The step grows with n, so each size up to 10 is tried and larger ones are sampled: 10,
        // 12, 14 and so on.
        for (int n = 0; n < 300; n += 1 + n / 10) {
            std::vector<int> values;
            // Small ranges give many duplicates, and a range of 1 makes all values equal.
            int range = 1 + static_cast<int>(rng() % 50);
            for (int i = 0; i < n; ++i) values.push_back(static_cast<int>(rng() % range));
            if (n % 3 == 0) std::sort(values.begin(), values.end(), std::greater<int>()); // organ-pipe-ish inputs
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            if (depth_limit < 0)
                YGL::DETAIL::introsort(values.begin(), values.end(), std::less<int>());
            else
                YGL::DETAIL::introsort(values.begin(), values.end(), std::less<int>(), depth_limit);
            EXPECT_EQ(values, expected) << "n " << n << " depth " << depth_limit;
        }
    }
    // The stages alone: heap sort sorts; the partition loop leaves runs of
    // at most 16 that only the final insertion sort orders, each run's
    // values no greater than those of the runs after it.
    for (int n : {17, 40, 257}) {
        std::vector<int> values;
        for (int i = 0; i < n; ++i) values.push_back(static_cast<int>(rng() % 1000));
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        std::vector<int> heap = values;
        std::less<int> less;
        YGL::DETAIL::heap_sort(heap.begin(), heap.end(), less);
        EXPECT_EQ(heap, expected) << n;
        std::vector<int> runs = values;
        YGL::DETAIL::introsort_loop(runs.begin(), runs.end(), 2 * YGL::DETAIL::floor_log2(n), less);
        int prefix_max = std::numeric_limits<int>::min();
        // Two positions 16 apart cannot lie in the same run of at most 16, so everything up to i
        // must be no greater than everything from i + 16 on. For n = 17 this leaves one
        // comparison, runs[0] against runs[16].
        for (int i = 0; i + 16 < n; ++i) {
            prefix_max = std::max(prefix_max, runs[i]);
            EXPECT_LE(prefix_max, *std::min_element(runs.begin() + i + 16, runs.end())) << n << " at " << i;
        }
        // Sorting the partly ordered values and comparing them shows that the loop only moved
        // values and neither lost nor doubled one.
        std::sort(runs.begin(), runs.end());
        EXPECT_EQ(runs, expected);
    }
}

// -------------------------------------------------------------- equality

TEST(ForestEquality, ComparesShapeAndPayloadsInOrder)
{
    struct CASE {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"", "1", false},
        {"1[2,3]", "1[2,3]", true},
        {"1[2,3]", "1[3,2]", false},
        {"1[2]", "1[2,3]", false},
        {"1[2,3]", "1[2]", false},
        {"1", "1,2", false},
        {"1,2", "2,1", false},
        {"1[2[3]]", "1[2,3]", false},
        {"1[2[3]]", "1[2[4]]", false},
        {"1[2[3]],4", "1[2[3]],4", true},
    };
    for (const CASE& c : cases) {
        // Each pair is compared both ways round, so a side that ends early is noticed whether it
        // is on the left or on the right. "1[2[3]]" and "1[2,3]" hold the same payloads in the
        // same pre-order and differ in shape alone.
        FOREST a = parse(c.a), b = parse(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(b == a, c.equal) << c.b << " vs " << c.a;
    }
}

TEST(ForestEquality, IdsAndFreeSlotsDoNotMatter)
{
    FOREST a = parse("1[2,3[4]],5");
    // The same trees built backwards, around free slots.
    FOREST b = parse("7,7,7");
    int five = b.add_root(5);
    int one = b.insert_before(five, 1);
    int three = b.append_child(one, 3);
    b.insert_before(three, 2);
    b.append_child(three, 4);
    b.erase(0);
    b.erase(1);
    b.erase(2);
    EXPECT_TRUE(a == b);
    // Node 2 of a and three in b both root the tree 3[4]. Node 0 of a roots 1[2,3[4]], which
    // differs.
    EXPECT_TRUE(YGL::trees_are_equal(a, 2, b, three));
    EXPECT_FALSE(YGL::trees_are_equal(a, 0, b, three));
}

// ---------------------------------------------------------- leaf iterator

TEST(ForestLeaves, WalksLeavesLeftToRightWithinTheStopId)
{
    FOREST f = parse("1[2[3,4],5],6,7[8]");
    auto leaves = [&](FOREST::leaf_id_range range) {
        std::vector<int> payloads;
        for (int id : range) payloads.push_back(f.get_payload(id));
        return payloads;
    };
    EXPECT_EQ(leaves(f.leaf_ids()), (std::vector<int>{3, 4, 5, 6, 8}));
    // Given a node, the walk covers its subtree only: from id 0 it stops after 5 and does not go
    // on to root 6, and from id 1 it stops after 4.
    EXPECT_EQ(leaves(f.leaf_ids(0)), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(leaves(f.leaf_ids(1)), (std::vector<int>{3, 4}));
    EXPECT_EQ(leaves(f.leaf_ids(6)), (std::vector<int>{8}));
    // A single-node subtree: its root is its one leaf and the walk ends at once.
    auto single = f.leaves_begin(5);
    EXPECT_EQ(single.id(), 5);
    ++single;
    EXPECT_TRUE(single == f.leaves_end());
    FOREST empty;
    EXPECT_TRUE(empty.leaves_begin() == empty.leaves_end());
}

TEST(ForestLeaves, PointerPayloadForestYieldsItsLeaves)
{
    int ports[4] = {0, 1, 2, 3};
    YGL::FOREST<int, int*> f;
    int a = f.add_root(&ports[0]);
    f.append_child(f.append_child(a, &ports[1]), &ports[2]);
    f.add_root(&ports[3]);
    // With pointer payloads the iterator yields the payload itself, whereas for an int payload it
    // yields the node id.
    std::vector<int*> got(f.leaves_begin(), f.leaves_end());
    EXPECT_EQ(got, (std::vector<int*>{&ports[2], &ports[3]}));
}
