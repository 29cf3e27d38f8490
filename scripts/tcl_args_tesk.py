# The table behind the ECO library's generated Tcl layer
# (scripts/gen_tcl_args.py reads it; its docstring describes the format):
# the option and value vocabularies, the three packages and the 44 commands.
#
# Option ids are fixed: handlers read options by these numbers, so a new
# option name goes at the end (before the "none" id), never in between.

PREFIX = "tesk"

DESCRIPTION = """\
The ECO library's Tcl command layer: the option and value vocabularies of
its 44 commands, the static command definitions the host's argument
parser reads, the exact and per-command prefix translators of option
words, the command manager (one host command object per definition,
built at first use) and one parse entry per command. A handler builds a
KTCL_ARGS on its stack, calls its tesk_init_<definition> with a stop flag
that starts false, goes on only on TCL_OK with the flag still false, and
then reads its options by TESK_AUTO_ARGUMENT_ENUM.

The package registration (init, unload, register and unregister
functions, the callback tables and their static registrars) lives here
too; the handlers are declared here and defined in tesk_eco_tcl,
tesk_netlist_utils_tcl and tesk_dev_utils_tcl."""

# Option names of ids 1 to 88, in id order. Ids 1 to 3 are the help
# options every command accepts; 0 is "no match", 89 "none".
ARGUMENTS = [
    "h", "help", "long_help",
    "arg1", "arg2", "arg3", "arg4", "arg5", "atom", "begid", "bypass_removal", "clock", "command", "count",
    "current_strength", "dbg", "delay", "delay_chain", "device", "dnhill", "downhill", "dstx", "dsty", "dstz",
    "dx", "dy", "endid", "eqn", "file", "force", "from", "gid", "tepi_clk_mux", "i", "idx", "in", "iterm",
    "levels", "location", "mask", "mux_loc", "name", "netlist", "new_mcnt", "num", "out", "output_file", "p2p",
    "partition", "patient", "port", "print", "print_details", "refclk", "replace", "report_illegal", "reroute",
    "resynthesis", "retiming", "return_result", "rt_detail", "rt_summary", "sample", "slew_rate", "speedgrade",
    "srcx", "srcy", "srcz", "t", "td_summary", "term", "tieoff", "timing_driven", "tlpname", "to", "type",
    "uphill", "use_mux_loc", "verify", "wx", "wy", "x", "x1", "x2", "y", "y1", "y2", "z",
]

# Value names of ids 1 to 7; 0 is "no match", 8 "none".
VALUES = ["ff", "input", "io_12_lane_input_data", "io_12_lane_input_strobe", "lut", "oe", "output"]

# Text constants naming an option by its role; every other option name of
# ids 4 to 88 has a constant named after itself, except these.
ROLE_CONSTANTS = [
    ("OTERM_NAME", "from"), ("DEST_ATOM_NAME", "to"), ("DEST_PIN_NAME", "to"), ("IOPLL_NAME", "to"),
    ("DEST_ATOM_PORT", "port"), ("NODE_NAME", "name"), ("NODE_TYPE", "type"), ("IO_TYPE", "type"),
    ("LUTMASK", "mask"), ("EQUATION", "eqn"), ("NUM_OF_INPUT", "num"), ("REFCLK_FREQ", "refclk"),
]
NOT_SELF_NAMED = ["from", "to", "eqn", "mask", "num", "refclk"]

TEXTS = [
    ("FITTER_UTILITIES_ERROR_NO_OPEN_PROJECT",
     "ERROR: No project is currently open. Open an existing project or create a new project.",
     "The error of the inspection commands when no project is open."),
]

# Packages in the order their registrars are built at load.
PACKAGES = ["eco", "eco_advanced", "fitter_utilities"]
VERSION = "1.0"
# Without an interpreter, unregistering a package reports the same words as
# registering it.
UNREGISTER_ERROR_LIKE_REGISTER = True
# A package that cannot be provided fails its load.
INIT_RETURNS_STATUS = True

