// The incremental router. Outline of a routing pass
// (route_all_new_connections):
//   1. flatten the current device's route graph and collect the placed
//      netlist's nets with their candidate pins (the host router's tables,
//      route/route_nets.h), so a connection obeys the same pin rules;
//   2. mark every routing element the routing already holds, per net;
//   3. per connection, in request order: a sink inside the driver's block
//      hangs under the root; otherwise search the fastest path from the
//      net's own routing (or, without any, from a free output pin of the
//      driver's block) to a usable input pin of the sink's block, through
//      elements no other net holds; claim the path for the net;
//   4. check the maximum budget against the path's delay.
// commit writes the paths through the routing modifier, in request order.
#include "morwen_incremental_router_sys.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <unordered_map>

#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "msg_base.h"
#include "route/route_nets.h"
#include "route/routing_check.h"
#include "yhd_design_sys.h"

namespace MORWEN {

namespace {

using HOST::ROUTE::GRAPH;
using HOST::ROUTE::NET;
using HOST::ROUTE::NETS;
using HOST::ROUTE::SINK;

// Element owner in the pass: none, the net (its source) that holds it, or
// the marker of a tree with no known source.
using OWNER_MAP = std::vector<const void*>;
const char k_foreign_tree = 0;

struct ELEMENT_DELAY {
    int32_t min_ps = 0, max_ps = 0;
};

ELEMENT_DELAY element_delay(const DYGR_ROUTE_INFO& info, uint32_t index)
{
    const DYGR_DELAY d = info.get_element_delay(dev_routing_gid(index));
    ELEMENT_DELAY out;
    out.min_ps = static_cast<int32_t>(std::lround(std::min(d.min_rise, d.min_fall)));
    out.max_ps = static_cast<int32_t>(std::lround(std::max(d.max_rise, d.max_fall)));
    return out;
}

const DYGR_DIE_INFO* die_of(const DYGR_ROUTE_GRAPH* graph)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr) return nullptr;
    const DYGR_DIE_INFO* die = device->get_die_info();
    return die->get_route_info()->get_route_graph() == graph ? die : nullptr;
}

// A start of the search: a node of the net's routing tree (or an element
// the pass gave the net already) with the delay from the source to it.
struct START {
    uint32_t element;
    int node;                 // routing node id, -1 for an element of this pass
    ELEMENT_DELAY delay;
};

class PASS {
public:
    PASS(const CDB_RE_ROUTING& routing, const DYGR_DIE_INFO& die) : m_routing(routing), m_info(*die.get_route_info())
    {
        m_graph.build(die);
        m_nets = HOST::ROUTE::collect_nets(*routing.get_atom_netlist(), die, m_graph);
        for (std::size_t i = 0; i < m_nets.nets.size(); ++i) m_net_of[m_nets.nets[i].driver] = i;
        m_owner.assign(m_graph.size, nullptr);
        m_best.assign(m_graph.size, 0.0);
        m_prev.assign(m_graph.size, -1);
        m_seen.assign(m_graph.size, 0);
        m_start_of.assign(m_graph.size, -1);
        mark_existing_routing();
    }

    void route(IR_RESULT::CONNECTION& c, const DELAY_BUDGET& budget)
    {
        auto it = m_net_of.find(c.source);
        if (it == m_net_of.end()) {
            c.problem = "the net of " + c.source->get_string_hpath() + " cannot be routed: " + first_problem();
            return;
        }
        const NET& net = m_nets.nets[it->second];
        const SINK* sink = nullptr;
        for (const SINK& s : net.sinks)
            if (s.iterm == c.sink) sink = &s;
        if (sink == nullptr) {
            c.problem = "the sink is not a routable fanout of the net";
            return;
        }
        if (!m_routing.get_iterm_mappings(c.sink).empty()) {
            c.problem = "the sink is routed already";
            return;
        }
        if (sink->internal) {
            c.routed = true;   // carried inside the block: under the root
            return;
        }
        std::vector<START> starts = starts_of(c.source);
        const std::vector<uint32_t>& targets = m_nets.pin_sets[sink->pins];
        if (!search(net, starts, targets, c)) {
            c.problem = "no path from " + c.source->get_string_hpath() + " to " +
                        c.sink->get_my_node()->get_string_hpath() + " through free routing";
            return;
        }
        if (budget.max_delay != DELAY_BUDGET::NO_BOUND && c.max_delay > budget.max_delay) {
            c.problem = "the fastest free path takes " + std::to_string(c.max_delay) + " ps, above the budget of " +
                        std::to_string(budget.max_delay) + " ps";
            return;
        }
        claim(c);
        c.routed = true;
    }

private:
    std::string first_problem() const
    {
        return m_nets.problems.empty() ? std::string("it has no routable sink") : m_nets.problems.front();
    }

