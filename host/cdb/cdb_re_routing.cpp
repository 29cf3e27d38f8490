// The host's editing operations of the routing forest: insertions, erasure,
// pipeline-register marks, partition merges and the stream dump.
//
// Every public operation opens an undo record (cdb_re_routing_edit.h) and
// edits through CDB_RE_ROUTING_EDIT, whose steps keep the terminal maps,
// tepi marks and partners in step with the forest and, while the undo log
// records, note the exact inverse of each write. The modifier's operations (cdb_re_routing_modifier.cpp) use the
// same steps.
#include "cdb/cdb_re_routing_edit.h"

#include <ostream>
#include <unordered_map>
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

namespace {

// The node ids of the subtree under id, parents before children.
std::vector<int> subtree_ids(const CDB_RE_ROUTING::FOREST& f, int id)
{
    std::vector<int> out;
    std::vector<int> todo{id};
    while (!todo.empty()) {
        int n = todo.back();
        todo.pop_back();
        out.push_back(n);
        // Pushing from the last child back puts the first child on top of the stack, so the list
        // comes out left to right as well as parent first.
        for (int c = f.get_last_child(n); c != -1; c = f.get_prev_sibling(c)) todo.push_back(c);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// The inverse of one operation, written as the operation runs: each write
// notes what undoes it, and the undo runs the notes newest first, so each
// finds the state its write left.

struct CDB_RE_ROUTING_UNDO {
    enum KIND : uint8_t {
        DROP_NEW,        // a node new_id took: erase it (linked or not) and give back a slot added at the end
        UNLINK,          // a node linked by the operation: unlink it
        RELINK,          // a node the operation unlinked: link it where it was
        REVIVE,          // a subtree the operation erased: take its ids back off the free list
        POP_PORT,        // a port record the operation appended
        PARTNER_OFFSET,  // a port record's partner offset the operation changed
        OTERM,           // an output terminal's root entry
        ITERM,           // an input terminal's node list
        MARK,            // a tepi mark
        MARKS_SIZE,      // the length of the tepi marks
        PARTNER,         // a partner map entry
    };
    // One reversible write. The fields are shared between kinds, and values too large for them,
    // such as lists and subtrees, sit in the vectors below and are reached through `extra`.
    struct NOTE {
        KIND kind;
        bool flag = false;       // DROP_NEW: was linked; maps: had an entry; MARK: the old mark
        bool at_end = false;     // DROP_NEW: the slot was added at the end of the table
        int id = -1;             // node, port, or partner key
        int a = -1, b = -1;      // RELINK: parent, next sibling; PARTNER, PARTNER_OFFSET, OTERM: the old value
        const void* key = nullptr;
        std::size_t extra = 0;   // ITERM: index of the old list; REVIVE: index of the subtree; MARKS_SIZE: old size
    };
    // An erased subtree: its nodes in the order the forest freed them
    // (children first, left to right), each with payload and parent.
    struct NODE {
        int id;
        int parent;
        CDB_RE_ROUTING_PAYLOAD payload;
    };
    struct SUBTREE {
        std::vector<NODE> nodes;   // the subtree's root last
        // A next of -1 means the subtree was the last among its siblings, and a parent of -1 that
        // it was a root.
        int parent = -1, next = -1;
    };

    // Kept in the order of the writes; undo depends on that order, so a note must be added at the
    // point of its write and not be moved.
    std::vector<NOTE> notes;
    std::vector<CDB_RE_ROUTING::ITERM_LIST> lists;
    std::vector<SUBTREE> subtrees;
};

namespace {

// The record of the operation that runs now on this thread (null: none,
// or a snapshot); threads that edit routings of their own stay apart.
thread_local CDB_RE_ROUTING_UNDO* s_open = nullptr;
// Set for snapshots and for edits made while no log records too, so that nested records can check
// they concern the same routing.
thread_local CDB_RE_ROUTING* s_open_routing = nullptr;
// Counts the records open on this thread. Only the outermost one sets up and hands over the undo
// data; inner ones just move this count.
thread_local int s_depth = 0;
// True while a whole-copy record is open; recorder then lets writes pass without notes, since the
// copy already covers them.
thread_local bool s_snapshot = false;

// Where a write of r notes its inverse; null when nothing records. A write
// while the log records outside any record of r would go unrecorded.
CDB_RE_ROUTING_UNDO* recorder(const CDB_RE_ROUTING& r)
{
    // A record is open for this very routing, so the write notes its inverse there.
    if (s_open && s_open_routing == &r) return s_open;
    if (CDB_UNDO_LOG::recording() && !(s_snapshot && s_open_routing == &r))
        INTERNAL_FAIL("a routing edit outside its operation's undo record", "HOST");
    // Either nothing records or a snapshot covers the write; callers then make the change without
    // a note.
    return nullptr;
}

} // namespace

// Opens the scope of one operation. The outermost record fixes the routing and the way of
// recording; a record opened inside it, as when one operation calls another, joins it, so the
// whole becomes one undo step.
CDB_RE_ROUTING_EDIT::RECORD::RECORD(CDB_RE_ROUTING& r, bool snapshot)
{
    if (s_depth > 0) {
        // The thread-local state describes one routing, so an inner edit of another would put its
        // notes into the wrong record.
        if (s_open_routing != &r) INTERNAL_FAIL("nested edits of two routings", "HOST");
        ++s_depth;
        return;
    }
    m_outer = true;
    s_depth = 1;
    s_open_routing = &r;
    s_snapshot = snapshot;
    // Comes after the state is set: depth and routing are tracked without a log too, and the
    // destructor resets them in either case.
    if (!CDB_UNDO_LOG::recording()) return;
    if (snapshot) {
        // Must be copied here, before the operation's first write. The log entry shares the copy
        // and holds the routing by plain pointer, so the routing must still live at this address
        // when the undo runs.
        auto before = std::make_shared<CDB_RE_ROUTING>(r);
        CDB_RE_ROUTING* target = &r;
        CDB_UNDO_LOG::active()->record([target, before] {
            // The assignment would bring back the old count, so the current one is saved and
            // raised. If the copy was taken at 9 and the count is now 12, the undo leaves 13, not
            // 9.
            const int count = target->m_modification_count;
            *target = *before;
            target->m_modification_count = count + 1;
        });
    } else {
        // Held by the plain pointer until the destructor of the outermost record takes it over.
        s_open = new CDB_RE_ROUTING_UNDO;
    }
}

// Closing the outermost record turns the collected notes into one log entry; an inner record just
// steps the depth back.
CDB_RE_ROUTING_EDIT::RECORD::~RECORD()
{
    if (!m_outer) {
        --s_depth;
        return;
    }
    // Ownership is taken first, so the notes are freed on the early return below, and the thread
    // state is reset before the log is called.
    std::unique_ptr<CDB_RE_ROUTING_UNDO> record(s_open);
    CDB_RE_ROUTING* r = s_open_routing;
    s_open = nullptr;
    s_open_routing = nullptr;
    s_depth = 0;
    s_snapshot = false;
    // An operation that changed nothing has no notes and leaves no undo step behind. A snapshot
    // has no notes either: its entry was made when it opened.
    if (!record || record->notes.empty() || !CDB_UNDO_LOG::active()) return;
    // Shared ownership lets the closure be copied while the notes exist once; const, since undo
    // only reads them.
    std::shared_ptr<const CDB_RE_ROUTING_UNDO> shared(record.release());
    CDB_UNDO_LOG::active()->record([r, shared] { CDB_RE_ROUTING_EDIT::undo(*r, *shared); });
}

// Replays the notes backwards straight on the routing's members, not through the recording steps,
// so the undo itself adds no notes. Each case counts on the state its write left, which holds only
// if every later write has already been reversed.
void CDB_RE_ROUTING_EDIT::undo(CDB_RE_ROUTING& r, const CDB_RE_ROUTING_UNDO& u)
{
    using NOTE = CDB_RE_ROUTING_UNDO::NOTE;
    using SUBTREE = CDB_RE_ROUTING_UNDO::SUBTREE;
    CDB_RE_ROUTING::FOREST& f = r.m_forest;
    for (auto it = u.notes.rbegin(); it != u.notes.rend(); ++it) {
        const NOTE& n = *it;
        switch (n.kind) {
        case CDB_RE_ROUTING_UNDO::DROP_NEW:
            // Erasing a leaf unlinks it and frees its slot onto the free
            // list's head, where new_id found it; an unlinked node is
            // linked as the last root first, which erasing undoes.
            if (!n.flag) f.link_as_last_child(-1, n.id);
            f.erase(n.id);
            // The slot did not exist before the operation, so it is taken off the end of the table
            // again. Left on the free list, it would make the table longer than the state being
            // restored.
            if (n.at_end && !f.release_last_slot()) INTERNAL_FAIL("undo: the new slot is not the last", "HOST");
            break;
        case CDB_RE_ROUTING_UNDO::UNLINK:
            f.unlink(n.id);
            break;
        case CDB_RE_ROUTING_UNDO::RELINK:
            // The old next sibling marks the place. It is back in position by now, because later
            // changes were undone first; -1 means the node was the last child, or the last root
            // when the parent is -1 too.
            if (n.b != -1)
                f.link_before(n.b, n.id);
            else
                f.link_as_last_child(n.a, n.id);
            break;
        case CDB_RE_ROUTING_UNDO::REVIVE: {
            // The forest freed the nodes children first, each onto the free
            // list's head: new_id hands them back root first, then each
            // node's children right to left, so each child goes in front.
            const SUBTREE& t = u.subtrees[n.extra];
            // Example: node 5 with children 6 and 7 was freed as 6, 7, 5, so it comes back as 5,
            // 7, 6. Node 5 takes its old place, 7 becomes its child, and 6 is linked in front of
            // 7.
            for (auto k = t.nodes.rbegin(); k != t.nodes.rend(); ++k) {
                const int id = f.new_id();
                // A different id would break the links and map entries that still name the old
                // one, so the undo stops rather than go on with a wrong number.
                if (id != k->id) INTERNAL_FAIL("undo: an erased node's id is not at the free list's head", "HOST");
                f.set_payload(id, k->payload);
                // The subtree's root is stored last and so met first here. It is linked beside its
                // old neighbour; the others go below parents that have just been revived.
                if (id == t.nodes.back().id) {
                    if (t.next != -1)
                        f.link_before(t.next, id);
                    else
                        f.link_as_last_child(t.parent, id);
                } else if (f.get_first_child(k->parent) != -1) {
                    f.link_before(f.get_first_child(k->parent), id);
                } else {
                    f.link_as_last_child(k->parent, id);
                }
            }
            break;
        }
        case CDB_RE_ROUTING_UNDO::POP_PORT:
            // Ports are added at the end, and later ones are already gone, so the last record is
            // the one this note means. Both tables shrink together, as an index must mean the same
            // port in each.
            r.m_atom_ports.port_info.pop_back();
            r.m_atom_ports.ports.pop_back();
            break;
        case CDB_RE_ROUTING_UNDO::PARTNER_OFFSET:
            // The cast loses nothing, since the noted value was read from this same int16_t field.
            r.m_atom_ports.port_info[static_cast<std::size_t>(n.id)].partner_offset = static_cast<int16_t>(n.a);
            break;
        case CDB_RE_ROUTING_UNDO::OTERM: {
            const auto* key = static_cast<const CDB_ATOM_OTERM*>(n.key);
            // The flag tells whether the terminal had an entry before: if so its old root returns,
            // otherwise the entry goes altogether.
            if (n.flag)
                r.m_oterm_map[key] = n.a;
            else
                r.m_oterm_map.erase(key);
            break;
        }
        case CDB_RE_ROUTING_UNDO::ITERM: {
            const auto* key = static_cast<const CDB_ATOM_ITERM*>(n.key);
            if (n.flag)
                r.m_iterm_map[key] = u.lists[n.extra];
            else
                r.m_iterm_map.erase(key);
            break;
        }
        case CDB_RE_ROUTING_UNDO::MARK:
            // Runs while the marks still have their grown length, because mark notes are newer
            // than the growth they followed.
            r.m_tepi_marks[static_cast<std::size_t>(n.id)] = n.flag;
            break;
        case CDB_RE_ROUTING_UNDO::MARKS_SIZE:
            r.m_tepi_marks.resize(n.extra);
            break;
        case CDB_RE_ROUTING_UNDO::PARTNER:
            if (n.flag)
                r.m_tepi_partners[n.id] = n.a;
            else
                r.m_tepi_partners.erase(n.id);
            break;
        }
    }
    // The count only grows: an undo is a change too, so a router's result
    // from before it is stale.
    ++r.m_modification_count;
}

// ---------------------------------------------------------------------------
// Recorded writes.

void CDB_RE_ROUTING_EDIT::unlink(CDB_RE_ROUTING& r, int id)
{
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::RELINK};
        n.id = id;
        n.a = r.m_forest.get_parent(id);
        n.b = r.m_forest.get_next_sibling(id);
        u->notes.push_back(n);
    }
    r.m_forest.unlink(id);
}

// Links a loose node in front of `sibling`. The inverse needs the id alone, since the node had no
// place before.
void CDB_RE_ROUTING_EDIT::link_before(CDB_RE_ROUTING& r, int sibling, int id)
{
    r.m_forest.link_before(sibling, id);
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::UNLINK};
        n.id = id;
        u->notes.push_back(n);
    }
}

