// The host's placer and router facade: journaled calls around the host
// placer (host/place) and router (host/route), which sit below it.
#include "trz_facade.h"
#include <algorithm>
#include <string>
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cut_tepi_util.h"
#include "dev_enums.h"
#include "fitcc/fitcc_physical_mac_merge.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "fitcc/trz_facade_host.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "msg/msg_host_msgs.h"
#include "place/place.h"
#include "place_db.h"
#include "route/route.h"

namespace {

// A failed placement or routing is the user's to know: an error message,
// counted with the others.
void placement_failed(const std::string& why) { msg_post(MSG_HOST::E::PLACEMENT_FAILED(why), nullptr); }
void routing_failed(const std::string& why) { msg_post(MSG_HOST::E::ROUTING_FAILED(why), nullptr); }

// The current environment's netlist and die, or the reason they are missing.
bool env_parts(void (*failed)(const std::string&), CDB_ATOM_NETLIST*& netlist, const DYGR_DIE_INFO*& die)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    netlist = env ? env->get_atom_netlist() : nullptr;
    FITCC_DEVICE* device = env ? env->get_device() : nullptr;
    die = device ? device->get_die_info() : nullptr;
    if (!env) failed("no fitter environment");
    else if (!netlist) failed("no atom netlist");
    else if (!die) failed("no device");
    return netlist && die;
}

// With the core placed, the installed clock-gate rewirer learns where each
// placed core atom sits, rewires, and forgets the positions again.
void rewire_clock_gate_fanouts(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die)
{
    FMAIN_CLKGATE_FANOUT_REWIRER* rewirer = FMAIN_ENV::get_fmain_clkgate_fanout_rewirer();
    if (!rewirer) return;
    int recorded = 0;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        const uint32_t gid = a->get_location_index();
        const DYGR_PLACE_BLOCK* b = gid == DEV_ILLEGAL_GLOBAL_ID ? nullptr : die.get_place_info()->get_place_block(gid);
        if (!b || CUT_ATOM_UTIL::must_be_in_periphery(a)) continue;
        rewirer->set_atom_location(static_cast<int>(a->get_id()), b->get_x(), b->get_y());
        ++recorded;
    }
    HOST::journal("FMAIN_CLKGATE_FANOUT_REWIRER::set_atom_location", recorded);
    const bool rewired = rewirer->work();
    HOST::journal("FMAIN_CLKGATE_FANOUT_REWIRER::work", rewired);
    rewirer->free_all_atom_locations();
    HOST::journal("FMAIN_CLKGATE_FANOUT_REWIRER::free_all_atom_locations");
}

} // namespace

TRZ_FACADE::TRZ_FACADE() : FMAIN_INTERFACE_OBJECT("TRZ_FACADE") {}

TRZ_FACADE::~TRZ_FACADE()
{
    if (FMAIN_ENV::get_trz_facade() == this) FMAIN_ENV::clear_trz_facade();
}

bool TRZ_FACADE::run_placer()
{
    CDB_ATOM_NETLIST* netlist = nullptr;
    const DYGR_DIE_INFO* die = nullptr;
    if (!env_parts(placement_failed, netlist, die)) return false;
    HOST::PLACER_OPTIONS options;
    // The placement-aware DSP merge works from the global placement's
    // positions, so it runs inside the placement, before annealing.
    if (cfg_is_on("use_physical_mac_merge", false))
        options.before_anneal = [] { return HOST::drive_physical_mac_merge(FITCC_ENV::s_env); };
    const HOST::PLACER_RESULT r = HOST::place_design(*netlist, *die, options);
    if (!r.ok) placement_failed(r.error);
    if (r.ok) rewire_clock_gate_fanouts(*netlist, *die);
    // The placement database follows a successful placement.
    if (r.ok) HOST::place_db_build();
    return r.ok;
}

