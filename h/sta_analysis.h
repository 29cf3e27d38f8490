#pragma once
// The host's static timing analysis on the timing netlist of TDB_MANAGER.
//
// Start here: sta_full_update_timing analyses every loaded corner;
// sta_update_timing does the same and says which node and edge slacks
// changed since the last analysis. Results are per corner.
//
// The model: each clock starts at 0 at its source node and propagates
// through the clock network to register clock pins. A setup check uses
// the maximum delays throughout (launch clock, clock-to-output, data path,
// capture clock), a hold check the minimum delays throughout, so a clock
// path shared by launch and capture cancels. Between two clocks the setup
// relation is the shortest distance from a launch edge to the next
// capture edge over their common period; the hold relation is derived
// from that same pair of edges. Paths that start at no register (pads,
// constants) are unconstrained. A combinational loop is cut at one edge.
//
// Slacks are picoseconds; TDB_SLACK_UNCONSTRAINED means no check reaches.
#include <cstdint>
#include <map>
#include <vector>
#include "host_api.h"
#include "tdb_netlist_sys.h"

// What an analysis changed, compared with the analysis before it: node
// and edge ids whose setup or hold slack differs at any corner.
struct STA_CHANGES {
    bool full = false;   // no earlier analysis (or a different netlist): everything is new
    std::vector<int32_t> nodes;
    std::vector<int32_t> edges;
};

// Analyses every corner loaded on the manager's timing netlist. False
// (nothing analysed) when there is none. The flag is kept for callers
// that ask for a forced update; the stand-in always recomputes.
HOST_API bool sta_full_update_timing(bool force);
// The same, answering what changed.
HOST_API STA_CHANGES sta_update_timing();
// Results refer to this netlist; edits of its delays or structure make
// them stale until the next update.
HOST_API bool sta_is_timing_up_to_date();

// Slacks at a corner (null: the current corner). A node's slack is the
// worst over the clocks whose data reach it; an edge's the worst path
// through it.
HOST_API int32_t sta_get_node_setup_slack(const TDB_NODE* node, const TDB_CORNER* corner = nullptr);
HOST_API int32_t sta_get_node_hold_slack(const TDB_NODE* node, const TDB_CORNER* corner = nullptr);
HOST_API int32_t sta_get_edge_setup_slack(const TDB_EDGE* edge, const TDB_CORNER* corner = nullptr);
HOST_API int32_t sta_get_edge_hold_slack(const TDB_EDGE* edge, const TDB_CORNER* corner = nullptr);
// Data arrival (maximum for setup, minimum for hold) of a launch clock at
// a node; false when that clock's data do not reach it.
HOST_API bool sta_get_node_arrival(const TDB_NODE* node, int clock, bool max, int64_t& out,
                                   const TDB_CORNER* corner = nullptr);
// Required time of a launch clock's data at a node (setup: latest; hold:
// earliest); false when no check is reached.
HOST_API bool sta_get_node_required(const TDB_NODE* node, int clock, bool setup, int64_t& out,
                                    const TDB_CORNER* corner = nullptr);
// Clock arrival at a node on the clock network (max or min delays).
HOST_API bool sta_get_clock_arrival(const TDB_NODE* node, int clock, bool max, int64_t& out,
                                    const TDB_CORNER* corner = nullptr);

// Per clock id: the worst setup slack of a node over the clocks whose
// data reach it (with `over_all_corners`, the worst over every corner).
HOST_API std::map<int, int32_t> sta_get_node_wns_map(const TDB_NODE* node, bool over_all_corners);
HOST_API int32_t sta_get_node_worst_hold_slack(const TDB_NODE* node, bool over_all_corners);
// Per capture clock id: the worst setup slack of its endpoints at the
// current corner (clocks without a checked endpoint are absent).
HOST_API std::map<int, int32_t> sta_get_wns_map();
// The same for hold.
HOST_API std::map<int, int32_t> sta_get_worst_hold_slack_map();
// Worst setup (hold) slack over every endpoint and corner.
HOST_API int32_t sta_get_design_wns();
HOST_API int32_t sta_get_design_worst_hold_slack();
// Register inputs with a setup or hold check, in node id order.
HOST_API std::vector<int32_t> sta_get_timing_endpoints();
// Combinational loops are broken by cutting one edge of each (left out of
// the analysis); these are the nodes each cut edge led into.
HOST_API std::vector<int32_t> sta_get_loop_nodes();

// Quick analysis of the current corner that writes each edge's slack
// field: setup slacks, or with `min_analysis` hold slacks. False when
// there is no timing netlist.
HOST_API bool sta_perform_quick_timing_analysis(bool min_analysis);

// Which checks a corner is analysed for.
enum STA_DO_LONG_OR_SHORT_PATH_ANALYSIS : int { STA_LONG_PATH = 1, STA_SHORT_PATH = 2, STA_LONG_AND_SHORT_PATH = 3 };

// Corners to analyse: by default every loaded one, for both checks. With
// kinds, kind k goes with corner k (missing kinds: both checks); a corner
// analysed for one check only answers unconstrained for the other.
HOST_API void sta_set_corners_for_analysis(const std::vector<TDB_TIMING_MODEL>& models);
HOST_API void sta_set_corners_for_analysis(const std::vector<TDB_TIMING_MODEL>& models,
                                           const std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS>& kinds);
