// The route fix-up preamble: readies the design routing for the router's
// hold fix-up (finalize, when the incremental hold repair is off).
//
// Start here: spar_preamble. It puts the partitions' routing in order and
// switches the recompile into hold fix-up, then
//   - decides which input ports keep their routing exactly (the hard
//     routing constraints: filter_input_ports), and
//   - for every other connection walks from its sink towards the source,
//     merging the routing through pipeline registers and emptying the
//     core-fabric routing elements the router may choose again
//     (stitch_tree). A walk stops below a branch whose other branches are
//     not walked yet, so routing shared with a kept connection stays.
#include <cstdint>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "h/korva_main.h"
#include "h/korva_util.h"
#include "msg_base.h"
#include "yhd_design_sys.h"
#include "ypr_wireluts.h"
#include "ytl_dense_hash_sys.h"

namespace {

using ITERM_SET = YTL::DENSE_HASH_SET<const CDB_ATOM_ITERM*>;
using INT_SET = YTL::DENSE_HASH_SET<int>;

const CDB_RE_ROUTING_TEPI_SKIP k_skip{};

bool is_special_connection(const CDB_ATOM_ITERM* iterm)
{
    return !cdb_is_ordinary_connection_kind(iterm->get_connection_kind());
}

// The element index (bit 31 clear) of a routing-element payload.
int element_index(CDB_RE_ROUTING_PAYLOAD p) { return static_cast<int>(cdb_re_routing_gid(p) & ~CDB_RE_ROUTING_GID_BIT); }

// Every routing element that a partition's active state holds.
INT_SET collect_reserved_elements()
{
    INT_SET reserved;
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    if (design == nullptr) return reserved;
    for (YHD_PARTITION& p : design->partitions()) {
        const std::vector<int> ids = p.get_state(YHD_PARTITION::s_unspecified)->get_routing_element_ids();
        reserved.grow_if_necessary(static_cast<uint32_t>(reserved.size() + ids.size()));
        for (int id : ids) reserved.insert(id);
    }
    return reserved;
}

bool is_clock_or_uib_block(const CDB_ATOM_NODE* atom)
{
    return atom->is_clk_divider() || atom->is_clk_gate() || atom->is_clk_burst() || atom->is_ufi_uib() ||
           atom->is_ufi_esram() || atom->is_ufind4h_uib() || atom->is_uibssm() || atom->is_uib_io_phy() ||
           atom->is_uib_rdrc() || atom->is_uib_wdrc();
}

// Whether the routing from the port's leaves up to the source passes a
// reserved element.
bool passes_reserved_element(const CDB_RE_ROUTING& routing, const CDB_ATOM_ITERM* iterm, const INT_SET& reserved)
{
    const int bound = routing.get_num_node_slots();
    for (int leaf : routing.get_iterm_mappings(iterm)) {
        int steps = 0;
        for (int n = routing.get_parent(leaf, k_skip); n != -1 && steps++ <= bound; n = routing.get_parent(n, k_skip)) {
            const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(n);
            if (cdb_re_routing_is_routing_element(p) && reserved.exists(element_index(p))) return true;
        }
    }
    return false;
}

// The first rule that holds decides.
bool keeps_its_routing(const CDB_RE_ROUTING& routing, const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm,
                       const INT_SET& reserved)
{
    if (is_special_connection(iterm)) return true;
    if (!atom->is_modifiable() || YPR::WIRELUTS::is_pr_input_wirelut(atom)) {
        const CDB_ATOM_OTERM* driver = iterm->get_source(CDB_TRAVERSE::FLATTEN);
        if (driver == nullptr) return true;
        const CDB_ATOM_NODE* driver_atom = driver->get_my_node();
        if (!driver_atom->is_modifiable() || YPR::WIRELUTS::is_pr_output_wirelut(driver_atom)) return true;
    }
    if (is_clock_or_uib_block(atom)) return true;
    return !reserved.empty() && passes_reserved_element(routing, iterm, reserved);
}

ITERM_SET filter_input_ports(CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing, const INT_SET& reserved)
{
    ITERM_SET filtered;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical()) continue;
        for (CDB_ATOM_ITERM* iterm : atom->iterms())
            if (keeps_its_routing(routing, atom, iterm, reserved)) filtered.insert(iterm);
    }
    return filtered;
}

// The walks of one routing tree.
class TREE_STITCHER {
public:
    TREE_STITCHER(CDB_RE_ROUTING_MODIFIER& modifier, const DYGR_ROUTE_INFO& route_info, const ITERM_SET& filtered)
        : m_mod(modifier), m_r(modifier.get_routing()), m_info(route_info), m_filtered(filtered)
    {
    }

