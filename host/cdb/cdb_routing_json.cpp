/*
 * Writes a routing forest as JSON and builds one again from that form. Pipeline-register pairs
 * refer to nodes by preorder number, not by node id, so writer and reader have to number the nodes
 * in the same order. One template serves both the streamed and the in-memory output. The reader
 * makes all trees first, filling the table from preorder number to node id, and only then resolves
 * the pairs; malformed input ends in a JSON_VALUE_ERROR.
 */
#include "cdb/cdb_routing_json.h"
#include <algorithm>
#include <cstdint>
#include "cdb/cdb_json_checked.h"
#include "cdb_atom_netlist_sys.h"

namespace HOST {
namespace {
using json = nlohmann::json;

// Input port 0 of type 3 on atom 7 becomes ["i",7,3,0], the four-entry form that
// ROUTING_READER::atom insists on.
template <class OUT>
void write_port(OUT& o, const char* kind, const CDB_ATOM_NODE* atom, int type, uint16_t index)
{
    o.begin_array();
    o.value(kind);
    o.value(atom->get_id());
    o.value(type);
    o.value(index);
    o.end_array();
}

template <class OUT>
void write_payload(OUT& o, const CDB_RE_ROUTING& r, int n, const std::function<bool(const CDB_ATOM_NODE*)>& keep)
{
    const CDB_RE_ROUTING_PAYLOAD p = r.get_payload(n);
    // The virtual test comes first in each branch, so a virtual payload is never taken for a wire
    // or looked up as a port.
    if (!cdb_re_routing_is_virtual(p) && cdb_re_routing_is_routing_element(p)) {
        o.begin_array();
        o.value("w");
        // The marker bit is cleared to write the plain index, which is the form the reader takes.
        o.value(cdb_re_routing_gid(p) & ~CDB_RE_ROUTING_GID_BIT);
        o.end_array();
    } else if (!cdb_re_routing_is_virtual(p) && r.get_oterm(n)) {
        const CDB_ATOM_OTERM* t = r.get_oterm(n);
        write_port(o, "o", t->get_my_node(), static_cast<int>(t->get_port_type()), t->get_port_index());
    } else if (const CDB_ATOM_ITERM* t = cdb_re_routing_is_virtual(p) ? nullptr : r.get_iterm(n);
               t && (!keep || keep(t->get_my_node()))) {
        write_port(o, "i", t->get_my_node(), static_cast<int>(t->get_port_type()), t->get_port_index());
    } else {
        // Virtual nodes and sinks that keep turns down both end here. The entry needs no source or
        // sink marking, because the reader tells them apart by whether the node has a parent.
        o.begin_array();
        o.value("v");
        o.end_array();
    }
}

// Trees in preorder, children in sibling order, each node [payload,
// children]; then the pipeline-register pairs by preorder number. Both
// walks keep their own stack, so a deep tree needs no deep recursion.
template <class OUT>
void write_routing_to(OUT& o, const CDB_RE_ROUTING& r, const std::function<bool(const CDB_ATOM_NODE*)>& keep)
{
    std::vector<int> roots;
    for (int root : r.root_ids()) {
        if (keep && r.get_oterm(root) && !keep(r.get_oterm(root)->get_my_node())) continue;
        if (keep && !r.get_oterm(root)) continue; // a virtual source belongs to no partition
        roots.push_back(root);
    }
    // Sized by slots rather than live nodes, because a node id is the index. An entry left at -1
    // means the node is not written.
    std::vector<int> ordinal(static_cast<std::size_t>(std::max(0, r.get_num_node_slots())), -1);
    std::vector<int> numbered; // node ids in preorder
    std::vector<int> stack;
    for (int root : roots) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            ordinal[static_cast<std::size_t>(n)] = static_cast<int>(numbered.size());
            numbered.push_back(n);
            // Pushed last to first, so the first child is popped next: children 4, 5, 6 go on as
            // 6, 5, 4 and come off as 4, 5, 6.
            for (int c = r.get_last_child(n); c != -1; c = r.get_prev_sibling(c)) stack.push_back(c);
        }
    }
    std::vector<std::pair<int, int>> tepi;
    for (int n : numbered) {
        if (!r.is_tepi_node(n) || r.get_parent(n) == -1) continue; // list each site once, by its input leaf
        const int partner = r.get_corresponding_tepi_id(n);
        // A partner in a tree that keep left out still has ordinal -1; the pair is dropped, as the
        // file has no number for it.
        if (partner >= 0 && static_cast<std::size_t>(partner) < ordinal.size() && ordinal[partner] >= 0)
            tepi.emplace_back(ordinal[static_cast<std::size_t>(n)], ordinal[static_cast<std::size_t>(partner)]);
    }
    std::sort(tepi.begin(), tepi.end());

