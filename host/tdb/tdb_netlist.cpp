// Storage of the timing netlist: pages of nodes and edges, the edge lists,
// the term lookups and the corner manager.
#include <fstream>
#include <unordered_map>
#include "gen/host_journal.h"
#include "tdb_netlist_sys.h"

struct TDB_NETLIST::TERM_INDEX {
    std::unordered_map<const CDB_ATOM_ITERM*, int32_t> iterms;
    std::unordered_map<const CDB_ATOM_OTERM*, int32_t> oterms;
};

TDB_NETLIST::TDB_NETLIST() : m_corners(this), m_terms(new TERM_INDEX) {}
TDB_NETLIST::~TDB_NETLIST() = default;

TDB_NODE* TDB_NETLIST::node_slot(int32_t id)
{
    const size_t page = static_cast<size_t>(id) / TDB_PAGE_SIZE;
    while (m_node_pages.size() <= page) m_node_pages.emplace_back(nullptr);
    if (!m_node_pages[page]) m_node_pages[page].reset(new NODE_PAGE());
    return &(*m_node_pages[page])[static_cast<size_t>(id) % TDB_PAGE_SIZE];
}

TDB_EDGE* TDB_NETLIST::edge_slot(int32_t id)
{
    const size_t page = static_cast<size_t>(id) / TDB_PAGE_SIZE;
    while (m_edge_pages.size() <= page) m_edge_pages.emplace_back(nullptr);
    if (!m_edge_pages[page]) m_edge_pages[page].reset(new EDGE_PAGE());
    return &(*m_edge_pages[page])[static_cast<size_t>(id) % TDB_PAGE_SIZE];
}

int32_t TDB_NETLIST::add_node(const TDB_NODE& prototype)
{
    const int32_t id = m_node_count++;
    TDB_NODE* n = node_slot(id);
    *n = prototype;
    n->m_id = id;
    n->m_first_in = -1;
    n->m_first_out = -1;
    n->m_last_out = -1;
    ++m_live_nodes;
    ++m_cookie;
    if (n->m_iterm) m_terms->iterms[n->m_iterm] = id;
    if (n->m_oterm) m_terms->oterms[n->m_oterm] = id;
    return id;
}

int32_t TDB_NETLIST::add_edge(int32_t src, int32_t dst, uint32_t flags)
{
    TDB_NODE* s = get_node(src);
    TDB_NODE* d = get_node(dst);
    if (!s || !d) return -1;
    const int32_t id = m_edge_count++;
    TDB_EDGE* e = edge_slot(id);
    *e = TDB_EDGE();
    e->m_id = id;
    e->m_flags = flags;
    e->m_src = src;
    e->m_dst = dst;
    // Outgoing: appended, so fanouts keep their creation order.
    if (s->m_first_out == -1)
        s->m_first_out = id;
    else
        get_edge(s->m_last_out)->m_next_out = id;
    s->m_last_out = id;
    // Incoming: after the last edge of a rank not above this edge's, so
    // the edges of one kind stay together.
    const int rank = incoming_rank(e->get_kind());
    TDB_EDGE* prev = nullptr;
    for (int32_t x = d->m_first_in; x != -1;) {
        TDB_EDGE* ex = get_edge(x);
        if (incoming_rank(ex->get_kind()) > rank) break;
        prev = ex;
        x = ex->m_next_in;
    }
    if (prev) {
        e->m_next_in = prev->m_next_in;
        prev->m_next_in = id;
    } else {
        e->m_next_in = d->m_first_in;
        d->m_first_in = id;
    }
    ++m_live_edges;
    ++m_cookie;
    return id;
}

bool TDB_NETLIST::delete_edge(int32_t id)
{
    TDB_EDGE* e = get_edge(id);
    if (!e) return false;
    TDB_NODE* s = get_node(e->m_src);
    TDB_NODE* d = get_node(e->m_dst);
    if (s) {
        if (s->m_first_out == id) {
            s->m_first_out = e->m_next_out;
            if (s->m_last_out == id) s->m_last_out = -1;
        } else {
            for (TDB_EDGE* x = get_edge(s->m_first_out); x; x = get_edge(x->m_next_out))
                if (x->m_next_out == id) {
                    x->m_next_out = e->m_next_out;
                    if (s->m_last_out == id) s->m_last_out = x->m_id;
                    break;
                }
        }
    }
    if (d) {
        if (d->m_first_in == id) {
            d->m_first_in = e->m_next_in;
        } else {
            for (TDB_EDGE* x = get_edge(d->m_first_in); x; x = get_edge(x->m_next_in))
                if (x->m_next_in == id) {
                    x->m_next_in = e->m_next_in;
                    break;
                }
        }
    }
    *e = TDB_EDGE();
    --m_live_edges;
    ++m_cookie;
    return true;
}

