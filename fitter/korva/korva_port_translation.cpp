// Port translation: the routing trees of the design are made to reach the
// top-level routing-graph ports of the blocks they connect.
//
// Outline of a run (translate_ports_for_cdb_re_routing):
//   1. the routed-GID map: one scan of the routing before any change, the
//      elements with an edge outside the core fabric, lowest id first;
//   2. per driving output port, in netlist order: the driver's single
//      paths spliced under its source (anchor: where unrouted sinks go),
//      the sink-parent map of its routed sinks, then each translated sink's
//      single path spliced above it.
// Every change goes through one routing modifier for the run.
//
// A driver path whose routed part lies in the tree of another output port
// is left alone (with a debug line naming both ports): moving that tree
// would merge two nets. Legal routing never shares an element between
// nets, so this only keeps illegal input from getting worse.
#include "h/korva_port_translation.h"
#include <string>
#include <unordered_set>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "dbcm_bundle.h"
#include "dbcm_chip.h"
#include "dev_device.h"
#include "dev_location.h"
#include "fitcc_env.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "u2b2_port_map.h"
#include "ytl_hash_sys.h"

namespace {

constexpr int k_crf_graph = 2;
constexpr int k_max_hops = 10;
constexpr int k_port_tap_kind = 1339;
constexpr int k_te_test_kind = 1545;
constexpr int k_family_with_empty_fan_rule = 28;
constexpr int k_port_map_kind = 1;   // U2B2_PORT_MAP_TYPE_ROUTING
constexpr int k_any_block_port_type = 3;
constexpr int k_input_block_port_type = 1;
constexpr int k_output_block_port_type = 2;

using TAG = CDB_RE_ROUTING_TEPI_SKIP;

bool is_wire(const CDB_RE_ROUTING& r, int id) { return id != -1 && cdb_re_routing_is_routing_element(r.get_payload(id)); }

unsigned gid_of(const CDB_RE_ROUTING& r, int id) { return cdb_re_routing_gid(r.get_payload(id)); }

unsigned index_form(unsigned gid) { return gid & ~CDB_RE_ROUTING_GID_BIT; }

std::string port_text(const CDB_ATOM_OTERM* o)
{
    return o->get_my_node()->get_string_hpath() + ":" + cdb_output_port_type_name(o->get_port_type()) + "[" +
           std::to_string(o->get_port_index()) + "]";
}

bool translatable_sink(const KORVA_PORT_TRANSLATION_MGR& m, const CDB_ATOM_ITERM* t)
{
    const CDB_ATOM_NODE* atom = t ? t->get_my_node() : nullptr;
    return atom && !atom->is_hierarchical() && m.process_atom_of_type(atom);
}

} // namespace

KORVA_PORT_TRANSLATION_MGR::KORVA_PORT_TRANSLATION_MGR(FITCC_ENV* env) : KORVA_PORT_TRANSLATION_MGR(env, nullptr) {}

KORVA_PORT_TRANSLATION_MGR::KORVA_PORT_TRANSLATION_MGR(FITCC_ENV* env, const DYGR_DIE_INFO* die)
{
    m_chip_db_entry = env ? env->get_chip_db_entry() : nullptr;
    INTERNAL_CHECK(m_chip_db_entry != nullptr, "m_chip_db_entry", "KORVA");
    m_device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(m_device != nullptr, "m_device", "KORVA");
    m_die_info = die ? die : m_device->get_die_info();
    INTERNAL_CHECK(m_die_info != nullptr, "m_die_info", "KORVA");
    m_route_info = m_die_info->get_route_info();
    m_place_info = m_die_info->get_place_info();
    m_atom_netlist = env->get_atom_netlist();
    m_dbcm_chip = nullptr;
    m_port_map_db = nullptr;
    take_bundle();
    m_verbose = cfg_is_on("korva_verbose_port_translation", false);
    m_ignore_te_test_atoms = cfg_is_on("port_translation_ignore_te_test_atoms", true);
}