    o.begin_object();
    o.key("tepi");
    o.begin_array();
    for (const auto& t : tepi) {
        o.begin_array();
        o.value(t.first);
        o.value(t.second);
        o.end_array();
    }
    o.end_array();
    o.key("trees");
    o.begin_array();
    std::vector<int> next; // per open node: its next child to write
    // Leaves two arrays open, the node and its child list. A root P with a single leaf Q comes out
    // as [P,[[Q,[]]]].
    auto open = [&](int n) {
        o.begin_array();
        write_payload(o, r, n, keep);
        o.begin_array();
        next.push_back(r.get_first_child(n));
    };
    for (int root : roots) {
        open(root);
        while (!next.empty()) {
            const int c = next.back();
            if (c == -1) {
                // No child is left: the first call closes the child list, the second the node
                // itself.
                o.end_array();
                o.end_array();
                next.pop_back();
                continue;
            }
            // Advanced before open(), which pushes the child's own entry and so changes what
            // next.back() refers to.
            next.back() = r.get_next_sibling(c);
            open(c);
        }
    }
    o.end_array();
    o.end_object();
}

} // namespace

json routing_to_json(const CDB_RE_ROUTING& r, const std::function<bool(const CDB_ATOM_NODE*)>& keep)
{
    JSON_TREE o;
    write_routing_to(o, r, keep);
    return o.take();
}

void write_routing(JSON_STREAM& o, const CDB_RE_ROUTING& r, const std::function<bool(const CDB_ATOM_NODE*)>& keep)
{
    write_routing_to(o, r, keep);
}

void write_routing(JSON_TREE& o, const CDB_RE_ROUTING& r, const std::function<bool(const CDB_ATOM_NODE*)>& keep)
{
    write_routing_to(o, r, keep);
}

namespace {

using namespace JSON_CHECKED;

const std::string WHERE = "routing";

std::string node_where(size_t ordinal) { return "routing: node " + std::to_string(ordinal); }

} // namespace

CDB_ATOM_NODE* ROUTING_READER::atom(const json& jp)
{
    // The size is checked before anything is read, and node() relies on this when it takes entries
    // 2 and 3 after the call.
    if (jp.size() != 4) bad("malformed port " + excerpt(jp) + " (expected [kind, atom id, port type, port index])");
    // ids grows only once a node is made, so its size is the preorder number of the node being
    // read.
    const std::string where = node_where(ids.size());
    // The range check makes the cast to 32 bits lossless.
    const uint32_t id = static_cast<uint32_t>(whole(jp[1], where, "atom id", 0, 0xFFFFFFFFLL));
    auto it = atoms.find(id);
    if (it == atoms.end()) bad("no atom " + std::to_string(id));
    return it->second;
}

int ROUTING_READER::node(const json& jn, int parent)
{
    // The order of the tests matters: each one makes the next access valid, down to the kind
    // string in jn[0][0].
    if (!jn.is_array() || jn.size() != 2 || !jn[0].is_array() || jn[0].empty() || !jn[0][0].is_string() ||
        !jn[1].is_array())
        bad("malformed node " + excerpt(jn) + " (expected [payload, children])");
    const json& jp = jn[0];
    const std::string where = node_where(ids.size());
    const std::string& kind = jp[0].get_ref<const std::string&>();
    int id = -1;
    if (kind == "v") {
        id = parent == -1 ? r.insert_virtual_source() : r.insert_virtual_sink(parent);
    } else if (kind == "w") {
        if (parent == -1) bad("a routing element as a root");
        if (jp.size() != 2) bad("malformed routing element " + excerpt(jp) + " (expected [\"w\", element])");
        // Index form: bit 31 clear; all ones but that bit is the virtual payload.
        const auto index = static_cast<uint32_t>(whole(jp[1], where, "element", 0, 0x7FFFFFFELL));
        id = r.append_child(parent, index);
    } else if (kind == "o") {
        // Output ports are accepted only as roots, and wires and input ports only below a parent;
        // a virtual node may be either.
        if (parent != -1) bad("an output port below a root");
        CDB_ATOM_NODE* a = atom(jp);
        const auto type = static_cast<DB_OUTPUT_PORT_TYPE>(whole(jp[2], where, "port type", 0, 0xFFFF));
        const auto index = static_cast<uint16_t>(whole(jp[3], where, "port index", 0, 0xFFFF));
        CDB_ATOM_OTERM* t = a->get_output_term_by_type(type, index);
        if (!t) bad("no output port " + excerpt(jp));
        id = r.insert_source(t).first;
    } else if (kind == "i") {
        if (parent == -1) bad("an input port as a root");
        CDB_ATOM_NODE* a = atom(jp);
        const auto type = static_cast<DB_INPUT_PORT_TYPE>(whole(jp[2], where, "port type", 0, 0xFFFF));
        const auto index = static_cast<uint16_t>(whole(jp[3], where, "port index", 0, 0xFFFF));
        CDB_ATOM_ITERM* t = a->get_input_term_by_type(type, index);
        if (!t) bad("no input port " + excerpt(jp));
        id = r.insert_sink(parent, t);
    } else {
        bad("unknown node kind " + excerpt(jp));
    }
    // Appended as soon as the node exists, so ids[k] is the k-th node in preorder. This holds only
    // while read() calls node() in that order.
    ids.push_back(id);
    return id;
}

