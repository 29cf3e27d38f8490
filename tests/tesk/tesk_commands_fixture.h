/*
 * Holds a hand-kept table of expected Tcl commands and the helpers that turn its entries into
 * things a test can compare or run. Data flows from the compact text in a COMMAND's rows through
 * rows_of(), which parses it into ROW structs, to minimal_call(), which picks a sample value for
 * each required row and returns the texts of a call. words() then makes reference-counted Tcl
 * objects from such texts, and release() must follow once for them. The option and value names are
 * separate lists whose order carries the ids, so they can be checked against the rows without
 * sharing their source. Apart from the command table, which is built once, nothing here keeps
 * state between calls.
 */
#pragma once
// What the ECO library's 44 commands must be, written down apart from the
// generator: manager slot, package, definition, command word, handler and
// option rows in the notation of the command tables ("-name kind" for an
// option word, "name kind, positional" for a value given by position;
// kinds flag, value, integer, unsigned; "optional"; "(a, b)" a value list).
#include <tcl.h>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>
#include "h/tesk_tcl_args_auto.h"

namespace TESK_TEST {

using PARSE_ENTRY = int (*)(KTCL_ARGS*, bool*, int, Tcl_Obj* const*);

// One expected command. The members are filled by position from the CMD macro, so a reordered or
// inserted member needs the same change there.
struct COMMAND {
    // Equals the entry's index in commands(), running from 0 to 43.
    int slot;
    const char* package;
    // The identifier as text, made by the macro from the same token that names the definition and
    // parse symbols, so the three cannot drift apart.
    const char* definition;
    // What a script types, which often differs from the definition: eco_connect is called as
    // make_connection.
    const char* word;
    const KTCL_CMD_DEFINITION* def;
    PARSE_ENTRY parse;
    Tcl_ObjCmdProc* handler;
    // Rows separated by semicolons; an empty string means the command takes no options or
    // positional values.
    const char* rows;
};

// Pastes the definition token into two symbol names: eco_connect gives "eco_connect",
// &tesk_auto_eco_connect_cmd_def and &tesk_init_eco_connect. The definition and handler must
// therefore be bare identifiers, and a name that does not exist stops the build instead of failing
// a test.
#define CMD(slot, package, definition, word, handler, rows)                                        \
    COMMAND { slot, package, #definition, word, &tesk_auto_##definition##_cmd_def, &tesk_init_##definition, &handler, rows }

// In slot order.
inline const std::vector<COMMAND>& commands()
{
    // Built on the first call and kept until the program ends, so references and pointers to its
    // entries stay valid across tests.
    static const std::vector<COMMAND> all = {
    CMD(0, "eco_advanced", eco_command, "eco", tesk_eco_command,
        "command value, positional; arg1 value, positional, optional; arg2 value, positional, optional; arg3 value, positional, optional; arg4 value, positional, optional; arg5 value, positional, optional"),
    CMD(1, "eco", eco_load_design, "eco_load_design", tesk_eco_load_design,
        ""),
    CMD(2, "eco", eco_commit_design, "eco_commit_design", tesk_eco_commit_design,
        ""),
    CMD(3, "eco", eco_connect, "make_connection", tesk_eco_connect,
        "-from value, optional; -port value; -tieoff value, optional; -to value"),
    CMD(4, "eco", eco_disconnect, "remove_connection", tesk_eco_disconnect,
        "-from value; -port value; -to value"),
    CMD(5, "eco", eco_modify_lutmask, "modify_lutmask", tesk_eco_modify_lutmask,
        "-eqn value, optional; -mask value, optional; -num unsigned, optional; -to value"),
    CMD(6, "eco", eco_adjust_pll, "adjust_pll_refclk", tesk_eco_adjust_pll,
        "-refclk value; -to value"),
    CMD(7, "eco", eco_modify_pll_mcnt, "modify_pll_mcnt", tesk_eco_modify_pll_mcnt,
        "-new_mcnt value; -to value"),
    CMD(8, "eco", eco_modify_io_slew_rate, "modify_io_slew_rate", tesk_eco_modify_io_slew_rate,
        "-to value; slew_rate integer, positional"),
    CMD(9, "eco", eco_modify_io_current_strength, "modify_io_current_strength", tesk_eco_modify_io_current_strength,
        "-to value; current_strength value, positional"),
    CMD(10, "eco", eco_modify_io_delay_chain, "modify_io_delay_chain", tesk_eco_modify_io_delay_chain,
        "-to value; -type value (input, output, oe, io_12_lane_input_data, io_12_lane_input_strobe); delay_chain unsigned, positional"),
    CMD(11, "eco", eco_create_node, "create_new_node", tesk_eco_create_node,
        "-name value; -partition value, optional; -type value (lut, ff)"),
    CMD(12, "eco", eco_create_wirelut, "create_wirelut", tesk_eco_create_wirelut,
        "-from value; -location value, optional; -name value, optional; -port value; -to value"),
    CMD(13, "eco", eco_place_node, "place_node", tesk_eco_place_node,
        "-force flag, optional; -location value, optional; -name value; -sample value, optional; -timing_driven flag, optional"),
    CMD(14, "eco", eco_report_legal_locations, "report_legal_locations", tesk_eco_report_legal_locations,
        "-location value; -name value; -patient flag, optional; -report_illegal flag, optional; -return_result flag, optional"),
    CMD(15, "eco", eco_update_mif_files, "update_mif_files", tesk_eco_update_mif_files,
        ""),
    CMD(16, "eco", eco_physical_synthesis, "physical_synthesis", tesk_eco_physical_synthesis,
        "-bypass_removal flag, optional; -replace flag, optional; -reroute flag, optional; -resynthesis flag, optional; -retiming flag, optional"),
    CMD(17, "eco", print_tappable_registers, "print_tappable_registers", tesk_print_tappable_registers,
        "-clock value; -count value; -file value"),
    CMD(18, "eco", print_tappable_iterms, "print_tappable_iterms", tesk_print_tappable_iterms,
        "-clock value; -count value; -file value"),
    CMD(19, "eco", eco_report_ports, "report_ports", tesk_eco_report_ports,
        "-name value; -return_result flag, optional"),
    CMD(20, "eco", eco_remove_node, "remove_node", tesk_eco_remove_node,
        "-name value"),
    CMD(21, "eco", eco_unplace_node, "unplace_node", tesk_eco_unplace_node,
        "-name value"),
    CMD(22, "eco", eco_report_unplaced_nodes, "report_unplaced_nodes", tesk_eco_report_unplaced_nodes,
        "-return_result flag, optional"),
    CMD(23, "fitter_utilities", get_netlist_cookie, "fit_get_netlist_cookie", tesk_get_netlist_cookie,
        ""),
    CMD(24, "fitter_utilities", dump_atom_netlist, "fit_dump_atom_netlist", tesk_dump_atom_netlist,
        "-name value"),
    CMD(25, "fitter_utilities", rpt_summary, "fit_rpt_summary", tesk_rpt_summary,
        "-netlist flag, optional"),
    CMD(26, "fitter_utilities", fit_debug, "fit_debug", tesk_fit_debug,
        "-device value, optional; -rt_detail value, optional; -rt_summary value, optional; -td_summary flag, optional"),
    CMD(27, "fitter_utilities", rpt_gid, "fit_rpt_gid", tesk_rpt_gid,
        "-dnhill flag, optional; -gid value; -mux_loc flag, optional; -name flag, optional; -tlpname flag, optional; -type flag, optional"),
    CMD(28, "fitter_utilities", find_gid, "fit_find_gid", tesk_find_gid,
        "-i value, optional; -in flag, optional; -out flag, optional; -t value, optional; -x value; -y value; -z value, optional"),
    CMD(29, "fitter_utilities", find_node_loc, "fit_find_node_loc", tesk_find_node_loc,
        "-tepi_clk_mux flag, optional; -name value"),
    CMD(30, "fitter_utilities", rpt_block, "fit_rpt_block", tesk_rpt_block,
        "-gid value"),
    CMD(31, "fitter_utilities", rpt_blocks, "fit_rpt_blocks", tesk_rpt_blocks,
        "-x value; -y value; -z value, optional"),
    CMD(32, "fitter_utilities", rpt_route_nodes, "fit_rpt_route_nodes", tesk_rpt_route_nodes,
        "-print_details flag, optional; -use_mux_loc flag, optional; -x value; -y value"),
    CMD(33, "fitter_utilities", rpt_block_icd_ports, "fit_rpt_block_icd_ports", tesk_rpt_block_icd_ports,
        "-port value, optional; -x value; -y value; -z value"),
    CMD(34, "fitter_utilities", rpt_opt_dly, "fit_rpt_opt_dly", tesk_rpt_opt_dly,
        "-begid value; -print flag, optional; -wx value; -wy value"),
    CMD(35, "fitter_utilities", rpt_opt_dly_path, "fit_rpt_opt_dly_path", tesk_rpt_opt_dly_path,
        "-dx value, optional; -dy value, optional; -endid value"),
    CMD(36, "fitter_utilities", rpt_connectivity, "fit_rpt_connectivity", tesk_rpt_connectivity,
        "-delay flag, optional; -downhill flag, optional; -gid value; -levels value; -uphill flag, optional"),
    CMD(37, "fitter_utilities", rpt_dem_dly, "fit_rpt_dem_dly", tesk_rpt_dem_dly,
        "-atom value; -dbg flag, optional; -dstx value; -dsty value; -dstz value, optional; -iterm value; -p2p value, optional; -srcx value; -srcy value; -srcz value, optional"),
    CMD(38, "fitter_utilities", rpt_dem_cmp, "fit_rpt_dem_cmp", tesk_rpt_dem_cmp,
        "-dbg flag, optional; -wx value, optional; -wy value, optional; -x1 value; -x2 value; -y1 value; -y2 value"),
    CMD(39, "fitter_utilities", report_routing_delays, "fit_report_routing_delays", tesk_report_routing_delays,
        "-output_file value; -speedgrade value"),
    CMD(40, "fitter_utilities", rpt_portmap, "fit_rpt_portmap", tesk_rpt_portmap,
        "-atom value; -idx value, optional; -out flag, optional; -term value"),
    CMD(41, "fitter_utilities", place_atom, "fit_place_atom", tesk_place_atom,
        "-atom value; -gid value"),
    CMD(42, "fitter_utilities", rpt_sectors, "fit_rpt_sectors", tesk_rpt_sectors,
        ""),
    CMD(43, "fitter_utilities", rpt_bcm_atoms, "fit_rpt_bcm_atoms", tesk_rpt_bcm_atoms,
        "-gid value, optional; -verify flag, optional"),
    };
    return all;
}
#undef CMD

// The option names of ids 1 to 88, in id order.
inline std::vector<std::string> option_names()
{
    // Position is meaning here: the word at index i has id i + 1, so atom at index 8 is id 9. Do
    // not sort the list, since tepi_clk_mux stands between gid and i. Adjacent literals are joined
    // as they are, so each line but the last needs its trailing space or two names would merge
    // into one.
    std::istringstream in(
        "h help long_help arg1 arg2 arg3 arg4 arg5 atom begid bypass_removal clock command count current_strength "
        "dbg delay delay_chain device dnhill downhill dstx dsty dstz dx dy endid eqn file force from gid "
        "tepi_clk_mux i idx in iterm levels location mask mux_loc name netlist new_mcnt num out output_file p2p "
        "partition patient port print print_details refclk replace report_illegal reroute resynthesis retiming "
        "return_result rt_detail rt_summary sample slew_rate speedgrade srcx srcy srcz t td_summary term tieoff "
        "timing_driven tlpname to type uphill use_mux_loc verify wx wy x x1 x2 y y1 y2 z");
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The value names of ids 1 to 7.
inline std::vector<std::string> value_names()
{
    // Index i again holds id i + 1. These seven are the union of the two value lists in the table,
    // those of modify_io_delay_chain and create_new_node.
    return {"ff", "input", "io_12_lane_input_data", "io_12_lane_input_strobe", "lut", "oe", "output"};
}

// One parsed option or positional value of a command.
struct ROW {
    // Stored without the leading dash, so it compares directly with the words of option_names().
    std::string name;
    // Numeric code of the kind word: 0 flag, 1 value, 3 integer, 4 unsigned, and 99 for a word
    // that is none of these.
    uint32_t kind = 0;
    bool positional = false;
    bool optional = false;
    // Allowed values in the order written; empty when the row has no list.
    std::vector<std::string> values;
};

// Strips commas as well as spaces, because splitting on blanks leaves the comma attached: "value,"
// becomes "value".
inline std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" ,");
    const size_t e = s.find_last_not_of(" ,");
    // Text made only of separators has no first character to keep; substr would throw on npos, so
    // that case returns an empty string.
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Reads the row notation above; an unreadable row gives a row named "?".
inline std::vector<ROW> rows_of(const COMMAND& c)
{
    std::vector<ROW> out;
    std::istringstream all(c.rows);
    for (std::string item; std::getline(all, item, ';');) {
        item = trim(item);
        // Skips the blank piece that a doubled or trailing semicolon would leave.
        if (item.empty()) continue;
        ROW r;
        // The list is taken out first, since its blanks and commas would otherwise be read as
        // further words of the row.
        const size_t paren = item.find('(');
        if (paren != std::string::npos) {
            std::istringstream vals(item.substr(paren + 1, item.find(')') - paren - 1));
            for (std::string v; std::getline(vals, v, ',');) r.values.push_back(trim(v));
            // Everything from the parenthesis on is dropped, so "optional" or "positional" must be
            // written before a value list to count.
            item = item.substr(0, paren);
        }
        std::istringstream words(item);
        std::string name, kind;
        words >> name >> kind;
        kind = trim(kind);
        // The dash alone decides this; the word "positional" in the row is accepted below but sets
        // nothing.
        r.positional = name[0] != '-';
        r.name = r.positional ? name : name.substr(1);
        r.kind = kind == "flag" ? 0 : kind == "value" ? 1 : kind == "integer" ? 3 : kind == "unsigned" ? 4 : 99;
        for (std::string w; words >> w;) {
            w = trim(w);
            if (w == "optional") r.optional = true;
            else if (w != "positional") r.name = "?";
        }
        out.push_back(r);
    }
    return out;
}

// Builds the words of a Tcl call; the caller releases them with release().
inline std::vector<Tcl_Obj*> words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> out;
    for (const std::string& t : texts) {
        out.push_back(Tcl_NewStringObj(t.c_str(), static_cast<int>(t.size())));
        // A new Tcl object starts with a count of zero. Taking a reference here keeps it alive
        // while a command takes and drops its own.
        Tcl_IncrRefCount(out.back());
    }
    return out;
}
inline void release(std::vector<Tcl_Obj*>& objs)
{
    for (Tcl_Obj* o : objs) Tcl_DecrRefCount(o);
    // Emptying the vector prevents a second release from dropping the same references again.
    objs.clear();
}

// A call that satisfies the command's rows: every required row, with a
// value of its kind (the first allowed value where there is a list).
inline std::vector<std::string> minimal_call(const COMMAND& c, const std::string& first_positional = "w")
{
    // For modify_io_delay_chain the result is: modify_io_delay_chain -to v -type input 7.
    std::vector<std::string> out = {c.word};
    // Collected apart so that positional values follow all the options, wherever their rows stand
    // in the table.
    std::vector<std::string> positional;
    for (const ROW& r : rows_of(c)) {
        if (r.optional) continue;
        // The list comes first because "v" would not be among the allowed values; "7" suits both
        // integer and unsigned.
        const std::string value = !r.values.empty() ? r.values[0] : r.kind == 1 ? "v" : "7";
        if (r.positional) {
            // Only a leading positional of plain value kind takes the caller's text, as with the
            // command word of eco; slew_rate is an integer and keeps "7".
            positional.push_back(positional.empty() && r.kind == 1 ? first_positional : value);
            continue;
        }
        out.push_back("-" + r.name);
        // A flag is complete as a word by itself, so no value follows it.
        if (r.kind != 0) out.push_back(value);
    }
    // make_connection and modify_lutmask need exactly one of a pair.
    if (std::string(c.word) == "make_connection") out.insert(out.end(), {"-from", "a|q"});
    // The rows mark both -eqn and -mask optional, so the loop above adds neither and one has to be
    // supplied here.
    if (std::string(c.word) == "modify_lutmask") out.insert(out.end(), {"-mask", "0xFF"});
    out.insert(out.end(), positional.begin(), positional.end());
    return out;
}

} // namespace TESK_TEST