void KORVA_PORT_TRANSLATION_MGR::take_bundle()
{
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "DBCM chip must be loaded before running delay annotation!", "KORVA");
    m_port_map_db = bundle->get_port_map_db();
    m_dbcm_chip = bundle->get_chip();
}

void KORVA_PORT_TRANSLATION_MGR::perform_port_translation()
{
    take_bundle();
    if (m_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Port translation begins");
    translate_ports_for_cdb_re_routing();
    if (m_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Port translation ends");
}

bool KORVA_PORT_TRANSLATION_MGR::process_atom_of_type(const CDB_ATOM_NODE* atom) const
{
    if (atom->is_ff() && atom->get_atom_mode() == DEV_PHYS_IMPL_ALE_FF) return false;
    if (atom->is_lcell_comb() || atom->is_ram() || atom->is_lutram() || atom->is_mac() || atom->is_fp_mac() ||
        atom->is_jtag_ela())
        return false;
    return true;
}

// ---- the walk --------------------------------------------------------------------------------

int KORVA_PORT_TRANSLATION_MGR::element_kind(unsigned gid) const
{
    const DEV_ELEMENT_DESC* desc = m_die_info->get_element_desc(gid);
    return desc ? static_cast<int>(desc->get_element_enum()) : 0;
}

void KORVA_PORT_TRANSLATION_MGR::siso_walk_from_port_re_gid(std::vector<unsigned>& path, unsigned start,
                                                            const YTL::DENSE_HASH_SET<unsigned>& stop, GID_RANGE_FN begin,
                                                            GID_RANGE_FN end) const
{
    const int family = static_cast<int>(m_chip_db_entry->get_base_family_enum());
    if (m_verbose) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "");
        msg_vdebug_impl(MSG_D_LEVEL_2, "* Now SISO walking");
    }
    YTL_HASH_SET<unsigned> visited;   // 61 buckets
    path.push_back(start);
    visited.insert(start);
    if (m_verbose) print_re_gid_description(start);
    if (start == DEV_ILLEGAL_GLOBAL_ID) return;

    const DYGR_ROUTE_INFO* ri = m_route_info;
    auto fan_empty = [&](unsigned g) { return (ri->*begin)(g) == (ri->*end)(g); };
    unsigned current = start;
    for (int hops = 1;; ++hops) {
        DYGR_FORWARD_ITERATOR<unsigned int> it = (ri->*begin)(current);
        const DYGR_FORWARD_ITERATOR<unsigned int> last = (ri->*end)(current);
        if (it == last) {
            path.clear();
            if (m_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "SISO walk: no fan");
            return;
        }
        bool crf = false, multiple = false;
        unsigned next = DEV_ILLEGAL_GLOBAL_ID;
        for (; !(it == last); ++it) {
            const unsigned n = *it;
            const int kind = element_kind(n);
            if (kind == k_port_tap_kind || (kind == k_te_test_kind && m_ignore_te_test_atoms)) continue;
            if (!stop.empty() && stop.exists(n)) continue;
            if (ri->get_top_level_graph_from_edge(n, current, 0) == k_crf_graph) {
                crf = true;
                continue;
            }
            if (next != DEV_ILLEGAL_GLOBAL_ID) {
                if (family == k_family_with_empty_fan_rule && fan_empty(n)) continue;
                multiple = true;
                next = DEV_ILLEGAL_GLOBAL_ID;
                continue;
            }
            if (visited.exists(n)) continue;
            if (family == k_family_with_empty_fan_rule && fan_empty(n)) continue;
            path.push_back(n);
            visited.insert(n);
            next = n;
        }
        if (crf) {
            if (hops == 1) {
                path.assign(1, start);
                if (m_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "SISO walk: CRF edges right at the beginning, port translation not required");
            } else if (m_verbose) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "SISO walk: ended at CRF edges");
            }
            return;
        }
        if (multiple) {
            path.clear();
            if (m_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "SISO walk: more than one non-CRF edge");
            return;
        }
        if (m_verbose) print_re_gid_description(next);
        if (next == DEV_ILLEGAL_GLOBAL_ID) return;
        current = next;
        if (hops >= k_max_hops) {
            if (m_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "SISO walk: too many hops (%d, limit %d)", hops, k_max_hops);
            return;
        }
    }
}