    void stitch_tree(int root)
    {
        std::vector<int> leaves;
        for (int leaf : m_r.leaf_ids(root, k_skip)) leaves.push_back(leaf);
        m_processed.clear();
        for (int leaf : leaves) {
            if (!m_r.is_valid_id(leaf)) continue;
            const CDB_ATOM_ITERM* iterm = leaf_input_port(leaf);
            if (iterm == nullptr || m_filtered.exists(iterm)) continue;
            walk_to_root(leaf);
        }
    }

private:
    // The input port a leaf holds (null for another leaf); the port tables
    // must agree on it.
    const CDB_ATOM_ITERM* leaf_input_port(int leaf) const
    {
        const CDB_RE_ROUTING_PAYLOAD port_id = m_r.get_payload(leaf);
        if (!cdb_re_routing_is_atom_port(port_id)) return nullptr;
        const CDB_RE_ROUTING_ATOM_PORTS& ports = m_r.get_atom_ports();
        INTERNAL_CHECK(ports.ports.size() == ports.port_info.size(), "ports.size() == port_info.size()", "KORVA");
        if (!ports.port_info[port_id].is_input_atom_port()) return nullptr;
        INTERNAL_CHECK(ports.is_input_atom_port(port_id), "port_info[port_id].is_input_atom_port()", "KORVA");
        return ports.get_iterm(port_id);
    }

    bool is_element(int id) const { return cdb_re_routing_is_routing_element(m_r.get_payload(id)); }
    bool is_empty(int id) const { return cdb_re_routing_is_virtual(m_r.get_payload(id)); }

    bool joined_in_core_fabric(int a, int b) const
    {
        return m_info.get_top_level_graph_from_edge(cdb_re_routing_gid(m_r.get_payload(a)),
                                                    cdb_re_routing_gid(m_r.get_payload(b)), 0) == DYGR_GRAPH_CRF;
    }

    // Every child processed (last to first): the walk may go on.
    bool all_branches_processed(int id) const
    {
        for (int c = m_r.get_last_child(id); c != -1; c = m_r.get_prev_sibling(c))
            if (!m_processed.exists(c)) return false;
        return true;
    }

    // An element the router may choose again: its neighbours in the skip
    // view are empty or joined to it in the core fabric, and no atom port
    // hangs under it.
    bool can_be_emptied(int id) const
    {
        const int parent = m_r.get_parent(id, k_skip);
        if (parent != -1 && is_element(parent) && !joined_in_core_fabric(parent, id)) return false;
        for (int c = m_r.get_first_child(id, k_skip); c != -1; c = m_r.get_next_sibling(c, k_skip)) {
            if (cdb_re_routing_is_atom_port(m_r.get_payload(c))) return false;
            if (is_element(c) && !joined_in_core_fabric(id, c)) return false;
        }
        return true;
    }

    // The register site above an element: the output's children take the
    // input's place in the upstream tree.
    void merge_register_above(int id)
    {
        const int out = m_r.get_parent(id);
        const CDB_RE_ROUTING_PAYLOAD port_id = m_r.get_payload(out);
        INTERNAL_CHECK(cdb_re_routing_is_atom_port(port_id) && m_r.get_port_info(out).is_output_atom_port() &&
                           m_r.get_atom_ports().is_output_atom_port(port_id),
                       "port_info[port_id].is_output_atom_port()", "KORVA");
        const int in = m_r.get_corresponding_tepi_id(out);
        m_mod.merge_at_routing_register(m_r.get_iterm(in), m_r.get_oterm(out));
    }

    void move_children(int from, int to)
    {
        while (m_r.get_first_child(from) != -1) m_mod.move_tree_under(to, m_r.get_first_child(from));
    }

    // What stands in a spliced element's place: a new empty node, or the
    // empty parent that took its children.
    struct SPLICE {
        int stand_in;
        bool into_parent;
    };

    SPLICE splice_out(int id)
    {
        const int parent = m_r.get_parent(id);
        SPLICE s{parent, true};
        if (parent != -1 && is_empty(parent)) {
            move_children(id, parent);
            m_mod.erase(id);
        } else {
            s = SPLICE{parent == -1 ? m_mod.insert_virtual_source() : m_mod.insert_virtual_sink(parent), false};
            move_children(id, s.stand_in);
            m_mod.erase(id);
            dissolve_empty_children(s.stand_in);
        }
        m_mod.set_routing_changed();
        return s;
    }

    void dissolve_empty_children(int id)
    {
        std::vector<int> empty_children;
        for (int c = m_r.get_first_child(id); c != -1; c = m_r.get_next_sibling(c))
            if (is_empty(c)) empty_children.push_back(c);
        for (int c : empty_children) {
            move_children(c, id);
            m_mod.erase(c);
        }
    }