    // Every element of the routing belongs to the net of its tree.
    void mark_existing_routing()
    {
        for (int root : m_routing.root_ids()) {
            const CDB_ATOM_OTERM* owner = m_routing.get_oterm(root);
            // A tree without a known source (virtual, or a register output
            // of a pipeline site) holds its elements for nobody new.
            std::vector<int> stack{root};
            while (!stack.empty()) {
                const int id = stack.back();
                stack.pop_back();
                const CDB_RE_ROUTING_PAYLOAD p = m_routing.get_payload(id);
                if (cdb_re_routing_is_routing_element(p)) {
                    const uint32_t n = dev_routing_index(cdb_re_routing_gid(p));
                    if (n < m_graph.size) m_owner[n] = owner ? static_cast<const void*>(owner) : &k_foreign_tree;
                }
                for (int ch = m_routing.get_first_child(id); ch != -1; ch = m_routing.get_next_sibling(ch))
                    stack.push_back(ch);
            }
        }
    }

    // The net's routing tree with the delay to each element, then what the
    // pass gave it already.
    std::vector<START> starts_of(const CDB_ATOM_OTERM* source) const
    {
        std::vector<START> out;
        const int root = m_routing.get_oterm_mapping(source);
        if (root != -1) {
            std::vector<std::pair<int, ELEMENT_DELAY>> stack{{root, ELEMENT_DELAY{}}};
            while (!stack.empty()) {
                auto [id, d] = stack.back();
                stack.pop_back();
                const CDB_RE_ROUTING_PAYLOAD p = m_routing.get_payload(id);
                if (cdb_re_routing_is_routing_element(p)) {
                    const uint32_t n = dev_routing_index(cdb_re_routing_gid(p));
                    if (n < m_graph.size) {
                        const ELEMENT_DELAY e = element_delay(m_info, n);
                        d.min_ps += e.min_ps;
                        d.max_ps += e.max_ps;
                        out.push_back(START{n, id, d});
                    }
                }
                for (int ch = m_routing.get_first_child(id); ch != -1; ch = m_routing.get_next_sibling(ch))
                    stack.push_back({ch, d});
            }
        }
        auto claimed = m_claimed.find(source);
        if (claimed != m_claimed.end())
            for (const START& s : claimed->second) out.push_back(s);
        return out;
    }

    struct ITEM {
        double g;
        uint32_t node;
        bool operator<(const ITEM& o) const { return g != o.g ? g > o.g : node > o.node; }
    };

    static double cost_of(const ELEMENT_DELAY& d) { return static_cast<double>(d.max_ps) + 1.0; }

    bool usable(const NET& net, uint32_t m, const std::vector<uint8_t>& is_target) const
    {
        if (m_graph.blocked[m]) return false;
        if (m_owner[m] != nullptr && m_owner[m] != net.driver) return false;
        switch (m_graph.node_class[m]) {
        case HOST::ROUTE::NODE_OUTPUT_PIN: return false;
        case HOST::ROUTE::NODE_DATA_PIN:
        case HOST::ROUTE::NODE_CLOCK_PIN: return is_target[m] != 0;   // a pin leads only into its block
        case HOST::ROUTE::NODE_CLOCK_NET: return net.clock;
        default: return true;
        }
    }

