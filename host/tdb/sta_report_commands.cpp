// The timing analyser's reporting commands, host commands of the global
// namespace:
//
//   report_clocks ?-panel_name NAME? ?-stdout?
//       the clocks of the analysis: name, type, period, frequency, the
//       waveform's rise and fall and the node that carries the clock.
//   report_clock_fmax_summary ?-panel_name NAME? ?-stdout?
//       per clock with a setup check between its own registers: the
//       highest frequency at which those paths still meet setup.
//   create_timing_summary (-setup|-hold|-recovery|-removal|-mpw) ?-panel_name NAME? ?-stdout?
//       per capture clock: the worst slack and the total negative slack
//       of its endpoints. The stand-in's analysis has no asynchronous
//       (recovery, removal) or pulse-width checks, so those summaries
//       have a header and no rows.
//
// Numbers are those of the current corner of the loaded timing netlist,
// analysed first when the analysis is out of date. With a panel name,
// and while the fitter reports (TDC_ACCESSORIES::begin_tcl_reporting),
// the panel is written into the timing-analyser report of the reporting
// revision, replacing one of the same name; -stdout prints it. Each
// command journals "sta::<command>(PANEL)" and answers the panel name.
#include <tcl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "sta_analysis.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"

namespace {

using ROWS = std::vector<std::vector<std::string>>;

int fail(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    return TCL_ERROR;
}

std::string ns_text(int64_t ps)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ps) / 1000.0);
    return buf;
}

std::string mhz_text(double mhz)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f MHz", mhz);
    return buf;
}

struct OPTIONS {
    std::string panel;
    bool to_stdout = false;
    std::string check; // summary kind: setup, hold, recovery, removal, mpw
};

// Parses the words after the command; `kinds` lists the check flags the
// command takes (one required when non-empty).
bool parse(Tcl_Interp* interp, const char* command, int objc, Tcl_Obj* const objv[],
           const std::vector<std::string>& kinds, OPTIONS& out)
{
    for (int i = 1; i < objc; ++i) {
        const std::string word = Tcl_GetString(objv[i]);
        if (word == "-panel_name" && i + 1 < objc) {
            out.panel = Tcl_GetString(objv[++i]);
        } else if (word == "-stdout") {
            out.to_stdout = true;
        } else if (!word.empty() && word[0] == '-' &&
                   std::find(kinds.begin(), kinds.end(), word.substr(1)) != kinds.end()) {
            if (!out.check.empty()) {
                fail(interp, std::string(command) + ": give only one of the check kinds");
                return false;
            }
            out.check = word.substr(1);
        } else {
            fail(interp, std::string(command) + ": unknown argument \"" + word + "\"");
            return false;
        }
    }
    if (!kinds.empty() && out.check.empty()) {
        std::string usage = std::string(command) + ": give one of";
        for (const std::string& k : kinds) usage += " -" + k;
        fail(interp, usage);
        return false;
    }
    return true;
}

// The loaded timing netlist with an up-to-date analysis, or null.
const TDB_NETLIST* analysed_netlist()
{
    const TDB_NETLIST* nl = HOST::tdb_manager().get_tdb_netlist();
    if (!nl) return nullptr;
    if (!sta_is_timing_up_to_date()) sta_full_update_timing(false);
    return nl;
}

// Per capture clock, the worst slack of each endpoint at the current corner
// (setup or hold), optionally only paths launched by the same clock.
std::map<int, std::vector<int32_t>> endpoint_slacks(const TDB_NETLIST& nl, bool setup, bool same_clock_only)
{
    class COLLECT : public STA_SLACK_CALCULATOR_CALLBACK_BASE {
    public:
        COLLECT(bool setup, bool same) : m_setup(setup), m_same(same) {}
        void callback_on_valid_slack(const STA_SLACK_CALCULATOR_HELPER& h) override
        {
            if (h.is_long_path() != m_setup || h.get_dst_clock_id() < 0) return;
            if (m_same && h.get_src_clock_id() != h.get_dst_clock_id()) return;
            auto it = m_worst.find(h.get_dst_clock_id());
            const int32_t s = h.compute_slack(2);
            if (it == m_worst.end()) m_worst[h.get_dst_clock_id()] = s;
            else it->second = std::min(it->second, s);
        }
        std::map<int, int32_t> m_worst;

    private:
        bool m_setup, m_same;
    };

    std::map<int, std::vector<int32_t>> out;
    STA_SLACK_CALCULATOR calc;
    calc.set_analysis_types(setup ? STA_LONG_PATH : STA_SHORT_PATH, {nl.get_corner_manager()->get_current_corner()},
                            false);
    for (int32_t id = 0; id < nl.get_node_count(); ++id) {
        const TDB_NODE* n = nl.get_node(id);
        if (!n || !n->is_register_input()) continue;
        COLLECT c(setup, same_clock_only);
        calc.iterate_over_node_slacks(c, n, false, true);
        for (const auto& [clock, slack] : c.m_worst) out[clock].push_back(slack);
    }
    return out;
}

std::string clock_name(const TDB_NETLIST& nl, int clock)
{
    const std::vector<TDB_CLOCK>& clocks = nl.get_clocks();
    return clock >= 0 && static_cast<size_t>(clock) < clocks.size() ? clocks[static_cast<size_t>(clock)].name
                                                                     : std::string("clock") + std::to_string(clock);
}

