#include "cdb/cdb_routing_json.h"
#include <algorithm>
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
        std::function<json(int)> walk = [&](int n) -> json {
            ordinal[n] = next++;
            CDB_RE_ROUTING_PAYLOAD p = r.get_payload(n);
            json jp;
            if (cdb_re_routing_is_virtual(p)) jp = json::array({"v"});
            else if (cdb_re_routing_is_routing_element(p)) jp = json::array({"w", cdb_re_routing_gid(p) & ~CDB_RE_ROUTING_GID_BIT});
            else if (r.get_oterm(n)) jp = port_of_oterm(r.get_oterm(n));
            else if (r.get_iterm(n) && (!keep || keep(r.get_iterm(n)->get_my_node()))) jp = port_of_iterm(r.get_iterm(n));
            else jp = json::array({"v"});
            json kids = json::array();
            for (int c = r.get_first_child(n); c != -1; c = r.get_next_sibling(c)) kids.push_back(walk(c));
            return json::array({jp, kids});
        };
        trees.push_back(walk(root));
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

CDB_ATOM_NODE* ROUTING_READER::atom(const json& jp)
{
    auto it = atoms.find(jp.at(1).get<uint32_t>());
    if (it == atoms.end()) bad("no atom " + jp.at(1).dump());
    return it->second;
}

void ROUTING_READER::node(const json& jn, int parent)
{
    if (!jn.is_array() || jn.size() != 2 || !jn[0].is_array() || jn[0].empty()) bad("malformed node " + jn.dump());
    const json& jp = jn[0];
    std::string kind = jp[0].get<std::string>();
    int id = -1;
    if (kind == "v") {
        id = parent == -1 ? r.insert_virtual_source() : r.insert_virtual_sink(parent);
    } else if (kind == "w") {
        if (parent == -1) bad("a routing element as a root");
        id = r.append_child(parent, jp.at(1).get<uint32_t>());
    } else if (kind == "o") {
        if (parent != -1) bad("an output port below a root");
        CDB_ATOM_OTERM* t = atom(jp)->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(jp.at(2).get<int>()),
                                                              jp.at(3).get<uint16_t>());
        if (!t) bad("no output port " + jp.dump());
        id = r.insert_source(t).first;
    } else if (kind == "i") {
        if (parent == -1) bad("an input port as a root");
        CDB_ATOM_ITERM* t = atom(jp)->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(jp.at(2).get<int>()),
                                                             jp.at(3).get<uint16_t>());
        if (!t) bad("no input port " + jp.dump());
        id = r.insert_sink(parent, t);
    } else {
        bad("unknown node kind " + jp.dump());
    }
    ids.push_back(id);
    for (const json& c : jn[1]) node(c, id);
}

void ROUTING_READER::read(const json& jr)
{
    for (const json& t : jr.at("trees")) node(t, -1);
    for (const json& pair : jr.at("tepi")) {
        std::size_t a = pair.at(0).get<std::size_t>(), b = pair.at(1).get<std::size_t>();
        if (a >= ids.size() || b >= ids.size()) bad("tepi pair out of range " + pair.dump());
        r.set_tepi_partners(ids[a], ids[b]);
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
