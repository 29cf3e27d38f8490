#pragma once
// Ordered forest of the graph library: trees of nodes addressed by integer
// ids, one payload per node, ordered children and an ordered root list.
//
// Nodes are records in one vector indexed by id, never allocated one by one.
// A freed record goes on a free list (−2 in its previous-sibling field,
// chained through its next-sibling field) and is reused, last freed first,
// before the table grows. Children of a node form a doubly linked sibling
// list from its first to its last child; the roots form the same kind of
// list with parent −1.
//
// Start reading at FOREST (storage, id allocation, linking), then the
// algorithms after it: erase, copy, merge, sort, equality, leaf iterator.
// Every walk is iterative, so deep trees never exhaust the call stack.
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>
#include "module_tag.h"
#include "msg_internal_error.h"

// Id exhaustion and a self-merge report a fixed source and line: they name
// the check whatever this file's layout.

namespace YGL {

// The id that names no node.
constexpr int INVALID_ID = -1;

template <class Id, class Payload>
struct FOREST_NODE_DATA {
    Payload payload{};
    Id first_child = -1;
    Id last_child = -1;
    Id prev_sibling = -1;
    Id next_sibling = -1;
    Id parent = -1;
};

template <class Id, class Payload>
class FOREST;

namespace DETAIL {

// A node id argument taken from the forest's id type, so plain int
// literals work with any id type.
template <class Id>
struct NODE_ID_OF {
    using type = Id;
};
template <class Id>
using NODE_ID = typename NODE_ID_OF<Id>::type;

// The copy filter that accepts every node.
struct TRUE_FN {
    template <class... Args>
    bool operator()(const Args&...) const
    {
        return true;
    }
};

// Adapts a comparator on payloads to one on node ids of one forest.
template <class Forest, class Pred>
struct COMPARE_FOREST_NODES_WRAPPED_PRED {
    const Forest* m_forest;
    Pred m_pred;
    bool operator()(typename Forest::id_type a, typename Forest::id_type b) const
    {
        return m_pred(m_forest->get_payload(a), m_forest->get_payload(b));
    }
};

// Introsort: quicksort with a median-of-three pivot while a range is longer
// than 16, heap sort once the depth limit is spent, then one insertion sort
// over the whole range (every run it still has to order is at most 16
// long). Written here rather than taken from the standard library so the
// order of equal payloads is the same with every library.
constexpr std::ptrdiff_t INTROSORT_THRESHOLD = 16;

template <class It, class Cmp>
void insertion_sort(It first, It last, Cmp& cmp)
{
    if (first == last) return;
    for (It i = first + 1; i != last; ++i) {
        auto value = std::move(*i);
        It j = i;
        while (j != first && cmp(value, *(j - 1))) {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}

template <class It, class Cmp>
void sift_down(It first, std::ptrdiff_t hole, std::ptrdiff_t count, Cmp& cmp)
{
    auto value = std::move(first[hole]);
    for (;;) {
        std::ptrdiff_t child = 2 * hole + 1;
        if (child >= count) break;
        if (child + 1 < count && cmp(first[child], first[child + 1])) ++child;
        if (!cmp(value, first[child])) break;
        first[hole] = std::move(first[child]);
        hole = child;
    }
    first[hole] = std::move(value);
}

template <class It, class Cmp>
void heap_sort(It first, It last, Cmp& cmp)
{
    std::ptrdiff_t count = last - first;
    for (std::ptrdiff_t i = count / 2; i-- > 0;)
        sift_down(first, i, count, cmp);
    for (std::ptrdiff_t end = count - 1; end > 0; --end) {
        std::swap(first[0], first[end]);
        sift_down(first, 0, end, cmp);
    }
}

// Swaps the median of a, b and c into *first; the smallest and largest of
// the three stay in [first + 1, last), which bounds both partition scans.
template <class It, class Cmp>
void move_median_to_first(It first, It a, It b, It c, Cmp& cmp)
{
    if (cmp(*a, *b)) {
        if (cmp(*b, *c))
            std::swap(*first, *b);
        else if (cmp(*a, *c))
            std::swap(*first, *c);
        else
            std::swap(*first, *a);
    } else if (cmp(*a, *c)) {
        std::swap(*first, *a);
    } else if (cmp(*b, *c)) {
        std::swap(*first, *c);
    } else {
        std::swap(*first, *b);
    }
}

template <class It, class Cmp>
It partition_around_first(It first, It last, Cmp& cmp)
{
    It lo = first + 1;
    It hi = last;
    for (;;) {
        while (cmp(*lo, *first)) ++lo;
        --hi;
        while (cmp(*first, *hi)) --hi;
        if (!(lo < hi)) return lo;
        std::swap(*lo, *hi);
        ++lo;
    }
}

template <class It, class Cmp>
void introsort_loop(It first, It last, int depth_limit, Cmp& cmp)
{
    while (last - first > INTROSORT_THRESHOLD) {
        if (depth_limit == 0) {
            heap_sort(first, last, cmp);
            return;
        }
        --depth_limit;
        move_median_to_first(first, first + 1, first + (last - first) / 2, last - 1, cmp);
        It cut = partition_around_first(first, last, cmp);
        introsort_loop(cut, last, depth_limit, cmp);
        last = cut;
    }
}

inline int floor_log2(std::ptrdiff_t n)
{
    int k = 0;
    while (n > 1) {
        n >>= 1;
        ++k;
    }
    return k;
}

// Sorts with the given depth limit (the normal limit is 2 × floor(log2 n)).
template <class It, class Cmp>
void introsort(It first, It last, Cmp cmp, int depth_limit)
{
    if (last - first < 2) return;
    introsort_loop(first, last, depth_limit, cmp);
    insertion_sort(first, last, cmp);
}

template <class It, class Cmp>
void introsort(It first, It last, Cmp cmp)
{
    introsort(first, last, cmp, 2 * floor_log2(last - first));
}

} // namespace DETAIL

template <class Id, class Payload>
class FOREST {
public:
    using id_type = Id;
    using payload_type = Payload;
    using node_data_type = FOREST_NODE_DATA<Id, Payload>;

    // The mark of a free slot in its previous-sibling field.
    static constexpr Id FREE_MARK = -2;

    // Forward iterator along a sibling list (the roots or one node's
    // children); yields payloads; the end is id −1.
    class const_sibling_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Payload;
        using difference_type = std::ptrdiff_t;
        using reference = const Payload&;
        using pointer = const Payload*;

        const_sibling_iterator() = default;
        const_sibling_iterator(const FOREST* forest, Id id) : m_forest(forest), m_id(id) {}

        reference operator*() const { return m_forest->get_payload(m_id); }
        pointer operator->() const { return &**this; }
        const_sibling_iterator& operator++()
        {
            m_id = m_forest->get_next_sibling(m_id);
            return *this;
        }
        const_sibling_iterator operator++(int)
        {
            const_sibling_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_sibling_iterator& other) const { return m_id == other.m_id; }
        bool operator!=(const const_sibling_iterator& other) const { return m_id != other.m_id; }

        Id id() const { return m_id; }
        const FOREST* forest() const { return m_forest; }

    private:
        const FOREST* m_forest = nullptr;
        Id m_id = -1;
    };

    // Bidirectional iterator over the live ids in increasing order, passing
    // over free slots; yields payloads; the end is the number of slots.
    class const_node_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Payload;
        using difference_type = std::ptrdiff_t;
        using reference = const Payload&;
        using pointer = const Payload*;

        const_node_iterator() = default;
        // Starts at id, or at the next live id after it.
        const_node_iterator(const FOREST* forest, Id id) : m_forest(forest), m_id(id) { skip_free_forward(); }

        reference operator*() const { return m_forest->get_payload(m_id); }
        pointer operator->() const { return &**this; }
        const_node_iterator& operator++()
        {
            ++m_id;
            skip_free_forward();
            return *this;
        }
        const_node_iterator operator++(int)
        {
            const_node_iterator before = *this;
            ++*this;
            return before;
        }
        // Before the first live id the iterator stays at that id.
        const_node_iterator& operator--()
        {
            Id id = m_id;
            while (id > 0) {
                --id;
                if (!m_forest->is_free_slot(id)) {
                    m_id = id;
                    break;
                }
            }
            return *this;
        }
        const_node_iterator operator--(int)
        {
            const_node_iterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const const_node_iterator& other) const { return m_id == other.m_id; }
        bool operator!=(const const_node_iterator& other) const { return m_id != other.m_id; }

        Id id() const { return m_id; }
        const FOREST* forest() const { return m_forest; }

    private:
        void skip_free_forward()
        {
            Id end = m_forest->get_num_node_slots();
            while (m_id < end && m_forest->is_free_slot(m_id)) ++m_id;
        }

        const FOREST* m_forest = nullptr;
        Id m_id = 0;
    };

