// The host's operations of the routing modifier: opening and closing an
// edit, erasures and the pipeline-register merge and split.
#include "cdb/cdb_re_routing_edit.h"
#include "gen/host_journal.h"

// Carries out edits on a routing and keeps two flags, one for changed wires and one for changed
// ports, which are journalled on destruction. An operation makes its checks first, then raises the
// modification count and opens a RECORD so that undo takes it back in one go, and only then
// changes the forest through CDB_RE_ROUTING_EDIT. Split and merge are counterparts: split cuts a
// tree at a pipeline register into two trees joined by a tepi pair, and merge joins such a pair
// into one tree again.
CDB_RE_ROUTING_MODIFIER::CDB_RE_ROUTING_MODIFIER(CDB_RE_ROUTING& routing, const char* name)
    : m_routing(&routing), m_routing_changed(false), m_ports_changed(false)
{
    HOST::journal("CDB_RE_ROUTING_MODIFIER::open", name ? name : "");
}

CDB_RE_ROUTING_MODIFIER::CDB_RE_ROUTING_MODIFIER(CDB_RE_ROUTING* routing, const char* name)
    : m_routing(routing), m_routing_changed(false), m_ports_changed(false)
{
    if (routing == nullptr) INTERNAL_FAIL("routing", "HOST");
    HOST::journal("CDB_RE_ROUTING_MODIFIER::open", name ? name : "");
}

CDB_RE_ROUTING_MODIFIER::~CDB_RE_ROUTING_MODIFIER()
{
    HOST::journal("CDB_RE_ROUTING_MODIFIER::close", m_routing_changed, m_ports_changed);
}

void CDB_RE_ROUTING_MODIFIER::erase(int id)
{
    CDB_RE_ROUTING_EDIT::check_node(*m_routing, id);
    bool wires = false, ports = false;
    // The kinds are gathered before the erasure, since the payloads disappear with the nodes.
    CDB_RE_ROUTING_EDIT::subtree_kinds(*m_routing, id, wires, ports);
    if (wires) m_routing_changed = true;
    // A subtree holding neither wires nor ports still has to count as a change, so it is booked as
    // a port change.
    if (ports || !wires) m_ports_changed = true;
    m_routing->increment_modification_count();
    CDB_RE_ROUTING_EDIT::RECORD record(*m_routing);
    CDB_RE_ROUTING_EDIT::erase_subtree(*m_routing, id);
}

void CDB_RE_ROUTING_MODIFIER::erase_leaf(int leaf)
{
    CDB_RE_ROUTING_EDIT::check_node(*m_routing, leaf);
    if (m_routing->get_first_child(leaf) != -1)
        INTERNAL_FAIL("erase_leaf: the node has children", "HOST");
    if (!cdb_re_routing_is_routing_element(m_routing->get_payload(leaf))) m_ports_changed = true;
    m_routing->increment_modification_count();
    CDB_RE_ROUTING_EDIT::RECORD record(*m_routing);
    // Pruning can remove wires above a port leaf, so the result decides the flag. A sink that is
    // the only child of a wire takes the wire with it; if the wire has a second branch, only the
    // sink goes.
    if (CDB_RE_ROUTING_EDIT::erase_and_prune(*m_routing, leaf)) m_routing_changed = true;
}

void CDB_RE_ROUTING_MODIFIER::erase(const CDB_ATOM_OTERM* oterm)
{
    int root = m_routing->get_oterm_mapping(oterm);
    if (root == -1) return;
    erase(root);
}

void CDB_RE_ROUTING_MODIFIER::erase(const CDB_ATOM_ITERM* iterm)
{
    // An unrouted port returns before the flags and the modification count are touched.
    if (m_routing->get_iterm_mappings(iterm).empty()) return;
    m_ports_changed = true;
    m_routing->increment_modification_count();
    CDB_RE_ROUTING_EDIT::RECORD record(*m_routing);
    // Copied: every erasure rewrites the terminal's list.
    std::vector<int> nodes(m_routing->get_iterm_mappings(iterm).begin(), m_routing->get_iterm_mappings(iterm).end());
    for (int n : nodes) {
        // A listed node may have gone already, inside the subtree of one erased earlier in this
        // loop.
        if (!m_routing->is_valid_id(n)) continue;
        if (CDB_RE_ROUTING_EDIT::erase_and_prune(*m_routing, n)) m_routing_changed = true;
    }
}

