#pragma once
// The host's edit steps on a routing forest, shared by the routing's own
// operations and by the modifier. Each step keeps the terminal maps, tepi
// marks and partners consistent with the forest; none records undo (the
// public operation that calls them does that once, up front).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include "cdb_re_routing_sys.h"

struct CDB_RE_ROUTING_EDIT {
    // Hands a snapshot of the routing to the active undo log.
    static void record_undo(CDB_RE_ROUTING& r);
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

    static CDB_RE_ROUTING::FOREST& forest(CDB_RE_ROUTING& r) { return r.m_forest; }
    static YTL::DENSE_HASH<int, int>& partners(CDB_RE_ROUTING& r) { return r.m_tepi_partners; }
};