// A parent of -1 links the node as the last root. As with link_before, the node must be unlinked
// when this is called.
void CDB_RE_ROUTING_EDIT::link_as_last_child(CDB_RE_ROUTING& r, int parent, int id)
{
    r.m_forest.link_as_last_child(parent, id);
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::UNLINK};
        n.id = id;
        u->notes.push_back(n);
    }
}

void CDB_RE_ROUTING_EDIT::set_oterm_root(CDB_RE_ROUTING& r, const CDB_ATOM_OTERM* oterm, int root)
{
    // The old entry is read before it is overwritten; a terminal without one gets a note with a
    // false flag, so the undo erases the entry instead of storing a root.
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        auto it = r.m_oterm_map.find(oterm);
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::OTERM};
        n.key = oterm;
        n.flag = it != r.m_oterm_map.end();
        if (n.flag) n.a = it->second;
        u->notes.push_back(n);
    }
    r.m_oterm_map[oterm] = root;
}

void CDB_RE_ROUTING_EDIT::erase_oterm_root(CDB_RE_ROUTING& r, const CDB_ATOM_OTERM* oterm)
{
    auto it = r.m_oterm_map.find(oterm);
    // Without an entry there is nothing to change and nothing to note.
    if (it == r.m_oterm_map.end()) return;
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::OTERM};
        n.key = oterm;
        n.flag = true;
        n.a = it->second;
        u->notes.push_back(n);
    }
    r.m_oterm_map.erase(oterm);
}