void CDB_RE_ROUTING_MODIFIER::erase(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr) INTERNAL_FAIL("atom", "HOST");
    HOST::journal("CDB_RE_ROUTING_MODIFIER::erase_atom", atom->get_id());
    // No RECORD is opened here, so each routed port is an undo step of its own unless the caller
    // holds one open. Sinks of this atom inside its own output trees go in this pass, and the
    // input pass then no longer finds them.
    for (CDB_ATOM_OTERM* o : atom->coterms()) erase(o);
    for (CDB_ATOM_ITERM* i : atom->citerms()) erase(i);
}

void CDB_RE_ROUTING_MODIFIER::merge_at_routing_register(const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* oterm)
{
    CDB_RE_ROUTING& r = *m_routing;
    HOST::journal("CDB_RE_ROUTING_MODIFIER::merge_at_routing_register",
                  iterm ? iterm->get_my_node()->get_id() : 0u, oterm ? oterm->get_my_node()->get_id() : 0u);
    int out = r.get_oterm_mapping(oterm);
    if (out == -1 || !r.is_tepi_node(out))
        INTERNAL_FAIL("the output port is no routing register", "HOST");
    int in = r.get_corresponding_tepi_id(out);
    if (r.get_iterm(in) != iterm)
        INTERNAL_FAIL("the input port is not the routing register's input", "HOST");
    m_routing_changed = true;
    m_ports_changed = true;
    r.increment_modification_count();
    CDB_RE_ROUTING_EDIT::RECORD record(r);
    // The output's children take the input's place, in order, as the skip
    // view already showed them.
    while (r.get_first_child(out) != -1) {
        int c = r.get_first_child(out);
        CDB_RE_ROUTING_EDIT::unlink(r, c);
        // The input leaf is the fixed anchor: with siblings a, in, b and output children x, y, the
        // list becomes a, x, in, b and then a, x, y, in, b. It can therefore be erased only after
        // the loop.
        CDB_RE_ROUTING_EDIT::link_before(r, in, c);
    }
    // The pair is unmarked while both nodes are still live.
    CDB_RE_ROUTING_EDIT::unmark_pair(r, out);
    CDB_RE_ROUTING_EDIT::erase_subtree(r, in);
    // The loop has emptied this root, so erasing its subtree removes just the one node and none of
    // the moved branches.
    CDB_RE_ROUTING_EDIT::erase_subtree(r, out);
}

std::pair<int, int> CDB_RE_ROUTING_MODIFIER::split_at_routing_register(int node, CDB_ATOM_ITERM* iterm,
                                                                      CDB_ATOM_OTERM* oterm)
{
    CDB_RE_ROUTING& r = *m_routing;
    CDB_RE_ROUTING_EDIT::check_node(r, node);
    HOST::journal("CDB_RE_ROUTING_MODIFIER::split_at_routing_register", node,
                  iterm ? iterm->get_my_node()->get_id() : 0u, oterm ? oterm->get_my_node()->get_id() : 0u);
    if (oterm == nullptr || r.get_oterm_mapping(oterm) != -1)
        INTERNAL_FAIL("the register output is routed already", "HOST");
    if (r.is_tepi_node(node))
        INTERNAL_FAIL("a routing register at a tepi node", "HOST");
    m_routing_changed = true;
    m_ports_changed = true;
    r.increment_modification_count();
    CDB_RE_ROUTING_EDIT::RECORD record(r);
    // The check above found no mapping for this port, so the root is new and starts without
    // children.
    int out = CDB_RE_ROUTING_EDIT::source(r, oterm).first;
    while (r.get_first_child(node) != -1) {
        int c = r.get_first_child(node);
        CDB_RE_ROUTING_EDIT::unlink(r, c);
        // Taking the first child and appending it last keeps the order: a, b, c under node arrive
        // as a, b, c under out.
        CDB_RE_ROUTING_EDIT::link_as_last_child(r, out, c);
    }
    // The sink is added after the move, or the loop would have carried it over to the new tree as
    // well. It ends up as node's only child.
    int in = CDB_RE_ROUTING_EDIT::sink(r, node, iterm);
    CDB_RE_ROUTING_EDIT::mark_pair(r, in, out);
    return {in, out};
}
