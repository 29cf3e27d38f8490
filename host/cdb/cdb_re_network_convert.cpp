// Routing-element networks into the design's routing (see
// CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing in h/cdb_chip_db_entry.h),
// and the routing-element routing mode.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_ini.h"
#include "gen/host_journal.h"
#include "u2b2_port_map.h"
#include "u2b2_port_map_interface.h"

namespace {
// Starts on, so routing-element mode holds until set_use_cdb_re_routing changes it. The getter is
// the place to read it, since the value callers get passes through HOST::answer first.
bool s_use_cdb_re_routing = true;
} // namespace

bool CDB_RE_ROUTING_INI::use_cdb_re_routing()
{
    // The result of HOST::answer, not the raw flag, is journaled and returned, so the journal
    // shows the value the caller acted on.
    const bool on = HOST::answer("CDB_RE_ROUTING_INI::use_cdb_re_routing", s_use_cdb_re_routing);
    HOST::journal("CDB_RE_ROUTING_INI::use_cdb_re_routing", on);
    return on;
}

void CDB_RE_ROUTING_INI::set_use_cdb_re_routing(bool value)
{
    HOST::journal("CDB_RE_ROUTING_INI::set_use_cdb_re_routing", value);
    s_use_cdb_re_routing = value;
}

namespace {

// Turns one routing-element network into a routing forest by matching each driving terminal with
// the tree that starts on one of its pins. An object serves a single run: m_roots and m_used fill
// up and are not cleared. It keeps references to the network, port map and output, which must
// outlive it.
class CONVERTER {
public:
    CONVERTER(const CDB_CHIP_DB_ENTRY& entry, const CDB_CHIP_DB_ENTRY::NETWORK& network,
              const U2B2_PORT_MAP_INTERFACE& port_map, CDB_RE_ROUTING& out)
        : m_network(network), m_port_map(port_map), m_db(&entry), m_out(out)
    {
    }

    bool run(CDB_ATOM_NETLIST& netlist)
    {
        // Indexes the trees by the element they start at, so add_net can find a driver's tree from
        // a pin number. Two trees on one element would leave that lookup ambiguous, so the run
        // stops before any edit.
        for (int r = m_network.get_first_root(); r != -1; r = m_network.get_next_sibling(r))
            if (!m_roots.emplace(m_network.get_payload(r), r).second)
                return fail("two trees start at element " + std::to_string(m_network.get_payload(r)));
        CDB_RE_ROUTING_MODIFIER m(m_out, "convert_to_cdb_re_routing");
        for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            // Hierarchical atoms are containers and unplaced ones have no pins to match, so both
            // are passed over as drivers; add_net filters sinks the same way.
            if (atom->is_hierarchical() || !atom->is_placed()) continue;
            for (CDB_ATOM_OTERM* oterm : atom->oterms())
                if (oterm && !add_net(m, oterm)) return false;
        }
        // A tree that no driver claimed means network and netlist disagree. This also catches a
        // tree on the pin of an output without placed sinks, because add_net returns for such an
        // output before claiming anything.
        for (const auto& r : m_roots)
            if (!m_used.count(r.first)) return fail("the tree at element " + std::to_string(r.first) + " has no driver");
        return true;
    }

    // Empty unless run returned false; the caller relies on that to tell a conversion failure from
    // a changed verdict.
    const std::string& reason() const { return m_reason; }

private:
    bool fail(std::string why)
    {
        m_reason = std::move(why);
        return false;
    }