    // Forward iterator over the leaves below a stop id, left to right; with
    // stop id −1 it runs on through the following roots. Yields payloads.
    class const_leaf_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Payload;
        using difference_type = std::ptrdiff_t;
        using reference = const Payload&;
        using pointer = const Payload*;

        const_leaf_iterator() = default;
        const_leaf_iterator(const FOREST* forest, Id id, Id stop) : m_forest(forest), m_id(id), m_stop(stop) {}

        reference operator*() const { return m_forest->get_payload(m_id); }
        pointer operator->() const { return &**this; }
        const_leaf_iterator& operator++()
        {
            m_id = next_leaf();
            return *this;
        }
        const_leaf_iterator operator++(int)
        {
            const_leaf_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_leaf_iterator& other) const { return m_id == other.m_id; }
        bool operator!=(const const_leaf_iterator& other) const { return m_id != other.m_id; }

        Id id() const { return m_id; }
        Id stop_id() const { return m_stop; }
        const FOREST* forest() const { return m_forest; }

    private:
        Id next_leaf() const
        {
            if (m_id == m_stop) return -1;
            Id leaf = m_forest->get_leftmost_leaf(m_id);
            Id sibling = m_forest->get_next_sibling(leaf);
            if (sibling != -1) return sibling == m_stop ? -1 : m_forest->get_leftmost_leaf(sibling);
            for (Id node = leaf;;) {
                node = m_forest->get_parent(node);
                if (node == m_stop || node == -1) return -1;
                Id next = m_forest->get_next_sibling(node);
                if (next != -1) return m_forest->get_leftmost_leaf(next);
            }
        }