// Replaces a terminal's whole node list; a null list removes the entry. Callers build the new list
// themselves and pass it in, so one note with the old list is enough to reverse any change.
void CDB_RE_ROUTING_EDIT::set_iterm_list(CDB_RE_ROUTING& r, const CDB_ATOM_ITERM* iterm,
                                         const CDB_RE_ROUTING::ITERM_LIST* list)
{
    auto it = r.m_iterm_map.find(iterm);
    const bool had = it != r.m_iterm_map.end();
    if (!had && !list) return;
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::ITERM};
        n.key = iterm;
        n.flag = had;
        if (had) {
            // The index is taken before the push: with two lists stored, extra is 2 and the new
            // list lands at position 2.
            n.extra = u->lists.size();
            u->lists.push_back(it->second);
        }
        u->notes.push_back(n);
    }
    if (list)
        r.m_iterm_map[iterm] = *list;
    else
        r.m_iterm_map.erase(iterm);
}

void CDB_RE_ROUTING_EDIT::set_mark(CDB_RE_ROUTING& r, int id, bool mark)
{
    // Indexes without a range test, so the marks must already reach this id: mark_pair grows them
    // first, and unmark checks the length.
    const std::size_t k = static_cast<std::size_t>(id);
    // An unchanged mark adds no note, which keeps records of operations that clear already clear
    // marks empty.
    if (r.m_tepi_marks[k] == mark) return;
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::MARK};
        n.id = id;
        n.flag = r.m_tepi_marks[k];
        u->notes.push_back(n);
    }
    r.m_tepi_marks[k] = mark;
}

// Lengthens the marks and never shortens them; new places start unmarked. Marks may be shorter
// than the node table, since ids past the end count as unmarked.
void CDB_RE_ROUTING_EDIT::grow_marks(CDB_RE_ROUTING& r, std::size_t size)
{
    if (r.m_tepi_marks.size() >= size) return;
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::MARKS_SIZE};
        n.extra = r.m_tepi_marks.size();
        u->notes.push_back(n);
    }
    r.m_tepi_marks.resize(size, false);
}

// A null partner removes the map entry. Removing an absent entry or storing the same value does
// nothing, so callers may clear freely without filling the undo record.
void CDB_RE_ROUTING_EDIT::set_partner(CDB_RE_ROUTING& r, int id, const int* partner)
{
    auto it = r.m_tepi_partners.find(id);
    const bool had = it != r.m_tepi_partners.end();
    if (!had && !partner) return;
    if (had && partner && it->second == *partner) return;
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::PARTNER};
        n.id = id;
        n.flag = had;
        if (had) n.a = it->second;
        u->notes.push_back(n);
    }
    if (partner)
        r.m_tepi_partners[id] = *partner;
    else
        r.m_tepi_partners.erase(id);
}