    // Dijkstra on the element delays from the starts to any target pin.
    bool search(const NET& net, const std::vector<START>& starts, const std::vector<uint32_t>& targets,
                IR_RESULT::CONNECTION& c)
    {
        ++m_stamp;
        std::vector<uint8_t>& is_target = m_is_target;
        is_target.assign(m_graph.size, 0);
        for (uint32_t t : targets)
            if (m_owner[t] == nullptr || m_owner[t] == net.driver) is_target[t] = 1;
        std::priority_queue<ITEM> heap;
        auto push = [&](uint32_t n, double g, int32_t prev) {
            if (m_seen[n] == m_stamp && m_best[n] <= g) return;
            m_seen[n] = m_stamp;
            m_best[n] = g;
            m_prev[n] = prev;
            heap.push(ITEM{g, n});
        };
        m_starts = starts;
        if (starts.empty()) {
            for (uint32_t p : m_nets.pin_sets[net.pins])
                if (m_owner[p] == nullptr && !m_graph.blocked[p]) {
                    m_start_of[p] = -1;
                    push(p, cost_of(element_delay(m_info, p)), -1);
                }
        } else {
            for (std::size_t k = 0; k < starts.size(); ++k) {
                m_start_of[starts[k].element] = static_cast<int32_t>(k);
                push(starts[k].element, 0.0, -2);
            }
        }
        while (!heap.empty()) {
            const ITEM it = heap.top();
            heap.pop();
            if (it.g > m_best[it.node]) continue;
            if (is_target[it.node]) {
                finish(it.node, c);
                return true;
            }
            for (uint32_t a = m_graph.fanout_start[it.node]; a < m_graph.fanout_start[it.node + 1]; ++a) {
                const uint32_t m = m_graph.fanouts[a];
                if (!usable(net, m, is_target)) continue;
                if (m_prev[m] == -2 && m_seen[m] == m_stamp) continue;   // a start: reached at no cost already
                push(m, it.g + cost_of(element_delay(m_info, m)), static_cast<int32_t>(it.node));
            }
        }
        return false;
    }

    // The path from its start to `reached`, and its delays.
    void finish(uint32_t reached, IR_RESULT::CONNECTION& c)
    {
        std::vector<uint32_t> path;
        int32_t x = static_cast<int32_t>(reached);
        while (x >= 0 && m_prev[x] != -2) {
            path.push_back(static_cast<uint32_t>(x));
            x = m_prev[x];
        }
        std::reverse(path.begin(), path.end());
        ELEMENT_DELAY d;
        c.branch_node = -1;
        c.branch_in_result = false;
        if (x >= 0) {   // left the net's routing at a start
            const START& s = m_starts[static_cast<std::size_t>(m_start_of[x])];
            d = s.delay;
            if (s.node >= 0) {
                c.branch_node = s.node;
            } else {
                c.branch_in_result = true;
                c.branch_element = s.element;
            }
        }
        for (uint32_t n : path) {
            const ELEMENT_DELAY e = element_delay(m_info, n);
            d.min_ps += e.min_ps;
            d.max_ps += e.max_ps;
        }
        c.path = std::move(path);
        c.min_delay = d.min_ps;
        c.max_delay = d.max_ps;
    }

    // The path's elements belong to the net from now on.
    void claim(const IR_RESULT::CONNECTION& c)
    {
        std::vector<START>& mine = m_claimed[c.source];
        ELEMENT_DELAY d{c.min_delay, c.max_delay};
        // Delays along the path, back from the sink's end.
        std::vector<ELEMENT_DELAY> at(c.path.size());
        for (std::size_t k = c.path.size(); k-- > 0;) {
            at[k] = d;
            const ELEMENT_DELAY e = element_delay(m_info, c.path[k]);
            d.min_ps -= e.min_ps;
            d.max_ps -= e.max_ps;
        }
        for (std::size_t k = 0; k < c.path.size(); ++k) {
            m_owner[c.path[k]] = c.source;
            mine.push_back(START{c.path[k], -1, at[k]});
        }
    }

    const CDB_RE_ROUTING& m_routing;
    const DYGR_ROUTE_INFO& m_info;
    GRAPH m_graph;
    NETS m_nets;
    std::unordered_map<const CDB_ATOM_OTERM*, std::size_t> m_net_of;
    OWNER_MAP m_owner;
    std::map<const CDB_ATOM_OTERM*, std::vector<START>> m_claimed;
    std::vector<START> m_starts;
    std::vector<double> m_best;
    std::vector<int32_t> m_prev;
    std::vector<uint32_t> m_seen;
    std::vector<int32_t> m_start_of;
    std::vector<uint8_t> m_is_target;
    uint32_t m_stamp = 0;
};

} // namespace