        const FOREST* m_forest = nullptr;
        Id m_id = -1;
        Id m_stop = -1;
    };

    // Any of the iterators above, yielding ids instead of payloads.
    template <class It>
    class id_iterator_wrapper : public It {
    public:
        using value_type = Id;
        using reference = Id;
        using pointer = void;

        id_iterator_wrapper() = default;
        id_iterator_wrapper(const It& it) : It(it) {}

        Id operator*() const { return It::id(); }
        id_iterator_wrapper& operator++()
        {
            It::operator++();
            return *this;
        }
        id_iterator_wrapper operator++(int)
        {
            id_iterator_wrapper before = *this;
            It::operator++();
            return before;
        }
    };

    // Any of the iterators above over a forest the holder may change: yields
    // mutable payloads. Sorting takes its range in this form.
    template <class It>
    class non_const_iterator_wrapper : public It {
    public:
        using value_type = Payload;
        using reference = Payload&;
        using pointer = Payload*;

        non_const_iterator_wrapper() = default;
        template <class... Args>
        non_const_iterator_wrapper(FOREST& forest, Args... args) : It(&forest, args...), m_mutable(&forest)
        {
        }

        Payload& operator*() const { return m_mutable->get_payload(It::id()); }
        Payload* operator->() const { return &**this; }
        non_const_iterator_wrapper& operator++()
        {
            It::operator++();
            return *this;
        }
        non_const_iterator_wrapper operator++(int)
        {
            non_const_iterator_wrapper before = *this;
            It::operator++();
            return before;
        }
        FOREST* mutable_forest() const { return m_mutable; }

    private:
        FOREST* m_mutable = nullptr;
    };

    template <class It>
    struct RANGE {
        It m_begin, m_end;
        It begin() const { return m_begin; }
        It end() const { return m_end; }
    };

