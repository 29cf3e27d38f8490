// The scripted flow's router driver (see h/drux_router.h).
#include "h/drux_router.h"

#include <cstdio>
#include <functional>
#include <set>

#include "cdb_re_routing_ini.h"
#include "cfg.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "h/drux_util.h"
#include "mem_manager.h"
#include "msg_internal_error.h"
#include "u2b2_port_map_interface.h"

namespace {
// Routes the placed netlist, or one source to given destinations, by handing NC_ROUTER segments of
// routing indices and reading back a forest of routed elements. The constructor gathers the
// device, netlist and port map pointers that the later steps share. Terms become GIDs through the
// port map, GIDs become indices for the router, and indices become GIDs again for messages. The
// route() without arguments merges the forest into the chip database entry, while the one taking
// GIDs returns it and leaves that entry alone.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// One formatted line of at most 4096 bytes.
template <class... A>
std::string text(const char* format, A... args)
{
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

void print_line(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}
} // namespace

DRUX_ROUTER::DRUX_ROUTER()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Each pointer is taken only if the one before it exists, so a missing device does not fail
    // here; both route() functions report a null m_route_info as DRUX::STOP.
    m_die = device ? device->get_die_info() : nullptr;
    m_place_info = m_die ? m_die->get_place_info() : nullptr;
    m_route_info = m_die ? m_die->get_route_info() : nullptr;
    const DEV_BASIC_INFO* basic = device ? device->get_basic_info() : nullptr;
    if (env) {
        m_netlist = env->get_atom_netlist();
        DBCM_DB_MANAGER* manager = DBCM_DB_MANAGER::get_or_create_instance("drux_router");
        const DEV_PART_ENUM part = basic ? basic->get_part_enum() : DEV_PART_GENERIC;
        // && binds before ?:, so the chip record is fetched only when basic info exists and the
        // chip could be read or created; otherwise m_chip is null.
        m_chip = basic && manager->read_or_create_chip(part) ? manager->get_chip_record(part) : nullptr;
        m_chip_db_entry = env->get_chip_db_entry();
    }
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    m_port_map_db = bundle ? bundle->get_port_map_db() : nullptr;
    // Without a chip record this helper stays unset, and gid_of_port then finds no GID for any
    // term.
    if (m_chip) m_dbcm_util = std::make_shared<CUT_DEV_DYGR_DBCM_UTIL>(m_chip->get_device(), m_die);
    if (env) env->m_full_rebuild_required = true;
}

// Builds a router with fixed costs and a limit of 100 iterations, adjusted by settings that are
// looked up anew for each router. With drux_ignore_distance on, distance_weight is 0.0 instead of
// 0.5.
DRUX_ROUTER::NC_ROUTER DRUX_ROUTER::make_nc_router()
{
    NC_ROUTER r;
    const bool ignore_distance = cfg_is_on("drux_ignore_distance", false);
    const bool ignore_congestion = cfg_is_on("drux_ignore_congestion", false);
    const bool dump = cfg_is_on("drux_dump_routing_wavefront", false);
    r.present_increment = 5.0;
    r.history_increment = 5.0;
    r.distance_weight = ignore_distance ? 0.0 : 0.5;
    r.max_iterations = 100;
    r.dump_wavefront = dump;
    r.ignore_congestion = false;
    if (ignore_congestion) {
        DRUX::debug("DRUX_NC_ROUTER ignoring congestion as per drux_ignore_congestion");
        r.present_increment = 0.0;
        r.ignore_congestion = true;
    }
    return r;
}

// Turns the first routing entry of the port map into a GID. No value means no port map, no helper
// or no entry; a value can still be DEV_ILLEGAL_GLOBAL_ID, which callers test separately.
std::optional<unsigned> DRUX_ROUTER::gid_of_port(const U2B2_LOGICAL_PORT& port) const
{
    if (!m_port_map_db || !m_dbcm_util) return std::nullopt;
    const U2B2_PORT_MAP_CONTAINER c = m_port_map_db->get_container(port, U2B2_PORT_MAP_TYPE_ROUTING);
    if (c.empty()) return std::nullopt;
    return m_dbcm_util->get_top_level_dygr_port_gid(U2B2_PORT_MAP_CONTAINER::storage_to_value(c.storage().front()));
}

std::optional<unsigned> DRUX_ROUTER::get_gid_for_term(const CDB_ATOM_ITERM* iterm) const
{
    return gid_of_port(U2B2_LOGICAL_PORT_FACTORY::create(iterm));
}