std::vector<unsigned> KORVA_PORT_TRANSLATION_MGR::walk(unsigned gid, GID_RANGE_FN begin, GID_RANGE_FN end) const
{
    const YTL::DENSE_HASH_SET<unsigned> none;
    std::vector<unsigned> path;
    siso_walk_from_port_re_gid(path, gid, none, begin, end);
    return std::vector<unsigned>(path.rbegin(), path.rend());
}

std::vector<unsigned> KORVA_PORT_TRANSLATION_MGR::walk_forwards(unsigned gid) const
{
    return walk(gid, &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
}

std::vector<unsigned> KORVA_PORT_TRANSLATION_MGR::walk_backwards(unsigned gid) const
{
    return walk(gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids);
}

void KORVA_PORT_TRANSLATION_MGR::print_re_gid_description(unsigned gid) const
{
    if (gid == DEV_ILLEGAL_GLOBAL_ID) return;
    DEV_LOCATION location;
    m_die_info->get_location(gid, location);
    const int kind = element_kind(gid);
    const char* kind_name = kind > 0 && kind < static_cast<int>(dsym_get_generic_dev_element_enum())
                                ? dsym_enum_to_symbol(static_cast<DEV_ELEMENT_ENUM>(kind)).cname()
                                : "";
    msg_vdebug_impl(MSG_D_LEVEL_2, "\t- %s:%s (GID %u)", m_route_info->get_gid_name(gid).c_str(), kind_name ? kind_name : "",
                    gid);
}

// ---- top-level ports -------------------------------------------------------------------------

unsigned KORVA_PORT_TRANSLATION_MGR::get_place_block_gid_from_bcm_info(int instance_id) const
{
    INTERNAL_CHECK(m_dbcm_chip != nullptr, "m_dbcm_chip", "KORVA");
    const DBCM_INTENT_INSTANCE* instance = m_dbcm_chip->get_intent_instance(instance_id);
    INTERNAL_CHECK(instance != nullptr, "intent_instance", "KORVA");
    int x = 0, y = 0, subloc = 0;
    INTERNAL_CHECK(m_dbcm_chip->get_grid_position(instance->get_name(), x, y, subloc), "grid_position", "KORVA");
    const std::vector<uint32_t> place_block_gids = m_place_info->get_block_gids_at(x, y);
    INTERNAL_CHECK(place_block_gids.size() > 0, "place_block_gids.size() > 0", "KORVA");
    unsigned place_block_gid = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : place_block_gids) {
        const DYGR_PLACE_BLOCK* place_block = m_place_info->get_place_block(g);
        INTERNAL_CHECK(place_block != nullptr, "place_block", "KORVA");
        if (place_block->get_subloc() != subloc) continue;
        INTERNAL_CHECK(place_block_gid == DEV_ILLEGAL_GLOBAL_ID, "place_block_gid == DEV_ILLEGAL_GLOBAL_ID", "KORVA");
        place_block_gid = g;
    }
    INTERNAL_CHECK(place_block_gid != DEV_ILLEGAL_GLOBAL_ID, "place_block_gid != DEV_ILLEGAL_GLOBAL_ID", "KORVA");
    return place_block_gid;
}

unsigned KORVA_PORT_TRANSLATION_MGR::block_port_gid(uint32_t physical_port, int port_type, unsigned block) const
{
    const std::string name = m_dbcm_chip->get_port_name(physical_port);
    unsigned port_re_gid = m_route_info->get_block_icd_port_gid(block, port_type, name);
    if (port_re_gid == DEV_ILLEGAL_GLOBAL_ID) port_re_gid = m_route_info->get_block_icd_port_gid(block, k_any_block_port_type, name);
    INTERNAL_CHECK(port_re_gid != DEV_ILLEGAL_GLOBAL_ID, "port_re_gid != DEV_ILLEGAL_GLOBAL_ID", "KORVA");
    return port_re_gid;
}