HOST_API std::vector<TDB_TIMING_MODEL> sta_get_corners();
HOST_API std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS> sta_get_long_or_short_path_types();
// The models of a part (the current device's when the part is generic);
// the compiler facade is not read.
HOST_API std::vector<TDB_TIMING_MODEL> sta_get_relevant_timing_models(const void* cmp, DEV_PART_ENUM part);
// The slow and fast defaults; with `with_hold_only_corners` also the fast
// model at the slow corner's temperature, marked hold only.
HOST_API std::vector<TDB_TIMING_MODEL> sta_get_default_timing_models(bool with_hold_only_corners, const void* cmp);

// The analysis recomputes its loop detection at every update; the call is
// kept so callers that know loops may have changed can say so.
HOST_API void sta_mark_sccs_as_potentially_stale();
// Saves the corners and checks in force; restore puts them back and
// updates the timing (false without a timing netlist).
HOST_API void sta_debug_remember_last_traversal_settings();
HOST_API bool sta_debug_restore_last_traversal_settings_and_refresh();

// Cookies: the netlist's structure and delays, and the slacks of the last
// analysis. Equal inputs give equal cookies; the flag is kept for callers
// and does not change the value.
HOST_API uint64_t sta_debug_compute_incoming_tdb_netlist_cookie(bool all = true);
HOST_API uint64_t sta_debug_compute_outgoing_slack_cookie(bool all = true);

// Slack validity: a slack that is a number, not a marker.
class HOST_API STA_KX2 {
public:
    static bool is_valid_slack_for_tdc(int32_t slack);
    static bool is_valid_slack_for_signoff(int32_t slack);
};
// Drops the analysis results (the next query answers unconstrained).
HOST_API void sta_clear_results();

// ---------------------------------------------------------------------------
// Slack calculator: visits the slacks of the last analysis one by one.
// A node's slacks: one per corner, check kind and launch clock (at a
// register input one per launch and capture clock pair; elsewhere the
// capture clock is -1). An edge's slacks: one per corner, check kind and
// launch clock of the paths through it.

class STA_SLACK_CALCULATOR;

// The record of one visited slack.
class HOST_API STA_SLACK_CALCULATOR_HELPER {
public:
    // The slack; the edge selector is kept for callers (2: the worst of
    // rise and fall, the only one the stand-in keeps).
    int32_t compute_slack(int edge_selector) const
    {
        (void)edge_selector;
        return m_slack;
    }
    TDB_CORNER* get_internal_corner() const { return m_corner; }
    TDB_TIMING_MODEL get_timing_model() const { return m_corner ? m_corner->get_model() : TDB_TIMING_MODEL(); }
    STA_DO_LONG_OR_SHORT_PATH_ANALYSIS get_long_or_short_path() const { return m_kind; }
    bool is_long_path() const { return m_kind == STA_LONG_PATH; }
    int get_src_clock_id() const { return m_src_clock; }
    int get_dst_clock_id() const { return m_dst_clock; }
    const TDB_NODE* get_src_node() const { return m_src; }
    const TDB_NODE* get_dst_node() const { return m_dst; }

    int32_t m_slack = TDB_SLACK_NONE;
    TDB_CORNER* m_corner = nullptr;
    STA_DO_LONG_OR_SHORT_PATH_ANALYSIS m_kind = STA_LONG_PATH;
    int m_src_clock = -1, m_dst_clock = -1;
    const TDB_NODE* m_src = nullptr;
    const TDB_NODE* m_dst = nullptr;
};

class HOST_API STA_SLACK_CALCULATOR_CALLBACK_BASE {
public:
    virtual void callback_on_valid_slack(const STA_SLACK_CALCULATOR_HELPER& helper) = 0;
    virtual bool is_valid_slack(const STA_SLACK_CALCULATOR_HELPER& helper) const
    {
        return STA_KX2::is_valid_slack_for_tdc(helper.compute_slack(2));
    }
    virtual ~STA_SLACK_CALCULATOR_CALLBACK_BASE() = default;
};

class HOST_API STA_SLACK_CALCULATOR_SIGNOFF_CALLBACK_BASE : public STA_SLACK_CALCULATOR_CALLBACK_BASE {
public:
    bool is_valid_slack(const STA_SLACK_CALCULATOR_HELPER& helper) const override
    {
        return STA_KX2::is_valid_slack_for_signoff(helper.compute_slack(2));
    }
};

class HOST_API STA_SLACK_CALCULATOR {
public:
    // Types: bit 0 long paths (setup), bit 1 short paths (hold); other bits
    // are ignored. Only corners among `models` (analysed ones) are visited;
    // the flag is kept for callers.
    void set_analysis_types(int types, const std::vector<TDB_TIMING_MODEL>& models, bool flag);
    // Calls back for each valid slack; answers how many were valid.
    int iterate_over_node_slacks(STA_SLACK_CALCULATOR_CALLBACK_BASE& callback, const TDB_NODE* node, bool a, bool b) const;
    int iterate_over_edge_slacks(STA_SLACK_CALCULATOR_CALLBACK_BASE& callback, const TDB_EDGE* edge) const;
    int iterate_over_node_or_edge_slacks(STA_SLACK_CALCULATOR_CALLBACK_BASE& callback, const TDB_EDGE* edge) const
    {
        return iterate_over_edge_slacks(callback, edge);
    }
    int iterate_over_node_or_edge_slacks(STA_SLACK_CALCULATOR_CALLBACK_BASE& callback, const TDB_NODE* node) const
    {
        return iterate_over_node_slacks(callback, node, false, true);
    }

private:
    int m_types = 3;
    bool m_all_models = true;
    std::vector<TDB_TIMING_MODEL> m_models;
};