bool TDB_NETLIST::delete_node(int32_t id)
{
    TDB_NODE* n = get_node(id);
    if (!n) return false;
    while (n->m_first_in != -1) delete_edge(n->m_first_in);
    while (n->m_first_out != -1) delete_edge(n->m_first_out);
    if (n->m_iterm) m_terms->iterms.erase(n->m_iterm);
    if (n->m_oterm) m_terms->oterms.erase(n->m_oterm);
    *n = TDB_NODE();
    --m_live_nodes;
    ++m_cookie;
    return true;
}

bool TDB_NETLIST::set_4_delays(int32_t edge, const int32_t delays[4], int slot)
{
    TDB_EDGE* e = get_edge(edge);
    if (!e) return false;
    if (slot < 0) slot = get_current_slot();
    if (slot >= TDB_MAX_CORNERS) return false;
    for (int i = 0; i < 4; ++i) e->m_delays[slot][i] = delays[i];
    ++m_cookie;
    return true;
}

void TDB_NETLIST::clear()
{
    m_node_pages.clear();
    m_edge_pages.clear();
    m_node_count = m_edge_count = m_live_nodes = m_live_edges = 0;
    m_terms.reset(new TERM_INDEX);
    m_clocks.clear();
    m_io_delays.clear();
    m_warnings.clear();
    ++m_cookie;
}

void TDB_NETLIST::index_terms()
{
    m_terms.reset(new TERM_INDEX);
    for (int32_t id = 0; id < m_node_count; ++id) {
        const TDB_NODE* n = get_node(id);
        if (!n) continue;
        if (n->m_iterm) m_terms->iterms[n->m_iterm] = id;
        if (n->m_oterm) m_terms->oterms[n->m_oterm] = id;
    }
}

TDB_EDGE_ITER TDB_NETLIST::begin_fanin(const TDB_NODE* node) const
{
    if (!node) return TDB_EDGE_ITER();
    if (!node->is_sequential()) return TDB_EDGE_ITER(this, node->m_first_in, TDB_EDGE_KIND_ANY, true);
    // Data edges come first in a sequential node's incoming list.
    const TDB_EDGE* first = get_edge(node->m_first_in);
    if (!first || first->get_kind() != TDB_EDGE_KIND_DATA) return TDB_EDGE_ITER();
    return TDB_EDGE_ITER(this, node->m_first_in, TDB_EDGE_KIND_DATA, true);
}

TDB_EDGE_ITER TDB_NETLIST::begin_clock_edges(const TDB_NODE* node) const
{
    if (!node) return TDB_EDGE_ITER();
    for (const TDB_EDGE* e = get_edge(node->m_first_in); e; e = get_edge(e->m_next_in))
        if (e->get_kind() == TDB_EDGE_KIND_CLOCK) return TDB_EDGE_ITER(this, e->m_id, TDB_EDGE_KIND_CLOCK, true);
    return TDB_EDGE_ITER();
}

const TDB_NODE* TDB_NETLIST::get_tdb_node_from_iterm(const CDB_ATOM_ITERM* iterm) const
{
    auto it = m_terms->iterms.find(iterm);
    return it == m_terms->iterms.end() ? nullptr : get_node(it->second);
}

const TDB_NODE* TDB_NETLIST::get_tdb_node_from_oterm(const CDB_ATOM_OTERM* oterm) const
{
    auto it = m_terms->oterms.find(oterm);
    return it == m_terms->oterms.end() ? nullptr : get_node(it->second);
}

const TDB_EDGE* TDB_NETLIST::get_ic_edge_to_iterm(const CDB_ATOM_ITERM* iterm) const
{
    const TDB_NODE* n = get_tdb_node_from_iterm(iterm);
    if (!n) return nullptr;
    for (const TDB_EDGE* e = get_edge(n->m_first_in); e; e = get_edge(e->m_next_in))
        if (e->is_interconnect()) return e;
    return nullptr;
}

void TDB_NODE::get_string_name(const TDB_NETLIST* netlist, std::string& out, int format) const
{
    (void)netlist;
    out.clear();
    if (m_atom) out = m_atom->get_string_hpath();
    if (out.empty()) out = "atom" + std::to_string(m_atom_id);
    const char* port = m_iterm ? m_iterm->get_wysiwyg_port_name() : m_oterm ? m_oterm->get_wysiwyg_port_name() : nullptr;
    out += "|";
    out += port ? port : "?";
    if ((m_iterm && m_atom && m_atom->get_input_port_width(m_iterm->get_port_type()) > 1) ||
        (m_oterm && m_atom && m_atom->get_output_port_width(m_oterm->get_port_type()) > 1))
        out += "[" + std::to_string(m_port_index) + "]";
    if (format == 1) out += " (node " + std::to_string(m_id) + ")";
}

int32_t TDB_NODE::get_micro_delay(const TDB_NETLIST* netlist, int kind, const TDB_CORNER* corner) const
{
    if (kind == TDB_MICRO_RISE_BORROW_LIMIT || kind == TDB_MICRO_FALL_BORROW_LIMIT) return 0;
    if (kind < TDB_MICRO_CLOCK_TO_OUT || kind > TDB_MICRO_HOLD) return 0;
    const bool want_output = kind == TDB_MICRO_CLOCK_TO_OUT;
    if (want_output != (m_sta_type == 1)) return 0;
    for (TDB_EDGE_ITER it = netlist->begin_clock_edges(this); !it.at_end(); ++it) {
        const TDB_EDGE* e = *it;
        if (!e->is_register_arc()) continue;
        return e->get_delay(netlist, kind != TDB_MICRO_HOLD, TDB_WORST, corner);
    }
    return 0;
}