void CDB_RE_ROUTING_EDIT::set_partner_offset(CDB_RE_ROUTING& r, int port, int16_t offset)
{
    // The offset belongs to the port record, not to the node, so nodes that share a record share
    // this value. The reference is valid only until add_port grows the table.
    CDB_RE_ROUTING_PORT_INFO& info = r.m_atom_ports.port_info[static_cast<std::size_t>(port)];
    if (info.partner_offset == offset) return;
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::PARTNER_OFFSET};
        n.id = port;
        n.a = info.partner_offset;
        u->notes.push_back(n);
    }
    info.partner_offset = offset;
}

// ---------------------------------------------------------------------------
// Edit steps.

void CDB_RE_ROUTING_EDIT::check_node(const CDB_RE_ROUTING& r, int id)
{
    // Guards the steps below, which index tables and follow links by id without further tests.
    if (!r.m_forest.is_valid_id(id))
        INTERNAL_FAIL("routing node id is not a live node", "HOST");
}

// Appends one record for a terminal, given as the one non-null argument of the two. The result is
// the index in both tables and becomes the node's payload: with two records present it returns 2.
// The record outlives its nodes, as forget_node leaves it in place so that other payloads stay
// right.
int CDB_RE_ROUTING_EDIT::add_port(CDB_RE_ROUTING& r, CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm)
{
    CDB_RE_ROUTING_PORT_INFO info;
    CDB_RE_ROUTING_TERM term;
    if (iterm) {
        CDB_ATOM_LOGICAL_PORT lp(iterm);
        info.node = lp.node;
        info.type = lp.type;
        info.index = lp.index;
        term.iterm = iterm;
    } else {
        CDB_ATOM_LOGICAL_PORT lp(oterm);
        info.node = lp.node;
        info.type = lp.type;
        info.index = lp.index;
        term.oterm = oterm;
    }
    // Both tables get their entry together below, and this one note takes back the pair.
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) u->notes.push_back(CDB_RE_ROUTING_UNDO::NOTE{CDB_RE_ROUTING_UNDO::POP_PORT});
    r.m_atom_ports.port_info.push_back(info);
    r.m_atom_ports.ports.push_back(term);
    return static_cast<int>(r.m_atom_ports.port_info.size() - 1);
}

int CDB_RE_ROUTING_EDIT::new_node(CDB_RE_ROUTING& r, int parent, CDB_RE_ROUTING_PAYLOAD payload)
{
    if (parent != -1) check_node(r, parent);
    // Read before the append, which takes the head of the free list when there is one. An empty
    // list means the table grows, and the undo must then shrink it again.
    const bool at_end = r.m_forest.get_free_list_head() == -1;
    int id = r.m_forest.append_child(parent, payload);
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::DROP_NEW};
        n.id = id;
        // append_child has already linked the node, so this one note covers both the slot and the
        // link.
        n.flag = true;
        n.at_end = at_end;
        u->notes.push_back(n);
    }
    // The id may have belonged to an erased node, so the new one is made to start without a mark
    // or a partner.
    unmark(r, id);
    return id;
}

// Gives the terminal's root, creating it when absent, so an output terminal has at most one root.
// The flag is true for a new root.
std::pair<int, bool> CDB_RE_ROUTING_EDIT::source(CDB_RE_ROUTING& r, CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr) INTERNAL_FAIL("oterm", "HOST");
    int root = r.get_oterm_mapping(oterm);
    if (root != -1) return {root, false};
    // The port record comes first, as its index is the payload of the root; the map entry comes
    // last, as it needs the root's id.
    int port = add_port(r, nullptr, oterm);
    root = new_node(r, -1, port);
    set_oterm_root(r, oterm, root);
    return {root, true};
}

// Adds a leaf for an input terminal. Unlike a source, a terminal may have several nodes; they
// share one port record and are listed together in m_iterm_map.
int CDB_RE_ROUTING_EDIT::sink(CDB_RE_ROUTING& r, int parent, CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr) INTERNAL_FAIL("iterm", "HOST");
    check_node(r, parent);
    auto it = r.m_iterm_map.find(iterm);
    int port;
    if (it == r.m_iterm_map.end()) {
        port = add_port(r, iterm, nullptr);
    } else {
        // The terminal's record is now shared: its marked nodes keep their
        // partners in the map, where one offset cannot serve them all.
        port = r.m_forest.get_payload(it->second[0]);
        // Partner ids are gathered while the shared offset can still be read. Example: node 4 with
        // partner 9 has offset 5; the map gets 4 to 9, and then the offset is replaced by the
        // in-map value. The other order would lose the 9.
        std::vector<std::pair<int, int>> marked;
        for (int n : it->second)
            if (r.is_tepi_node(n)) marked.emplace_back(n, r.get_corresponding_tepi_id(n));
        for (auto& m : marked) set_partner(r, m.first, &m.second);
        if (!marked.empty()) set_partner_offset(r, port, CDB_RE_ROUTING_PARTNER_IN_MAP);
    }
    int id = new_node(r, parent, port);
    // Works on a copy that includes the new node and stores it through set_iterm_list, so the old
    // list is noted for the undo.
    CDB_RE_ROUTING::ITERM_LIST list = r.get_iterm_mappings(iterm);
    list.push_back(id);
    set_iterm_list(r, iterm, &list);
    return id;
}

