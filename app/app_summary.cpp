#include "app_summary.h"

#include "cdb/cdb_design_file.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dsym_dev_element_enum_sys.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "msg_sys.h"
#include "sta_analysis.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace APP {
namespace {

std::string format(const char* fmt, double a, double b = 0, double c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

void utilisation(std::ostringstream& os, const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die)
{
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    size_t luts = 0, regs = 0, dsps = 0, rams = 0, ios = 0, atoms = 0;
    std::map<DEV_ELEMENT_ENUM, std::set<uint32_t>> used; // block kind -> blocks
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        ++atoms;
        luts += a->is_lcell_comb();
        regs += a->is_ff();
        dsps += a->is_mac();
        rams += a->is_ram() || a->is_lutram();
        ios += a->is_io_pad();
        if (!a->is_placed()) continue;
        const uint32_t block = place.get_top_level_block_gid(a->get_location_index());
        used[place.get_element_type(block)].insert(block);
    }
    os << "  Atoms: " << atoms << " (" << luts << " LUTs, " << regs << " registers, " << dsps << " DSP blocks, "
       << rams << " RAMs, " << ios << " IO pads)\n";
    for (const auto& kv : used) {
        const uint32_t total = place.get_num_locations(kv.first);
        os << "  " << dstr_get_debug_string(kv.first) << " blocks used: " << kv.second.size() << " of " << total
           << (total ? format(" (%.1f%%)", 100.0 * kv.second.size() / total) : std::string()) << "\n";
    }
}

void wires(std::ostringstream& os, const CDB_RE_ROUTING& routing, const DYGR_DIE_INFO& die)
{
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    size_t elements = 0, wire_count = 0;
    long long length = 0;
    std::vector<int> stack;
    for (int root : routing.root_ids()) stack.push_back(root);
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        for (int c = routing.get_first_child(id); c != -1; c = routing.get_next_sibling(c)) stack.push_back(c);
        const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
        if (!cdb_re_routing_is_routing_element(p)) continue;
        ++elements;
        const int wc = route.get_wire_class(cdb_re_routing_gid(p));
        if (wc < 0) continue;
        ++wire_count;
        length += route.get_wire_class_details(wc).length;
    }
    os << "  Routing: " << routing.get_num_routed_oterms() << " nets, " << elements << " routing elements, "
       << wire_count << " wires, wire length " << length << "\n";
}

// The slow corner (the first loaded one that is not fast) and the fast
// corner (the first fast one); either may be absent.
void pick_corners(const TDB_NETLIST& tdb, const TDB_CORNER*& slow, const TDB_CORNER*& fast)
{
    slow = fast = nullptr;
    for (const auto& c : tdb.get_corner_manager()->get_corners()) {
        if (c->get_model().is_fast()) {
            if (!fast) fast = c.get();
        } else if (!slow && !c->get_model().is_hold_only_corner()) {
            slow = c.get();
        }
    }
}

std::string slack_text(const std::map<int, int32_t>& m, int clock)
{
    auto it = m.find(clock);
    return it != m.end() && STA_KX2::is_valid_slack_for_signoff(it->second) ? std::to_string(it->second) + " ps" : "n/a";
}

// Setup is signed off at the slow corner and hold at the fast one; each
// corner's pair is listed below. Without a routing there is no result to
// sign off: slacks from placement estimates would read like one.
void timing(std::ostringstream& os, const CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing,
            const DEV_DEVICE& device, bool routed)
{
    if (!routed) {
        os << "  Timing: not available without a routing\n";
        return;
    }
    TDB_BUILD_INPUT input;
    input.netlist = &netlist;
    input.routing = &routing;
    input.device = &device;
    if (const HOST::DESIGN_DATA* d = HOST::current_design())
        for (const HOST::DESIGN_CLOCK& c : d->clocks) input.clocks.push_back({c.name, c.period_ps, c.target});
    TDB_NETLIST* tdb = HOST::tdb_manager().build_tdb_netlist(input);
    if (!tdb || !sta_full_update_timing(true)) {
        os << "  Timing: not analysed\n";
        return;
    }
    TDB_CORNER_MANAGER& corners = *tdb->get_corner_manager();
    const TDB_TIMING_MODEL current = corners.get_current_corner();
    const TDB_CORNER* slow = nullptr;
    const TDB_CORNER* fast = nullptr;
    pick_corners(*tdb, slow, fast);
    struct CORNER_SLACKS {
        std::string name;
        std::map<int, int32_t> setup, hold;
    };
    std::vector<CORNER_SLACKS> per_corner;
    std::map<int, int32_t> setup, hold;
    for (const auto& c : corners.get_corners()) {
        corners.change_corner(c->get_model());
        CORNER_SLACKS cs{c->get_model().get_debug_string(), sta_get_wns_map(), sta_get_worst_hold_slack_map()};
        if (c.get() == (slow ? slow : fast)) setup = cs.setup;
        if (c.get() == (fast ? fast : slow)) hold = cs.hold;
        per_corner.push_back(std::move(cs));
    }
    corners.change_corner(current);
    const std::vector<TDB_CLOCK>& clocks = tdb->get_clocks();
    if (clocks.empty()) os << "  Timing: no clocks\n";
    for (size_t i = 0; i < clocks.size(); ++i) {
        const int id = static_cast<int>(i);
        os << "  Clock " << clocks[i].name << " (period " << clocks[i].period_ps << " ps): worst setup slack "
           << slack_text(setup, id) << (slow ? " (slow corner)" : "") << ", worst hold slack " << slack_text(hold, id)
           << (fast ? " (fast corner)" : "") << "\n";
        if (per_corner.size() < 2) continue;
        for (const CORNER_SLACKS& cs : per_corner)
            os << "    corner " << cs.name << ": setup " << slack_text(cs.setup, id) << ", hold " << slack_text(cs.hold, id)
               << "\n";
    }
}

} // namespace

std::string fit_summary(DEV_PART_ENUM part, const std::vector<STAGE_TIME>& stages)
{
    std::ostringstream os;
    os << "Fit summary\n";
    os << "  Device: " << dstr_get_user_string(part) << " (family " << DEV_PART_MANAGER::get_family_of(part) << ")\n";
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    CDB_CHIP_DB_ENTRY* entry = env ? env->get_chip_db_entry() : nullptr;
    if (entry && entry->get_atom_netlist() && device && device->get_die_info()) {
        utilisation(os, *entry->get_atom_netlist(), *device->get_die_info());
        wires(os, *entry->get_routing(), *device->get_die_info());
        bool routed = false;
        for (const STAGE_TIME& s : stages)
            if (s.stage == "routing") routed = s.ok;
        timing(os, *entry->get_atom_netlist(), *entry->get_routing(), *device, routed);
    }
    int errors = 0, warnings = 0, infos = 0;
    if (MSG_REPORT* r = msg_get_default_report()) {
        r->get_message_count(MSG_POST_TYPE_ERROR, &errors);
        r->get_message_count(MSG_POST_TYPE_WARNING, &warnings);
        r->get_message_count(MSG_POST_TYPE_INFO, &infos);
    }
    os << "  Messages: " << errors << " errors, " << warnings << " warnings, " << infos << " info\n";
    os << "  Time per stage:\n";
    double total = 0;
    for (const STAGE_TIME& s : stages) {
        os << "    " << s.stage << format(": %.2f s", s.seconds) << (s.ok ? "" : " (failed)") << "\n";
        total += s.seconds;
    }
    os << format("    total: %.2f s\n", total);
    return os.str();
}

} // namespace APP
