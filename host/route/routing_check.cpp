// The routing checker: walks every tree of the forest from its root and
// judges each node against the netlist and the route graph.
#include "route/routing_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "gen/host_journal.h"

namespace HOST {

namespace {

// Compares a routing forest with the netlist, the placement and the device's route graph, and
// answers a list of problem texts. check_routing builds a key of its inputs and repeats the last
// answer when that key has not changed; otherwise it runs a CHECKER. The run first gathers the
// expected nets and then the pipeline registers the routing carries, because the tree walk judges
// drivers and sinks by those tables. check_tree hands each node to an element or a sink check, and
// all of them report through fail and carry on. Nets without a tree are reported last.
bool is_output_pin_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LAB_RE || e == DEV_ELEMENT_DSP_RE || e == DEV_ELEMENT_RAM_RE || e == DEV_ELEMENT_IO_RE ||
           e == DEV_ELEMENT_PLL_OUT || e == DEV_ELEMENT_CLKCTRL_OUT;
}

// check_sink accepts these for ports other than clocks. A clock control block appears in both
// lists: its enable is a data pin here, its clock input a clock pin below.
bool is_data_pin_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LEIM || e == DEV_ELEMENT_DSP_IN || e == DEV_ELEMENT_RAM_IN || e == DEV_ELEMENT_IO_IN ||
           e == DEV_ELEMENT_PLL_IN || e == DEV_ELEMENT_CLKCTRL_ENA;
}

// A block's clock input: of a LAB, DSP, RAM or IO block, or of a clock
// control or sector gate.
bool is_clock_pin_kind(DEV_ELEMENT_ENUM e) { return e == DEV_ELEMENT_BLOCK_CLK || e == DEV_ELEMENT_CLKCTRL_CLKIN; }

// check_element allows these only in a net with at least one clock sink.
bool is_clock_network_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_GCLK || e == DEV_ELEMENT_SECTOR_CLK || e == DEV_ELEMENT_SPINE_TAP || e == DEV_ELEMENT_PMUX ||
           e == DEV_ELEMENT_TEPI_CLKMUX;
}

// Sinks on these ports may hang straight on the driver's root even when they sit in another block;
// check_sink exempts them from its same-block test.
bool on_dedicated_chain(DB_INPUT_PORT_TYPE t)
{
    return t == DB_IPORT_CIN || t == DB_IPORT_SHAREIN || t == DB_IPORT_CASCIN || t == DB_IPORT_CHAININ ||
           t == DB_IPORT_MAC_CHAININ || t == DB_IPORT_CASCADE_DEDICATED;
}

// What the netlist asks of one driver. A single clock sink sets `clock`, and the whole net may
// then use clock network elements, even if its other sinks take data.
struct EXPECTED_NET {
    std::set<const CDB_ATOM_ITERM*> sinks;
    bool clock = false;
};

// Serves one run: the tables fill up during it and are not cleared, so a second run on the same
// object would report every net as having two trees. It keeps references, so the netlist, the
// routing and the die must outlive it.
class CHECKER {
public:
    CHECKER(const CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing, const DYGR_DIE_INFO& die, std::size_t limit)
        : m_netlist(netlist), m_routing(routing), m_die(die), m_info(*die.get_route_info()), m_limit(limit)
    {
    }

    std::vector<std::string> run()
    {
        // Both collecting steps must come before the trees: check_tree looks up its net in
        // m_expected, and the element and sink checks need m_carried, m_output_site and
        // m_register_on_wire.
        collect_nets();
        find_carried_registers();
        for (int root = m_routing.get_first_root(); root != -1; root = m_routing.get_next_sibling(root)) check_tree(root);
        // Goes by m_order, not the unordered map, so the messages follow the netlist's order.
        for (const auto& n : m_order)
            if (!m_routed.count(n)) fail("net " + n->get_string_hpath() + " is not routed");
        // This line comes on top of the limit: with a limit of 2 and 5 problems the answer has
        // three entries, the last reading "... and 3 more problems".
        if (m_dropped) m_problems.push_back("... and " + std::to_string(m_dropped) + " more problems");
        return m_problems;
    }

private:
    // Keeps the first m_limit texts and only counts the rest. It does not stop the check, so a
    // caller that cannot go on must return by itself.
    void fail(std::string text)
    {
        if (m_problems.size() < m_limit)
            m_problems.push_back(std::move(text));
        else
            ++m_dropped;
    }