// Puts a wire in the place of `node` and hangs `node` below it. With siblings A, N, B the steps
// give A, w, N, B, then A, w, B, and N ends as the child of w.
int CDB_RE_ROUTING_EDIT::wire_as_parent(CDB_RE_ROUTING& r, int node, uint32_t index)
{
    check_node(r, node);
    check_index(index);
    // A root with a port or wire payload must stay a root; a virtual root may get a wire above it,
    // and the wire is then the new root.
    if (r.m_forest.get_parent(node) == -1 && !cdb_re_routing_is_virtual(r.m_forest.get_payload(node)))
        INTERNAL_FAIL("a wire above a source root", "HOST");
    const bool at_end = r.m_forest.get_free_list_head() == -1;
    int w = r.m_forest.new_id();
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        CDB_RE_ROUTING_UNDO::NOTE n{CDB_RE_ROUTING_UNDO::DROP_NEW};
        n.id = w;
        // The flag stays false: the slot is taken but not linked. The links below have notes of
        // their own, so w is loose and childless when the undo reaches this one.
        n.at_end = at_end;
        u->notes.push_back(n);
    }
    unmark(r, w);
    // A fresh slot's payload is the reset one: the undo of the links
    // leaves w unlinked and DROP_NEW frees it, resetting it again.
    r.m_forest.set_payload(w, cdb_re_routing_payload_of(index));
    // Done while `node` still holds its place, as it is what tells where w belongs. Unlinking
    // first would lose the position.
    link_before(r, node, w);
    unlink(r, node);
    link_as_last_child(r, w, node);
    return w;
}

// Setting the bit before comparing refuses the index whether or not the caller passed that bit.
// Callers test here before the index is made into a payload.
void CDB_RE_ROUTING_EDIT::check_index(uint32_t index)
{
    // All ones is the virtual payload, not an element.
    if ((index | CDB_RE_ROUTING_GID_BIT) == 0xFFFFFFFFu)
        INTERNAL_FAIL("routing element index", "HOST");
}

// Clears one node's mark and map entry and leaves its partner alone; unmark_pair handles both
// sides. An offset in the port record may remain, and store_partner sets it again with the next
// pairing.
void CDB_RE_ROUTING_EDIT::unmark(CDB_RE_ROUTING& r, int id)
{
    if (id >= 0 && static_cast<std::size_t>(id) < r.m_tepi_marks.size()) set_mark(r, id, false);
    set_partner(r, id, nullptr);
}

void CDB_RE_ROUTING_EDIT::unmark_pair(CDB_RE_ROUTING& r, int id)
{
    if (!r.is_tepi_node(id)) return;
    // Read before the mark is cleared, since unmark also removes the map entry that may hold the
    // answer.
    int partner = r.get_corresponding_tepi_id(id);
    unmark(r, id);
    if (partner != id && r.is_tepi_node(partner) && r.m_forest.is_valid_id(partner)) {
        // Only the pair's own link goes: a partner shared by others keeps it.
        int back = r.get_corresponding_tepi_id(partner);
        // Example: node 8 points to 3, but 3 points to 6. Clearing 8 leaves 3 marked, because its
        // link belongs to 6.
        if (back == id) unmark(r, partner);
    }
}

// Stores the partner in the compact form, a signed distance in the port record, or in the map when
// that cannot serve. The node's payload must be a port index, which mark_pair has checked.
void CDB_RE_ROUTING_EDIT::store_partner(CDB_RE_ROUTING& r, int id, int partner)
{
    int port = r.m_forest.get_payload(id);
    bool shared = false;
    // Several nodes on one record cannot have their own distance in it. Output terminals need no
    // such test, as each has a single root.
    if (CDB_ATOM_ITERM* iterm = r.m_atom_ports.ports[port].iterm) shared = r.get_iterm_mappings(iterm).size() > 1;
    // Node 40 with partner 12 gives -28. A distance of 40000 exceeds 32767 and goes to the map,
    // and the in-map value itself is shut out by the strict comparison, so it cannot be mistaken
    // for a distance.
    long offset = static_cast<long>(partner) - id;
    if (!shared && offset > CDB_RE_ROUTING_PARTNER_IN_MAP && offset <= 32767) {
        set_partner_offset(r, port, static_cast<int16_t>(offset));
        // Removes an older map entry, so a partner is stored in one place.
        set_partner(r, id, nullptr);
    } else {
        set_partner_offset(r, port, CDB_RE_ROUTING_PARTNER_IN_MAP);
        // The record says to look in the map, and the map holds the partner's plain id, not a
        // distance.
        set_partner(r, id, &partner);
    }
}

// Joins the two sides of a pipeline-register site: an input leaf that ends one tree and the output
// root that starts another. All conditions are tested before the first write, so a refused pair
// changes nothing.
void CDB_RE_ROUTING_EDIT::mark_pair(CDB_RE_ROUTING& r, int in_node, int out_node)
{
    check_node(r, in_node);
    check_node(r, out_node);
    const CDB_RE_ROUTING::FOREST& f = r.m_forest;
    if (r.get_iterm(in_node) == nullptr || f.get_first_child(in_node) != -1 || f.get_parent(in_node) == -1)
        INTERNAL_FAIL("tepi input must be an input-port leaf", "HOST");
    if (r.get_oterm(out_node) == nullptr || f.get_parent(out_node) != -1)
        INTERNAL_FAIL("tepi output must be an output-port root", "HOST");
    if (r.is_tepi_node(in_node) || r.is_tepi_node(out_node))
        INTERNAL_FAIL("node is already a tepi node", "HOST");
    // Ids index the marks, so the length must be one more than the larger id: nodes 4 and 9 need
    // 10 places.
    grow_marks(r, static_cast<std::size_t>(std::max(in_node, out_node)) + 1);
    // Each side is stored relative to itself: nodes 4 and 9 get the offsets 5 and -5.
    store_partner(r, in_node, out_node);
    store_partner(r, out_node, in_node);
    set_mark(r, in_node, true);
    set_mark(r, out_node, true);
}