    using sibling_range = RANGE<const_sibling_iterator>;
    using sibling_id_range = RANGE<id_iterator_wrapper<const_sibling_iterator>>;
    using node_id_range = RANGE<id_iterator_wrapper<const_node_iterator>>;
    using leaf_id_range = RANGE<id_iterator_wrapper<const_leaf_iterator>>;
    using sort_position = non_const_iterator_wrapper<const_sibling_iterator>;

    FOREST() = default;

    // ---- size and validity
    bool empty() const { return m_first_root == -1; }
    Id get_num_node_slots() const { return static_cast<Id>(m_nodes.size()); }
    Id get_num_free_slots() const { return m_free_count; }
    Id get_num_nodes() const { return static_cast<Id>(get_num_node_slots() - m_free_count); }
    bool is_free_slot(Id id) const { return m_nodes[id].prev_sibling == FREE_MARK; }
    bool is_valid_id(Id id) const
    {
        return id >= 0 && id < get_num_node_slots() && !is_free_slot(id);
    }

    // ---- accessors (ids must be live ids of this forest)
    const Payload& get_payload(Id id) const { return m_nodes[id].payload; }
    Payload& get_payload(Id id) { return m_nodes[id].payload; }
    void set_payload(Id id, const Payload& payload) { m_nodes[id].payload = payload; }
    Id get_first_child(Id id) const { return m_nodes[id].first_child; }
    Id get_last_child(Id id) const { return m_nodes[id].last_child; }
    Id get_prev_sibling(Id id) const { return m_nodes[id].prev_sibling; }
    Id get_next_sibling(Id id) const { return m_nodes[id].next_sibling; }
    Id get_parent(Id id) const { return m_nodes[id].parent; }
    Id get_first_root() const { return m_first_root; }
    Id get_last_root() const { return m_last_root; }
    Id get_free_list_head() const { return m_free_head; }
    bool is_leaf(Id id) const { return m_nodes[id].first_child == -1; }
    bool is_root(Id id) const { return m_nodes[id].parent == -1; }
    Id get_num_children(Id id) const
    {
        Id count = 0;
        for (Id c = m_nodes[id].first_child; c != -1; c = m_nodes[c].next_sibling) ++count;
        return count;
    }
    // The first child of a sibling list's parent; parent −1 names the roots.
    Id get_first_in_list(Id parent) const { return parent == -1 ? m_first_root : m_nodes[parent].first_child; }
    Id get_last_in_list(Id parent) const { return parent == -1 ? m_last_root : m_nodes[parent].last_child; }
    // Down through first children to a leaf (id itself when it is one).
    Id get_leftmost_leaf(Id id) const
    {
        while (m_nodes[id].first_child != -1) id = m_nodes[id].first_child;
        return id;
    }
    // The node table as stored, free slots included; copying a forest copies
    // it with the four header fields.
    const std::vector<node_data_type>& get_node_data() const { return m_nodes; }

    // ---- building
    // A new node, linked nowhere, with a reset payload.
    Id new_id()
    {
        if (m_free_head != -1) {
            Id id = m_free_head;
            node_data_type& slot = m_nodes[id];
            m_free_head = slot.next_sibling;
            slot.prev_sibling = -1;
            slot.next_sibling = -1;
            slot.payload = Payload{};
            --m_free_count;
            return id;
        }
        Id new_id = static_cast<Id>(m_nodes.size());
        if (new_id == std::numeric_limits<Id>::max())
            MSG_INTERNAL_ERROR::report("new_id != std:: numeric_limits< ID >::max()", FITTER_MODULE_TAG,
                                       "ygl_forest_detail_sys", 2256);
        m_nodes.emplace_back();
        return new_id;
    }

    // Appends a new node as the last child of parent (parent −1: last root).
    Id append_child(Id parent, const Payload& payload)
    {
        if (parent != -1) check_live(parent);
        Id id = new_id();
        m_nodes[id].payload = payload;
        link_as_last_child(parent, id);
        return id;
    }
    Id add_root(const Payload& payload) { return append_child(-1, payload); }

    // Inserts a new node just before sibling, under sibling's parent.
    Id insert_before(Id sibling, const Payload& payload)
    {
        check_live(sibling);
        Id id = new_id();
        m_nodes[id].payload = payload;
        link_before(sibling, id);
        return id;
    }