bool TDB_NETLIST::dump_to_file(const std::string& file_name, bool with_slacks) const
{
    HOST::journal("TDB_NETLIST::dump_to_file", file_name, with_slacks);
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) return false;
    out << "# timing netlist: " << m_live_nodes << " nodes, " << m_live_edges << " edges\n";
    for (const auto& c : m_corners.get_corners()) out << "corner " << c->get_slot() << " " << c->get_model().get_debug_string() << "\n";
    for (const TDB_CLOCK& c : m_clocks) out << "clock " << c.name << " " << c.period_ps << "ps node " << c.source_node << "\n";
    std::string name;
    for (int32_t id = 0; id < m_node_count; ++id) {
        const TDB_NODE* n = get_node(id);
        if (!n) continue;
        n->get_string_name(this, name, 0);
        out << "node " << id << " type " << n->get_sta_type() << " flags 0x" << std::hex << n->m_flags << std::dec << " "
            << name << "\n";
    }
    for (int32_t id = 0; id < m_edge_count; ++id) {
        const TDB_EDGE* e = get_edge(id);
        if (!e) continue;
        out << "edge " << id << " " << e->m_src << " -> " << e->m_dst << " flags 0x" << std::hex << e->m_flags << std::dec;
        for (const auto& c : m_corners.get_corners()) {
            const auto& d = e->m_delays[c->get_slot()];
            out << " [" << d[0] << " " << d[1] << " " << d[2] << " " << d[3] << "]";
        }
        if (with_slacks) out << " slack " << e->m_slack;
        out << "\n";
    }
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------

TDB_TIMING_MODEL TDB_CORNER_MANAGER::get_current_corner() const
{
    HOST::journal("TDB_CORNER_MANAGER::get_current_corner");
    return m_current ? m_current->get_model() : TDB_TIMING_MODEL();
}

bool TDB_CORNER_MANAGER::change_corner(const TDB_TIMING_MODEL& model)
{
    HOST::journal("TDB_CORNER_MANAGER::change_corner", model.get_debug_string());
    TDB_CORNER* c = get_internal_corner(model);
    if (!HOST::verdict("TDB_CORNER_MANAGER::change_corner", c != nullptr)) return false;
    m_current = c;
    return true;
}

TDB_CORNER* TDB_CORNER_MANAGER::get_internal_corner(const TDB_TIMING_MODEL& model) const
{
    for (const auto& c : m_corners)
        if (c->get_model() == model) return c.get();
    return nullptr;
}

TDB_TIMING_MODEL TDB_CORNER_MANAGER::get_model_for_corner(const TDB_CORNER* corner) const
{
    return corner ? corner->get_model() : TDB_TIMING_MODEL();
}

void TDB_CORNER_MANAGER::get_loaded_timing_models(std::vector<TDB_TIMING_MODEL>& out) const
{
    HOST::journal("TDB_CORNER_MANAGER::get_loaded_timing_models");
    out.clear();
    for (const auto& c : m_corners) out.push_back(c->get_model());
}

TDB_CORNER* TDB_CORNER_MANAGER::add_corner(const TDB_TIMING_MODEL& model)
{
    if (TDB_CORNER* c = get_internal_corner(model)) return c;
    bool used[TDB_MAX_CORNERS] = {};
    for (const auto& c : m_corners) used[c->get_slot()] = true;
    int slot = -1;
    for (int i = 0; i < TDB_MAX_CORNERS && slot < 0; ++i)
        if (!used[i]) slot = i;
    if (slot < 0) return nullptr;
    m_corners.emplace_back(new TDB_CORNER(model, slot));
    if (!m_current) m_current = m_corners.back().get();
    return m_corners.back().get();
}

bool TDB_CORNER_MANAGER::erase_corner(const TDB_TIMING_MODEL& model)
{
    HOST::journal("TDB_CORNER_MANAGER::erase_corner", model.get_debug_string());
    for (auto it = m_corners.begin(); it != m_corners.end(); ++it) {
        if ((*it)->get_model() != model) continue;
        const int slot = (*it)->get_slot();
        const bool was_current = it->get() == m_current;
        m_corners.erase(it);
        if (was_current) m_current = m_corners.empty() ? nullptr : m_corners.front().get();
        // The slot's delays go with the corner.
        for (int32_t id = 0; id < m_netlist->get_edge_count(); ++id)
            if (TDB_EDGE* e = m_netlist->get_edge(id)) e->m_delays[slot] = {0, 0, 0, 0};
        return true;
    }
    return false;
}

void TDB_CORNER_MANAGER::clear()
{
    HOST::journal("TDB_CORNER_MANAGER::clear");
    m_corners.clear();
    m_current = nullptr;
}