// Takes a node out of the marks, partners and terminal maps. It must run before the forest frees
// the node, because it reads the payload and the partner link.
void CDB_RE_ROUTING_EDIT::forget_node(CDB_RE_ROUTING& r, int id)
{
    unmark_pair(r, id);
    // unmark_pair returns early for an unmarked node, so this call also removes a partner entry
    // such a node may still have.
    unmark(r, id);
    CDB_RE_ROUTING_PAYLOAD p = r.m_forest.get_payload(id);
    // Wires and virtual nodes have negative payloads and belong to no terminal.
    if (p < 0) return;
    const CDB_RE_ROUTING_TERM& term = r.m_atom_ports.ports[p];
    if (term.oterm) {
        auto it = r.m_oterm_map.find(term.oterm);
        // The entry goes only if it names this node, so a root registered under another id is
        // kept.
        if (it != r.m_oterm_map.end() && it->second == id) erase_oterm_root(r, term.oterm);
    } else if (term.iterm) {
        auto it = r.m_iterm_map.find(term.iterm);
        if (it == r.m_iterm_map.end()) return;
        CDB_RE_ROUTING::ITERM_LIST kept;
        for (int n : it->second)
            if (n != id) kept.push_back(n);
        // An empty list is stored as no entry at all; sink depends on that when it reads the first
        // node of a list.
        set_iterm_list(r, term.iterm, kept.empty() ? nullptr : &kept);
    }
}

// Erases a node with everything below it. A partner outside the subtree loses its mark as well, so
// no marked node is left pointing at a freed id.
void CDB_RE_ROUTING_EDIT::erase_subtree(CDB_RE_ROUTING& r, int id)
{
    check_node(r, id);
    const std::vector<int> ids = subtree_ids(r.m_forest, id);
    // All nodes leave the tables while the forest is still whole. These notes come before the
    // revival note, so the undo brings the nodes back first and then their entries.
    for (int n : ids) forget_node(r, n);
    if (CDB_RE_ROUTING_UNDO* u = recorder(r)) {
        // The order the forest frees them in: each node after its children,
        // children left to right.
        CDB_RE_ROUTING_UNDO::SUBTREE t;
        t.parent = r.m_forest.get_parent(id);
        t.next = r.m_forest.get_next_sibling(id);
        t.nodes.reserve(ids.size());
        const CDB_RE_ROUTING::FOREST& f = r.m_forest;
        // Walks children before parents without a stack. If 5 has children 6 and 7, and 6 has
        // child 8, the order is 8, 6, 7, 5. The stored order must match the forest's freeing
        // order, or the ids would come back on the wrong nodes.
        int n = f.get_leftmost_leaf(id);
        for (;;) {
            t.nodes.push_back(CDB_RE_ROUTING_UNDO::NODE{n, f.get_parent(n), f.get_payload(n)});
            if (n == id) break;
            const int next = f.get_next_sibling(n);
            n = next != -1 ? f.get_leftmost_leaf(next) : f.get_parent(n);
        }
        CDB_RE_ROUTING_UNDO::NOTE note{CDB_RE_ROUTING_UNDO::REVIVE};
        // The position the subtree takes in the next line: the first one stored gets 0.
        note.extra = u->subtrees.size();
        u->subtrees.push_back(std::move(t));
        u->notes.push_back(note);
    }
    r.m_forest.erase(id);
}

// Erases a subtree and then the branch that led only to it, and tells whether a wire went. In
// source, w1, w2, sink, erasing the sink takes w2 and w1 too, leaves the source and returns true.
bool CDB_RE_ROUTING_EDIT::erase_and_prune(CDB_RE_ROUTING& r, int id)
{
    bool wires = false, ports = false;
    // Kinds and parent are read before the erasure, after which the id is no longer valid.
    subtree_kinds(r, id, wires, ports);
    int parent = r.m_forest.get_parent(id);
    erase_subtree(r, id);
    // Wires and virtual nodes that now lead nowhere go too; a root, a port
    // node or a node with other children stays.
    while (parent != -1 && r.m_forest.get_first_child(parent) == -1 && r.m_forest.get_parent(parent) != -1 &&
           r.m_forest.get_payload(parent) < 0) {
        // The next parent up is fetched before this one is freed.
        int up = r.m_forest.get_parent(parent);
        // A pruned virtual node does not count as a wire, so the result stays false if just such
        // nodes went.
        wires = wires || cdb_re_routing_is_routing_element(r.m_forest.get_payload(parent));
        erase_subtree(r, parent);
        parent = up;
    }
    return wires;
}

// Sets the flags to true and never to false, so the caller must start them at false and may add up
// several subtrees.
void CDB_RE_ROUTING_EDIT::subtree_kinds(const CDB_RE_ROUTING& r, int id, bool& wires, bool& ports)
{
    for (int n : subtree_ids(r.m_forest, id)) {
        CDB_RE_ROUTING_PAYLOAD p = r.m_forest.get_payload(n);
        if (cdb_re_routing_is_routing_element(p)) wires = true;
        if (cdb_re_routing_is_atom_port(p)) ports = true;
    }
}

// ---------------------------------------------------------------------------
// Public operations.

std::pair<int, bool> CDB_RE_ROUTING::insert_source(CDB_ATOM_OTERM* oterm)
{
    // A terminal already in the forest is answered before a record opens. A null terminal passes
    // on to the edit step, which refuses it.
    if (oterm && get_oterm_mapping(oterm) != -1) return {get_oterm_mapping(oterm), false};
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    return CDB_RE_ROUTING_EDIT::source(*this, oterm);
}

// Makes a root that stands for no terminal, so it appears in no map and is known by its id alone.
int CDB_RE_ROUTING::insert_virtual_source()
{
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    return CDB_RE_ROUTING_EDIT::new_node(*this, -1, CDB_RE_ROUTING_VIRTUAL);
}

int CDB_RE_ROUTING::insert_sink(int parent, CDB_ATOM_ITERM* iterm)
{
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    return CDB_RE_ROUTING_EDIT::sink(*this, parent, iterm);
}

int CDB_RE_ROUTING::insert_virtual_sink(int parent)
{
    // new_node takes -1 as a request for a root, so the parent is tested here first; a sink must
    // hang below something.
    CDB_RE_ROUTING_EDIT::check_node(*this, parent);
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    return CDB_RE_ROUTING_EDIT::new_node(*this, parent, CDB_RE_ROUTING_VIRTUAL);
}

int CDB_RE_ROUTING::insert_wire_as_parent(int node, uint32_t index)
{
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    return CDB_RE_ROUTING_EDIT::wire_as_parent(*this, node, index);
}