    // Links the unlinked node id (with its subtree) as the last child of
    // parent, or as the last root when parent is −1.
    void link_as_last_child(Id parent, Id id)
    {
        node_data_type& node = m_nodes[id];
        Id last = get_last_in_list(parent);
        if (last == -1) {
            node.parent = parent;
            node.prev_sibling = -1;
            node.next_sibling = -1;
            set_first_in_list(parent, id);
            set_last_in_list(parent, id);
            return;
        }
        node_data_type& l = m_nodes[last];
        node.parent = l.parent;
        node.prev_sibling = last;
        node.next_sibling = l.next_sibling;
        l.next_sibling = id;
        set_last_in_list(l.parent, id);
    }

    // Links the unlinked node id just before sibling; before the first one
    // it becomes the first child (or the first root).
    void link_before(Id sibling, Id id)
    {
        node_data_type& node = m_nodes[id];
        node_data_type& s = m_nodes[sibling];
        node.parent = s.parent;
        node.next_sibling = sibling;
        node.prev_sibling = s.prev_sibling;
        if (s.prev_sibling != -1)
            m_nodes[s.prev_sibling].next_sibling = id;
        else
            set_first_in_list(s.parent, id);
        s.prev_sibling = id;
    }

    // Takes a node, with its subtree, out of its sibling list; it stays
    // allocated and links nowhere.
    void unlink(Id id)
    {
        node_data_type& node = m_nodes[id];
        if (node.prev_sibling != -1)
            m_nodes[node.prev_sibling].next_sibling = node.next_sibling;
        else
            set_first_in_list(node.parent, node.next_sibling);
        if (node.next_sibling != -1)
            m_nodes[node.next_sibling].prev_sibling = node.prev_sibling;
        else
            set_last_in_list(node.parent, node.prev_sibling);
        node.prev_sibling = -1;
        node.next_sibling = -1;
        node.parent = -1;
    }

    // Removes a node and its whole subtree, leaves first (each node's first
    // child before the node), freeing their ids.
    void erase(Id id)
    {
        check_live(id);
        Id node = id;
        for (;;) {
            node = get_leftmost_leaf(node);
            Id parent = m_nodes[node].parent;
            unlink(node);
            free_slot(node);
            if (node == id) return;
            node = parent;
        }
    }

    // Drops the last slot of the table when it heads the free list, as it
    // does when the node that new_id() added at the end has been erased
    // again: undoing that allocation then leaves the table as it was.
    // False, and nothing changes, otherwise.
    bool release_last_slot()
    {
        const Id last = static_cast<Id>(get_num_node_slots() - 1);
        if (last < 0 || m_free_head != last) return false;
        m_free_head = m_nodes[last].next_sibling;
        --m_free_count;
        m_nodes.pop_back();
        return true;
    }

    // Removes every node; the table is emptied.
    void clear()
    {
        m_nodes.clear();
        m_first_root = m_last_root = m_free_head = -1;
        m_free_count = 0;
    }

    // ---- sorting
    // Sorts the roots and every child list with std::less on payloads.
    void sort() { sort(sort_position(*this, m_first_root), sort_position(*this, -1), std::less<Payload>(), true); }

    // Sorts the root list; with recursive every child list below it first.
    template <class Cmp>
    void sort(Cmp cmp, bool recursive)
    {
        sort_range(m_first_root, -1, cmp, recursive);
    }

    // Sorts the child list of parent; with recursive every list below first.
    template <class Cmp>
    void sort_children(Id parent, Cmp cmp, bool recursive)
    {
        sort_range(m_nodes[parent].first_child, -1, cmp, recursive);
    }

    // Sorts the sibling range [first, last) of one list; a whole list ends
    // at −1. With recursive, each node's subtree is sorted first, children
    // before parents, in post-order.
    template <class Cmp>
    void sort(sort_position first, sort_position last, Cmp cmp, bool recursive)
    {
        sort_range(first.id(), last.id(), cmp, recursive);
    }

