#include "cdb/cdb_routing_json.h"
#include <algorithm>
#include <cstdint>
#include "cdb/cdb_json_checked.h"
#include "cdb_atom_netlist_sys.h"

namespace HOST {
namespace {
using json = nlohmann::json;

json port_of_iterm(const CDB_ATOM_ITERM* t)
{
    return json::array({"i", t->get_my_node()->get_id(), static_cast<int>(t->get_port_type()), t->get_port_index()});
}

json port_of_oterm(const CDB_ATOM_OTERM* t)
{
    return json::array({"o", t->get_my_node()->get_id(), static_cast<int>(t->get_port_type()), t->get_port_index()});
}

} // namespace

json routing_to_json(const CDB_RE_ROUTING& r, const std::function<bool(const CDB_ATOM_NODE*)>& keep)
{
    json trees = json::array();
    json tepi = json::array();
    std::unordered_map<int, int> ordinal; // node id -> preorder number
    int next = 0;
    for (int root : r.root_ids()) {
        if (keep && r.get_oterm(root) && !keep(r.get_oterm(root)->get_my_node())) continue;
        if (keep && !r.get_oterm(root)) continue; // a virtual source belongs to no partition
        // Preorder, children in sibling order; each node [payload, children].
        // Walked with a stack and put together from the leaves up, so a deep
        // tree needs no deep recursion.
        std::vector<int> pre;          // node ids in preorder
        std::vector<std::vector<size_t>> kids_of; // positions in `pre`
        std::vector<std::pair<int, size_t>> stack{{root, SIZE_MAX}};
        while (!stack.empty()) {
            const auto [n, parent_at] = stack.back();
            stack.pop_back();
            const size_t at = pre.size();
            ordinal[n] = next++;
            pre.push_back(n);
            kids_of.emplace_back();
            if (parent_at != SIZE_MAX) kids_of[parent_at].push_back(at);
            std::vector<int> children;
            for (int c = r.get_first_child(n); c != -1; c = r.get_next_sibling(c)) children.push_back(c);
            for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(*c, at);
        }
        std::vector<json> built(pre.size());
        for (size_t k = pre.size(); k-- > 0;) {
            const int n = pre[k];
            CDB_RE_ROUTING_PAYLOAD p = r.get_payload(n);
            json jp;
            if (cdb_re_routing_is_virtual(p)) jp = json::array({"v"});
            else if (cdb_re_routing_is_routing_element(p)) jp = json::array({"w", cdb_re_routing_gid(p) & ~CDB_RE_ROUTING_GID_BIT});
            else if (r.get_oterm(n)) jp = port_of_oterm(r.get_oterm(n));
            else if (r.get_iterm(n) && (!keep || keep(r.get_iterm(n)->get_my_node()))) jp = port_of_iterm(r.get_iterm(n));
            else jp = json::array({"v"});
            json kids = json::array();
            for (size_t c : kids_of[k]) kids.push_back(std::move(built[c]));
            built[k] = json::array({std::move(jp), std::move(kids)});
        }
        trees.push_back(std::move(built[0]));
    }
    for (const auto& kv : ordinal) {
        int n = kv.first;
        if (!r.is_tepi_node(n) || r.get_parent(n) == -1) continue; // list each site once, by its input leaf
        int partner = r.get_corresponding_tepi_id(n);
        auto it = ordinal.find(partner);
        if (it != ordinal.end()) tepi.push_back(json::array({kv.second, it->second}));
    }
    std::sort(tepi.begin(), tepi.end());
    return json{{"trees", trees}, {"tepi", tepi}};
}

namespace {

using namespace JSON_CHECKED;

const std::string WHERE = "routing";

std::string node_where(size_t ordinal) { return "routing: node " + std::to_string(ordinal); }

} // namespace

CDB_ATOM_NODE* ROUTING_READER::atom(const json& jp)
{
    if (jp.size() != 4) bad("malformed port " + excerpt(jp) + " (expected [kind, atom id, port type, port index])");
    const std::string where = node_where(ids.size());
    const uint32_t id = static_cast<uint32_t>(whole(jp[1], where, "atom id", 0, 0xFFFFFFFFLL));
    auto it = atoms.find(id);
    if (it == atoms.end()) bad("no atom " + std::to_string(id));
    return it->second;
}

int ROUTING_READER::node(const json& jn, int parent)
{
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
                const auto [jn, parent] = stack.back();
                stack.pop_back();
                const int id = node(*jn, parent);
                const json& kids = (*jn)[1];
                for (auto c = kids.rbegin(); c != kids.rend(); ++c) stack.emplace_back(&*c, id);
            }
        }
        for (const json& pair : list(need(jr, "tepi", WHERE), WHERE, "tepi")) {
            if (!pair.is_array() || pair.size() != 2) bad("malformed tepi pair " + excerpt(pair));
            const auto a = static_cast<size_t>(whole(pair[0], WHERE, "tepi", 0, 0x7FFFFFFFLL));
            const auto b = static_cast<size_t>(whole(pair[1], WHERE, "tepi", 0, 0x7FFFFFFFLL));
            if (a >= ids.size() || b >= ids.size()) bad("tepi pair out of range " + excerpt(pair));
            const int in = ids[a], out = ids[b];
            if (!r.get_iterm(in) || r.get_first_child(in) != -1 || r.get_parent(in) == -1)
                bad("tepi pair " + excerpt(pair) + ": node " + std::to_string(a) + " is not an input-port leaf");
            if (!r.get_oterm(out) || r.get_parent(out) != -1)
                bad("tepi pair " + excerpt(pair) + ": node " + std::to_string(b) + " is not an output-port root");
            if (r.is_tepi_node(in) || r.is_tepi_node(out)) bad("tepi pair " + excerpt(pair) + ": a node is paired twice");
            r.set_tepi_partners(in, out);
        }
    } catch (const JSON_VALUE_ERROR&) {
        throw;
    } catch (const nlohmann::json::exception& e) {
        bad(library_reason(e));
    }
}

std::unordered_map<uint32_t, CDB_ATOM_NODE*> routing_atoms_by_id(CDB_ATOM_NETLIST& netlist)
{
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::LOCAL)) atoms[a->get_id()] = a;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) atoms[a->get_id()] = a;
    return atoms;
}

} // namespace HOST