std::optional<unsigned> DRUX_ROUTER::get_gid_for_term(const CDB_ATOM_OTERM* oterm) const
{
    return gid_of_port(U2B2_LOGICAL_PORT_FACTORY::create(oterm));
}

// Gives the outermost element around the atom, so two atoms of one block compare equal even when
// their own locations differ. Unplaced atoms give DEV_ILLEGAL_GLOBAL_ID.
uint32_t DRUX_ROUTER::block_gid(const CDB_ATOM_NODE* atom) const
{
    if (!atom->is_placed()) return DEV_ILLEGAL_GLOBAL_ID;
    return DRUX_UTIL::get_cbe_gid(atom->get_location_index(), m_place_info);
}

std::string DRUX_ROUTER::name_of(uint32_t gid) const { return m_route_info ? m_route_info->get_gid_name(gid) : std::string(); }

// Segments hold routing indices, so both ends are converted back to GIDs before their names are
// looked up.
std::string DRUX_ROUTER::no_route_text(const NC_ROUTER::SEGMENT& s) const
{
    const uint32_t src = dev_routing_gid(static_cast<uint32_t>(s.source));
    const uint32_t dst = dev_routing_gid(static_cast<uint32_t>(s.sink));
    return text("Could not find route from %s (%u) to %s (%u)", name_of(src).c_str(), src, name_of(dst).c_str(), dst);
}

// Makes one net per driving output term and one segment per distinct sink element. Atoms that are
// hierarchical, ports or unplaced are passed over on both sides, so a partly placed design yields
// the nets between its placed atoms. Nets are appended to out.
void DRUX_ROUTER::populate_nc_router_netlist(const CDB_ATOM_NETLIST* netlist, NC_ROUTER::NETLIST& out) const
{
    if (!netlist) return;
    auto port_name = [](const CDB_ATOM_ITERM* t) { return cdb_input_port_type_name(t->get_port_type()); };
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical() || atom->is_port()) continue;
        const uint32_t src_block = block_gid(atom);
        if (src_block == DEV_ILLEGAL_GLOBAL_ID) continue;
        for (CDB_ATOM_OTERM* oterm : atom->coterms()) {
            if (!oterm || !oterm->has_fanout(CDB_TRAVERSE::FLATTEN)) continue;
            const std::optional<unsigned> src = get_gid_for_term(oterm);
            if (!src) continue;
            INTERNAL_CHECK(*src != DEV_ILLEGAL_GLOBAL_ID, "src_re_gid.get() != DEV_ILLEGAL_GLOBAL_ID", FITTER_MODULE_TAG);
            NC_ROUTER::NET net;
            const std::string src_path = atom->get_string_hpath();
            const char* oname = cdb_output_port_type_name(oterm->get_port_type());
            for (const CDB_ATOM_ITERM* t : oterm->cfanout(CDB_TRAVERSE::FLATTEN)) {
                const CDB_ATOM_NODE* dst_atom = t->get_my_node();
                if (dst_atom->is_hierarchical() || dst_atom->is_port()) continue;
                const uint32_t dst_block = block_gid(dst_atom);
                if (dst_block == DEV_ILLEGAL_GLOBAL_ID) continue;
                const std::string dst_path = dst_atom->get_string_hpath();
                // A dedicated chain from the neighbouring site carries it.
                if (db_is_dedicated_chain_input(t->get_port_type())) continue;
                const std::optional<unsigned> dst = get_gid_for_term(t);
                if (!dst) {
                    // With no GID for the input, the block decides: inside the driver's own block
                    // the connection may need no routing, so it is logged and skipped; into
                    // another block it cannot be left out, so the run stops.
                    if (dst_block == src_block) {
                        DRUX::debug("Found potential internal Net %s (%d) %s [%d] -> %s (%d) %s [%d]:", src_path.c_str(),
                                    static_cast<int>(atom->get_id()), oname, oterm->get_port_index(), dst_path.c_str(),
                                    static_cast<int>(dst_atom->get_id()), port_name(t), t->get_port_index());
                        continue;
                    }
                    throw DRUX::STOP(text("Input %s[%d] of atom %s (%u) in another block than its driver %s (%u) has no port map",
                                          port_name(t), t->get_port_index(), dst_path.c_str(), dst_atom->get_id(),
                                          src_path.c_str(), atom->get_id()));
                }
                if (*dst == DEV_ILLEGAL_GLOBAL_ID)
                    throw DRUX::STOP(text("An illegal GID was found for iterm %s[%d] on atom %d. It probably doesn't have top "
                                          "level portmap or the routing graph doesn't have the port.",
                                          port_name(t), t->get_port_index(), static_cast<int>(dst_atom->get_id())));
                INTERNAL_CHECK(*dst != *src, "dst_re_gid.get() != src_re_gid.get()", FITTER_MODULE_TAG);
                const int sink = static_cast<int>(dev_routing_index(*dst));
                bool repeated = false;
                // Several inputs can share one routing element, but a net gets each sink once.
                // Loads at indices 40, 52 and 40 give two segments, 40 and 52.
                for (const NC_ROUTER::SEGMENT& s : net) repeated = repeated || s.sink == sink;
                if (repeated) continue;
                // The outer test spares the name lookups, which would run as arguments even when
                // debug() drops the text.
                if (drux_debug) {
                    DRUX::debug("Creating net %s (%d) %s [%d] -> %s (%d) %s [%d]:", src_path.c_str(), static_cast<int>(atom->get_id()),
                                oname, oterm->get_port_index(), dst_path.c_str(), static_cast<int>(dst_atom->get_id()),
                                port_name(t), t->get_port_index());
                    DRUX::debug("\tsrc %s, re %s (%u)", src_path.c_str(), name_of(*src).c_str(), *src);
                    DRUX::debug("\tdst %s, re %s (%u)", dst_path.c_str(), name_of(*dst).c_str(), *dst);
                }
                NC_ROUTER::SEGMENT s;
                s.source = static_cast<int>(dev_routing_index(*src));
                s.sink = sink;
                net.push_back(s);
            }
            // A driver whose loads were all skipped leaves no empty net behind, so route() can
            // tell from an empty netlist that there is nothing to route.
            if (!net.empty()) out.push_back(std::move(net));
        }
    }
}