# Commands: slot, definition, package, Tcl command word, handler, option
# rows (row notation in scripts/gen_tcl_args.py). Within a package the
# callback table lists the commands in slot order.
COMMANDS = [
    (0, "eco_command", "eco_advanced", "eco", "tesk_eco_command",
     "command value positional; arg1 value positional optional; arg2 value positional optional; "
     "arg3 value positional optional; arg4 value positional optional; arg5 value positional optional"),
    (1, "eco_load_design", "eco", "eco_load_design", "tesk_eco_load_design", ""),
    (2, "eco_commit_design", "eco", "eco_commit_design", "tesk_eco_commit_design", ""),
    (3, "eco_connect", "eco", "make_connection", "tesk_eco_connect",
     "-from value optional; -port value; -tieoff value optional; -to value"),
    (4, "eco_disconnect", "eco", "remove_connection", "tesk_eco_disconnect", "-from value; -port value; -to value"),
    (5, "eco_modify_lutmask", "eco", "modify_lutmask", "tesk_eco_modify_lutmask",
     "-eqn value optional; -mask value optional; -num unsigned optional; -to value"),
    (6, "eco_adjust_pll", "eco", "adjust_pll_refclk", "tesk_eco_adjust_pll", "-refclk value; -to value"),
    (7, "eco_modify_pll_mcnt", "eco", "modify_pll_mcnt", "tesk_eco_modify_pll_mcnt", "-new_mcnt value; -to value"),
    (8, "eco_modify_io_slew_rate", "eco", "modify_io_slew_rate", "tesk_eco_modify_io_slew_rate",
     "-to value; slew_rate integer positional"),
    (9, "eco_modify_io_current_strength", "eco", "modify_io_current_strength", "tesk_eco_modify_io_current_strength",
     "-to value; current_strength value positional"),
    (10, "eco_modify_io_delay_chain", "eco", "modify_io_delay_chain", "tesk_eco_modify_io_delay_chain",
     "-to value; -type value (input, output, oe, io_12_lane_input_data, io_12_lane_input_strobe); "
     "delay_chain unsigned positional"),
    (11, "eco_create_node", "eco", "create_new_node", "tesk_eco_create_node",
     "-name value; -partition value optional; -type value (lut, ff)"),
    (12, "eco_create_wirelut", "eco", "create_wirelut", "tesk_eco_create_wirelut",
     "-from value; -location value optional; -name value optional; -port value; -to value"),
    (13, "eco_place_node", "eco", "place_node", "tesk_eco_place_node",
     "-force flag optional; -location value optional; -name value; -sample value optional; "
     "-timing_driven flag optional"),
    (14, "eco_report_legal_locations", "eco", "report_legal_locations", "tesk_eco_report_legal_locations",
     "-location value; -name value; -patient flag optional; -report_illegal flag optional; "
     "-return_result flag optional"),
    (15, "eco_update_mif_files", "eco", "update_mif_files", "tesk_eco_update_mif_files", ""),
    (16, "eco_physical_synthesis", "eco", "physical_synthesis", "tesk_eco_physical_synthesis",
     "-bypass_removal flag optional; -replace flag optional; -reroute flag optional; -resynthesis flag optional; "
     "-retiming flag optional"),
    (17, "print_tappable_registers", "eco", "print_tappable_registers", "tesk_print_tappable_registers",
     "-clock value; -count value; -file value"),
    (18, "print_tappable_iterms", "eco", "print_tappable_iterms", "tesk_print_tappable_iterms",
     "-clock value; -count value; -file value"),
    (19, "eco_report_ports", "eco", "report_ports", "tesk_eco_report_ports", "-name value; -return_result flag optional"),
    (20, "eco_remove_node", "eco", "remove_node", "tesk_eco_remove_node", "-name value"),
    (21, "eco_unplace_node", "eco", "unplace_node", "tesk_eco_unplace_node", "-name value"),
    (22, "eco_report_unplaced_nodes", "eco", "report_unplaced_nodes", "tesk_eco_report_unplaced_nodes",
     "-return_result flag optional"),
    (23, "get_netlist_cookie", "fitter_utilities", "fit_get_netlist_cookie", "tesk_get_netlist_cookie", ""),
    (24, "dump_atom_netlist", "fitter_utilities", "fit_dump_atom_netlist", "tesk_dump_atom_netlist", "-name value"),
    (25, "rpt_summary", "fitter_utilities", "fit_rpt_summary", "tesk_rpt_summary", "-netlist flag optional"),
    (26, "fit_debug", "fitter_utilities", "fit_debug", "tesk_fit_debug",
     "-device value optional; -rt_detail value optional; -rt_summary value optional; -td_summary flag optional"),
    (27, "rpt_gid", "fitter_utilities", "fit_rpt_gid", "tesk_rpt_gid",
     "-dnhill flag optional; -gid value; -mux_loc flag optional; -name flag optional; -tlpname flag optional; "
     "-type flag optional"),
    (28, "find_gid", "fitter_utilities", "fit_find_gid", "tesk_find_gid",
     "-i value optional; -in flag optional; -out flag optional; -t value optional; -x value; -y value; "
     "-z value optional"),
    (29, "find_node_loc", "fitter_utilities", "fit_find_node_loc", "tesk_find_node_loc",
     "-tepi_clk_mux flag optional; -name value"),
    (30, "rpt_block", "fitter_utilities", "fit_rpt_block", "tesk_rpt_block", "-gid value"),
    (31, "rpt_blocks", "fitter_utilities", "fit_rpt_blocks", "tesk_rpt_blocks", "-x value; -y value; -z value optional"),
    (32, "rpt_route_nodes", "fitter_utilities", "fit_rpt_route_nodes", "tesk_rpt_route_nodes",
     "-print_details flag optional; -use_mux_loc flag optional; -x value; -y value"),
    (33, "rpt_block_icd_ports", "fitter_utilities", "fit_rpt_block_icd_ports", "tesk_rpt_block_icd_ports",
     "-port value optional; -x value; -y value; -z value"),
    (34, "rpt_opt_dly", "fitter_utilities", "fit_rpt_opt_dly", "tesk_rpt_opt_dly",
     "-begid value; -print flag optional; -wx value; -wy value"),
    (35, "rpt_opt_dly_path", "fitter_utilities", "fit_rpt_opt_dly_path", "tesk_rpt_opt_dly_path",
     "-dx value optional; -dy value optional; -endid value"),
    (36, "rpt_connectivity", "fitter_utilities", "fit_rpt_connectivity", "tesk_rpt_connectivity",
     "-delay flag optional; -downhill flag optional; -gid value; -levels value; -uphill flag optional"),
    (37, "rpt_dem_dly", "fitter_utilities", "fit_rpt_dem_dly", "tesk_rpt_dem_dly",
     "-atom value; -dbg flag optional; -dstx value; -dsty value; -dstz value optional; -iterm value; "
     "-p2p value optional; -srcx value; -srcy value; -srcz value optional"),
    (38, "rpt_dem_cmp", "fitter_utilities", "fit_rpt_dem_cmp", "tesk_rpt_dem_cmp",
     "-dbg flag optional; -wx value optional; -wy value optional; -x1 value; -x2 value; -y1 value; -y2 value"),
    (39, "report_routing_delays", "fitter_utilities", "fit_report_routing_delays", "tesk_report_routing_delays",
     "-output_file value; -speedgrade value"),
    (40, "rpt_portmap", "fitter_utilities", "fit_rpt_portmap", "tesk_rpt_portmap",
     "-atom value; -idx value optional; -out flag optional; -term value"),
    (41, "place_atom", "fitter_utilities", "fit_place_atom", "tesk_place_atom", "-atom value; -gid value"),
    (42, "rpt_sectors", "fitter_utilities", "fit_rpt_sectors", "tesk_rpt_sectors", ""),
    (43, "rpt_bcm_atoms", "fitter_utilities", "fit_rpt_bcm_atoms", "tesk_rpt_bcm_atoms",
     "-gid value optional; -verify flag optional"),
]

# Option groups: of each pair exactly one must be given.
GROUPS = {
    "eco_connect": ["exactly one of from, tieoff"],
    "eco_modify_lutmask": ["exactly one of eqn, mask"],
}