ROWS clocks_rows(const TDB_NETLIST& nl)
{
    ROWS rows{{"Clock Name", "Type", "Period", "Frequency", "Rise", "Fall", "Targets"}};
    std::string target;
    for (const TDB_CLOCK& c : nl.get_clocks()) {
        target.clear();
        if (const TDB_NODE* source = nl.get_node(c.source_node)) source->get_string_name(&nl, target, 0);
        const std::string frequency = c.period_ps > 0 ? mhz_text(1e6 / static_cast<double>(c.period_ps)) : "-";
        rows.push_back({c.name, c.derived ? "Base (derived)" : "Base", ns_text(c.period_ps), frequency, ns_text(0),
                        ns_text(c.period_ps / 2), target});
    }
    return rows;
}

ROWS fmax_rows(const TDB_NETLIST& nl)
{
    ROWS rows{{"Fmax", "Restricted Fmax", "Clock Name", "Note"}};
    for (const auto& [clock, slacks] : endpoint_slacks(nl, true, true)) {
        const int64_t period = nl.get_clocks()[static_cast<size_t>(clock)].period_ps;
        const int64_t worst = *std::min_element(slacks.begin(), slacks.end());
        const int64_t needed = period - worst;
        if (needed <= 0) {
            rows.push_back({"-", "-", clock_name(nl, clock), "limit not reached by any path"});
            continue;
        }
        // The stand-in's device puts no pulse-width limit on a clock, so the
        // restricted value is the same.
        const std::string f = mhz_text(1e6 / static_cast<double>(needed));
        rows.push_back({f, f, clock_name(nl, clock), ""});
    }
    return rows;
}

ROWS summary_rows(const TDB_NETLIST& nl, const std::string& check)
{
    ROWS rows{{"Clock", "Slack", "End Point TNS"}};
    if (check != "setup" && check != "hold") return rows;
    struct ENTRY {
        std::string clock;
        int32_t worst;
        int64_t tns;
    };
    std::vector<ENTRY> entries;
    for (const auto& [clock, slacks] : endpoint_slacks(nl, check == "setup", false)) {
        ENTRY e{clock_name(nl, clock), *std::min_element(slacks.begin(), slacks.end()), 0};
        for (int32_t s : slacks)
            if (s < 0) e.tns += s;
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const ENTRY& a, const ENTRY& b) { return a.worst < b.worst; });
    for (const ENTRY& e : entries) rows.push_back({e.clock, ns_text(e.worst), ns_text(e.tns)});
    return rows;
}

std::unique_ptr<RDB_TABLE_OBJECT> make_table(const std::string& name, const ROWS& rows)
{
    std::unique_ptr<RDB_TABLE_OBJECT> t(new RDB_TABLE_OBJECT(name));
    for (const auto& r : rows) t->add_row(r);
    return t;
}

// Journals the command with its panel name, also when it then fails.
void journal_command(const char* command, const OPTIONS& o, const std::string& default_name)
{
    HOST::journal((std::string("sta::") + command).c_str(), o.panel.empty() ? default_name : o.panel);
}

int emit(Tcl_Interp* interp, const OPTIONS& o, const std::string& default_name, const ROWS& rows)
{
    const std::string name = o.panel.empty() ? default_name : o.panel;
    const std::string& revision = tdc_get_accessories()->get_reporting_revision();
    if (!o.panel.empty() && !revision.empty()) {
        RDB_REPORT* report = RDB_REPORT::get_report(revision, RDB_REPORT_TYPE(RDB_REPORT_LABEL_TIMING_ANALYZER, 0));
        RDB_FOLDER_OBJECT* folder = report->get_current_folder();
        while (folder->remove(name)) {
        }
        folder->push_back(make_table(name, rows).release());
    }
    if (o.to_stdout) {
        RDB_FOLDER_OBJECT shown("");
        shown.push_back(make_table(name, rows).release());
        const std::string text = HOST::rdb_render_folder(shown);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), static_cast<int>(name.size())));
    return TCL_OK;
}

int report_clocks_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    OPTIONS o;
    if (!parse(interp, "report_clocks", objc, objv, {}, o)) return TCL_ERROR;
    journal_command("report_clocks", o, "Clocks");
    const TDB_NETLIST* nl = analysed_netlist();
    if (!nl) return fail(interp, "report_clocks: there is no timing netlist");
    return emit(interp, o, "Clocks", clocks_rows(*nl));
}

int report_clock_fmax_summary_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    OPTIONS o;
    if (!parse(interp, "report_clock_fmax_summary", objc, objv, {}, o)) return TCL_ERROR;
    journal_command("report_clock_fmax_summary", o, "Fmax Summary");
    const TDB_NETLIST* nl = analysed_netlist();
    if (!nl) return fail(interp, "report_clock_fmax_summary: there is no timing netlist");
    return emit(interp, o, "Fmax Summary", fmax_rows(*nl));
}

int create_timing_summary_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    OPTIONS o;
    if (!parse(interp, "create_timing_summary", objc, objv, {"setup", "hold", "recovery", "removal", "mpw"}, o))
        return TCL_ERROR;
    static const std::map<std::string, std::string> k_default_names = {
        {"setup", "Setup Summary"},     {"hold", "Hold Summary"},
        {"recovery", "Recovery Summary"}, {"removal", "Removal Summary"},
        {"mpw", "Minimum Pulse Width Summary"}};
    journal_command("create_timing_summary", o, k_default_names.at(o.check));
    const TDB_NETLIST* nl = analysed_netlist();
    if (!nl) return fail(interp, "create_timing_summary: there is no timing netlist");
    return emit(interp, o, k_default_names.at(o.check), summary_rows(*nl, o.check));
}

} // namespace

void HOST::sta_add_report_commands()
{
    HOST::ktcl_add_host_command("report_clocks", &report_clocks_cmd);
    HOST::ktcl_add_host_command("report_clock_fmax_summary", &report_clock_fmax_summary_cmd);
    HOST::ktcl_add_host_command("create_timing_summary", &create_timing_summary_cmd);
}