namespace {

// Each tree of a forest in pre-order: the root, then its subtree.
void walk_forest(const YGL::FOREST<int, int>& f, const std::function<void(int element, bool root)>& visit)
{
    for (int r = f.get_first_root(); r != -1; r = f.get_next_sibling(r)) {
        std::vector<int> todo{r};
        // An explicit stack replaces recursion, so a long route does not deepen the call stack.
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            visit(f.get_payload(n), n == r);
            std::vector<int> kids;
            for (int c = f.get_first_child(n); c != -1; c = f.get_next_sibling(c)) kids.push_back(c);
            // Children go on in reverse so that the first is popped first. For a root with
            // children A and B, where A has child C, the stack holds B, A, then B, C, and the
            // visits run root, A, C, B.
            todo.insert(todo.end(), kids.rbegin(), kids.rend());
        }
    }
}

} // namespace

// Routes the whole design and stores the result in the chip database entry. A netlist without nets
// returns early, before the routing mode is looked at.
void DRUX_ROUTER::route()
{
    NC_ROUTER router = make_nc_router();
    if (!m_netlist || !m_chip_db_entry) throw DRUX::STOP("No fitter stage is loaded to route");
    if (!m_route_info) throw DRUX::STOP("No current device to route on");
    NC_ROUTER::NETLIST netlist;
    populate_nc_router_netlist(m_netlist, netlist);
    if (netlist.empty()) return;
    std::optional<FOREST> routed;
    try {
        routed = router.do_route(*m_route_info->get_route_graph(), netlist);
    } catch (const NC_ROUTER::NO_ROUTE_EXCEPTION& e) {
        // The router's own exceptions become DRUX::STOP, the type that the command frame turns
        // into TCL_ERROR with a text.
        throw DRUX::STOP(no_route_text(e.segment));
    } catch (const NC_ROUTER::NOT_CONVERGED_EXCEPTION& e) {
        throw DRUX::STOP(e.what());
    }
    if (!routed) throw DRUX::STOP("routed_nets");
    if (drux_debug)
        walk_forest(*routed, [&](int element, bool root) {
            const uint32_t gid = dev_routing_gid(static_cast<uint32_t>(element));
            if (root) DRUX::debug("Traverse routes from root %s (%u)", name_of(gid).c_str(), gid);
            DRUX::debug("\tPre-Order %s (%u)", name_of(gid).c_str(), gid);
        });
    // Success turns this mode off further down, so a second call with nets to route stops here
    // unless something switches it on again.
    if (!CDB_RE_ROUTING_INI::use_cdb_re_routing()) throw DRUX::STOP("CDB_RE_ROUTING_INI::use_cdb_re_routing()");
    if (m_chip_db_entry->has_routing_information()) throw DRUX::STOP("!m_chip_db_entry->has_routing_information()");
    // Everything is converted into copies first: the design's routing, its
    // network and the routing mode change only when the conversion holds.
    FOREST network = m_chip_db_entry->get_crf_re_network();
    // Merges into the copy, so the conversion sees the old network together with the new routes
    // while the entry is still unchanged.
    YGL::merge_forests(network, *routed, std::less<int>());
    const U2B2_PORT_MAP_INTERFACE* port_map = U2B2_PORT_MAP_INTERFACE::get_instance(m_port_map_db, nullptr);
    CDB_RE_ROUTING converted;
    if (!m_chip_db_entry->convert_to_cdb_re_routing(network, port_map, converted)) throw DRUX::STOP("drux_converted_routing");
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(false);
    YGL::merge_forests(m_chip_db_entry->get_crf_re_network(), *routed, std::less<int>());
    m_chip_db_entry->get_routing()->swap(converted);
}

