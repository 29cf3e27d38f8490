/*
 * Turns a routed design into slack lines, warnings and path listings. analyse_timing builds the
 * timing netlist, collects the slack maps at each corner, and reports each clock from the corners
 * pick_corners chose. For a clock with negative slack, worst_endpoint finds the failing register
 * input, trace walks back to its launch point and path_text prints the steps. These helpers read
 * arrivals at the netlist's current corner, so the caller has to switch corners before calling
 * them.
 */
#include "app_timing.h"

#include "cdb/cdb_design_file.h"
#include "msg/msg_host_msgs.h"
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

std::string node_name(const TDB_NETLIST& nl, const TDB_NODE* n)
{
    std::string s;
    n->get_string_name(&nl, s, 0);
    return s;
}

bool valid(int32_t slack) { return STA_KX2::is_valid_slack_for_signoff(slack); }

// One step of a path: the node reached, the delay of the edge into it.
struct STEP {
    const TDB_NODE* node = nullptr;
    int64_t arrival = 0;
    // Stays 0 until trace finds the edge into this node; the path's first point keeps 0 and an
    // empty kind, printed as "start".
    int64_t incr = 0;
    const char* kind = "";
};

// A null end means that no endpoint was found. Otherwise launch is an index into get_clocks(), and
// a negative slack means the check fails.
struct WORST {
    const TDB_NODE* end = nullptr;
    int launch = -1;
    int64_t arrival = 0, required = 0, slack = 0;
};

// The register input captured by `capture` with the worst slack of the
// check (setup: latest arrival; hold: earliest).
WORST worst_endpoint(const TDB_NETLIST& nl, int capture, bool setup)
{
    WORST w;
    bool found = false;
    const int nc = static_cast<int>(nl.get_clocks().size());
    for (int32_t id : sta_get_timing_endpoints()) {
        const TDB_NODE* v = nl.get_node(id);
        if (!v) continue;
        bool captured = false;
        // An endpoint belongs to this capture clock if the clock arrives at the source of one of
        // its register arcs; the loop ends at the first such arc.
        for (TDB_EDGE_ITER it = nl.begin_clock_edges(v); !it.at_end() && !captured; ++it) {
            int64_t at = 0;
            if ((*it)->is_register_arc()) captured = sta_get_clock_arrival(nl.get_node((*it)->get_src_node_id()), capture, setup, at);
        }
        if (!captured) continue;
        // Data may be launched by a different clock than the one that captures it, so each clock
        // is tried as the launch.
        for (int cl = 0; cl < nc; ++cl) {
            int64_t arr = 0, req = 0;
            if (!sta_get_node_arrival(v, cl, setup, arr) || !sta_get_node_required(v, cl, setup, req)) continue;
            // Setup fails when data comes too late, hold when it comes too early. Setup with
            // required 5000 and arrival 5200 gives -200; hold with arrival 80 and required 120
            // gives -40.
            const int64_t slack = setup ? req - arr : arr - req;
            if (!found || slack < w.slack) {
                found = true;
                w = WORST{v, cl, arr, req, slack};
            }
        }
    }
    return w;
}

