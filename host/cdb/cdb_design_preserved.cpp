// Partitions preserved from an earlier fit (docs/design-format.md,
// "preserved_from"): a black box of the host's format names a fitted
// design of orvane_fit instead of giving its child netlist. The box of the
// same name in that design lends its child netlist (with the atoms'
// placement), the routing of the nets its atoms drive and its ports; the
// netlist arrives frozen ("modifiable": false), so the design database
// makes it a preserved partition at the final snapshot.
//
// The lent atoms get fresh ids after the design's own, so they never
// collide; the routing follows them, and a sink outside the lent netlist
// becomes a virtual end.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include "cdb/cdb_design_format.h"

namespace HOST {
namespace DESIGN_FILE {

namespace {

using json = nlohmann::json;

// A preserved box may name a design that has preserved boxes itself; a
// chain this long is a loop.
const int MAX_DEPTH = 8;

int& depth()
{
    static int s_depth = 0;
    return s_depth;
}

struct DEPTH_SCOPE {
    DEPTH_SCOPE() { ++depth(); }
    ~DEPTH_SCOPE() { --depth(); }
};

// Every atom of a netlist and of the child netlists below it.
void for_each_atom(json& netlist, const std::function<void(json&)>& fn)
{
    if (!netlist.is_object() || !netlist.contains("atoms") || !netlist.at("atoms").is_array()) return;
    for (json& a : netlist.at("atoms")) {
        fn(a);
        if (a.is_object() && a.contains("child")) for_each_atom(a.at("child"), fn);
    }
}

const json* find_box(const json& netlist, const std::string& name)
{
    if (!netlist.is_object() || !netlist.contains("atoms") || !netlist.at("atoms").is_array()) return nullptr;
    for (const json& a : netlist.at("atoms")) {
        if (!a.is_object()) continue;
        if (a.value("kind", "") == "blackbox" && a.value("name", "") == name) return &a;
        if (a.contains("child"))
            if (const json* b = find_box(a.at("child"), name)) return b;
    }
    return nullptr;
}

std::string folder_of(const std::string& label)
{
    const std::filesystem::path parent = std::filesystem::path(label).parent_path();
    return parent.string();
}

std::string read_text(const std::string& path, const std::string& where)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(where + ": " + path + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trees of `routing` whose source is one of `ids`, with a sink on any
// other atom made a virtual end, and the pipeline-register pairs between
// kept nodes (renumbered in the kept preorder).
json routing_of(const json& routing, const std::unordered_set<uint32_t>& ids)
{
    json trees = json::array();
    std::unordered_map<long long, long long> kept; // old preorder number -> new
    long long old_number = 0, new_number = 0;
    std::function<json(const json&, bool)> walk = [&](const json& node, bool keep) -> json {
        const long long mine = old_number++;
        json payload = node.at(0);
        json kids = json::array();
        if (keep) {
            kept[mine] = new_number++;
            if (payload.at(0) == "i" && !ids.count(payload.at(1).get<uint32_t>())) payload = json::array({"v"});
        }
        for (const json& c : node.at(1)) {
            json k = walk(c, keep);
            if (keep) kids.push_back(std::move(k));
        }
        return json::array({payload, kids});
    };
    for (const json& tree : routing.at("trees")) {
        const json& root = tree.at(0);
        const bool keep = root.at(0) == "o" && ids.count(root.at(1).get<uint32_t>()) != 0;
        json t = walk(tree, keep);
        if (keep) trees.push_back(std::move(t));
    }
    json tepi = json::array();
    for (const json& pair : routing.at("tepi")) {
        auto a = kept.find(pair.at(0).get<long long>()), b = kept.find(pair.at(1).get<long long>());
        if (a != kept.end() && b != kept.end()) tepi.push_back(json::array({a->second, b->second}));
    }
    return json{{"trees", trees}, {"tepi", tepi}};
}

struct LENT {
    json* box;
    std::string name;
    json child;
    json routing;
};

// What the box of `name` in the fitted design at `path` lends.
LENT lend(json& box, const std::string& name, const std::string& path, const std::string& where)
{
    const std::string text = read_text(path, where);
    {
        // The earlier design must load by itself.
        DEPTH_SCOPE scope;
        if (depth() > MAX_DEPTH) fail(where + ": \"preserved_from\" designs refer to each other in a loop");
        DESIGN_DATA check;
        std::string error;
        if (!read_design_text(text, path, check, error)) fail(where + ": " + error);
    }
    json earlier = json::parse(text);
    if (earlier.value("format", "") != FORMAT_TAG) fail(where + ": " + path + " is not a design in the host's format");
    if (!earlier.contains("routing")) fail(where + ": " + path + " is not a fitted design (it has no routing)");
    const json* old_box = find_box(earlier.at("netlist"), name);
    if (!old_box) fail(where + ": " + path + " has no black box '" + name + "'");
    if (!old_box->contains("child")) fail(where + ": the black box '" + name + "' of " + path + " has no child netlist");
    const json old_ports = old_box->value("ports", json::array());
    if (box.contains("ports") && box.at("ports") != old_ports)
        fail(where + ": its ports differ from those of the black box '" + name + "' in " + path);
    box["ports"] = old_ports;

    LENT lent{&box, name, old_box->at("child"), json()};
    std::unordered_set<uint32_t> ids;
    for_each_atom(lent.child, [&](json& a) {
        if (a.is_object() && a.contains("id")) ids.insert(a.at("id").get<uint32_t>());
    });
    // Every netlist of the lent contents is frozen, the box's own and those below it.
    lent.child["modifiable"] = false;
    for_each_atom(lent.child, [](json& a) {
        if (a.is_object() && a.contains("child")) a["child"]["modifiable"] = false;
    });
    lent.routing = routing_of(earlier.at("routing"), ids);
    return lent;
}

// Gives the lent atoms ids after `first`, in their file order, with their
// fanouts and routing following; answers the next free id.
uint32_t renumber(LENT& lent, uint32_t first)
{
    std::unordered_map<uint32_t, uint32_t> to;
    uint32_t next = first;
    for_each_atom(lent.child, [&](json& a) {
        const uint32_t old_id = a.at("id").get<uint32_t>();
        to[old_id] = next;
        a["id"] = next++;
    });
    auto map_id = [&](json& v) {
        auto it = to.find(v.get<uint32_t>());
        if (it != to.end()) v = it->second;
    };
    for_each_atom(lent.child, [&](json& a) {
        if (!a.contains("outputs")) return;
        for (json& out : a.at("outputs"))
            if (out.contains("fanout"))
                for (json& f : out.at("fanout")) map_id(f.at(0));
    });
    std::function<void(json&)> walk = [&](json& node) {
        json& payload = node.at(0);
        if (payload.at(0) == "o" || payload.at(0) == "i") map_id(payload.at(1));
        for (json& c : node.at(1)) walk(c);
    };
    for (json& tree : lent.routing.at("trees")) walk(tree);
    return next;
}

} // namespace

void resolve_preserved_partitions(json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("netlist")) return;
    std::vector<json*> boxes;
    for_each_atom(root.at("netlist"), [&](json& a) {
        if (a.is_object() && a.contains("preserved_from")) boxes.push_back(&a);
    });
    if (boxes.empty()) return;