bool TRZ_FACADE::run_router()
{
    CDB_ATOM_NETLIST* netlist = nullptr;
    const DYGR_DIE_INFO* die = nullptr;
    if (!env_parts(routing_failed, netlist, die)) return false;
    CDB_CHIP_DB_ENTRY* entry = FITCC_ENV::s_env->get_chip_db_entry();
    if (!entry) {
        routing_failed("no chip database entry");
        return false;
    }
    const HOST::ROUTER_RESULT r = HOST::route_design(*netlist, *die, *entry->get_routing());
    if (!r.ok) {
        // The summary holds the first problem; the others (every wire and
        // net still in conflict, up to the router's limit) follow as
        // sub-messages, so a user sees all nets of a congested cut.
        const std::string prefix = "routing failed ";
        std::string why = r.summary();
        if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());
        MSG_POST* msg = MSG_HOST::E::ROUTING_FAILED(why);
        for (std::size_t k = 1; k < r.problems.size(); ++k) msg->add_sub_message(MSG_HOST::I::ROUTING_PROBLEM(r.problems[k]));
        msg_post(msg, nullptr);
    }
    return r.ok;
}

bool TRZ_FACADE::run_all()
{
    HOST::journal("TRZ_FACADE::run_all");
    if (HOST::injected("TRZ_FACADE::run_all")) return false;
    return run_placer() && run_router();
}

void TRZ_FACADE::prepare_route() { HOST::journal("TRZ_FACADE::prepare_route"); }
void TRZ_FACADE::prepare_place_fixup() { HOST::journal("TRZ_FACADE::prepare_place_fixup"); }
void TRZ_FACADE::prepare_finalize() { HOST::journal("TRZ_FACADE::prepare_finalize"); }

bool TRZ_FACADE::place()
{
    HOST::journal("TRZ_FACADE::place");
    // An injected failure leaves the netlist as it was.
    if (HOST::injected("TRZ_FACADE::place")) return false;
    return run_placer();
}

bool TRZ_FACADE::route()
{
    HOST::journal("TRZ_FACADE::route");
    if (HOST::injected("TRZ_FACADE::route")) return false;
    return run_router();
}

bool TRZ_FACADE::finalize()
{
    HOST::journal("TRZ_FACADE::finalize");
    return HOST::verdict("TRZ_FACADE::finalize", true);
}

bool TRZ_FACADE::post_place_operation()
{
    HOST::journal("TRZ_FACADE::post_place_operation");
    return HOST::verdict("TRZ_FACADE::post_place_operation", true);
}

bool TRZ_FACADE::is_apl_enabled()
{
    HOST::journal("TRZ_FACADE::is_apl_enabled");
    return HOST::answer("TRZ_FACADE::is_apl_enabled", false);
}

void TRZ_FACADE::begin_flow(BSYN_FLOW_TYPE type)
{
    HOST::journal("TRZ_FACADE::begin_flow", static_cast<int>(type));
    m_open_flows.push_back(static_cast<int>(type));
}

bool TRZ_FACADE::end_flow(BSYN_FLOW_TYPE type)
{
    HOST::journal("TRZ_FACADE::end_flow", static_cast<int>(type));
    // Closes the most recent open flow of that type.
    const auto it = std::find(m_open_flows.rbegin(), m_open_flows.rend(), static_cast<int>(type));
    if (it == m_open_flows.rend()) return false;
    m_open_flows.erase(std::next(it).base());
    return HOST::verdict("TRZ_FACADE::end_flow", true);
}

void TRZ_FACADE::bsyn_unit(const char* name) { HOST::journal("TRZ_FACADE::bsyn_unit", name); }

bool TRZ_FACADE::run_fixup_flow()
{
    HOST::journal("TRZ_FACADE::run_fixup_flow");
    return HOST::verdict("TRZ_FACADE::run_fixup_flow", true);
}

void TRZ_FACADE::unload() { HOST::journal("TRZ_FACADE::unload"); }

bool TRZ_FACADE::global_route()
{
    HOST::journal("TRZ_FACADE::global_route");
    return HOST::verdict("TRZ_FACADE::global_route", true);
}

bool TRZ_FACADE::post_route_fixup(bool* out_a, bool* out_b)
{
    HOST::journal("TRZ_FACADE::post_route_fixup");
    if (out_a) *out_a = false;
    if (out_b) *out_b = false;
    return HOST::verdict("TRZ_FACADE::post_route_fixup", true);
}

namespace HOST {
std::vector<int> trz_open_flows()
{
    const TRZ_FACADE* f = FMAIN_ENV::get_trz_facade();
    return f ? f->open_flows() : std::vector<int>{};
}
} // namespace HOST