namespace {
const char* port_type_name(const CDB_ATOM_OTERM* t) { return cdb_output_port_type_name(t->get_any_usage_as()); }
const char* port_type_name(const CDB_ATOM_ITERM* t) { return cdb_input_port_type_name(t->get_port_type()); }
} // namespace

template <class OUT, class TERM>
void KORVA_PORT_TRANSLATION_MGR::append_gids(OUT out, const TERM* term, int port_type, bool expanded) const
{
    if (!term || !m_port_map_db) return;
    const U2B2_LOGICAL_PORT lport = U2B2_LOGICAL_PORT_FACTORY::create(term);
    const U2B2_PORT_MAP_CONTAINER container =
        m_port_map_db->get_container(lport, static_cast<U2B2_PORT_MAP_TYPE_ENUM>(k_port_map_kind));
    const std::vector<uint32_t> physical_ports = container.values(static_cast<U2B2_PORT_MAP_TYPE_ENUM>(k_port_map_kind));
    if (physical_ports.empty()) return;
    INTERNAL_CHECK(m_dbcm_chip != nullptr, "m_dbcm_chip", "KORVA");
    int mapping = 0;
    for (uint32_t physical_port : physical_ports) {
        const std::string name = m_dbcm_chip->get_port_name(physical_port);
        const int instance_id = m_dbcm_chip->get_port_instance_id(physical_port);
        INTERNAL_CHECK(instance_id != DBCM_TREE::INVALID, "instance_id != DBCM_TREE::INVALID", "KORVA");
        // The input-port instances look the block up in place; the output
        // ones call the manager. Both answer the same block.
        (void)expanded;
        const unsigned block = get_place_block_gid_from_bcm_info(instance_id);
        const unsigned gid = block_port_gid(physical_port, port_type, block);
        if (m_verbose) {
            const CDB_ATOM_NODE* atom = term->get_my_node();
            msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "");
            msg_vdebug_impl(MSG_D_LEVEL_2, "TERM %s of atom %i (%s) of type = %s has a ICD name of %s with gid=%u (mapping %d)",
                            port_type_name(term), static_cast<int>(atom->get_id()), atom->get_string_hpath().c_str(),
                            atom->get_definition()->get_name(), name.c_str(), gid, mapping);
        }
        *out++ = gid;
        ++mapping;
    }
}

void KORVA_PORT_TRANSLATION_MGR::append_top_level_port_gids(std::back_insert_iterator<std::vector<unsigned>> out,
                                                            const CDB_ATOM_OTERM* term, int port_type) const
{
    append_gids(out, term, port_type, false);
}

void KORVA_PORT_TRANSLATION_MGR::append_top_level_port_gids(std::back_insert_iterator<std::vector<unsigned>> out,
                                                            const CDB_ATOM_ITERM* term, int port_type) const
{
    append_gids(out, term, port_type, true);
}

void KORVA_PORT_TRANSLATION_MGR::append_top_level_port_gids(std::insert_iterator<YTL::DENSE_HASH_SET<unsigned>> out,
                                                            const CDB_ATOM_ITERM* term, int port_type) const
{
    append_gids(out, term, port_type, true);
}

void KORVA_PORT_TRANSLATION_MGR::append_top_level_port_gids(std::insert_iterator<YTL::DENSE_HASH_SET<unsigned>> out,
                                                            const CDB_ATOM_OTERM* term, int port_type) const
{
    append_gids(out, term, port_type, false);
}

// ---- the translation -------------------------------------------------------------------------