int CDB_RE_ROUTING::append_child(int parent, uint32_t index)
{
    // Both arguments are tested before the record opens; a parent of -1 would otherwise make a
    // wire root.
    CDB_RE_ROUTING_EDIT::check_node(*this, parent);
    CDB_RE_ROUTING_EDIT::check_index(index);
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    return CDB_RE_ROUTING_EDIT::new_node(*this, parent, cdb_re_routing_payload_of(index));
}

// Erases the subtree and nothing above it; wires left without a child stay, unlike with
// erase_and_prune.
void CDB_RE_ROUTING::erase(int id)
{
    CDB_RE_ROUTING_EDIT::check_node(*this, id);
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    CDB_RE_ROUTING_EDIT::erase_subtree(*this, id);
}

void CDB_RE_ROUTING::clear()
{
    HOST::journal("CDB_RE_ROUTING::clear", m_forest.get_num_nodes());
    // Uses a whole copy because the lines below empty the members directly and leave no notes. It
    // must be opened before the first of them.
    CDB_RE_ROUTING_EDIT::RECORD record(*this, true);
    m_forest.clear();
    m_atom_ports.port_info.clear();
    m_atom_ports.ports.clear();
    m_oterm_map.clear(false, false);
    m_iterm_map.clear(false, false);
    m_strings.clear();
    for (NETWORK& f : m_further_forests) f.clear();
    m_flag = false;
    m_tepi_marks.clear();
    m_tepi_partners.clear();
    m_further_set.clear(false, false);
    // Grows even though everything else is reset, so a result computed before the clearing can be
    // recognised as stale. The attached netlist is not touched either.
    ++m_modification_count;
}

void CDB_RE_ROUTING::attach_atom_netlist(CDB_ATOM_NETLIST* netlist)
{
    HOST::journal("CDB_RE_ROUTING::attach_atom_netlist", netlist ? "netlist" : "null");
    // Just stores the pointer: no undo note is made, the modification count stays, and terminals
    // already in the forest are not looked up again.
    m_atom_netlist = netlist;
}

void CDB_RE_ROUTING::set_tepi_partners(int in_node, int out_node)
{
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    CDB_RE_ROUTING_EDIT::mark_pair(*this, in_node, out_node);
}

void CDB_RE_ROUTING::clear_tepi_partners(int node)
{
    CDB_RE_ROUTING_EDIT::check_node(*this, node);
    // Clearing an unpaired node is allowed and does nothing.
    if (!is_tepi_node(node)) return;
    CDB_RE_ROUTING_EDIT::RECORD record(*this);
    CDB_RE_ROUTING_EDIT::unmark_pair(*this, node);
}

const DYGR_ROUTE_INFO* CDB_RE_ROUTING::get_dygr_route_info() const
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Null without a current device or die; describe then prints wires by number instead of by
    // name.
    if (device == nullptr || device->get_die_info() == nullptr) return nullptr;
    return device->get_die_info()->get_route_info();
}

// Copies the trees of another routing into this one. Terminals are found again in this netlist
// through id_map, wires keep their payload, and pairs are joined in a second pass once all nodes
// have their new ids.
void CDB_RE_ROUTING::merge_partition(const CDB_RE_ROUTING& other, const std::function<unsigned(unsigned)>& id_map)
{
    HOST::journal("CDB_RE_ROUTING::merge_partition", other.get_num_nodes());
    if (&other == this) INTERNAL_FAIL("&other != this", "HOST");
    if (other.m_forest.empty()) return;
    // Ports can be resolved only against a netlist; a routing of wires and virtual nodes alone
    // merges without one.
    if (!other.m_atom_ports.port_info.empty() && m_atom_netlist == nullptr)
        INTERNAL_FAIL("m_atom_netlist", "HOST");
    // A snapshot covers the whole merge, so the edit steps called below run without notes and one
    // undo restores the state before it.
    CDB_RE_ROUTING_EDIT::RECORD record(*this, true);

    // Atoms by id from both walks, built once so that each port costs one lookup. Where both walks
    // give the same id, the entry of the second stays.
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> atoms;
    if (m_atom_netlist) {
        for (CDB_ATOM_NODE* a : m_atom_netlist->nodes(CDB_TRAVERSE::LOCAL)) atoms[a->get_id()] = a;
        for (CDB_ATOM_NODE* a : m_atom_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) atoms[a->get_id()] = a;
    }
    auto atom_of = [&](int port) {
        // The record holds an id of the other netlist; id_map gives the one used here. If it maps
        // 5 to 105, atom 105 is looked up.
        unsigned id = id_map(other.m_atom_ports.port_info[port].node);
        auto it = atoms.find(id);
        if (it == atoms.end())
            INTERNAL_FAIL("merged routing names an atom the netlist lacks", "HOST");
        return it->second;
    };

    std::unordered_map<int, int> copied; // other's id -> this id
    for (int root = other.m_forest.get_first_root(); root != -1; root = other.m_forest.get_next_sibling(root)) {
        std::vector<std::pair<int, int>> todo{{root, -1}}; // (other node, parent here)
        while (!todo.empty()) {
            std::pair<int, int> item = todo.back();
            todo.pop_back();
            int n = item.first;
            CDB_RE_ROUTING_PAYLOAD p = other.m_forest.get_payload(n);
            int here;
            // A negative payload refers to no table and can be taken over as it is. A port payload
            // is an index into the other routing's tables and would mean a different port here.
            if (p < 0) {
                here = CDB_RE_ROUTING_EDIT::new_node(*this, item.second, p);
            } else if (const CDB_ATOM_OTERM* o = other.m_atom_ports.ports[p].oterm) {
                CDB_ATOM_OTERM* mine = atom_of(p)->get_output_term_by_type(o->get_port_type(), o->get_port_index());
                if (mine == nullptr)
                    INTERNAL_FAIL("merged routing names a missing output port", "HOST");
                // An output port starts a tree, so one met below another node cannot be placed.
                if (item.second != -1)
                    INTERNAL_FAIL("an output port below a root", "HOST");
                // If this routing already has a root for the terminal, that root is returned and
                // the copied children are added below it, next to those it has.
                here = CDB_RE_ROUTING_EDIT::source(*this, mine).first;
            } else {
                const CDB_ATOM_ITERM* i = other.m_atom_ports.ports[p].iterm;
                CDB_ATOM_ITERM* mine = atom_of(p)->get_input_term_by_type(i->get_port_type(), i->get_port_index());
                // An input port needs a parent, as sink makes leaves below an existing node.
                if (mine == nullptr || item.second == -1)
                    INTERNAL_FAIL("merged routing names a missing input port", "HOST");
                here = CDB_RE_ROUTING_EDIT::sink(*this, item.second, mine);
            }
            copied[n] = here;
            // Pushed from the last child back, so children are created left to right and keep
            // their order.
            for (int c = other.m_forest.get_last_child(n); c != -1; c = other.m_forest.get_prev_sibling(c))
                todo.emplace_back(c, here);
        }
    }
    // Pipeline-register sites whose both nodes came over.
    for (int n = 0; n < other.m_forest.get_num_node_slots(); ++n) {
        // Taking just the input side makes each pair come up once, not once from either end.
        if (other.m_forest.is_free_slot(n) || !other.is_tepi_node(n) || other.get_iterm(n) == nullptr) continue;
        int partner = other.get_corresponding_tepi_id(n);
        auto a = copied.find(n);
        auto b = copied.find(partner);
        // These tests keep mark_pair from stopping the merge: it refuses nodes that are already
        // paired and an output that is not a root.
        if (a != copied.end() && b != copied.end() && !is_tepi_node(a->second) && !is_tepi_node(b->second) &&
            m_forest.get_parent(b->second) == -1)
            CDB_RE_ROUTING_EDIT::mark_pair(*this, a->second, b->second);
    }
    ++m_modification_count;
}