    // A pin turned into a virtual IO has no site: nothing routes to or
    // from it.
    static bool is_virtual_pin(const CDB_ATOM_NODE* atom)
    {
        // Whether the atom has this bit at all is asked before the bit is read.
        return atom->is_port() && atom->bit_is_legal(CDB_BIT_VIRTUAL_IO) && atom->test_bit(CDB_BIT_VIRTUAL_IO);
    }

    // Builds one EXPECTED_NET for each output port that drives at least one real sink, looking
    // through the hierarchy.
    void collect_nets()
    {
        for (const CDB_ATOM_NODE* atom : m_netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            if (atom->is_hierarchical() || is_virtual_pin(atom)) continue;
            for (const CDB_ATOM_OTERM* o : atom->coterms()) {
                EXPECTED_NET net;
                for (const CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) {
                    // The same exclusions as for drivers, so no net is expected to reach a sink
                    // that cannot be routed to.
                    if (!t || t->get_my_node()->is_hierarchical() || is_virtual_pin(t->get_my_node())) continue;
                    net.sinks.insert(t);
                    if (t->get_port_type() == DB_IPORT_CLK) net.clock = true;
                }
                // A driver left without sinks is not expected to have a tree; check_tree reports
                // one if it exists.
                if (net.sinks.empty()) continue;
                m_order.push_back(o);
                m_expected.emplace(o, std::move(net));
            }
        }
    }

    // Pipeline registers that the routing carries (in no site, or on the
    // site of a wire), each with the wire its data arrives on.
    static bool is_carried(const CDB_ATOM_NODE* atom, const DYGR_ROUTE_INFO& info)
    {
        if (!atom->is_ff() || atom->get_mode() != DEV_PHYS_IMPL_TEPI) return false;
        // In no site at all, so the routing must carry it. Registers riding on an output pin's
        // site also pass here and are sorted out by the caller.
        if (!atom->is_placed()) return true;
        const uint32_t wire = info.get_tepi_route_gid(atom->get_location_index());
        // A placed register on an output pin's site drives through that pin like any other atom of
        // the block, so it does not count as carried.
        return wire != DEV_ILLEGAL_GLOBAL_ID && !is_output_pin_kind(info.get_dev_element_from_gid(wire));
    }

    // An unplaced pipeline register whose tree leaves through an output
    // pin with a pipeline-register site rides on that site: it sits in the
    // pin's block as if placed there.
    uint32_t output_site_of(const CDB_ATOM_NODE* atom) const
    {
        // Placed registers are turned away because their own location already says where they
        // stand.
        if (atom->is_placed() || !atom->is_ff() || atom->get_mode() != DEV_PHYS_IMPL_TEPI) return DEV_ILLEGAL_GLOBAL_ID;
        const CDB_ATOM_OTERM* q = atom->get_single_oterm();
        const int root = q ? m_routing.get_oterm_mapping(q) : -1;
        if (root < 0) return DEV_ILLEGAL_GLOBAL_ID;
        // Only the root's first child is looked at. If that is a sink, the register gets no output
        // site and is treated as carried on a wire instead.
        const int first = m_routing.get_first_child(root);
        if (first == -1 || !cdb_re_routing_is_routing_element(m_routing.get_payload(first))) return DEV_ILLEGAL_GLOBAL_ID;
        const uint32_t pin = cdb_re_routing_gid(m_routing.get_payload(first));
        if (!is_output_pin_kind(m_info.get_dev_element_from_gid(pin)) || !m_info.is_tepi_capable(pin)) return DEV_ILLEGAL_GLOBAL_ID;
        return m_info.get_tepi_site_gid(pin);
    }