// Walks back from the endpoint along the edges that give its arrival, to
// the register output (or pad) that launched it.
std::vector<STEP> trace(const TDB_NETLIST& nl, const WORST& w, bool setup, int64_t* clock_at_launch, std::string* launch_pin)
{
    std::vector<STEP> steps;
    const TDB_NODE* x = w.end;
    int64_t ax = w.arrival;
    steps.push_back(STEP{x, ax, 0, ""});
    // The node count bounds the walk, so a loop in the graph cannot keep it running for ever.
    for (int guard = 0; guard < nl.get_node_count(); ++guard) {
        const TDB_EDGE* next = nullptr;
        int64_t an = 0;
        bool launch = false;
        for (const TDB_EDGE* e = nl.get_edge(x->get_first_incoming_edge()); e; e = nl.get_edge(e->get_next_incoming_edge())) {
            if (e->is_excluded() || e->is_clock_network()) continue;
            const TDB_NODE* u = nl.get_node(e->get_src_node_id());
            if (!u) continue;
            // The edge that set the arrival is the one whose source arrival plus delay equals it
            // exactly. For an arrival of 1500, a source at 1100 with delay 400 matches, while 900
            // with 500 gives 1400 and is passed over. The delay must therefore come from the same
            // corner and check as the arrivals.
            const int64_t d = e->get_delay(&nl, setup, TDB_WORST, nullptr);
            int64_t a = 0;
            if (e->is_register_arc()) {
                // A register arc leads back to a clock pin, so its source is matched by clock
                // arrival, and only where the path leaves a register.
                if (!x->is_register_output() || !sta_get_clock_arrival(u, w.launch, setup, a)) continue;
                if (a + d != ax) continue;
                launch = true;
            } else if (!sta_get_node_arrival(u, w.launch, setup, a) || a + d != ax) {
                continue;
            }
            next = e;
            an = a;
            break;
        }
        // With no matching edge the path starts at this node, such as an input pad, and launch_pin
        // stays empty.
        if (!next) break;
        // The difference belongs to the step already stored, since the edge found leads into that
        // node.
        steps.back().incr = ax - an;
        steps.back().kind = next->is_interconnect() ? "route" : "cell";
        const TDB_NODE* u = nl.get_node(next->get_src_node_id());
        if (launch) {
            *clock_at_launch = an;
            *launch_pin = node_name(nl, u);
            break;
        }
        x = u;
        ax = an;
        steps.push_back(STEP{x, ax, 0, ""});
    }
    // Steps were gathered from the endpoint back; reversing them puts the launch first.
    return std::vector<STEP>(steps.rbegin(), steps.rend());
}

std::string path_text(const TDB_NETLIST& nl, const std::string& clock, bool setup, const WORST& w)
{
    int64_t clock_at = 0;
    std::string launch_pin;
    const std::vector<STEP> steps = trace(nl, w, setup, &clock_at, &launch_pin);
    std::ostringstream os;
    char line[512];
    os << "Worst " << (setup ? "setup" : "hold") << " path of clock " << clock << " (slack " << w.slack << " ps)\n";
    os << "  From: " << (launch_pin.empty() ? node_name(nl, steps.front().node) : launch_pin) << "\n";
    os << "  To:   " << node_name(nl, w.end) << "\n";
    os << "  Launch clock: " << nl.get_clocks()[static_cast<size_t>(w.launch)].name << "\n";
    std::snprintf(line, sizeof line, "  %10s %8s  %-6s %s\n", "arrival", "incr", "type", "point");
    os << line;
    // The clock row starts the running sum, so its increment equals its arrival: a clock at 300
    // followed by a register output at 500 shows increments of 300 and 200.
    if (!launch_pin.empty()) {
        std::snprintf(line, sizeof line, "  %10lld %8lld  %-6s %s\n", static_cast<long long>(clock_at),
                      static_cast<long long>(clock_at), "clock", launch_pin.c_str());
        os << line;
    }
    for (const STEP& s : steps) {
        std::snprintf(line, sizeof line, "  %10lld %8lld  %-6s %s\n", static_cast<long long>(s.arrival),
                      static_cast<long long>(s.incr), *s.kind ? s.kind : "start", node_name(nl, s.node).c_str());
        os << line;
    }
    os << "  Data arrival " << w.arrival << " ps, required " << w.required << " ps, slack " << w.slack << " ps\n";
    return os.str();
}

// The slow corner (the first loaded one that is not fast) and the fast
// corner (the first fast one); either may be absent. Setup is signed off at
// the slow corner and hold at the fast one.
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
    // A clock missing from the map and one whose slack is not valid for sign-off both read "n/a".
    return it != m.end() && valid(it->second) ? std::to_string(it->second) + " ps" : "n/a";
}

// Each remark of the timing-netlist build once per run.
void relay_build_warnings(const TDB_NETLIST& nl)
{
    static std::set<std::string> s_posted;
    for (const std::string& w : nl.get_build_warnings())
        if (s_posted.insert(w).second) msg_post(MSG_HOST::W::TIMING_ANALYSIS(w), nullptr);
}

} // namespace