// ---------------------------------------------------------------------------
// Dump: one line per node, indented by depth.

namespace {

// Writes one node without its line end, so the caller can add the partner. The three kinds of
// payload are told apart first, as only a port payload may index the port table.
void describe(const CDB_RE_ROUTING& r, int id, std::ostream& out)
{
    CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
    out << '#' << id << ' ';
    if (cdb_re_routing_is_virtual(p)) {
        out << "virtual";
    } else if (cdb_re_routing_is_routing_element(p)) {
        uint32_t gid = cdb_re_routing_gid(p);
        const DYGR_ROUTE_INFO* info = r.get_dygr_route_info();
        std::string name = info ? info->get_gid_name(gid) : std::string();
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", gid);
        // Falls back to eight hex digits when no route information or no name is there; an element
        // 0x2a prints as 0x0000002a.
        out << "wire " << (name.empty() ? std::string(hex) : name);
    } else {
        // From the port record and the netlist, never through the stored
        // terminal pointer, so a dump still works after an atom went away.
        const CDB_RE_ROUTING_PORT_INFO& info = r.get_atom_ports().port_info[p];
        // May be null, when no netlist is attached or the atom is gone; the line then gives the
        // atom's number.
        const CDB_ATOM_NODE* atom = r.get_atom_netlist() ? r.get_atom_netlist()->get_atom_by_id(info.node) : nullptr;
        out << (r.get_atom_ports().is_input_atom_port(p) ? "iterm " : "oterm ");
        if (atom)
            out << atom->get_string_hpath();
        else
            out << "atom " << info.node;
        out << ' ' << YSYM(info.type).cname() << '[' << info.index << ']';
    }
}

// Shared by both views: the caller supplies the roots and the first-child and next-sibling steps,
// so the same loop prints the raw forest or the one with tepi nodes skipped.
template <class FIRST, class NEXT, class ROOTS>
void dump_trees(const CDB_RE_ROUTING& r, std::ostream& out, const char* view, ROOTS roots, FIRST first, NEXT next,
                bool show_marks)
{
    out << "routing (" << view << "): " << r.get_num_nodes() << " nodes, changes " << r.get_modification_count()
        << '\n';
    // One limit for all trees together: with 10 slots at most 11 node lines come out, so a parent
    // chain that loops back cannot make the dump run on without end.
    long budget = static_cast<long>(r.get_num_node_slots()) + 1;
    for (int root : roots) {
        std::vector<std::pair<int, int>> todo{{root, 0}};
        while (!todo.empty() && budget-- > 0) {
            std::pair<int, int> item = todo.back();
            todo.pop_back();
            // Two spaces per level, so a node at depth 3 starts after 6.
            out << std::string(2 * static_cast<std::size_t>(item.second), ' ');
            describe(r, item.first, out);
            if (show_marks && r.is_tepi_node(item.first))
                out << " tepi partner #" << r.get_corresponding_tepi_id(item.first);
            out << '\n';
            std::vector<int> kids;
            // The view offers only forward steps, so the children are gathered first and then
            // pushed in reverse to print left to right.
            for (int c = first(item.first); c != -1; c = next(c)) kids.push_back(c);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.emplace_back(*it, item.second + 1);
        }
    }
}

} // namespace

void CDB_RE_ROUTING::debug_dump(std::ostream& out, CDB_RE_ROUTING_TEPI_SKIP tag) const
{
    HOST::journal("CDB_RE_ROUTING::debug_dump", "tepi_skip");
    dump_trees(
        *this, out, "tepi skip", root_ids<CDB_RE_ROUTING_TEPI_SKIP>(),
        [&](int id) { return get_first_child(id, tag); }, [&](int id) { return get_next_sibling(id, tag); }, false);
}

void CDB_RE_ROUTING::debug_dump(std::ostream& out) const
{
    HOST::journal("CDB_RE_ROUTING::debug_dump", "raw");
    dump_trees(
        *this, out, "raw", root_ids(), [&](int id) { return get_first_child(id); },
        [&](int id) { return get_next_sibling(id); }, true);
}