    // ---- iteration
    const_sibling_iterator roots_begin() const { return const_sibling_iterator(this, m_first_root); }
    const_sibling_iterator siblings_end() const { return const_sibling_iterator(this, -1); }
    const_sibling_iterator children_begin(Id id) const { return const_sibling_iterator(this, m_nodes[id].first_child); }
    const_node_iterator nodes_begin() const { return const_node_iterator(this, 0); }
    const_node_iterator nodes_end() const { return const_node_iterator(this, get_num_node_slots()); }
    // The leaves of the whole forest.
    const_leaf_iterator leaves_begin() const
    {
        return const_leaf_iterator(this, m_first_root == -1 ? -1 : get_leftmost_leaf(m_first_root), -1);
    }
    // The leaves of the subtree under root (root itself when it is a leaf).
    const_leaf_iterator leaves_begin(Id root) const { return const_leaf_iterator(this, get_leftmost_leaf(root), root); }
    const_leaf_iterator leaves_end() const { return const_leaf_iterator(this, -1, -1); }

    sibling_range roots() const { return {roots_begin(), siblings_end()}; }
    sibling_range children(Id id) const { return {children_begin(id), siblings_end()}; }
    sibling_id_range root_ids() const { return {roots_begin(), siblings_end()}; }
    sibling_id_range child_ids(Id id) const { return {children_begin(id), siblings_end()}; }
    node_id_range node_ids() const { return {nodes_begin(), nodes_end()}; }
    leaf_id_range leaf_ids() const { return {leaves_begin(), leaves_end()}; }
    leaf_id_range leaf_ids(Id root) const { return {leaves_begin(root), leaves_end()}; }

private:
    // Sibling lists of up to this many nodes sort without allocating.
    static constexpr std::size_t SORT_BUFFER_SIZE = 32;

    void check_live(Id id) const { INTERNAL_CHECK(is_valid_id(id), "is_valid_id(id)", FITTER_MODULE_TAG); }

    void set_first_in_list(Id parent, Id id)
    {
        if (parent == -1)
            m_first_root = id;
        else
            m_nodes[parent].first_child = id;
    }
    void set_last_in_list(Id parent, Id id)
    {
        if (parent == -1)
            m_last_root = id;
        else
            m_nodes[parent].last_child = id;
    }

    void free_slot(Id id)
    {
        node_data_type& slot = m_nodes[id];
        slot.payload = Payload{};
        slot.first_child = slot.last_child = -1;
        slot.parent = -1;
        slot.prev_sibling = FREE_MARK;
        slot.next_sibling = m_free_head;
        m_free_head = id;
        ++m_free_count;
    }

    template <class Cmp>
    void sort_range(Id first, Id last, Cmp& cmp, bool recursive)
    {
        if (first == last) return;
        if (recursive) {
            for (Id t = first; t != last; t = m_nodes[t].next_sibling) sort_subtree_lists(t, cmp);
        }
        std::size_t count = 0;
        for (Id id = first; id != last; id = m_nodes[id].next_sibling) ++count;
        if (count < 2) return;

        Id buffer[SORT_BUFFER_SIZE];
        std::unique_ptr<Id[]> heap;
        Id* ids = buffer;
        if (count > SORT_BUFFER_SIZE) {
            heap.reset(new Id[count]);
            ids = heap.get();
        }
        std::size_t n = 0;
        for (Id id = first; id != last; id = m_nodes[id].next_sibling) ids[n++] = id;

        if (count == 2) {
            // Two siblings trade places unless already strictly ordered, so
            // equal payloads swap.
            if (cmp(m_nodes[ids[0]].payload, m_nodes[ids[1]].payload)) return;
            std::swap(ids[0], ids[1]);
        } else {
            DETAIL::introsort(ids, ids + count, DETAIL::COMPARE_FOREST_NODES_WRAPPED_PRED<FOREST, Cmp&>{this, cmp});
        }
        relink(ids, count, first, last);
    }

    // Sorts the child list of every node of t's subtree, in post-order
    // (leftmost leaf first, t last).
    template <class Cmp>
    void sort_subtree_lists(Id t, Cmp& cmp)
    {
        Id node = get_leftmost_leaf(t);
        for (;;) {
            if (m_nodes[node].first_child != -1) sort_range(m_nodes[node].first_child, -1, cmp, false);
            if (node == t) return;
            Id next = m_nodes[node].next_sibling;
            node = next != -1 ? get_leftmost_leaf(next) : m_nodes[node].parent;
        }
    }

