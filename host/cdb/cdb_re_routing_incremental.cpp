// The routing model's type text and copy, and the incremental routing record.
#include "cdb_re_network_sys.h"
#include "gen/host_journal.h"

// Copies a routing model, and finds the output ports whose routing tree differs after an edit.
// Marking a port stores a copy of its tree as it stands, so the mark has to come before the edit;
// the diff then copies each marked port's tree again and compares the two.
const char* const CDB_ROUTING_MODEL::s_model_type_string = "routing";

YDB_MODEL* CDB_ROUTING_MODEL::clone_model() const
{
    std::vector<std::unique_ptr<NETWORK>> networks;
    // A null network keeps its slot as a null entry, so positions in the copy match those in
    // m_networks.
    for (const NETWORK* n : m_networks) networks.emplace_back(n ? new NETWORK(*n) : nullptr);
    CDB_ROUTING_MODEL* copy = new CDB_ROUTING_MODEL(std::move(networks));
    copy->m_routing = m_routing;
    copy->m_netlist = m_netlist;
    copy->m_ints = m_ints;
    copy->m_bits = m_bits;
    copy->m_nested = m_nested;
    copy->get_header() = get_header();
    return copy;
}

namespace {

// A forest holding a copy of the tree under root (empty for -1).
CDB_RE_ROUTING::FOREST copy_tree(const CDB_RE_ROUTING& routing, int root)
{
    CDB_RE_ROUTING::FOREST copy;
    if (root == -1) return copy;
    YGL::DETAIL::TRUE_FN all;
    const CDB_RE_ROUTING::FOREST& f = routing.get_forest();
    // The range stops at the root's next sibling, which limits the copy to this one tree.
    YGL::DETAIL::copy_subtrees_as_last_children(f, root, f.get_next_sibling(root), copy, -1, all);
    return copy;
}

} // namespace

void CDB_RE_ROUTING_INCREMENTAL_DB::mark_oterm_with_changing_routing(const CDB_ATOM_OTERM* oterm)
{
    HOST::journal("CDB_RE_ROUTING_INCREMENTAL_DB::mark_oterm_with_changing_routing",
                  oterm ? oterm->get_my_node()->get_id() : 0u);
    // A repeated mark keeps the first copy, so the diff still compares with the state before the
    // earliest edit.
    if (oterm == nullptr || m_marked.exists(oterm)) return;
    // The index is taken before the push: the third port marked gets 2, the position its tree
    // takes in m_before.
    m_marked[oterm] = static_cast<int>(m_before.size());
    m_before.push_back(copy_tree(*m_routing, m_routing->get_oterm_mapping(oterm)));
    m_marked_order.push_back(oterm);
}

void CDB_RE_ROUTING_INCREMENTAL_DB::perform_diff()
{
    HOST::journal("CDB_RE_ROUTING_INCREMENTAL_DB::perform_diff", m_marked_order.size());
    m_changed.clear();
    for (const CDB_ATOM_OTERM* oterm : m_marked_order) {
        CDB_RE_ROUTING::FOREST now = copy_tree(*m_routing, m_routing->get_oterm_mapping(oterm));
        if (now != m_before[m_marked.at(oterm)]) m_changed.push_back(oterm);
    }
}
