#pragma once
// The netlist-reuse utility of an incremental compile: around an engine
// run it hides the nodes whose placement and routing are reused (the
// locked nodes), writes the post-fit routing constraints of what is kept
// and a copy of them for a retry, and shows the locked nodes again after
// the run. FITCC_ENV::get_netlist_reuse_utility gives the environment's
// one; it is null in a compile that reuses nothing, which is every compile
// of the stand-in unless a test installs one (host/fitcc/fitcc_incremental_host.h).
//
// Every call journals one line "FITCC_INCREMENTAL_UTILITY::<op>(...)";
// is_empty_flow_enabled can be flipped by fault injection under that name.
// The stand-in keeps only what it can know: whether the locked nodes are
// hidden, and how many constraint files were written and saved.
#include "host_api.h"

class CDB_ATOM_NODE;

class HOST_API FITCC_INCREMENTAL_UTILITY {
public:
    // Selects which locked nodes to hide; null hides them all.
    using NODE_FILTER = bool (*)(const CDB_ATOM_NODE* atom);

    // `empty_flow`: whether the compile reuses an empty netlist (the
    // empty-partition flow), the answer of is_empty_flow_enabled.
    explicit FITCC_INCREMENTAL_UTILITY(bool empty_flow = false) : m_empty_flow(empty_flow) {}
    virtual ~FITCC_INCREMENTAL_UTILITY() = default;
    FITCC_INCREMENTAL_UTILITY(const FITCC_INCREMENTAL_UTILITY&) = delete;
    FITCC_INCREMENTAL_UTILITY& operator=(const FITCC_INCREMENTAL_UTILITY&) = delete;

    virtual bool is_empty_flow_enabled() const;
    virtual void hide_locked_nodes(NODE_FILTER filter);
    // True when the constraints were written (fails by fault injection
    // under "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf").
    virtual bool create_postfit_rcf();
    virtual void save_rcf_for_retry();
    // After the engine: `success` is the engine's outcome. The flag is the
    // host's (the flow passes false) and changes nothing here.
    virtual void show_locked_nodes(bool success, bool flag);
    // Applies the post-fit logic-analyser assignments: answers whether
    // routing must run (flippable under its journal name), and says whether
    // they changed the netlist and whether the periphery ports must be
    // translated again. Without pending assignments both flags are false.
    virtual bool process_postfit_vistrel_assignments_if_necessary(bool& netlist_changed, bool& retranslate);
    // Host side: the assignments the next call applies (the stand-in's
    // designs carry none of their own).
    void set_pending_postfit_assignments(bool changes_netlist, bool needs_retranslation)
    {
        m_pending_postfit = true;
        m_postfit_changes_netlist = changes_netlist;
        m_postfit_retranslates = needs_retranslation;
    }

    // Records that post-fit logic-analyser connections still wait for
    // routing (journaled).
    virtual void set_has_unrouted_postfit_vistrel_connections(bool unrouted);
    bool has_unrouted_postfit_vistrel_connections() const { return m_unrouted_postfit; }

    bool locked_nodes_hidden() const { return m_hidden; }
    int postfit_rcf_count() const { return m_rcf_written; }
    int saved_rcf_count() const { return m_rcf_saved; }

private:
    bool m_empty_flow;
    bool m_hidden = false;
    int m_rcf_written = 0;
    int m_rcf_saved = 0;
    bool m_pending_postfit = false;
    bool m_postfit_changes_netlist = false;
    bool m_postfit_retranslates = false;
    bool m_unrouted_postfit = false;
};
