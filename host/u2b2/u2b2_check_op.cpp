// Post-fit U2B2 checks: the entry's port maps against its placement and
// routing, then the host's routing checker on the entry's netlist and
// routing, against the chip model's device.
#include "u2b2_check_op.h"

#include <algorithm>
#include <unordered_map>

#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "route/routing_check.h"
#include "u2b2/u2b2_placement_pins.h"
#include "u2b2_port_map.h"

namespace {

constexpr std::size_t k_limit = 20;

bool is_output_pin(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LAB_RE || e == DEV_ELEMENT_DSP_RE || e == DEV_ELEMENT_RAM_RE || e == DEV_ELEMENT_IO_RE ||
           e == DEV_ELEMENT_PLL_OUT || e == DEV_ELEMENT_CLKCTRL_OUT;
}

bool is_input_pin(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LEIM || e == DEV_ELEMENT_DSP_IN || e == DEV_ELEMENT_RAM_IN || e == DEV_ELEMENT_IO_IN ||
           e == DEV_ELEMENT_PLL_IN || e == DEV_ELEMENT_CLKCTRL_ENA || e == DEV_ELEMENT_BLOCK_CLK ||
           e == DEV_ELEMENT_CLKCTRL_CLKIN;
}

// The port maps of every port that carries a signal, compared with where
// its atom sits and where its routing enters or leaves the block. The
// maps follow the placement, so the routing is what must agree with them.
class PORT_MAP_CHECK {
public:
    PORT_MAP_CHECK(const CDB_CHIP_DB_ENTRY& entry, const DYGR_DIE_INFO& die)
        : m_entry(entry), m_netlist(*entry.get_atom_netlist()), m_routing(entry.get_routing()), m_die(die),
          m_info(*die.get_route_info())
    {
    }

    std::vector<std::string> run()
    {
        for (const CDB_ATOM_NODE* atom : m_netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            // Pipeline registers live on routing elements, not behind
            // block pins; virtual pins have no site.
            if (atom->is_hierarchical() || is_virtual_pin(atom)) continue;
            if (atom->is_ff() && atom->get_mode() == DEV_PHYS_IMPL_TEPI) continue;
            for (const CDB_ATOM_OTERM* o : atom->coterms())
                if (drives_something(o)) check_port(atom, U2B2_LOGICAL_PORT_FACTORY::create(o), o, false);
            for (const CDB_ATOM_ITERM* i : atom->citerms()) {
                const CDB_ATOM_OTERM* source = i->get_source(CDB_TRAVERSE::FLATTEN);
                if (source != nullptr && !is_virtual_pin(source->get_my_node()))
                    check_port(atom, U2B2_LOGICAL_PORT_FACTORY::create(i), source, true);
            }
        }
        if (m_dropped) m_problems.push_back("... and " + std::to_string(m_dropped) + " more port-map problems");
        return m_problems;
    }

private:
    static bool is_virtual_pin(const CDB_ATOM_NODE* atom)
    {
        return atom->is_port() && atom->bit_is_legal(CDB_BIT_VIRTUAL_IO) && atom->test_bit(CDB_BIT_VIRTUAL_IO);
    }