    // Works in three passes, each checked against those before: placed atoms claim their sites,
    // then registers riding on output pins claim theirs, then registers carried on wires are
    // compared with both. Doing the wires earlier would miss clashes with the riders.
    void find_carried_registers()
    {
        std::map<uint32_t, const CDB_ATOM_NODE*> by_wire;
        std::unordered_map<uint32_t, const CDB_ATOM_NODE*> on_site;
        for (const CDB_ATOM_NODE* atom : m_netlist.nodes(CDB_TRAVERSE::FLATTEN))
            if (atom->is_placed()) on_site.emplace(atom->get_location_index(), atom);
        for (const CDB_ATOM_NODE* atom : m_netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            const uint32_t site = output_site_of(atom);
            if (site == DEV_ILLEGAL_GLOBAL_ID) continue;
            m_output_site[atom] = site;
            // emplace leaves an existing entry alone, so on a clash holder.first still names the
            // atom that had the site first.
            auto holder = on_site.emplace(site, atom);
            if (!holder.second)
                fail("pipeline register " + atom->get_string_hpath() + " rides on the site of " +
                     element_name(m_info.get_tepi_route_gid(site)) + ", which holds " + holder.first->second->get_string_hpath());
        }
        for (const CDB_ATOM_NODE* atom : m_netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            // An unplaced register on an output site would also count as carried, so it is left
            // out here and treated as placed in that pin's block.
            if (m_output_site.count(atom) || !is_carried(atom, m_info)) continue;
            uint32_t wire = DEV_ILLEGAL_GLOBAL_ID;
            const CDB_ATOM_ITERM* d = atom->get_input_term_by_type(DB_IPORT_D, 0);
            // The wire is the element right above the data input's leaf. It stays illegal when the
            // input has no leaf or hangs directly on a root, and with several leaves the last one
            // that has a wire counts.
            for (int leaf : d ? m_routing.get_iterm_mappings(d) : CDB_RE_ROUTING::ITERM_LIST()) {
                const int parent = m_routing.get_parent(leaf);
                if (parent >= 0 && cdb_re_routing_is_routing_element(m_routing.get_payload(parent)))
                    wire = cdb_re_routing_gid(m_routing.get_payload(parent));
            }
            // Stored even when illegal, so that later checks can tell a carried register with no
            // known wire from an atom that is not carried.
            m_carried[atom] = wire;
            if (wire == DEV_ILLEGAL_GLOBAL_ID) continue;
            const std::string reg = atom->get_string_hpath();
            // The tests that follow ask about the wire's site, so a wire without one ends here and
            // never enters m_register_on_wire.
            if (!m_info.is_tepi_capable(wire)) {
                fail("pipeline register " + reg + " is carried on " + element_name(wire) +
                     ", which has no pipeline-register site");
                continue;
            }
            // A register placed on the site of wire A whose data arrives on wire B is reported
            // here; an unplaced one has no site to compare.
            if (atom->is_placed() && m_info.get_tepi_route_gid(atom->get_location_index()) != wire)
                fail("pipeline register " + reg + " sits on the site of " +
                     element_name(m_info.get_tepi_route_gid(atom->get_location_index())) + " but its data arrives on " +
                     element_name(wire));
            // The first register keeps the wire in both maps. A second one is reported but does
            // not replace it.
            auto other = by_wire.emplace(wire, atom);
            m_register_on_wire.emplace(wire, atom);
            if (!other.second)
                fail("pipeline registers " + other.first->second->get_string_hpath() + " and " + reg + " share the site of " +
                     element_name(wire));
            // A placed register is itself the holder of its site, hence the comparison with atom.
            auto holder = on_site.find(m_info.get_tepi_site_gid(wire));
            if (holder != on_site.end() && holder->second != atom)
                fail("pipeline register " + reg + " is carried on " + element_name(wire) + ", whose site holds " +
                     holder->second->get_string_hpath());
        }
    }

    // The wire a carried register's data arrives on; DEV_ILLEGAL_GLOBAL_ID
    // when unknown; null when the atom is not carried.
    const uint32_t* carried_wire(const CDB_ATOM_NODE* atom) const
    {
        // The pointer leads into m_carried, which no longer changes once find_carried_registers
        // has ended.
        auto it = m_carried.find(atom);
        return it == m_carried.end() ? nullptr : &it->second;
    }

    // The placement GID an atom stands on: its location, or the output
    // site it rides on.
    uint32_t location_of(const CDB_ATOM_NODE* atom) const
    {
        // The output site comes first because a register riding on one is unplaced and would
        // otherwise have no location.
        auto it = m_output_site.find(atom);
        if (it != m_output_site.end()) return it->second;
        return atom->is_placed() ? atom->get_location_index() : DEV_ILLEGAL_GLOBAL_ID;
    }

    // For an output-site rider this is the block of the pin it rides on, so its net is judged like
    // that of any placed driver.
    uint32_t block_of(const CDB_ATOM_NODE* atom) const
    {
        const uint32_t at = location_of(atom);
        if (at == DEV_ILLEGAL_GLOBAL_ID) return DEV_ILLEGAL_GLOBAL_ID;
        return m_die.get_place_info()->get_top_level_block_gid(at);
    }

    std::string element_name(uint32_t gid) const
    {
        const std::string n = m_info.get_gid_name(gid);
        // An element without a name is shown by the index part of its GID, as in "element 1234".
        return n.empty() ? "element " + std::to_string(gid & DEV_GID_INDEX_MASK) : n;
    }

