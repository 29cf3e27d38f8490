// The final pipeline-register checks of finalize: registers that must sit
// on one particular pipeline-register (tepi) site of the routing.
//
// - final_lutram_check: on gorsel, the register feeding a LUTRAM's data
//   input must sit on the tepi site nearest upstream of that input.
// - final_p2c2p_tepi_check: the register of a periphery-to-core transfer
//   must sit on the first tepi site reached downstream of the periphery
//   output (or one fed by the same element); the register of a
//   core-to-periphery transfer on the tepi site nearest upstream of the
//   periphery input.
//
// Both search the route graph breadth-first from the port's route-graph
// element (through the U2B2 port map). In this host a tepi site is a
// register site paired with a tepi-capable wire, so a register on a site
// is matched by the site paired with the wire the search reaches.
// Violations are internal errors naming the register and the sites.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "a2c_interface.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cut_dev_dygr_dbcm_util.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "h/korva_expert.h"
#include "h/korva_util.h"
#include "msg_base.h"
#include "u2b2_port_map.h"
#include "ysym_sys.h"

namespace {

constexpr int k_gorsel_family = 48;
constexpr int k_leim_tepi_element = 282;
constexpr uint32_t k_ysym_namespace = 4;

struct TEPI_CONTEXT {
    const DYGR_DIE_INFO* die = nullptr;
    DBCM_BUNDLE* bundle = nullptr;
};

TEPI_CONTEXT tepi_context()
{
    TEPI_CONTEXT c;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device != NULL", "KORVA");
    c.die = device->get_die_info();
    INTERNAL_CHECK(c.die != nullptr, "die_info != NULL", "KORVA");
    c.bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(c.bundle != nullptr, "bundle != NULL", "KORVA");
    return c;
}

// The route-graph element a port is joined to: its single U2B2 port-map id
// turned into a GID.
template <class TERM>
uint32_t start_gid(const TEPI_CONTEXT& c, const TERM* term)
{
    const U2B2_LOGICAL_PORT port = U2B2_LOGICAL_PORT_FACTORY::create(term);
    const U2B2_PORT_MAP_DB* db = c.bundle->get_port_map_db();
    INTERNAL_CHECK(db != nullptr, "port_map_db != NULL", "KORVA");
    const std::vector<uint32_t> ihc_bcm_port_ids = db->get(port, U2B2_PORT_MAP_TYPE_ROUTING);
    INTERNAL_CHECK(ihc_bcm_port_ids.size() == 1, "std::distance(ihc_bcm_port_ids.begin(), ihc_bcm_port_ids.end()) == 1",
                   "KORVA");
    const std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> util = cut_dev_obtain_dygr_dbcm_util(c.die, c.bundle->get_device());
    INTERNAL_CHECK(util != nullptr, "dbcm_util", "KORVA");
    return util->get_top_level_dygr_port_gid(ihc_bcm_port_ids.front());
}

// The register site a reached tepi element stands for.
uint32_t site_of(const TEPI_CONTEXT& c, uint32_t gid) { return c.die->get_route_info()->get_tepi_site_gid(gid); }

// A search that runs out of elements before any tepi site decides.
[[noreturn]] void search_exhausted(uint32_t start, const CDB_ATOM_NODE* reg)
{
    KORVA_UTIL::internal_error(__FILE__, __LINE__,
                               "found: no tepi site decides for register %d - %s; the route-graph search from %u "
                               "reached no tepi site",
                               static_cast<int>(reg->get_id()), reg->get_string_hpath().c_str(), start);
}

// Upstream closest-site search: the first tepi site reached against the
// fan-in (counted in hops, ties in fan-in and queue order). Answers that
// site; the register passes when it is the register's location.
uint32_t closest_upstream_site(const TEPI_CONTEXT& c, uint32_t start, const CDB_ATOM_NODE* reg)
{
    const DYGR_ROUTE_INFO* info = c.die->get_route_info();
    std::deque<uint32_t> queue{start};
    std::set<uint32_t> seen{start};
    while (!queue.empty()) {
        const uint32_t g = queue.front();
        queue.pop_front();
        if (CUT_DEV_TEPI_UTIL::is_tepi_gid(g)) return site_of(c, g);
        for (uint32_t f : info->get_fanin_gids(g))
            if (seen.insert(f).second) queue.push_back(f);
    }
    search_exhausted(start, reg);
}

// Downstream search of a core-bound register: the register may sit on the
// first tepi site reached, or on a later one fed by the same element.
void check_downstream(const TEPI_CONTEXT& c, uint32_t start, const CDB_ATOM_NODE* reg, bool verbose)
{
    const DYGR_ROUTE_INFO* info = c.die->get_route_info();
    const uint32_t location = reg->get_location_index();
    const int id = static_cast<int>(reg->get_id());
    std::deque<uint32_t> queue{start};
    std::set<uint32_t> seen{start};
    std::map<uint32_t, uint32_t> driver_of;
    bool first_seen = false;
    uint32_t first_driver = 0;
    auto driver = [&](uint32_t g) {
        auto it = driver_of.find(g);
        return it == driver_of.end() ? 0u : it->second;
    };
    while (!queue.empty()) {
        const uint32_t g = queue.front();
        queue.pop_front();
        if (CUT_DEV_TEPI_UTIL::is_tepi_gid(g)) {
            const uint32_t site = site_of(c, g);
            msg_vdebug_impl(MSG_D_LEVEL_2, "found tepi %u", site);
            if (!first_seen) {
                if (site == location) {
                    if (verbose)
                        msg_vdebug_impl(MSG_D_LEVEL_2, "Final check: verified p2c tepi %d is placed in the closesttepi %u", id,
                                        location);
                    return;
                }
                first_driver = driver(g);
                msg_vdebug_impl(MSG_D_LEVEL_2, " %u is driven by %u", site, first_driver);
                first_seen = true;
                continue;
            }
            if (site != location) continue;
            msg_vdebug_impl(MSG_D_LEVEL_2, " -- %u is driven by %u", site, driver(g));
            if (driver(g) != first_driver)
                KORVA_UTIL::internal_error(__FILE__, __LINE__,
                                           "Final check failed: p2c tepi %d is not placed in the closest tepi, but placed at %u",
                                           id, site);
            if (verbose)
                msg_vdebug_impl(MSG_D_LEVEL_2, "Final check: verified p2c tepi %d is placed in the closest tepi %u", id, site);
            return;
        }
        for (uint32_t f : info->get_fanout_gids(g)) {
            if (!seen.insert(f).second) continue;
            queue.push_back(f);
            if (CUT_DEV_TEPI_UTIL::is_tepi_gid(f)) driver_of[f] = g;
        }
    }
    search_exhausted(start, reg);
}

// The LUTRAM's data-in register, when it is one the check examines.
CDB_ATOM_NODE* data_in_register(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM*& data_in)
{
    if (!atom->is_lutram()) return nullptr;
    data_in = atom->get_input_term_by_type(DB_IPORT_PORTADATAIN, 0);
    const CDB_ATOM_OTERM* source = data_in ? data_in->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    CDB_ATOM_NODE* reg = source ? source->get_my_node() : nullptr;
    return reg && CUT_TEPI_UTIL::is_ff_atom_a_simple_ff(reg) ? reg : nullptr;
}

void check_lutram(const TEPI_CONTEXT& c, const CDB_ATOM_NODE* lutram, const CDB_ATOM_ITERM* data_in,
                  const CDB_ATOM_NODE* reg)
{
    const int rid = static_cast<int>(reg->get_id()), lid = static_cast<int>(lutram->get_id());
    const std::string rname = reg->get_string_hpath(), lname = lutram->get_string_hpath();
    if (reg->get_input_term_by_type(DB_IPORT_D, 0) == nullptr)
        KORVA_UTIL::internal_error(__FILE__, __LINE__,
                                   "Final check failed: data in ff %d - %s of lutram %d - %s has no real driver", rid,
                                   rname.c_str(), lid, lname.c_str());
    if (!CUT_ATOM_UTIL::is_tepi_marked_reg(reg))
        KORVA_UTIL::internal_error(__FILE__, __LINE__, "Final check failed: data in ff %d - %s of lutram %d - %s is not tepi",
                                   rid, rname.c_str(), lid, lname.c_str());
    const uint32_t location = reg->get_location_index();
    const DEV_ELEMENT_DESC* dev_desc = c.die->get_element_desc(location);
    INTERNAL_CHECK(dev_desc != nullptr, "dev_desc != NULL", "KORVA");
    if (static_cast<int>(dev_desc->get_element_enum()) != k_leim_tepi_element)
        KORVA_UTIL::internal_error(__FILE__, __LINE__,
                                   "Final check failed: data in ff %d - %s of lutram %d - %s is placed on %u which is not "
                                   "LEIM tepi",
                                   rid, rname.c_str(), lid, lname.c_str(), location);

    const uint32_t start = start_gid(c, data_in);
    const bool verbose = cfg_is_on("lutram_tepi_debug_verbose", false);
    const uint32_t site = closest_upstream_site(c, start, reg);
    if (site != location)
        KORVA_UTIL::internal_error(__FILE__, __LINE__,
                                   "Final check failed: data in tepi %d - %s of lutram %d - %s is not placed in the closest "
                                   "leim tepi %u, but placed at %u",
                                   rid, rname.c_str(), lid, lname.c_str(), site, location);
    if (verbose)
        msg_vdebug_impl(MSG_D_LEVEL_2, "Final check: verified data in tepi %d of lutram %d is placed in the closest leim tepi %u",
                        rid, lid, location);
}

void check_core_bound(const TEPI_CONTEXT& c, const CDB_ATOM_NODE* reg, bool verbose)
{
    const int id = static_cast<int>(reg->get_id());
    if (!CUT_ATOM_UTIL::is_tepi_marked_reg(reg))
        KORVA_UTIL::internal_error(__FILE__, __LINE__, "Final check failed: p2c ff %d - %s is not tepi", id,
                                   reg->get_string_hpath().c_str());
    const CDB_ATOM_ITERM* din_iterm = reg->get_input_term_by_type(DB_IPORT_D, 0);
    INTERNAL_CHECK(din_iterm != nullptr, "din_iterm", "KORVA");
    const CDB_ATOM_OTERM* periphery_oterm = din_iterm->get_source(CDB_TRAVERSE::FLATTEN);
    INTERNAL_CHECK(periphery_oterm != nullptr, "periphery_oterm", "KORVA");
    const uint32_t start = start_gid(c, periphery_oterm);
    msg_vdebug_impl(MSG_D_LEVEL_2, "working on p2c node %d", id);
    check_downstream(c, start, reg, verbose);
}

void check_periphery_bound(const TEPI_CONTEXT& c, const CDB_ATOM_NODE* reg, bool verbose)
{
    const int id = static_cast<int>(reg->get_id());
    const std::string name = reg->get_string_hpath();
    if (!CUT_ATOM_UTIL::is_tepi_marked_reg(reg))
        KORVA_UTIL::internal_error(__FILE__, __LINE__, "Final check failed: c2p ff %d - %s is not tepi", id, name.c_str());
    const uint32_t location = reg->get_location_index();
    const CDB_ATOM_OTERM* dout_oterm = reg->get_output_term_by_type(DB_OPORT_Q, 0);
    INTERNAL_CHECK(dout_oterm != nullptr, "dout_oterm", "KORVA");
    const CDB_ATOM_ITERM* periphery_iterm = dout_oterm->get_only_fanout_or_die();
    INTERNAL_CHECK(periphery_iterm != nullptr, "periphery_iterm", "KORVA");
    const uint32_t start = start_gid(c, periphery_iterm);
    const uint32_t site = closest_upstream_site(c, start, reg);
    if (site != location)
        KORVA_UTIL::internal_error(__FILE__, __LINE__,
                                   "Final check failed: c2p tepi %d - %s is not placed in the closest tepi %u, but placed at %u",
                                   id, name.c_str(), site, location);
    if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Final check: verified c2p tepi %d is placed in the closest tepi %u", id, location);
}

} // namespace