std::vector<std::pair<int32_t, int32_t>> IR_RESULT::get_delay_estimate(const CDB_ATOM_OTERM* source,
                                                                      const CDB_ATOM_ITERM* sink) const
{
    HOST::journal("MORWEN::IR_RESULT::get_delay_estimate", source ? source->get_string_hpath() : std::string("null"),
                  sink ? sink->get_my_node()->get_string_hpath() : std::string("null"));
    for (const CONNECTION& c : m_connections)
        if (c.source == source && c.sink == sink && c.routed) return {{c.min_delay, c.max_delay}};
    return {};
}

INCREMENTAL_ROUTER::INCREMENTAL_ROUTER() = default;

INCREMENTAL_ROUTER::INCREMENTAL_ROUTER(CDB_RE_ROUTING* routing, const DYGR_ROUTE_GRAPH* graph)
    : m_routing(routing), m_graph(graph)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::INCREMENTAL_ROUTER", routing != nullptr, graph != nullptr);
}

INCREMENTAL_ROUTER::~INCREMENTAL_ROUTER() = default;

int INCREMENTAL_ROUTER::add_connection(const CDB_ATOM_OTERM* source, const std::vector<CONNECTION_ARC>& arcs,
                                       const std::vector<DELAY_BUDGET>& budgets)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::add_connection", source ? source->get_string_hpath() : std::string("null"),
                  arcs.size(), budgets.size());
    bool ok = source != nullptr && !arcs.empty();
    for (const CONNECTION_ARC& a : arcs)
        if (a.sink == nullptr || (a.sink->get_source(CDB_TRAVERSE::LOCAL) != source &&
                                  a.sink->get_source(CDB_TRAVERSE::FLATTEN) != source))
            ok = false;
    if (!HOST::verdict("MORWEN::INCREMENTAL_ROUTER::add_connection", ok)) return 0;
    m_requests.push_back(REQUEST{source, arcs, budgets});
    return 1;
}

std::unique_ptr<IR_RESULT> INCREMENTAL_ROUTER::route_all_new_connections(const IR_PARAMS& params)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::route_all_new_connections", params.flag, params.preserved.size(),
                  params.sources.size(), m_requests.size());
    std::unique_ptr<IR_RESULT> result(new IR_RESULT);
    std::vector<REQUEST> requests;
    requests.swap(m_requests);
    for (const REQUEST& r : requests)
        for (const CONNECTION_ARC& a : r.arcs) {
            IR_RESULT::CONNECTION c;
            c.source = r.source;
            c.sink = a.sink;
            result->m_connections.push_back(c);
        }
    const DYGR_DIE_INFO* die = m_graph ? die_of(m_graph) : nullptr;
    std::string setup_problem;
    if (m_routing == nullptr || m_graph == nullptr)
        setup_problem = "the router has no routing or route graph";
    else if (m_routing->get_atom_netlist() == nullptr)
        setup_problem = "the routing is attached to no netlist";
    else if (die == nullptr)
        setup_problem = "the route graph is not the current device's";
    if (!setup_problem.empty()) {
        for (IR_RESULT::CONNECTION& c : result->m_connections) c.problem = setup_problem;
    } else {
        result->m_routing = m_routing;
        result->m_modification_count = m_routing->get_modification_count();
        PASS pass(*m_routing, *die);
        std::size_t k = 0;
        for (const REQUEST& r : requests)
            for (std::size_t a = 0; a < r.arcs.size(); ++a, ++k) {
                const DELAY_BUDGET budget = a < r.budgets.size() ? r.budgets[a] : DELAY_BUDGET();
                pass.route(result->m_connections[k], budget);
            }
    }
    bool all = setup_problem.empty();
    for (const IR_RESULT::CONNECTION& c : result->m_connections) {
        if (!c.routed) {
            all = false;
            msg_vdebug_impl(MSG_D_LEVEL_2, "MORWEN: %s -> %s not routed: %s", c.source->get_string_hpath().c_str(),
                            c.sink->get_my_node()->get_string_hpath().c_str(), c.problem.c_str());
        }
    }
    result->m_succeeded = HOST::verdict("MORWEN::INCREMENTAL_ROUTER::route_all_new_connections", all);
    return result;
}

