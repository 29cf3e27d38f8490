#pragma once
// The host's edit steps on a routing forest, shared by the routing's own
// operations and by the modifier. Each step keeps the terminal maps, tepi
// marks and partners consistent with the forest.
//
// Undo. Every public operation opens a RECORD for its routing; while the
// undo log records, each step below notes the exact inverse of each write
// it makes (node slots, links, payloads, map entries, marks, port
// records), and the finished record goes to the log as one inverse of the
// whole operation. Undoing it puts every slot, link and free-list entry
// back, so node ids stay what they were. The few operations that rewrite
// the routing wholesale (clear, merge) record a snapshot instead.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include "cdb_re_routing_sys.h"

struct CDB_RE_ROUTING_UNDO;

struct CDB_RE_ROUTING_EDIT {
    // The recording of one public operation on r; nested records of the
    // same routing join the outer one. With `snapshot`, the whole routing
    // is copied instead and the steps record nothing.
    class RECORD {
    public:
        explicit RECORD(CDB_RE_ROUTING& r, bool snapshot = false);
        ~RECORD();
        RECORD(const RECORD&) = delete;
        RECORD& operator=(const RECORD&) = delete;

    private:
        bool m_outer = false;
    };

    // Internal error unless id is a live node.
    static void check_node(const CDB_RE_ROUTING& r, int id);
    // Internal error for the index form that would read as virtual.
    static void check_index(uint32_t index);

    static int add_port(CDB_RE_ROUTING& r, CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm);
    // A new unmarked node as the last child of parent (-1: last root).
    static int new_node(CDB_RE_ROUTING& r, int parent, CDB_RE_ROUTING_PAYLOAD payload);
    static std::pair<int, bool> source(CDB_RE_ROUTING& r, CDB_ATOM_OTERM* oterm);
    static int sink(CDB_RE_ROUTING& r, int parent, CDB_ATOM_ITERM* iterm);
    static int wire_as_parent(CDB_RE_ROUTING& r, int node, uint32_t index);

    static void unmark(CDB_RE_ROUTING& r, int id);
    // Unmarks a tepi node and, when it points back, its partner.
    static void unmark_pair(CDB_RE_ROUTING& r, int id);
    static void store_partner(CDB_RE_ROUTING& r, int id, int partner);
    static void mark_pair(CDB_RE_ROUTING& r, int in_node, int out_node);

    // Drops a node from the maps and marks (before it is freed).
    static void forget_node(CDB_RE_ROUTING& r, int id);
    static void erase_subtree(CDB_RE_ROUTING& r, int id);
    // Erases id's subtree, then the wires and virtual nodes above it that
    // are left without children; true when a routing element went.
    static bool erase_and_prune(CDB_RE_ROUTING& r, int id);
    // Whether the subtree under id holds routing elements, atom ports.
    static void subtree_kinds(const CDB_RE_ROUTING& r, int id, bool& wires, bool& ports);

    // Recorded writes of the forest: unlinking a linked node, and linking
    // an unlinked one before a sibling or as a parent's last child.
    static void unlink(CDB_RE_ROUTING& r, int id);
    static void link_before(CDB_RE_ROUTING& r, int sibling, int id);
    static void link_as_last_child(CDB_RE_ROUTING& r, int parent, int id);

    static YTL::DENSE_HASH<int, int>& partners(CDB_RE_ROUTING& r) { return r.m_tepi_partners; }

private:
    // Runs one operation's inverse.
    static void undo(CDB_RE_ROUTING& r, const CDB_RE_ROUTING_UNDO& u);
    // Recorded writes of the maps, marks and port records.
    static void set_oterm_root(CDB_RE_ROUTING& r, const CDB_ATOM_OTERM* oterm, int root);
    static void erase_oterm_root(CDB_RE_ROUTING& r, const CDB_ATOM_OTERM* oterm);
    static void set_iterm_list(CDB_RE_ROUTING& r, const CDB_ATOM_ITERM* iterm, const CDB_RE_ROUTING::ITERM_LIST* list);
    static void set_mark(CDB_RE_ROUTING& r, int id, bool mark);
    static void grow_marks(CDB_RE_ROUTING& r, std::size_t size);
    static void set_partner(CDB_RE_ROUTING& r, int id, const int* partner);
    static void set_partner_offset(CDB_RE_ROUTING& r, int port, int16_t offset);
};