    std::string port_text(const CDB_ATOM_ITERM* t) const
    {
        return t->get_my_node()->get_string_hpath() + " (" + t->get_wysiwyg_port_name() + ")";
    }

    // The output pin whose pipeline-register site holds the driver of a
    // tree (it drives through that pin), or DEV_ILLEGAL_GLOBAL_ID.
    uint32_t site_pin(int root) const
    {
        const CDB_ATOM_NODE* atom = m_routing.get_oterm(root)->get_my_node();
        // Goes by location_of, so both a register placed on the site and an unplaced one riding on
        // it give the pin. The kind test drops registers that stand on a wire's site.
        const uint32_t pin = m_info.get_tepi_route_gid(location_of(atom));
        return pin != DEV_ILLEGAL_GLOBAL_ID && is_output_pin_kind(m_info.get_dev_element_from_gid(pin)) ? pin
                                                                                                       : DEV_ILLEGAL_GLOBAL_ID;
    }

    bool is_fanout(uint32_t from, uint32_t to) const { return m_info.is_fanout(from, to); }

    // Checks one tree in three steps: the driver at the root, then every node below it, then the
    // expected sinks that were not met. A root with no driver or no expected net leaves nothing to
    // compare with, so the walk is skipped.
    void check_tree(int root)
    {
        const CDB_ATOM_OTERM* driver = m_routing.get_oterm(root);
        if (!driver) {
            fail("tree #" + std::to_string(root) + " has no driving output port at its root");
            return;
        }
        const std::string net = driver->get_string_hpath();
        auto exp = m_expected.find(driver);
        if (exp == m_expected.end()) {
            fail("tree of " + net + ", which drives no sink");
            return;
        }
        // A second tree of the same driver is reported and still walked, so its own faults show up
        // too.
        if (!m_routed.insert(driver).second) fail("net " + net + " has two trees");
        const EXPECTED_NET& want = exp->second;
        const uint32_t dblock = block_of(driver->get_my_node());
        // Null for an ordinary driver. When set, it decides how the tree may start, even if the
        // register is placed and has a block as well.
        const uint32_t* dwire = carried_wire(driver->get_my_node());
        if (dwire && *dwire == DEV_ILLEGAL_GLOBAL_ID)
            fail("net " + net + ": its driver, pipeline register " + driver->get_my_node()->get_string_hpath() +
                 ", has no wire that carries it");
        // A carried driver may be unplaced, as its wire stands in for the block.
        if (dblock == DEV_ILLEGAL_GLOBAL_ID && !dwire) fail("net " + net + ": driver " + driver->get_my_node()->get_string_hpath() + " is not placed");
        std::set<const CDB_ATOM_ITERM*> reached;

        // An explicit stack, so a long route does not deepen the call stack. Children are pushed
        // in order and then reversed: 1, 2, 3 lie as 3, 2, 1, and 1 is popped first.
        std::vector<int> stack;
        for (int c = m_routing.get_first_child(root); c != -1; c = m_routing.get_next_sibling(c)) stack.push_back(c);
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            const int parent = m_routing.get_parent(id);
            const CDB_RE_ROUTING_PAYLOAD p = m_routing.get_payload(id);
            const int first_child = m_routing.get_first_child(id);
            if (cdb_re_routing_is_routing_element(p)) {
                check_element(driver, net, want, dblock, dwire, root, parent, id, cdb_re_routing_gid(p), first_child == -1);
            } else if (const CDB_ATOM_ITERM* t = m_routing.get_iterm(id)) {
                // Carried registers have no block input pins to arrive at, so their inputs are
                // judged by the wire instead.
                if (const uint32_t* w = carried_wire(t->get_my_node()))
                    check_carried_sink(net, want, id, root, parent, t, *w, reached);
                else
                    check_sink(net, want, dblock, root, parent, t, reached);
                // A sink must be a leaf. The nodes below it are still visited, since its children
                // are pushed like any others.
                if (first_child != -1) fail("net " + net + ": routing continues below sink " + port_text(t));
            } else if (cdb_re_routing_is_virtual(p)) {
                fail("net " + net + ": a virtual node in the tree");
            } else {
                fail("net " + net + ": an output port inside the tree");
            }
            // Only the children pushed from here on are reversed. With 3, 2 waiting and children
            // 4, 5 the stack becomes 3, 2, 5, 4, so 4 comes next and the older nodes keep their
            // turn.
            const std::size_t at = stack.size();
            for (int c = first_child; c != -1; c = m_routing.get_next_sibling(c)) stack.push_back(c);
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
        }
        // `reached` also holds sinks that failed a later test, so those are not reported a second
        // time as missing.
        for (const CDB_ATOM_ITERM* t : want.sinks)
            if (!reached.count(t)) fail("net " + net + " does not reach sink " + port_text(t));
    }

    // Judges one routing element: that it exists and is used once, that it may be used by this
    // net, and that it is joined properly to what lies above it. Most tests report and go on, so
    // one element can give several messages.
    void check_element(const CDB_ATOM_OTERM* driver, const std::string& net, const EXPECTED_NET& want, uint32_t dblock,
                       const uint32_t* dwire, int root, int parent, int id, uint32_t gid, bool leaf)
    {
        // The tests below query the element by its GID, so an unknown one stops here.
        if (!m_info.get_dygr_route_element(gid)) {
            fail("net " + net + ": " + element_name(gid) + " names no routing element of the part");
            return;
        }
        // Named only for a message: most elements pass every check.
        auto name = [&] { return element_name(gid); };
        // m_owner spans all trees, so an element reached again is caught within a tree and across
        // nets. The first user stays recorded, and a second tree of the same driver counts as the
        // same net.
        auto used = m_owner.emplace(gid, driver);
        if (!used.second) {
            if (used.first->second == driver)
                fail("net " + net + " uses " + name() + " twice");
            else
                fail("routing element " + name() + " is used by nets " + used.first->second->get_string_hpath() + " and " + net);
        }
        if (m_die.get_blacklisting()->is_routing_gid_blacklisted(gid)) fail("net " + net + " uses blacklisted " + name());
        const DEV_ELEMENT_ENUM kind = m_info.get_dev_element_from_gid(gid);
        if (is_clock_network_kind(kind) && !want.clock)
            fail("net " + net + " uses clock network element " + name() + " but reaches no clock port");
        // The tree of a carried register starts on its wire, so the first element must be a
        // fan-out of that wire and need not be an output pin. With an unknown wire there is
        // nothing to compare.
        if (parent == root && dwire) {
            if (*dwire != DEV_ILLEGAL_GLOBAL_ID && !is_fanout(*dwire, gid))
                fail("net " + net + " leaves its pipeline register through " + name() + ", which no edge joins to " +
                     element_name(*dwire) + ", the wire that carries the register");
        } else if (parent == root) {
            if (!is_output_pin_kind(kind) || m_info.get_blc_place_block_gid(gid) != dblock)
                fail("net " + net + " leaves its driver through " + name() + ", which is no output pin of the driver's block");
            // A driver that stands on an output pin's pipeline-register site can leave only
            // through that pin, not through another output of the same block.
            const uint32_t own = site_pin(root);
            if (own != DEV_ILLEGAL_GLOBAL_ID && own != gid)
                fail("net " + net + " leaves its driver through " + name() + ", not through " + element_name(own) +
                     ", whose pipeline-register site holds the driver");
        } else {
            const CDB_RE_ROUTING_PAYLOAD pp = m_routing.get_payload(parent);
            // A parent that is no routing element has no edge to test; check_tree reports such a
            // parent when it visits it.
            if (cdb_re_routing_is_routing_element(pp) && !is_fanout(cdb_re_routing_gid(pp), gid))
                fail("net " + net + ": no route-graph edge from " + element_name(cdb_re_routing_gid(pp)) + " to " + name());
        }
        // Routing must end in a sink, so an element without children is a dangling branch.
        if (leaf) fail("net " + net + ": " + name() + " reaches no sink");
        check_ends_at_register(net, id, gid);
        check_fanout_limit(net, id, gid, kind);
    }

    // A register carried on a wire takes what arrives on it, and what
    // leaves the wire is the register's output: the tree that brings the
    // data ends there.
    void check_ends_at_register(const std::string& net, int id, uint32_t gid)
    {
        // Only wires with a carried register matter here; other elements may branch freely.
        auto on = m_register_on_wire.find(gid);
        if (on == m_register_on_wire.end()) return;
        for (int c = m_routing.get_first_child(id); c != -1; c = m_routing.get_next_sibling(c)) {
            const CDB_ATOM_ITERM* t = m_routing.get_iterm(c);
            // The register's own data input is the one child allowed below its wire. Other loads
            // belong in the tree of the register's output.
            if (t && t->get_my_node() == on->second && t->get_port_type() == DB_IPORT_D) continue;
            fail("net " + net + " goes on past " + element_name(gid) + ", whose pipeline register " +
                 on->second->get_string_hpath() + " drives all that leaves it");
            // One message per wire is enough, however many children go past it.
            return;
        }
    }

    // The element drives no more core-fabric children than the route
    // information allows its kind, where it stands (at the net's source
    // when no core-fabric edge leads to it). Pipeline-register sites in the
    // tree are looked through.
    void check_fanout_limit(const std::string& net, int id, uint32_t gid, DEV_ELEMENT_ENUM kind)
    {
        const CDB_RE_ROUTING_TEPI_SKIP skip{};
        // Whether the edge between two elements belongs to the core-fabric graph. Both the source
        // test and the count below rest on it.
        auto fabric = [this](uint32_t from, uint32_t to) {
            return m_info.get_top_level_graph_from_edge(from, to, 0) == DYGR_GRAPH_CRF;
        };
        const int parent = m_routing.get_parent(id, skip);
        const CDB_RE_ROUTING_PAYLOAD pp = parent == -1 ? CDB_RE_ROUTING_PAYLOAD() : m_routing.get_payload(parent);
        // The element counts as the net's source when it has no parent, when its parent is no
        // routing element, or when the edge into it is not a core-fabric one. The limit may differ
        // between the two cases.
        const bool source = parent == -1 || !cdb_re_routing_is_routing_element(pp) || !fabric(cdb_re_routing_gid(pp), gid);
        const int limit = m_info.get_fanout_limit(kind, source);
        // A negative limit means there is none.
        if (limit < 0) return;
        int used = 0;
        for (int c = m_routing.get_first_child(id, skip); c != -1; c = m_routing.get_next_sibling(c, skip)) {
            const CDB_RE_ROUTING_PAYLOAD p = m_routing.get_payload(c);
            // Children over edges of another graph do not count. With a limit of 2, two fabric
            // children and one other pass, while three fabric children are reported.
            if (cdb_re_routing_is_routing_element(p) && fabric(gid, cdb_re_routing_gid(p))) ++used;
        }
        if (used > limit)
            fail("net " + net + ": " + element_name(gid) + " drives " + std::to_string(used) + " fabric fanouts, more than its limit of " +
                 std::to_string(limit));
    }

    // Judges a sink that is not a carried register: it must belong to the net, be placed, and be
    // reached either directly from the source or through an input pin of its own block.
    void check_sink(const std::string& net, const EXPECTED_NET& want, uint32_t dblock, int root, int parent,
                    const CDB_ATOM_ITERM* t, std::set<const CDB_ATOM_ITERM*>& reached)
    {
        if (!want.sinks.count(t)) {
            fail("net " + net + " reaches " + port_text(t) + ", which it does not drive");
            return;
        }
        // A repeated sink is reported, but this second leaf is still checked for how it was
        // reached.
        if (!reached.insert(t).second) fail("net " + net + " reaches sink " + port_text(t) + " twice");
        const uint32_t sblock = block_of(t->get_my_node());
        if (sblock == DEV_ILLEGAL_GLOBAL_ID) {
            fail("net " + net + ": sink " + port_text(t) + " is not placed");
            return;
        }
        // A sink right under the root uses no routing, which works only inside the driver's block
        // or over a dedicated chain. A carried driver that is unplaced has no block, so other
        // sinks on its root fail the first test.
        if (parent == root) {
            if (sblock != dblock && !on_dedicated_chain(t->get_port_type()))
                fail("net " + net + ": sink " + port_text(t) + " hangs on the source but sits in another block");
            else if (site_pin(root) != DEV_ILLEGAL_GLOBAL_ID && !on_dedicated_chain(t->get_port_type()))
                fail("net " + net + ": sink " + port_text(t) + " hangs on the source, whose driver drives through " +
                     element_name(site_pin(root)));
            return;
        }
        const CDB_RE_ROUTING_PAYLOAD pp = m_routing.get_payload(parent);
        if (!cdb_re_routing_is_routing_element(pp)) {
            fail("net " + net + ": sink " + port_text(t) + " is not reached through a routing element");
            return;
        }
        const uint32_t pin = cdb_re_routing_gid(pp);
        const DEV_ELEMENT_ENUM kind = m_info.get_dev_element_from_gid(pin);
        const bool clock = t->get_port_type() == DB_IPORT_CLK;
        // The port type picks the pin kinds, so a clock port reached through a data pin fails, and
        // so does the reverse. The pin must also lie in the sink's own block.
        const bool right_kind = clock ? is_clock_pin_kind(kind) : is_data_pin_kind(kind);
        if (!right_kind || m_info.get_blc_place_block_gid(pin) != sblock)
            fail("net " + net + ": sink " + port_text(t) + " is reached through " + element_name(pin) + ", which is no " +
                 (clock ? "clock" : "data") + " input pin of its block");
    }

    // A carried register takes its data on its wire (the leaf marked as the
    // partner of its output's root) and its clock on the wire's clock mux.
    void check_carried_sink(const std::string& net, const EXPECTED_NET& want, int id, int root, int parent,
                            const CDB_ATOM_ITERM* t, uint32_t wire, std::set<const CDB_ATOM_ITERM*>& reached)
    {
        if (!want.sinks.count(t)) {
            fail("net " + net + " reaches " + port_text(t) + ", which it does not drive");
            return;
        }
        if (!reached.insert(t).second) fail("net " + net + " reaches sink " + port_text(t) + " twice");
        // The root is an output port and no element. Treating it as virtual lets the next test
        // turn down a sink that hangs directly on it.
        const CDB_RE_ROUTING_PAYLOAD pp = parent == root ? CDB_RE_ROUTING_VIRTUAL : m_routing.get_payload(parent);
        if (!cdb_re_routing_is_routing_element(pp)) {
            fail("net " + net + ": sink " + port_text(t) + " is not reached through a routing element");
            return;
        }
        const uint32_t above = cdb_re_routing_gid(pp);
        // The tests below compare with the wire, so without one there is nothing more to judge
        // here.
        if (wire == DEV_ILLEGAL_GLOBAL_ID) return;
        if (t->get_port_type() == DB_IPORT_D) {
            const CDB_ATOM_OTERM* q = t->get_my_node()->get_single_oterm();
            const int out = q ? m_routing.get_oterm_mapping(q) : -1;
            // The partner is asked for only once the leaf is known to be marked. If the register's
            // output has no tree, there is no root to pair with and the test is skipped.
            if (out != -1 && (!m_routing.is_tepi_node(id) || m_routing.get_corresponding_tepi_id(id) != out))
                fail("net " + net + ": the data input of pipeline register " + t->get_my_node()->get_string_hpath() +
                     " is not marked as the partner of its output's tree");
        } else if (t->get_port_type() == DB_IPORT_CLK) {
            // The clock must arrive on the clock mux of the very wire that carries the data, not
            // on that of another site.
            if (above != m_info.get_tepi_clock_mux_gid(wire))
                fail("net " + net + ": sink " + port_text(t) + " is reached through " + element_name(above) +
                     ", not through the clock mux of the site of " + element_name(wire));
        } else {
            // Besides data and clock, a carried register can have no routed input.
            fail("net " + net + ": sink " + port_text(t) + " is an input that a pipeline-register site does not offer");
        }
    }

    const CDB_ATOM_NETLIST& m_netlist;
    const CDB_RE_ROUTING& m_routing;
    const DYGR_DIE_INFO& m_die;
    const DYGR_ROUTE_INFO& m_info;
    std::size_t m_limit;
    // Problems found after the list was full.
    std::size_t m_dropped = 0;
    std::vector<std::string> m_problems;
    // The expected drivers in netlist order, which the unordered m_expected does not keep.
    std::vector<const CDB_ATOM_OTERM*> m_order;
    std::unordered_map<const CDB_ATOM_OTERM*, EXPECTED_NET> m_expected;
    // Drivers whose tree was met, used both to spot a second tree and to find the nets that have
    // none.
    std::set<const CDB_ATOM_OTERM*> m_routed;
    std::unordered_map<uint32_t, const CDB_ATOM_OTERM*> m_owner;   // the net that uses each element
    // The wire of each carried register, or DEV_ILLEGAL_GLOBAL_ID when it is carried but its wire
    // is unknown.
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> m_carried;
    std::unordered_map<uint32_t, const CDB_ATOM_NODE*> m_register_on_wire;   // the first carried on each wire
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> m_output_site;   // unplaced registers riding on output sites
};

} // namespace