bool INCREMENTAL_ROUTER::commit(const IR_RESULT* result, CDB_RE_ROUTING* routing)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::commit", result != nullptr, routing != nullptr);
    const bool valid = result != nullptr && routing != nullptr && result->routing_succeeded() &&
                       !result->m_committed && result->m_routing == routing &&
                       result->m_modification_count == routing->get_modification_count();
    if (!HOST::verdict("MORWEN::INCREMENTAL_ROUTER::commit", valid)) return false;
    CDB_RE_ROUTING_MODIFIER m(*routing, "morwen_incremental_router");
    // Nodes made for this pass's elements, per net, for later branches.
    std::map<std::pair<const CDB_ATOM_OTERM*, uint32_t>, int> made;
    for (const IR_RESULT::CONNECTION& c : result->m_connections) {
        const int root = m.insert_source(const_cast<CDB_ATOM_OTERM*>(c.source)).first;
        int parent = root;
        if (c.branch_in_result)
            parent = made.at({c.source, c.branch_element});
        else if (c.branch_node >= 0)
            parent = c.branch_node;
        for (uint32_t n : c.path) {
            parent = m.append_child(parent, n);
            made[{c.source, n}] = parent;
        }
        m.insert_sink(parent, const_cast<CDB_ATOM_ITERM*>(c.sink));
    }
    result->m_committed = true;
    return true;
}

bool test_morwen_incremental_router()
{
    HOST::journal("MORWEN::test_morwen_incremental_router");
    YHD_DESIGN* design = YHD_ROOT::get() ? YHD_ROOT::get()->get_design("") : nullptr;
    CDB_CHIP_DB_ENTRY* entry = design ? design->get_state().get_chip_db_entry() : nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    bool ok = entry != nullptr && entry->get_atom_netlist() != nullptr && device != nullptr &&
              device->get_die_info() != nullptr && entry->has_routing_information();
    std::string outcome = "no routed design";
    if (ok) {
        const DYGR_DIE_INFO& die = *device->get_die_info();
        CDB_RE_ROUTING copy(*entry->get_routing());
        // The first net whose tree holds routing elements.
        const CDB_ATOM_OTERM* net = nullptr;
        for (int root : copy.root_ids()) {
            const CDB_ATOM_OTERM* o = copy.get_oterm(root);
            if (o == nullptr || copy.is_tepi_node(root)) continue;
            const int first = copy.get_first_child(root);
            for (int ch = first; ch != -1; ch = copy.get_next_sibling(ch))
                if (cdb_re_routing_is_routing_element(copy.get_payload(ch))) net = o;
            if (net) break;
        }
        ok = net != nullptr;
        if (ok) {
            std::vector<const CDB_ATOM_ITERM*> sinks;
            for (const CDB_ATOM_ITERM* t : net->fanout(CDB_TRAVERSE::FLATTEN))
                if (!copy.get_iterm_mappings(t).empty()) sinks.push_back(t);
            {
                CDB_RE_ROUTING_MODIFIER m(copy, "test_morwen_incremental_router");
                m.erase(net);
            }
            INCREMENTAL_ROUTER router(&copy, die.get_route_info()->get_route_graph());
            for (const CDB_ATOM_ITERM* t : sinks) router.add_connection(net, t);
            std::unique_ptr<IR_RESULT> r = router.route_all_new_connections(IR_PARAMS());
            ok = r->routing_succeeded() && router.commit(r, &copy);
            if (ok) ok = HOST::check_routing(*entry->get_atom_netlist(), copy, die, 1).empty();
            outcome = (ok ? "re-routed " : "could not re-route ") + net->get_string_hpath();
        } else {
            outcome = "no net with routing elements";
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "MORWEN: incremental router self-test: %s", outcome.c_str());
    return HOST::verdict("MORWEN::test_morwen_incremental_router", ok);
}

} // namespace MORWEN