bool KORVA_EXPERT::final_lutram_check()
{
    if (cfg_is_on("korva_skip_final_lutarm_check", false)) return true;
    if (m_env->get_base_family_code() != k_gorsel_family) return true;
    const TEPI_CONTEXT c = tepi_context();
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    INTERNAL_CHECK(netlist != nullptr, "netlist", "KORVA");
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const CDB_ATOM_ITERM* data_in = nullptr;
        if (const CDB_ATOM_NODE* reg = data_in_register(atom, data_in)) check_lutram(c, atom, data_in, reg);
    }
    return true;
}

bool KORVA_EXPERT::final_p2c2p_tepi_check()
{
    if (!cfg_is_on("korva_run_p2c2p_tepi_check", true)) return true;
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c", "KORVA");
    static const bool s_verbose = cfg_is_on("p2c_tepi_debug_verbose", false);

    const TEPI_CONTEXT c = tepi_context();
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    INTERNAL_CHECK(netlist != nullptr, "netlist", "KORVA");
    const YSYM key = YSYM::use(k_ysym_namespace, "P2C_TEPI");
    const YSYM p2c = YSYM::use(k_ysym_namespace, "P2C");
    const YSYM c2p = YSYM::use(k_ysym_namespace, "C2P");
    const YSYM esram_c2p = YSYM::use(k_ysym_namespace, "UIB_ESRAM_C2P");
    std::vector<const CDB_ATOM_NODE*> core_bound, periphery_bound;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const YSYM value = a2c->get_atom_metadata(atom, key);
        if (value == p2c)
            core_bound.push_back(atom);
        else if (value == c2p || value == esram_c2p)
            periphery_bound.push_back(atom);
    }
    for (const CDB_ATOM_NODE* reg : core_bound) check_core_bound(c, reg, s_verbose);
    for (const CDB_ATOM_NODE* reg : periphery_bound) check_periphery_bound(c, reg, s_verbose);
    return true;
}