    // Relinks the range [first, last) of one sibling list in the order of
    // ids. The neighbours outside the range keep their places; for a whole
    // list that makes the ends the parent's first and last child.
    void relink(const Id* ids, std::size_t count, Id first, Id last)
    {
        Id before = m_nodes[first].prev_sibling;
        Id parent = m_nodes[first].parent;
        for (std::size_t i = 0; i < count; ++i) {
            node_data_type& node = m_nodes[ids[i]];
            node.prev_sibling = i == 0 ? before : ids[i - 1];
            node.next_sibling = i + 1 == count ? last : ids[i + 1];
        }
        if (before == -1)
            set_first_in_list(parent, ids[0]);
        else
            m_nodes[before].next_sibling = ids[0];
        if (last == -1)
            set_last_in_list(parent, ids[count - 1]);
        else
            m_nodes[last].prev_sibling = ids[count - 1];
    }

    std::vector<node_data_type> m_nodes;
    Id m_first_root = -1;
    Id m_last_root = -1;
    Id m_free_head = -1;
    Id m_free_count = 0;
};

namespace DETAIL {

// Appends copies of the siblings [first, last) of src, each with its subtree,
// as the last children of dst_parent (the last roots when −1). Nodes are
// allocated in pre-order, as a recursive copy would.
template <class Id, class Payload, class Filter>
void copy_subtrees_as_last_children(const FOREST<Id, Payload>& src, Id first, Id last, FOREST<Id, Payload>& dst,
                                    Id dst_parent, Filter& filter)
{
    // Pending copies: (source node, target parent), the next one on top.
    std::vector<std::pair<Id, Id>> todo;
    std::vector<Id> level;
    for (Id c = first; c != last; c = src.get_next_sibling(c)) level.push_back(c);
    for (auto it = level.rbegin(); it != level.rend(); ++it) todo.emplace_back(*it, dst_parent);
    while (!todo.empty()) {
        std::pair<Id, Id> item = todo.back();
        todo.pop_back();
        if (!filter(src, item.first)) continue;
        Payload payload = src.get_payload(item.first);
        Id n = dst.new_id();
        dst.link_as_last_child(item.second, n);
        dst.set_payload(n, payload);
        for (Id g = src.get_last_child(item.first); g != -1; g = src.get_prev_sibling(g)) todo.emplace_back(g, n);
    }
}

// Appends copies of the children of s (with their subtrees) below d, in
// order. Source ids are not kept; target ids are whatever allocation gives.
// A node the filter rejects is left out with its subtree.
template <class Id, class Payload, class Filter>
void recursively_copy_children(const FOREST<Id, Payload>& src, NODE_ID<Id> s, FOREST<Id, Payload>& dst, NODE_ID<Id> d,
                               Filter filter)
{
    if (src.get_first_child(s) == -1) return;
    copy_subtrees_as_last_children(src, src.get_first_child(s), Id(-1), dst, d, filter);
}

// Merges the sibling list starting at c (source) into the list of target
// parent d starting at e. Both lists are expected in comparator order.
// Equal payloads merge their children; a smaller source node is copied in
// before the current target node; what is left of the source list is
// appended. Target nodes are never removed or reordered.
template <class Id, class Payload, class Cmp>
void merge_sibling_lists(const FOREST<Id, Payload>& src, Id c, FOREST<Id, Payload>& dst, Id d, Id e, Cmp& cmp)
{
    // One frame per list pair being merged; the deepest on top. A frame
    // marked after_equal has merged the children of its current pair and
    // moves both positions on when it is back on top.
    struct FRAME {
        Id c, e, d;
        bool after_equal;
    };
    std::vector<FRAME> frames;
    TRUE_FN all;
    auto start = [&](Id first_c, Id parent_d, Id first_e) {
        if (first_c == -1) return;
        if (first_e == -1) {
            copy_subtrees_as_last_children(src, first_c, Id(-1), dst, parent_d, all);
            return;
        }
        frames.push_back(FRAME{first_c, first_e, parent_d, false});
    };

    start(c, d, e);
    while (!frames.empty()) {
        FRAME f = frames.back();
        if (f.after_equal) {
            f.after_equal = false;
            f.c = src.get_next_sibling(f.c);
            if (f.c == -1) {
                frames.pop_back();
                continue;
            }
            f.e = dst.get_next_sibling(f.e);
            if (f.e == -1) {
                frames.pop_back();
                copy_subtrees_as_last_children(src, f.c, Id(-1), dst, f.d, all);
                continue;
            }
        }
        const Payload pc = src.get_payload(f.c);
        const Payload pe = dst.get_payload(f.e);
        if (cmp(pc, pe)) {
            Id n = dst.new_id();
            dst.set_payload(n, pc);
            recursively_copy_children(src, f.c, dst, n, all);
            dst.link_before(f.e, n);
            f.c = src.get_next_sibling(f.c);
            if (f.c == -1)
                frames.pop_back();
            else
                frames.back() = f;
        } else if (cmp(pe, pc)) {
            f.e = dst.get_next_sibling(f.e);
            if (f.e == -1) {
                frames.pop_back();
                copy_subtrees_as_last_children(src, f.c, Id(-1), dst, f.d, all);
            } else {
                frames.back() = f;
            }
        } else {
            f.after_equal = true;
            frames.back() = f;
            start(src.get_first_child(f.c), f.e, dst.get_first_child(f.e));
        }
    }
}

// Merges the children of s into the children of d (see merge_sibling_lists).
template <class Id, class Payload, class Cmp>
void recursively_merge_trees(const FOREST<Id, Payload>& src, NODE_ID<Id> s, FOREST<Id, Payload>& dst, NODE_ID<Id> d,
                             Cmp cmp)
{
    merge_sibling_lists(src, src.get_first_child(s), dst, d, dst.get_first_child(d), cmp);
}

} // namespace DETAIL