    // Builds one net: collects the placed sinks, claims a tree for the driver, copies it under a
    // new source and hangs each sink on the copied node of its pin. False means m_reason is set
    // and the output is half built, which the caller clears.
    bool add_net(CDB_RE_ROUTING_MODIFIER& m, CDB_ATOM_OTERM* oterm)
    {
        std::vector<CDB_ATOM_ITERM*> sinks;
        for (CDB_ATOM_ITERM* t : oterm->fanout(CDB_TRAVERSE::FLATTEN))
            if (t && !t->get_my_node()->is_hierarchical() && t->get_my_node()->is_placed()) sinks.push_back(t);
        // An output with nothing to drive gets no source node and claims no tree.
        if (sinks.empty()) return true;
        const std::vector<uint32_t> out_pins = m_db.get(U2B2_LOGICAL_PORT_FACTORY::create(oterm), U2B2_PORT_MAP_TYPE_ROUTING);
        int tree = -1;
        // The first pin that is an unclaimed root wins. With pins 7 and 9 and a tree starting at 9
        // only, 7 finds nothing and 9 supplies the tree. Marking it in m_used keeps a second
        // driver from taking the same tree.
        for (uint32_t pin : out_pins) {
            auto it = m_roots.find(static_cast<int>(pin));
            if (it != m_roots.end() && !m_used.count(it->first)) {
                tree = it->second;
                m_used.insert(it->first);
                break;
            }
        }
        const int root = m.insert_source(oterm).first;
        std::unordered_map<int, int> node_of;   // element -> node of the new tree
        if (tree != -1) copy_tree(m, tree, root, node_of);
        for (CDB_ATOM_ITERM* t : sinks) {
            const std::vector<uint32_t> pins = m_db.get(U2B2_LOGICAL_PORT_FACTORY::create(t), U2B2_PORT_MAP_TYPE_ROUTING);
            // A sink that maps to no routing pin has no element to look for, so it hangs straight
            // from the source.
            if (pins.empty()) {
                m.insert_sink(root, t);
                continue;
            }
            const std::string name = t->get_my_node()->get_string_hpath();
            // The first pin stands for the sink. A driver without a tree leaves node_of empty, so
            // any sink with a pin fails here.
            auto at = node_of.find(static_cast<int>(pins.front()));
            if (at == node_of.end())
                return fail("sink " + name + " is not reached by the routing of " + oterm->get_string_hpath());
            // Being reached is not enough: the port map must also list that pin for this port, or
            // the route would end on a pin the port cannot use.
            const std::vector<uint32_t> allowed = m_port_map.get_port_ids(t);
            if (std::find(allowed.begin(), allowed.end(), pins.front()) == allowed.end())
                return fail("sink " + name + " arrives on a pin its port may not take");
            m.insert_sink(at->second, t);
        }
        return true;
    }

    // Copies the network tree at `from` below `parent` with an explicit stack, so depth does not
    // use the call stack. A node is appended before its children are pushed, because they need its
    // new id as parent.
    void copy_tree(CDB_RE_ROUTING_MODIFIER& m, int from, int parent, std::unordered_map<int, int>& node_of)
    {
        std::vector<std::pair<int, int>> todo{{from, parent}};
        while (!todo.empty()) {
            const auto [n, p] = todo.back();
            todo.pop_back();
            const int element = m_network.get_payload(n);
            const int id = m.append_child(p, static_cast<uint32_t>(element));
            // emplace keeps the first copy if an element occurs twice in the tree, so sinks attach
            // to the one met first.
            node_of.emplace(element, id);
            std::vector<std::pair<int, int>> kids;
            for (int c = m_network.get_first_child(n); c != -1; c = m_network.get_next_sibling(c)) kids.emplace_back(c, id);
            // Pushed in reverse so that the leftmost child is popped first: children A, B, C go on
            // as C, B, A, and append_child then sees A, B, C, keeping the sibling order.
            todo.insert(todo.end(), kids.rbegin(), kids.rend());
        }
    }

    const CDB_CHIP_DB_ENTRY::NETWORK& m_network;
    const U2B2_PORT_MAP_INTERFACE& m_port_map;
    U2B2_PORT_MAP_DB m_db;
    CDB_RE_ROUTING& m_out;
    std::unordered_map<int, int> m_roots;   // element -> network root
    std::unordered_set<int> m_used;         // roots given to a driver
    std::string m_reason;
};

} // namespace

bool CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing(const NETWORK& network, const U2B2_PORT_MAP_INTERFACE* port_map,
                                                  CDB_RE_ROUTING& out) const
{
    // Clears the output before any check, so a refused call also leaves it empty.
    out.clear();
    out.attach_atom_netlist(m_atom_netlist);
    std::string reason;
    bool ok = port_map && m_atom_netlist;
    if (ok) {
        CONVERTER c(*this, network, *port_map, out);
        ok = c.run(*m_atom_netlist);
        reason = c.reason();
    } else {
        reason = port_map ? "no netlist" : "no port-map interface";
    }
    ok = HOST::verdict("CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing", ok);
    // A failed run and the refusals above all give a non-empty reason, so a false with an empty
    // one can only come from HOST::verdict.
    HOST::journal("CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing", ok, ok ? std::string("done") : reason.empty() ? std::string("injected") : reason);
    // Drops a partly built forest, so callers see either a whole conversion or none.
    if (!ok) out.clear();
    return ok;
}

bool CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing(const U2B2_PORT_MAP_INTERFACE* port_map)
{
    // Converts into a local and swaps on success, so m_routing keeps its old contents when the
    // conversion fails.
    CDB_RE_ROUTING converted;
    if (!convert_to_cdb_re_routing(get_crf_re_network(), port_map, converted)) return false;
    m_routing.swap(converted);
    return true;
}
