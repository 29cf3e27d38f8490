#pragma once
// The timing accessories: a small driver of the timing netlist's delay
// annotation that debug and test flows use. A run is prepared, annotated
// one or more times and released; labelled checkpoints mark its steps.
//
// Start here: tdc_get_accessories(). Annotation needs a prepared run and
// a timing netlist in TDB_MANAGER; with interconnect annotation on it
// recomputes the interconnect delays of every loaded corner from the
// current routing and placement (TDB_MANAGER::reannotate_interconnect_delays).
//
// Journal: "TDC_ACCESSORIES::<operation>(...)"; prepare and
// run_delay_annotation fail by fault injection under their names.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "host_api.h"

class CMP_FACADE;
class TDB_EDGE;
class TDB_NETLIST;
class TDB_NODE;

// Options of an analysis run of the accessories; resynthesis sets the
// last three.
struct TDC_ANALYSIS_PARAMS {
    int32_t m_effort = 0;          // the host's analysis effort
    bool m_retimer_aware = false;  // slacks as the retimer could improve them
    bool m_hold = false;           // hold slacks instead of setup slacks
    bool m_incremental = true;     // only what changed since the last run
};

// The retimer-aware timing view that the accessories hold while a
// retimer-aware analysis is set up: prepared, optionally slack-balanced
// and finally prepared before an analysis, released when dropped. The
// stand-in's view changes no delay; it records its steps.
// Journal: "TDC_RTM_UTILITY::<step>(...)".
class HOST_API TDC_RTM_UTILITY {
public:
    void prepare();
    void balance_slacks();
    void finalize_preparation();
    // `flush` and `keep_results` are the host's and are journaled only.
    void release(bool flush, bool keep_results);
    bool is_prepared() const { return m_prepared; }
    bool is_balanced() const { return m_balanced; }

private:
    bool m_prepared = false;
    bool m_balanced = false;
};

// Options of a delay-annotation run; the flow sets the last four.
struct TDC_DELAY_ANNOTATION_OPTIONS {
    int32_t m_effort = 0;                // the host's annotation effort
    bool m_annotate_interconnect = false; // recompute interconnect delays
    bool m_annotate_cells = false;        // cell delays (fixed by the timing netlist's build)
    bool m_incremental = true;            // only what changed since the last run
    bool m_router_mode = false;           // delays as the router estimates them
};

class HOST_API TDC_ACCESSORIES {
public:
    virtual ~TDC_ACCESSORIES() = default;
    // Runs a timing-analyser command where the accessories have an analyser
    // of their own; the base accessories have none and do nothing (a caller
    // that needs the command run asks whether this is overridden).
    virtual void run_sta_tcl_cmd(const std::string& /*command*/) {}
    // Whether run_sta_tcl_cmd runs anything (false for the base).
    virtual bool runs_sta_tcl_cmd() const { return false; }

    // The retimer-aware timing view: null until set up; set-up makes one
    // when a timing netlist is loaded (a second set-up keeps it); drop
    // releases it (release(true, false)) and forgets it. Journaled.
    TDC_RTM_UTILITY* get_rtm_utility() const { return m_rtm.get(); }
    void setup_rtm_utility();
    void drop_rtm_utility();
    // The parameters of the next analysis run (a copy), and the run: a
    // quick analysis of the loaded timing netlist's current corner that
    // writes every edge's slack (hold slacks with m_hold). False without a
    // timing netlist. `mode` and `flag` are the host's. Journaled, fails by
    // fault injection under its name.
    TDC_ANALYSIS_PARAMS get_analysis_params() const { return m_analysis_params; }
    bool run_analysis(int mode, const TDC_ANALYSIS_PARAMS& params, bool flag);
    // The report hooks around the timing-analyser commands that follow an
    // analysis: the first brings the analysis of the loaded timing netlist
    // up to date, the second names the analysis the commands report on
    // (`flags` is the host's). Journaled.
    void begin_analysis_report();
    void name_analysis_report(const std::string& analysis, int flags);
    const std::string& get_report_analysis() const { return m_report_analysis; }