void ROUTING_READER::read(const json& jr)
{
    try {
        // Preorder with a stack of pending children, so a deep tree needs
        // no deep recursion; the preorder numbers are the file's.
        std::vector<std::pair<const json*, int>> stack;
        for (const json& t : list(need(jr, "trees", WHERE), WHERE, "trees")) {
            stack.emplace_back(&t, -1);
            while (!stack.empty()) {
                // Copied out of the stack, so the values outlive the pop_back that follows.
                const auto [jn, parent] = stack.back();
                stack.pop_back();
                const int id = node(*jn, parent);
                // node() has already checked that this entry exists and is an array.
                const json& kids = (*jn)[1];
                // Reversed for the same reason as in the writer: the first child must be popped
                // first to get the next preorder number.
                for (auto c = kids.rbegin(); c != kids.rend(); ++c) stack.emplace_back(&*c, id);
            }
        }
        for (const json& pair : list(need(jr, "tepi", WHERE), WHERE, "tepi")) {
            if (!pair.is_array() || pair.size() != 2) bad("malformed tepi pair " + excerpt(pair));
            const auto a = static_cast<size_t>(whole(pair[0], WHERE, "tepi", 0, 0x7FFFFFFFLL));
            const auto b = static_cast<size_t>(whole(pair[1], WHERE, "tepi", 0, 0x7FFFFFFFLL));
            // Both numbers must name nodes already made; with 5 nodes, 0 to 4 are valid.
            if (a >= ids.size() || b >= ids.size()) bad("tepi pair out of range " + excerpt(pair));
            const int in = ids[a], out = ids[b];
            // The input side has to be a leaf with a parent and the output side a root, the same
            // shape that split_at_routing_register leaves behind.
            if (!r.get_iterm(in) || r.get_first_child(in) != -1 || r.get_parent(in) == -1)
                bad("tepi pair " + excerpt(pair) + ": node " + std::to_string(a) + " is not an input-port leaf");
            if (!r.get_oterm(out) || r.get_parent(out) != -1)
                bad("tepi pair " + excerpt(pair) + ": node " + std::to_string(b) + " is not an output-port root");
            // Catches a repeated pair as well as a node shared by two different pairs, since the
            // earlier pair has marked its nodes.
            if (r.is_tepi_node(in) || r.is_tepi_node(out)) bad("tepi pair " + excerpt(pair) + ": a node is paired twice");
            r.set_tepi_partners(in, out);
        }
    } catch (const JSON_VALUE_ERROR&) {
        // Errors from the checks keep their own text; only the library's exceptions are reworded
        // below, so both reach the caller as one type. Nodes made before the throw stay in r.
        throw;
    } catch (const nlohmann::json::exception& e) {
        bad(library_reason(e));
    }
}

std::unordered_map<uint32_t, CDB_ATOM_NODE*> routing_atoms_by_id(CDB_ATOM_NETLIST& netlist)
{
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::LOCAL)) atoms[a->get_id()] = a;
    // An atom met in both walks gets a single entry, as the id is the key.
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) atoms[a->get_id()] = a;
    return atoms;
}

} // namespace HOST
