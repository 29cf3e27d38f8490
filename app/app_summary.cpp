/*
 * Builds the text shown at the end of a fit from the live fitter environment. fit_summary takes
 * atom and block counts from utilisation, routing totals from wires and slacks from
 * analyse_timing, as far as FIT_REACHED allows, then adds message counts and stage times. The
 * parts go into one stream, so the order of the calls is the order of the lines. Without an
 * environment, netlist or die, the device, message and time lines still appear.
 */
#include "app_summary.h"
#include "app_timing.h"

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

// The arguments are doubles, so fmt may hold only floating-point conversions; snprintf ignores the
// arguments that fmt does not use.
std::string format(const char* fmt, double a, double b = 0, double c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

void utilisation(std::ostringstream& os, const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, bool placed)
{
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    size_t luts = 0, regs = 0, dsps = 0, rams = 0, ios = 0, atoms = 0;
    // Atoms may share a block, so a set of block ids counts it once: ten atoms in one block add
    // one entry.
    std::map<DEV_ELEMENT_ENUM, std::set<uint32_t>> used; // block kind -> blocks
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        ++atoms;
        luts += a->is_lcell_comb();
        regs += a->is_ff();
        dsps += a->is_mac();
        rams += a->is_ram() || a->is_lutram();
        ios += a->is_io_pad();
        // The counts above include unplaced atoms; block use needs a location, so those atoms stop
        // here.
        if (!placed || !a->is_placed()) continue;
        const uint32_t block = place.get_top_level_block_gid(a->get_location_index());
        used[place.get_element_type(block)].insert(block);
    }
    os << "  Atoms: " << atoms << " (" << luts << " LUTs, " << regs << " registers, " << dsps << " DSP blocks, "
       << rams << " RAMs, " << ios << " IO pads)\n";
    for (const auto& kv : used) {
        // A kind with no locations gets no percentage, which avoids dividing by zero; 3 blocks of
        // 8 print as (37.5%).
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
    // An explicit stack walks the routing trees, so a deep route does not use up the call stack.
    std::vector<int> stack;
    for (int root : routing.root_ids()) stack.push_back(root);
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        // Children are pushed before the payload is tested, so a node that is no routing element
        // still leads to the elements below it.
        for (int c = routing.get_first_child(id); c != -1; c = routing.get_next_sibling(c)) stack.push_back(c);
        const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
        if (!cdb_re_routing_is_routing_element(p)) continue;
        ++elements;
        const int wc = route.get_wire_class(cdb_re_routing_gid(p));
        // An element with a negative wire class counts as a routing element but adds neither a
        // wire nor length.
        if (wc < 0) continue;
        ++wire_count;
        length += route.get_wire_class_details(wc).length;
    }
    os << "  Routing: " << routing.get_num_routed_oterms() << " nets, " << elements << " routing elements, "
       << wire_count << " wires, wire length " << length << "\n";
}

} // namespace

FIT_SUMMARY fit_summary(DEV_PART_ENUM part, const std::vector<STAGE_TIME>& stages, const FIT_REACHED& reached)
{
    FIT_SUMMARY out;
    std::ostringstream os;
    os << "Fit summary\n";
    os << "  Device: " << dstr_get_user_string(part) << " (family " << DEV_PART_MANAGER::get_family_of(part) << ")\n";
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    CDB_CHIP_DB_ENTRY* entry = env ? env->get_chip_db_entry() : nullptr;
    if (entry && entry->get_atom_netlist() && device && device->get_die_info()) {
        utilisation(os, *entry->get_atom_netlist(), *device->get_die_info(), reached.placed);
        if (reached.routed) wires(os, *entry->get_routing(), *device->get_die_info());
        if (reached.fitted) {
            const TIMING_OUTCOME t = analyse_timing(*entry->get_atom_netlist(), *entry->get_routing(), *device);
            os << t.summary;
            out.paths = t.paths;
        } else {
            // Slacks from placement estimates or a fit that stopped would read
            // like a sign-off result.
            os << (reached.routed ? "  Timing: not analysed (the fit did not complete)\n"
                                  : "  Timing: not available without a routing\n");
        }
    }
    // Counted after the timing analysis, or the warnings it posts would be missing here. Without a
    // default report the counts stay 0.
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
        // A failed stage still took its time, so it counts: 1.50 s and a failed 2.25 s give a
        // total of 3.75 s.
        total += s.seconds;
    }
    os << format("    total: %.2f s\n", total);
    out.text = os.str();
    return out;
}

} // namespace APP