// Accepts a GID that has the routing bit, is not the illegal value, names an element and has an
// index below the graph's element count. The two plain tests come first, so other GIDs do not
// reach the lookups. m_route_info must be set, which route() checks beforehand.
void DRUX_ROUTER::check_routing_gid(uint32_t gid, const char* what) const
{
    if ((gid & DEV_ROUTING_GID_BIT) == 0 || gid == DEV_ILLEGAL_GLOBAL_ID || !m_route_info->get_dygr_route_element(gid) ||
        dev_routing_index(gid) >= m_route_info->get_route_graph()->get_num_elements())
        throw DRUX::STOP(text("The %s GID %u names no routing element of the route graph", what, gid));
}

// Routes one source to the given destinations. With print set, a missing route is printed and no
// value is returned; otherwise it is thrown as DRUX::STOP. A GID that check_routing_gid refuses
// throws in both cases, before any routing.
std::optional<DRUX_ROUTER::FOREST> DRUX_ROUTER::route(unsigned src_gid, const std::vector<unsigned>& dst_gids, bool print)
{
    NC_ROUTER router = make_nc_router();
    if (!m_route_info) throw DRUX::STOP("No current device to route on");
    check_routing_gid(src_gid, "source");
    for (unsigned d : dst_gids) check_routing_gid(d, "destination");
    NC_ROUTER::NET net;
    std::set<unsigned> seen;
    for (unsigned d : dst_gids) {
        // insert() tells whether the GID is new: destinations A, B, A give two segments, in the
        // order A, B.
        if (!seen.insert(d).second) continue;
        NC_ROUTER::SEGMENT s;
        s.source = static_cast<int>(dev_routing_index(src_gid));
        s.sink = static_cast<int>(dev_routing_index(d));
        net.push_back(s);
    }
    std::optional<FOREST> routed;
    try {
        routed = router.do_route(*m_route_info->get_route_graph(), {net});
    } catch (const NC_ROUTER::NO_ROUTE_EXCEPTION& e) {
        if (!print) throw DRUX::STOP(no_route_text(e.segment));
        print_line(no_route_text(e.segment));
        return std::nullopt;
    }
    if (print) {
        INTERNAL_CHECK(routed.has_value(), "this->is_initialized()", FITTER_MODULE_TAG);
        walk_forest(*routed, [&](int element, bool root) {
            const uint32_t gid = dev_routing_gid(static_cast<uint32_t>(element));
            if (root) print_line(text("Traverse routes from root %s (%u)\n", name_of(gid).c_str(), gid));
            print_line(text("\tPre-Order %s (%u)\n", name_of(gid).c_str(), gid));
        });
    }
    return routed;
}

// Looks a routing element up by name on the current device. A missing device, die or route info is
// an internal error here, whereas the DRUX_ROUTER constructor tolerates it.
unsigned DRUX::RE_UTIL::get_re_gid(std::string name)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    const DYGR_DIE_INFO* die = device->get_die_info();
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_ROUTE_INFO* info = die->get_route_info();
    INTERNAL_CHECK(info != nullptr, "route_info", FITTER_MODULE_TAG);
    return info->get_gid_from_name(name);
}