    static bool drives_something(const CDB_ATOM_OTERM* o)
    {
        for (const CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
            if (t && !t->get_my_node()->is_hierarchical() && !is_virtual_pin(t->get_my_node())) return true;
        return false;
    }

    void fail(std::string text)
    {
        if (m_problems.size() < k_limit)
            m_problems.push_back(std::move(text));
        else
            ++m_dropped;
    }

    std::string element_name(uint32_t gid) const
    {
        const std::string n = m_info.get_gid_name(gid);
        return n.empty() ? "element " + std::to_string(dev_routing_index(gid)) : n;
    }

    // The block pins a port's routing uses: where an input's routing
    // arrives, where an output's routing leaves. Elements hanging straight
    // under the source (carried in the block) use none.
    std::vector<uint32_t> routed_pins(const U2B2_LOGICAL_PORT& port) const
    {
        std::vector<uint32_t> gids;
        if (m_routing == nullptr) return gids;
        auto add = [&](int id) {
            if (id < 0) return;
            const CDB_RE_ROUTING_PAYLOAD p = m_routing->get_payload(id);
            if (!cdb_re_routing_is_routing_element(p)) return;
            const uint32_t gid = cdb_re_routing_gid(p);
            if (std::find(gids.begin(), gids.end(), gid) == gids.end()) gids.push_back(gid);
        };
        if (const CDB_ATOM_ITERM* i = port.get_iterm()) {
            for (int leaf : m_routing->get_iterm_mappings(i)) add(m_routing->get_parent(leaf));
        } else if (const CDB_ATOM_OTERM* o = port.get_oterm()) {
            const int root = m_routing->get_oterm_mapping(o);
            if (root >= 0)
                for (int c = m_routing->get_first_child(root); c != -1; c = m_routing->get_next_sibling(c)) add(c);
        }
        return gids;
    }

    void check_port(const CDB_ATOM_NODE* atom, const U2B2_LOGICAL_PORT& port, const CDB_ATOM_OTERM* net, bool input)
    {
        // The port map's own answer, without a journal line per port.
        const std::vector<uint32_t> ids = HOST::u2b2_port_map_pins(&m_entry, port);
        const uint32_t block = atom->is_placed() ? m_die.get_place_info()->get_top_level_block_gid(atom->get_location_index())
                                                 : DEV_ILLEGAL_GLOBAL_ID;
        const std::string name = port.get_name();
        std::vector<uint32_t> mapped;
        for (uint32_t id : ids) {
            const uint32_t gid = dev_routing_gid(id);
            mapped.push_back(gid);
            const DEV_ELEMENT_ENUM kind = m_info.get_dev_element_from_gid(gid);
            if (block == DEV_ILLEGAL_GLOBAL_ID) {
                fail("port " + name + " of an unplaced atom maps to " + element_name(gid));
                continue;
            }
            if (input ? !is_input_pin(kind) : !is_output_pin(kind)) {
                fail("port " + name + " maps to " + element_name(gid) + ", which is no " +
                     (input ? "input" : "output") + " pin");
                continue;
            }
            if (m_info.get_blc_place_block_gid(gid) != block) {
                fail("port " + name + " maps to " + element_name(gid) + ", which is no pin of the block its atom sits in");
                continue;
            }
            // One pin carries one signal: ports of one net may share it.
            auto taken = m_carrier.emplace(gid, net);
            if (!taken.second && taken.first->second != net)
                fail("pin " + element_name(gid) + " is mapped for two nets: " +
                     taken.first->second->get_my_node()->get_string_hpath() + " and " +
                     net->get_my_node()->get_string_hpath());
        }
        // The routing goes through the mapped pins (a port the map gives
        // no pin may take any).
        if (mapped.empty()) return;
        for (uint32_t gid : routed_pins(port))
            if (std::find(mapped.begin(), mapped.end(), gid) == mapped.end())
                fail("port " + name + " is routed " + (input ? "in" : "out") + " through " + element_name(gid) +
                     " but its port map names " + element_name(mapped.front()));
    }

    const CDB_CHIP_DB_ENTRY& m_entry;
    const CDB_ATOM_NETLIST& m_netlist;
    const CDB_RE_ROUTING* m_routing;
    const DYGR_DIE_INFO& m_die;
    const DYGR_ROUTE_INFO& m_info;
    std::unordered_map<uint32_t, const CDB_ATOM_OTERM*> m_carrier;
    std::vector<std::string> m_problems;
    std::size_t m_dropped = 0;
};

} // namespace

bool U2B2_CHECK_OP::work(CDB_CHIP_DB_ENTRY* entry)
{
    m_problems.clear();
    const DEV_DEVICE* device = m_bundle ? m_bundle->get_device() : nullptr;
    if (!device || !device->get_die_info()) {
        m_problems.push_back("no chip model");
    } else if (!entry || !entry->get_atom_netlist() || !entry->get_routing()) {
        m_problems.push_back("no atom netlist");
    } else {
        m_problems = PORT_MAP_CHECK(*entry, *device->get_die_info()).run();
        const std::vector<std::string> routing =
            HOST::check_routing(*entry->get_atom_netlist(), *entry->get_routing(), *device->get_die_info());
        m_problems.insert(m_problems.end(), routing.begin(), routing.end());
    }
    const bool ok = HOST::verdict("U2B2_CHECK_OP::work", m_problems.empty());
    HOST::journal("U2B2_CHECK_OP::work", m_problems.size(), ok);
    return ok;
}