namespace {

// What a check's answer depends on: the netlist's edit cookie (connections,
// placement, names), the die's blacklist and the forest's content itself.
// A fit checks one routing several times in a row (after finalizing, in
// the post-fit checks, in the user's check); the forest is fingerprinted
// instead of trusting its change count, which not every edit moves.
struct CHECK_KEY {
    // The three pointers serve only as identities; they are compared and not followed.
    const CDB_ATOM_NETLIST* netlist = nullptr;
    uint64_t cookie = 0;
    const CDB_RE_ROUTING* routing = nullptr;
    const DYGR_DIE_INFO* die = nullptr;
    uint64_t blacklist = 0;
    // Part of the key because it decides how many texts the answer holds.
    std::size_t limit = 0;
    int slots = 0;
    uint64_t forest = 0;

    bool operator==(const CHECK_KEY& o) const
    {
        return netlist == o.netlist && cookie == o.cookie && routing == o.routing && die == o.die &&
               blacklist == o.blacklist && limit == o.limit && slots == o.slots && forest == o.forest;
    }
};

// Folds one value into the running hash. The old hash is shifted into the sum, so the order of the
// values matters and the same numbers in swapped fields give a different result.
uint64_t mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

// Hashes the links, payloads and ports of every slot, so an edit anywhere in the forest is
// expected to change the result. It walks all slots on each call, even when the answer is then
// taken from the cache.
uint64_t forest_fingerprint(const CDB_RE_ROUTING& r)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (int id = 0; id < r.get_num_node_slots(); ++id) {
        if (!r.is_valid_id(id)) {
            // Empty slots are hashed too, so a freed node leaves a trace.
            h = mix(h, ~0ull);
            continue;
        }
        h = mix(h, static_cast<uint64_t>(static_cast<uint32_t>(r.get_payload(id))));
        // The parent fills the upper 32 bits and the next sibling the lower. The casts through
        // uint32_t keep -1 from spilling into the other half: parent 2 with no sibling gives
        // 0x00000002FFFFFFFF.
        h = mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(r.get_parent(id))) << 32) |
                       static_cast<uint32_t>(r.get_next_sibling(id)));
        h = mix(h, static_cast<uint64_t>(static_cast<uint32_t>(r.get_first_child(id))));
        // Ports enter by address, so a fingerprint means something only within the running
        // process.
        if (const CDB_ATOM_ITERM* t = r.get_iterm(id)) h = mix(h, reinterpret_cast<uintptr_t>(t));
        if (const CDB_ATOM_OTERM* t = r.get_oterm(id)) h = mix(h, reinterpret_cast<uintptr_t>(t));
        if (r.is_tepi_node(id)) {
            h = mix(h, 0x7E91ull);
            // A partner map that lacks the node is the checker's to report.
            if (r.get_payload(id) >= 0) try {
                    h = mix(h, static_cast<uint32_t>(r.get_corresponding_tepi_id(id)));
                } catch (const std::exception&) {
                    // The failed lookup is caught and hashed as a fixed value, so that the
                    // fingerprint can still be finished.
                    h = mix(h, 0xBADull);
                }
        }
    }
    // No node stores which root comes first, so the order of the roots is hashed separately.
    for (int root = r.get_first_root(); root != -1; root = r.get_next_sibling(root)) h = mix(h, static_cast<uint32_t>(root));
    return h;
}