TIMING_OUTCOME analyse_timing(const CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing, const DEV_DEVICE& device)
{
    TIMING_OUTCOME out;
    TDB_BUILD_INPUT input;
    if (const HOST::DESIGN_DATA* d = HOST::current_design()) input = HOST::tdb_build_input_for_design(*d, &routing, &device);
    // These three are set after the design's own input, so the caller's objects win; without a
    // current design they are the only fields filled in.
    input.netlist = &netlist;
    input.routing = &routing;
    input.device = &device;
    TDB_NETLIST* tdb = HOST::tdb_manager().build_tdb_netlist(input);
    if (tdb) relay_build_warnings(*tdb);
    if (!tdb || !sta_full_update_timing(true)) {
        out.summary = "  Timing: not analysed\n";
        return out;
    }
    TDB_CORNER_MANAGER& corners = *tdb->get_corner_manager();
    // Held by value, so the corner changes below leave it intact until it is restored at the end.
    const TDB_TIMING_MODEL current = corners.get_current_corner();
    const TDB_CORNER* slow = nullptr;
    const TDB_CORNER* fast = nullptr;
    pick_corners(*tdb, slow, fast);
    // With one kind of corner loaded, both checks fall back to it; with none, both stay null and
    // the slacks read "n/a".
    const TDB_CORNER* setup_corner = slow ? slow : fast;
    const TDB_CORNER* hold_corner = fast ? fast : slow;
    struct CORNER_SLACKS {
        std::string name;
        std::map<int, int32_t> setup, hold;
    };
    std::vector<CORNER_SLACKS> per_corner;
    std::map<int, int32_t> setup, hold;
    for (const auto& c : corners.get_corners()) {
        // The slack maps describe the current corner, so the switch has to come before they are
        // read.
        corners.change_corner(c->get_model());
        CORNER_SLACKS cs{c->get_model().get_debug_string(), sta_get_wns_map(), sta_get_worst_hold_slack_map()};
        if (c.get() == setup_corner) setup = cs.setup;
        if (c.get() == hold_corner) hold = cs.hold;
        per_corner.push_back(std::move(cs));
    }
    const std::vector<TDB_CLOCK>& clocks = tdb->get_clocks();
    std::ostringstream os, paths;
    if (clocks.empty()) os << "  Timing: no clocks\n";
    for (size_t i = 0; i < clocks.size(); ++i) {
        // A clock's position in get_clocks() is its key in the slack maps.
        const int id = static_cast<int>(i);
        auto s = setup.find(id);
        auto h = hold.find(id);
        const bool has_s = s != setup.end() && valid(s->second);
        const bool has_h = h != hold.end() && valid(h->second);
        // The corner label is printed only if that corner exists, so a setup slack taken from the
        // fast corner by fallback carries none.
        os << "  Clock " << clocks[i].name << " (period " << clocks[i].period_ps << " ps): worst setup slack "
           << slack_text(setup, id) << (slow ? " (slow corner)" : "") << ", worst hold slack " << slack_text(hold, id)
           << (fast ? " (fast corner)" : "") << "\n";
        // With a single corner these lines would only repeat the one above.
        if (per_corner.size() >= 2)
            for (const CORNER_SLACKS& cs : per_corner)
                os << "    corner " << cs.name << ": setup " << slack_text(cs.setup, id) << ", hold "
                   << slack_text(cs.hold, id) << "\n";
        for (const bool check_setup : {true, false}) {
            const bool has = check_setup ? has_s : has_h;
            const int32_t slack = check_setup ? (has_s ? s->second : 0) : (has_h ? h->second : 0);
            // A slack of exactly 0 meets the requirement; an absent or invalid one raises no
            // warning.
            if (!has || slack >= 0) continue;
            msg_post(MSG_HOST::W::TIMING_NOT_MET(check_setup ? "setup" : "hold", clocks[i].name, std::to_string(slack)),
                     nullptr);
            // The path is traced at the corner the check is signed off at.
            const TDB_CORNER* at = check_setup ? setup_corner : hold_corner;
            // The loop over the corners left the last one current, and the setup pass may have
            // changed it again, so each check selects its own.
            if (at) corners.change_corner(at->get_model());
            const WORST w = worst_endpoint(*tdb, id, check_setup);
            // The warning is already posted, so a clock for which no endpoint is found still gets
            // its warning, without a path.
            if (w.end) paths << "\n" << path_text(*tdb, clocks[i].name, check_setup, w);
        }
    }
    corners.change_corner(current);
    out.summary = os.str();
    if (!paths.str().empty()) out.paths = "Timing requirements not met" + paths.str();
    return out;
}

} // namespace APP
