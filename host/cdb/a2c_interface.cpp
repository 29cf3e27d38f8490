// Atom-to-cluster metadata, stored with the atoms.
#include <algorithm>
#include <fstream>
#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "gen/host_journal.h"

namespace {
// The single shared instance, null until get_or_create_instance; the static forget functions do
// nothing while it is null.
A2C_INTERFACE* s_instance = nullptr;
uint32_t term_key(const CDB_ATOM_ITERM* t) { return t->get_slot(); }
// Inputs and outputs share one mapping table per atom, so the top bit marks an output: input slot
// 3 has key 3, output slot 3 has key 0x80000003. debug_dump splits the key the same way.
uint32_t term_key(const CDB_ATOM_OTERM* t) { return 0x80000000u | t->get_slot(); }
} // namespace

A2C_INTERFACE* A2C_INTERFACE::get_instance() { return s_instance; }
A2C_INTERFACE* A2C_INTERFACE::get_or_create_instance()
{
    if (!s_instance) s_instance = new A2C_INTERFACE();
    return s_instance;
}
// Harmless when no instance exists. References obtained from get_cluster_of_atoms point into the
// instance and die with it, except the shared empty cluster.
void A2C_INTERFACE::destroy_instance()
{
    delete s_instance;
    s_instance = nullptr;
}

// An index out of range, negative included, gives a shared empty cluster, so callers can iterate
// the result without a check.
const A2C_INTERFACE::CLUSTER& A2C_INTERFACE::get_cluster_of_atoms(int i) const
{
    static const CLUSTER none;
    return i >= 0 && i < get_num_clusters() ? m_clusters[static_cast<std::size_t>(i)] : none;
}

void A2C_INTERFACE::set_clusters(std::vector<CLUSTER> clusters)
{
    HOST::journal("A2C_INTERFACE::set_clusters", clusters.size());
    m_clusters = std::move(clusters);
}

// Reads each atom's parent netlist, so it must run while the stored atoms are still alive;
// forget_atom has no such need. Null entries go too. Clusters left empty are erased, which shifts
// the indices of those after them.
void A2C_INTERFACE::forget_netlist(const CDB_ATOM_NETLIST* netlist)
{
    if (!s_instance || !netlist) return;
    std::vector<CLUSTER>& clusters = s_instance->m_clusters;
    for (CLUSTER& c : clusters)
        c.erase(std::remove_if(c.begin(), c.end(),
                               [netlist](const std::pair<CDB_ATOM_NODE*, int>& e) {
                                   return !e.first || e.first->get_parent_netlist() == netlist;
                               }),
                c.end());
    clusters.erase(std::remove_if(clusters.begin(), clusters.end(), [](const CLUSTER& c) { return c.empty(); }),
                   clusters.end());
}

void A2C_INTERFACE::forget_atom(const CDB_ATOM_NODE* atom)
{
    if (!s_instance || s_instance->m_clusters.empty() || !atom) return;
    std::vector<CLUSTER>& clusters = s_instance->m_clusters;
    // Compares pointers only: a stored atom may be freed already.
    for (CLUSTER& c : clusters)
        c.erase(std::remove_if(c.begin(), c.end(), [atom](const std::pair<CDB_ATOM_NODE*, int>& e) { return e.first == atom; }),
                c.end());
    clusters.erase(std::remove_if(clusters.begin(), clusters.end(), [](const CLUSTER& c) { return c.empty(); }),
                   clusters.end());
}

// A null YSYM stands for "no value", whether the atom is null or the key is absent.
YSYM A2C_INTERFACE::get_atom_metadata(const CDB_ATOM_NODE* atom, YSYM key) const
{
    if (!atom) return YSYM();
    auto it = atom->get_metadata().find(key);
    return it == atom->get_metadata().end() ? YSYM() : it->second;
}

void A2C_INTERFACE::set_atom_metadata(CDB_ATOM_NODE* atom, YSYM key, YSYM value)
{
    HOST::journal("A2C_INTERFACE::set_atom_metadata", atom->get_id(), key.cname(), value.cname());
    CDB_ATOM_MUTATOR::set_metadata(atom, key, value);
}

// Removal is written as setting a null value, which get_atom_metadata reports just like an absent
// key. Returns false when there was nothing to remove.
bool A2C_INTERFACE::remove_atom_metadata(CDB_ATOM_NODE* atom, YSYM key)
{
    HOST::journal("A2C_INTERFACE::remove_atom_metadata", atom->get_id(), key.cname());
    if (get_atom_metadata(atom, key).is_null()) return false;
    CDB_ATOM_MUTATOR::set_metadata(atom, key, YSYM());
    return true;
}

YSYM A2C_INTERFACE::get_atom_mapping(const CDB_ATOM_ITERM* term) const
{
    auto& m = term->get_my_node()->get_term_mappings();
    auto it = m.find(term_key(term));
    return it == m.end() ? YSYM() : it->second;
}
YSYM A2C_INTERFACE::get_atom_mapping(const CDB_ATOM_OTERM* term) const
{
    auto& m = term->get_my_node()->get_term_mappings();
    auto it = m.find(term_key(term));
    return it == m.end() ? YSYM() : it->second;
}
void A2C_INTERFACE::set_atom_mapping(CDB_ATOM_ITERM* term, YSYM value, bool replace_existing)
{
    HOST::journal("A2C_INTERFACE::set_atom_mapping", term->get_my_node()->get_id(), term->get_slot(), value.cname());
    // Without replace_existing the first mapping wins: a terminal already mapped keeps its value,
    // and the call, though journalled, changes nothing.
    if (!replace_existing && !get_atom_mapping(term).is_null()) return;
    CDB_ATOM_MUTATOR::set_term_mapping(term->get_my_node(), term_key(term), value);
}
void A2C_INTERFACE::set_atom_mapping(CDB_ATOM_OTERM* term, YSYM value, bool replace_existing)
{
    HOST::journal("A2C_INTERFACE::set_atom_mapping", term->get_my_node()->get_id(), term->get_slot(), value.cname());
    if (!replace_existing && !get_atom_mapping(term).is_null()) return;
    CDB_ATOM_MUTATOR::set_term_mapping(term->get_my_node(), term_key(term), value);
}

// Writes one block of lines per atom that has metadata or terminal mappings. Returns false if the
// file cannot be opened.
bool A2C_INTERFACE::debug_dump(const CDB_ATOM_NETLIST& netlist, const std::string& path) const
{
    HOST::journal("A2C_INTERFACE::debug_dump", path);
    std::ofstream out(path);
    if (!out) return false;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (a->get_metadata().empty() && a->get_term_mappings().empty()) continue;
        out << a->get_id() << ' ' << a->get_string_hpath() << '\n';
        for (auto& m : a->get_metadata()) out << "  " << m.first.cname() << " = " << m.second.cname() << '\n';
        for (auto& m : a->get_term_mappings())
            out << "  " << ((m.first & 0x80000000u) ? "out" : "in") << '[' << (m.first & 0x7FFFFFFFu)
                << "] -> " << m.second.cname() << '\n';
    }
    // Also catches a write that failed along the way, since a stream keeps its error state.
    return static_cast<bool>(out);
}