// Guards the three variables below, which hold just the latest answer; a check with another key
// replaces it.
std::mutex s_last_mutex;
CHECK_KEY s_last_key;
std::vector<std::string> s_last_problems;
bool s_have_last = false;

} // namespace

// Answers the problems found, or an empty list when there are none. An unchanged key gives a copy
// of the last answer without walking the trees again.
std::vector<std::string> check_routing(const CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing, const DYGR_DIE_INFO& die,
                                       std::size_t limit)
{
    journal("HOST::check_routing");
    CHECK_KEY key;
    key.netlist = &netlist;
    key.cookie = netlist.get_cookie();
    key.routing = &routing;
    key.die = &die;
    // The blacklist can change while the die stays the same object, so its change stamp is part of
    // the key.
    key.blacklist = die.get_blacklisting()->get_change_stamp();
    key.limit = limit;
    key.slots = routing.get_num_node_slots();
    key.forest = forest_fingerprint(routing);
    {
        // The inner scope gives the lock back before the check runs. Held longer, it would make
        // other threads wait for the whole check, and the second lock below would block on a mutex
        // this thread already owns.
        std::lock_guard<std::mutex> lock(s_last_mutex);
        if (s_have_last && s_last_key == key) return s_last_problems;
    }
    std::vector<std::string> problems = CHECKER(netlist, routing, die, limit).run();
    // Two threads that both missed may each run a check. The one that finishes last leaves its
    // answer here, and each still returns its own list.
    std::lock_guard<std::mutex> lock(s_last_mutex);
    // Key and problems are replaced under one lock, so no reader can pair a new key with an old
    // answer.
    s_last_key = key;
    s_last_problems = problems;
    s_have_last = true;
    return problems;
}

} // namespace HOST