    std::vector<LENT> lent;
    for (json* box : boxes) {
        const std::string name = box->value("name", "");
        const std::string where = label + ": atom '" + name + "'";
        if (box->value("kind", "") != "blackbox") fail(where + ": only a black box can be preserved from an earlier fit");
        if (name.empty()) fail(label + ": a black box preserved from an earlier fit needs a name");
        if (box->contains("child")) fail(where + ": has both \"child\" and \"preserved_from\"");
        const json& from = box->at("preserved_from");
        if (!from.is_string() || from.get<std::string>().empty())
            fail(where + ": \"preserved_from\" is not the path of a fitted design");
        std::filesystem::path path(from.get<std::string>());
        if (path.is_relative() && !folder_of(label).empty()) path = std::filesystem::path(folder_of(label)) / path;
        lent.push_back(lend(*box, name, path.string(), where));
    }
    // The design's own atoms keep their ids; the lent ones follow them.
    uint32_t max_id = 0;
    for_each_atom(root.at("netlist"), [&](json& a) {
        if (a.is_object() && a.contains("id") && a.at("id").is_number_unsigned())
            max_id = std::max(max_id, a.at("id").get<uint32_t>());
    });
    uint32_t next = max_id + 1;
    for (LENT& l : lent) {
        next = renumber(l, next);
        (*l.box)["child"] = std::move(l.child);
        l.box->erase("preserved_from");
        d.preserved_routing[l.name] = std::move(l.routing);
    }
}

} // namespace DESIGN_FILE
} // namespace HOST