void KORVA_PORT_TRANSLATION_MGR::translate_ports_for_cdb_re_routing()
{
    INTERNAL_CHECK(m_atom_netlist != nullptr, "m_atom_netlist", "KORVA");
    CDB_RE_ROUTING& routing = *m_chip_db_entry->get_routing();
    const TAG tag{};

    // Elements with an edge outside the core fabric, first id of a GID kept.
    auto edge_leaves_crf = [&](unsigned from, unsigned to) {
        return m_route_info->get_top_level_graph_from_edge(from, to, 0) != k_crf_graph;
    };
    YTL::DENSE_HASH<unsigned, int> routed;
    for (int id : routing.node_ids(tag)) {
        if (!is_wire(routing, id)) continue;
        const unsigned g = gid_of(routing, id);
        bool admitted = false;
        const int parent = routing.get_parent(id, tag);
        if (is_wire(routing, parent)) admitted = edge_leaves_crf(gid_of(routing, parent), g);
        for (int c = routing.get_first_child(id, tag); !admitted && c != -1; c = routing.get_next_sibling(c, tag))
            if (is_wire(routing, c)) admitted = edge_leaves_crf(g, gid_of(routing, c));
        if (admitted) routed.insert(g, id);
    }

    CDB_RE_ROUTING_MODIFIER modifier(routing, "PELK_port_translation");
    auto root_of = [&](int id) {
        for (int p = routing.get_parent(id, tag); p != -1; p = routing.get_parent(id, tag)) id = p;
        return id;
    };
    auto has_one_child = [&](int id) { return routing.get_num_children(id, tag) == 1; };

    std::vector<unsigned> driver_gids, sink_gids, path;
    // The translated sinks of a port with the range of their top-level
    // GIDs in sink_gids, found once per port.
    struct SINK {
        CDB_ATOM_ITERM* term;
        std::size_t first, last;
    };
    std::vector<SINK> sinks;
    YTL::DENSE_HASH_SET<unsigned> sink_ports, driver_ports;
    YTL::DENSE_HASH<unsigned, int> sink_parent;
    // The drivers of translated sinks: a port that is neither translated
    // nor one of these has nothing to do, and most ports of a design are
    // such ports, so their fanout is not even visited.
    std::unordered_set<const CDB_ATOM_OTERM*> drives_translated;
    for (CDB_ATOM_NODE* atom : m_atom_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical() || !process_atom_of_type(atom)) continue;
        for (CDB_ATOM_ITERM* t : atom->iterms())
            if (const CDB_ATOM_OTERM* src = t ? t->get_source(CDB_TRAVERSE::FLATTEN) : nullptr) drives_translated.insert(src);
    }
    for (CDB_ATOM_NODE* atom : m_atom_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical()) continue;
        const bool translated_driver = process_atom_of_type(atom);
        for (CDB_ATOM_OTERM* oterm : atom->oterms()) {
            if (!oterm || (!translated_driver && !drives_translated.count(oterm))) continue;
            if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN)) continue;
            int anchor = -1;
            sinks.clear();
            sink_gids.clear();
            for (CDB_ATOM_ITERM* t : oterm->fanout(CDB_TRAVERSE::FLATTEN)) {
                if (!translatable_sink(*this, t)) continue;
                const std::size_t first = sink_gids.size();
                append_top_level_port_gids(std::back_inserter(sink_gids), t, k_input_block_port_type);
                sinks.push_back(SINK{t, first, sink_gids.size()});
            }

            // Driver: the chain that leaves the port, under its source.
            if (translated_driver) {
                driver_gids.clear();
                append_top_level_port_gids(std::back_inserter(driver_gids), oterm, k_output_block_port_type);
                sink_ports.clear();
                for (unsigned g : sink_gids) sink_ports.insert(g);
                for (unsigned g : driver_gids) {
                    path.clear();
                    siso_walk_from_port_re_gid(path, g, sink_ports, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                               &DYGR_ROUTE_INFO::end_fanout_gids);
                    if (path.size() < 2) continue;
                    std::size_t k = 0;
                    while (k < path.size() && routed.exists(path[k])) ++k;
                    int found = -1, root = -1;
                    if (k > 0) {
                        found = routed.find(path[k - 1])->second;
                        root = root_of(found);
                        const CDB_ATOM_OTERM* owner = routing.get_oterm(root);
                        if (owner && owner != oterm) {
                            msg_vdebug_impl(MSG_D_LEVEL_2,
                                            "Port translation: GID %u on the path of %s is routed in the tree of %s; "
                                            "the path is left as it is",
                                            path[k - 1], port_text(oterm).c_str(), port_text(owner).c_str());
                            continue;
                        }
                    }
                    const int source = modifier.insert_source(oterm).first;
                    anchor = source;
                    const int e = k == 0 ? source : found;
                    if (k > 0 && root != source) modifier.move_tree_under(source, root);
                    if (k < path.size()) {
                        const int v = modifier.insert_virtual_sink(e);
                        for (std::size_t j = k; j < path.size(); ++j) modifier.insert_wire_as_parent(v, index_form(path[j]));
                        anchor = has_one_child(source) ? v : source;
                    } else if (has_one_child(source)) {
                        anchor = routing.get_first_child(e, tag) != -1 ? e : modifier.insert_virtual_sink(e);
                    }
                }
            }

            // The sink side serves translated sinks only; most nets of a
            // design have none.
            if (sinks.empty()) continue;

            // Where the routed sinks of the port hang.
            sink_parent.clear();
            for (CDB_ATOM_ITERM* t : oterm->fanout(CDB_TRAVERSE::FLATTEN)) {
                if (!t) continue;
                for (int id : routing.get_iterm_mappings(t, CDB_ATOM_LOGICAL_PORT(t), tag)) {
                    const int parent = routing.get_parent(id, tag);
                    if (is_wire(routing, parent)) sink_parent.insert(gid_of(routing, parent), parent);
                }
            }
            driver_ports.clear();
            append_top_level_port_gids(std::inserter(driver_ports, driver_ports.end()), oterm, k_output_block_port_type);

            // Sinks: the chain that enters each translated sink's port.
            for (const SINK& sink : sinks) {
                CDB_ATOM_ITERM* t = sink.term;
                for (std::size_t gi = sink.first; gi < sink.last; ++gi) {
                    const unsigned g = sink_gids[gi];
                    path.clear();
                    siso_walk_from_port_re_gid(path, g, driver_ports, &DYGR_ROUTE_INFO::begin_fanin_gids,
                                               &DYGR_ROUTE_INFO::end_fanin_gids);
                    if (path.size() < 2) continue;
                    const int mapped = routing.get_first_iterm_mapping(t, CDB_ATOM_LOGICAL_PORT(t), tag);
                    auto hung = sink_parent.find(path[0]);
                    if (hung != sink_parent.end()) {
                        if (mapped == -1) modifier.insert_sink(hung->second, t);
                        continue;
                    }
                    int s = mapped;
                    if (s == -1) {
                        if (anchor == -1) anchor = modifier.insert_virtual_source();
                        else if (routing.get_payload(anchor) != CDB_RE_ROUTING_VIRTUAL)
                            anchor = modifier.insert_virtual_sink(anchor);
                        s = modifier.insert_sink(anchor, t);
                    }
                    // The highest run of path GIDs already above s.
                    const int parent = routing.get_parent(s, tag);
                    int match = -1;
                    for (int a = parent == -1 ? -1 : routing.get_parent(parent, tag); a != -1 && match == -1;
                         a = routing.get_parent(a, tag))
                        if (is_wire(routing, a) && gid_of(routing, a) == path[0]) match = a;
                    if (match == -1 && is_wire(routing, parent) && gid_of(routing, parent) == path[0]) match = parent;
                    int top = s;
                    std::size_t i = 0;
                    if (match != -1) {
                        top = match;
                        i = 1;
                        for (int up = routing.get_parent(top, tag);
                             i < path.size() && is_wire(routing, up) && gid_of(routing, up) == path[i];
                             up = routing.get_parent(top, tag)) {
                            top = up;
                            ++i;
                        }
                    }
                    for (std::size_t j = i; j < path.size(); ++j) top = modifier.insert_wire_as_parent(top, index_form(path[j]));
                    sink_parent.insert(path[0], routing.get_parent(s, tag));
                }
            }
        }
    }
}