// Merges every tree of from_forest into to_forest, matching roots and then
// children by the comparator; an empty target becomes an exact copy of the
// source, free slots and ids included.
template <class Id, class Payload, class Cmp>
void merge_forests(FOREST<Id, Payload>& to_forest, const FOREST<Id, Payload>& from_forest, Cmp cmp)
{
    if (&to_forest == &from_forest)
        MSG_INTERNAL_ERROR::report("&to_forest != &from_forest", FITTER_MODULE_TAG, "ygl_forest_detail_sys", 2625);
    if (from_forest.empty()) return;
    if (to_forest.empty()) {
        to_forest = from_forest;
        return;
    }
    DETAIL::merge_sibling_lists(from_forest, from_forest.get_first_root(), to_forest, Id(-1),
                                to_forest.get_first_root(), cmp);
}

// True when the subtrees under a and b have the same shape and payloads.
template <class Id, class Payload>
bool trees_are_equal(const FOREST<Id, Payload>& fa, DETAIL::NODE_ID<Id> a, const FOREST<Id, Payload>& fb,
                     DETAIL::NODE_ID<Id> b)
{
    std::vector<std::pair<Id, Id>> todo{{a, b}};
    while (!todo.empty()) {
        std::pair<Id, Id> pair = todo.back();
        todo.pop_back();
        if (!(fa.get_payload(pair.first) == fb.get_payload(pair.second))) return false;
        Id x = fa.get_first_child(pair.first);
        Id y = fb.get_first_child(pair.second);
        for (; x != -1 && y != -1; x = fa.get_next_sibling(x), y = fb.get_next_sibling(y)) todo.emplace_back(x, y);
        if (x != y) return false;
    }
    return true;
}

// True when both forests hold the same trees in the same root order; ids,
// free slots and the order of the node table do not matter.
template <class Id, class Payload>
bool operator==(const FOREST<Id, Payload>& fa, const FOREST<Id, Payload>& fb)
{
    Id x = fa.get_first_root();
    Id y = fb.get_first_root();
    for (; x != -1 && y != -1; x = fa.get_next_sibling(x), y = fb.get_next_sibling(y)) {
        if (!trees_are_equal(fa, x, fb, y)) return false;
    }
    return x == -1 && y == -1;
}

template <class Id, class Payload>
bool operator!=(const FOREST<Id, Payload>& fa, const FOREST<Id, Payload>& fb)
{
    return !(fa == fb);
}

} // namespace YGL