    // Records a labelled checkpoint of the run.
    void checkpoint(const std::string& label, bool flag);
    // Starts a run; false without a timing netlist.
    bool prepare();
    // The options the accessories hold (a copy).
    TDC_DELAY_ANNOTATION_OPTIONS get_delay_annotation_options() const { return m_options; }
    // Annotates the timing netlist; false when no run is prepared, there is
    // no timing netlist, or the annotation fails. `mode` and `flag` are the
    // host's (mode 0 annotates every corner).
    bool run_delay_annotation(int mode, const TDC_DELAY_ANNOTATION_OPTIONS& options, bool flag);
    // Ends the prepared run (nothing when none).
    void release();

    // Whether a timing netlist is loaded for analysis and reporting (query,
    // flippable under its journal name).
    bool has_tdb_netlist_loaded() const;
    // The timing netlist in memory, or null (not journaled).
    TDB_NETLIST* get_tdb_netlist() const;
    // Removes the timing nodes and assignments that the resynthesis
    // engine's utility added. The stand-in's engine adds none, so this is
    // a recorded no-op. Journaled.
    void delete_wta_utility_nodes_and_assignments();
    // Around timing-analyser Tcl commands run by the fitter: before them the
    // analysis of the loaded timing netlist is brought up to date and the
    // commands' panels go into the timing-analyser report of the facade's
    // revision; after them panels go nowhere again (the commands only
    // print). Journaled.
    void begin_tcl_reporting(const CMP_FACADE* cmp);
    void end_tcl_reporting(const CMP_FACADE* cmp);
    // The fmax summary of the loaded timing netlist under a title (`flag`
    // is the host's): the analysis is brought up to date first. The
    // stand-in writes no summary panel of its own (report_clock_fmax_summary
    // shows the rows); false without a timing netlist. Journaled.
    bool report_fmax_summary(const std::string& title, bool flag);
    // The revision whose timing-analyser report takes panels ("" outside).
    const std::string& get_reporting_revision() const { return m_reporting_revision; }

    // The timing netlist the accessories work on (TDB_MANAGER's; null
    // when none is in memory).
    TDB_NETLIST* get_current_netlist() const;
    // Edges whose delays a flow is about to change: whether the marks of an
    // earlier registration can be dropped (a timing netlist is loaded), the
    // drop itself, and the registration, which marks the edges (by id) for
    // the next incremental update. Journaled.
    bool is_ready_for_edge_registration() const;
    void prepare_edge_registration();
    void register_edges_for_update(const std::vector<TDB_EDGE*>& edges);
    // The ids marked for the next incremental update, in registration order.
    const std::vector<int32_t>& get_edges_marked_for_update() const { return m_marked_edges; }

    bool is_prepared() const { return m_prepared; }
    int get_annotation_count() const { return m_annotations; }
    const std::vector<std::string>& get_checkpoints() const { return m_checkpoints; }
    // Forgets everything (tests).
    void reset();

private:
    TDC_DELAY_ANNOTATION_OPTIONS m_options;
    bool m_prepared = false;
    int m_annotations = 0;
    std::vector<std::string> m_checkpoints;
    std::string m_reporting_revision;
    std::vector<int32_t> m_marked_edges;
    std::shared_ptr<TDC_RTM_UTILITY> m_rtm;
    TDC_ANALYSIS_PARAMS m_analysis_params;
    std::string m_report_analysis;
};

// The host's one timing accessories object (journaled): its
// run_sta_tcl_cmd evaluates the command in the host's Tcl interpreter.
HOST_API TDC_ACCESSORIES* tdc_get_accessories();

// The clock view of the timing netlist: whether a node carries a clock (a
// clock's source, a node on a clock network, or an input whose cell drives
// a clock's source).
class HOST_API TDC_CLOCK_UTIL {
public:
    bool is_clock_node(const TDB_NODE* node) const;
};

// The host's clock utility on the current timing netlist.
HOST_API const TDC_CLOCK_UTIL* tdc_get_clock_util();
