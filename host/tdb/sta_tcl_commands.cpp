// The timing analyser's internal Tcl package "sta_internal": commands that
// dump what the host's timing analysis holds, for comparing two states of
// it by hand.
//
//   dump_dot FILE ?PATTERN?   the timing graph as a Graphviz digraph: the
//                             nodes whose names match PATTERN (default *),
//                             with their setup and hold slacks when the
//                             analysis is up to date, and the edges between
//                             them with their maximum delays.
//   report_sdc ?-file FILE?   the clock constraints of the analysis in SDC;
//                             without -file the text is the result.
//
// Files are written inside the project output folder under the file's own
// name reduced to safe characters, whatever folder the word names. Each
// command journals one line "sta_internal::<command>(FILE)" and answers the
// path it wrote.
#include <tcl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "sta_analysis.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"

namespace {

int fail(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    return TCL_ERROR;
}

int ok_with(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    return TCL_OK;
}

// The output-folder path of a file named by a command word: its last
// component, reduced to letters, digits, '.', '-' and '_'.
std::string output_path(const std::string& word)
{
    std::string base = std::filesystem::path(word).filename().string();
    for (char& c : base) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        if (!safe) c = '_';
    }
    if (base.empty() || base == "." || base == "..") base = "sta_output";
    std::string folder = gen_get_project_output_directory();
    if (folder.empty()) folder = ".";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder + "/" + base;
}

bool write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out) return false;
    out << text;
    return static_cast<bool>(out);
}

std::string dot_quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string slack_text(int32_t slack)
{
    if (!STA_KX2::is_valid_slack_for_tdc(slack)) return "-";
    return std::to_string(slack);
}

std::string dot_text(const TDB_NETLIST& nl, const char* pattern)
{
    const bool with_slacks = sta_is_timing_up_to_date();
    std::vector<bool> shown(static_cast<size_t>(nl.get_node_count()), false);
    std::ostringstream os;
    os << "digraph sta {\n";
    std::string name;
    for (int32_t id = 0; id < nl.get_node_count(); ++id) {
        const TDB_NODE* n = nl.get_node(id);
        if (!n) continue;
        n->get_string_name(&nl, name, 0);
        if (!Tcl_StringMatch(name.c_str(), pattern)) continue;
        shown[static_cast<size_t>(id)] = true;
        std::string label = name;
        if (with_slacks)
            label += "\\nsetup " + slack_text(sta_get_node_setup_slack(n)) + " hold " + slack_text(sta_get_node_hold_slack(n));
        os << "  n" << id << " [label=" << dot_quoted(label) << "];\n";
    }
    for (int32_t id = 0; id < nl.get_edge_count(); ++id) {
        const TDB_EDGE* e = nl.get_edge(id);
        if (!e || e->get_src_node_id() < 0 || e->get_dst_node_id() < 0) continue;
        if (!shown[static_cast<size_t>(e->get_src_node_id())] || !shown[static_cast<size_t>(e->get_dst_node_id())]) continue;
        os << "  n" << e->get_src_node_id() << " -> n" << e->get_dst_node_id() << " [label=\""
           << e->get_delay(&nl, true, TDB_WORST, nullptr) << "\"];\n";
    }
    os << "}\n";
    return os.str();
}

std::string sdc_text(const TDB_NETLIST& nl)
{
    std::ostringstream os;
    os << "# Clock constraints of the timing analysis\n";
    std::string target;
    for (const TDB_CLOCK& c : nl.get_clocks()) {
        const TDB_NODE* source = nl.get_node(c.source_node);
        target.clear();
        if (source) source->get_string_name(&nl, target, 0);
        char period[32];
        std::snprintf(period, sizeof period, "%.3f", static_cast<double>(c.period_ps) / 1000.0);
        if (c.derived) os << "# derived: the net has no clock definition of its own\n";
        os << "create_clock -name {" << c.name << "} -period " << period;
        if (!target.empty()) os << " [get_pins {" << target << "}]";
        os << "\n";
    }
    return os.str();
}

int dump_dot_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2 && objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "file ?pattern?");
        return TCL_ERROR;
    }
    const std::string path = output_path(Tcl_GetString(objv[1]));
    HOST::journal("sta_internal::dump_dot", path);
    const TDB_NETLIST* nl = HOST::tdb_manager().get_tdb_netlist();
    if (!nl) return fail(interp, "dump_dot: there is no timing netlist");
    const char* pattern = objc == 3 ? Tcl_GetString(objv[2]) : "*";
    if (!write_file(path, dot_text(*nl, pattern))) return fail(interp, "dump_dot: cannot write " + path);
    return ok_with(interp, path);
}

int report_sdc_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    std::string file;
    for (int i = 1; i < objc; ++i) {
        const std::string word = Tcl_GetString(objv[i]);
        if (word == "-file" && i + 1 < objc) file = Tcl_GetString(objv[++i]);
        else return fail(interp, "report_sdc: unknown argument \"" + word + "\"; usage: report_sdc ?-file file?");
    }
    const std::string path = file.empty() ? std::string() : output_path(file);
    HOST::journal("sta_internal::report_sdc", path);
    const TDB_NETLIST* nl = HOST::tdb_manager().get_tdb_netlist();
    if (!nl) return fail(interp, "report_sdc: there is no timing netlist");
    const std::string text = sdc_text(*nl);
    if (path.empty()) return ok_with(interp, text);
    if (!write_file(path, text)) return fail(interp, "report_sdc: cannot write " + path);
    return ok_with(interp, path);
}

const KTCL_CALLBACK k_rows[] = {
    {0, "dump_dot", &dump_dot_cmd},
    {0, "report_sdc", &report_sdc_cmd},
    {0, nullptr, nullptr},
};

} // namespace

int HOST::sta_internal_package_init(Tcl_Interp*)
{
    ktcl_begin_package_setup("::sta_internal", "1.0", nullptr, nullptr, false);
    ktcl_register_callbacks(k_rows);
    return ktcl_end_package_setup();
}