    // From a sink towards the source: through nodes whose branches are all
    // walked, merging register sites and emptying what may be re-chosen.
    void walk_to_root(int leaf)
    {
        int node = leaf;
        int came_from = -1;
        // Bounded: a damaged forest ends the walk instead of looping.
        int steps = m_r.get_num_node_slots() * 4 + 8;
        while (node != -1 && steps-- > 0) {
            if (m_r.get_num_children(node) >= 2) {
                m_processed.insert(came_from);
                if (!all_branches_processed(node)) return;
            }
            if (!is_element(node)) {
                came_from = node;
                node = m_r.get_parent(node);
                continue;
            }
            const int parent = m_r.get_parent(node);
            if (parent != -1 && m_r.is_tepi_node(parent)) merge_register_above(node);
            if (!can_be_emptied(node)) {
                came_from = node;
                node = m_r.get_parent(node);
                continue;
            }
            const SPLICE s = splice_out(node);
            if (s.into_parent) {
                // The empty parent holds the walk's branch now: its own
                // branches are checked next.
                node = s.stand_in;
                continue;
            }
            came_from = s.stand_in;
            node = m_r.get_parent(s.stand_in);
        }
    }

    CDB_RE_ROUTING_MODIFIER& m_mod;
    CDB_RE_ROUTING& m_r;
    const DYGR_ROUTE_INFO& m_info;
    const ITERM_SET& m_filtered;
    INT_SET m_processed;
};

// The tree of an output port that the preamble may change: its root holds
// the port (or is empty), is no register site and has no parent.
int tree_of(const CDB_RE_ROUTING& routing, const CDB_ATOM_OTERM* oterm)
{
    const int root = routing.get_oterm_mapping(oterm);
    if (root == -1 || routing.is_tepi_node(root) || routing.get_parent(root) != -1) return -1;
    const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(root);
    if (cdb_re_routing_is_routing_element(p)) return -1;
    if (cdb_re_routing_is_atom_port(p) && routing.get_oterm(root) != oterm) return -1;
    return root;
}

void dump_routing_if_debug(const CDB_RE_ROUTING& routing, const char* file_name)
{
    if (!cfg_is_on("korva_spar_debug", false)) return;
    routing.debug_dump<CDB_RE_ROUTING_TEPI_SKIP>(FITTER_FILES::output_file_path(file_name));
}

} // namespace

void spar_preamble()
{
    FITTER_PROFILE_BIN(bin, "spar_preamble");
    if (!korva_write_intermediate_snapshot(nullptr)) KORVA_BBIC::push_routing_to_partitions();
    VELL_RECOMPILE_OP::parse_recompile_argument("routed -hold_fixup");
    VELL_RECOMPILE_OP::reset_vell_recompile_to_current();

    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");
    CDB_CHIP_DB_ENTRY* chip_entry = env->get_chip_db_entry();
    INTERNAL_CHECK(chip_entry != nullptr, "chip_entry", "KORVA");
    CDB_ATOM_NETLIST* netlist = chip_entry->get_atom_netlist();
    INTERNAL_CHECK(netlist != nullptr, "m_atom_netlist", "KORVA");
    CDB_RE_ROUTING& routing = *chip_entry->get_routing();
    dump_routing_if_debug(routing, "spar_hard_routing_constraints-stitched1.echo");

    const INT_SET reserved = collect_reserved_elements();
    const ITERM_SET filtered = filter_input_ports(*netlist, routing, reserved);

    const DEV_DEVICE* dev_device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(dev_device != nullptr, "dev_device", "KORVA");
    const DYGR_DIE_INFO* di = dev_device->get_die_info();
    INTERNAL_CHECK(di != nullptr, "di", "KORVA");
    const DYGR_ROUTE_INFO* dy = di->get_route_info();
    INTERNAL_CHECK(dy != nullptr, "dy", "KORVA");
    {
        CDB_RE_ROUTING_MODIFIER modifier(routing, "spar_preamble");
        TREE_STITCHER stitcher(modifier, *dy, filtered);
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (atom->is_hierarchical()) continue;
            for (CDB_ATOM_OTERM* oterm : atom->oterms()) {
                const int root = tree_of(routing, oterm);
                if (root != -1) stitcher.stitch_tree(root);
            }
        }

        msg_vdebug_impl(MSG_D_LEVEL_2, "spar_preamble: filtered %u iterms", static_cast<unsigned>(filtered.size()));
        env->m_use_pipeline_register_timing = false;
        dump_routing_if_debug(routing, "spar_hard_routing_constraints-stitched.echo");
    }
}
