# The table behind the scripted flow's generated Tcl layer
# (scripts/gen_tcl_args.py reads it; its docstring describes the format):
# the option vocabulary, the one package and its 13 commands.
#
# Option ids are fixed: handlers read options by these numbers, so a new
# option name goes at the end (before the "none" id), never in between.

PREFIX = "drux"

DESCRIPTION = """\
The scripted flow's Tcl command layer: the option vocabulary of its 13
commands, the static command definitions the host's argument parser
reads, the exact and per-command prefix translators of option words, the
command manager (one host command object per definition, built at first
use) and one parse entry per command. A handler builds a KTCL_ARGS on its
stack, calls its drux_init_<command> with a stop flag that starts false,
goes on only on TCL_OK with the flag still false, and then reads its
options by DRUX_AUTO_ARGUMENT_ENUM.

The package registration (init, unload, register and unregister
functions, the callback table and its static registrar) lives here too;
the handlers are declared here and defined in drux_tcl."""

# Option names of ids 1 to 18, in id order. Ids 1 to 3 are the help
# options every command accepts; 0 is "no match", 19 "none".
ARGUMENTS = [
    "h", "help", "long_help",
    "atom", "atom_id", "dev_element", "dst_re_gids", "dst_res", "gid", "i", "location", "mode", "src_re",
    "src_re_gid", "stage", "x", "y", "z",
]
VALUES = []

# Every prefix key is a named text DRUX_AUTO_SUBARG_<PREFIX>.
PREFIX_CONSTANTS = True

PACKAGES = ["drux"]
VERSION = "1.0"
# A package that cannot be provided fails its load; the unregistration
# returns the setup's status; the unload function has Tcl's unload form.
INIT_RETURNS_STATUS = True
UNREGISTER_RETURNS_STATUS = True
UNLOAD_TAKES_FLAGS = True

# Commands: slot, definition, package, Tcl command word, handler, option
# rows (row notation in scripts/gen_tcl_args.py). Options read as numbers
# (-atom_id, -gid, -i, -x, -y, -z) are texts: the handlers ask the parser
# for a number when they read them.
COMMANDS = [
    (0, "load_stage", "drux", "drux_load_stage", "drux_load_stage", "-stage value"),
    (1, "commit_stage", "drux", "drux_commit_stage", "drux_commit_stage", "-stage value"),
    (2, "apply_atom_settings", "drux", "drux_apply_atom_settings", "drux_apply_atom_settings", ""),
    (3, "run_u2b", "drux", "drux_run_u2b", "drux_run_u2b", "-mode value"),
    (4, "check_ip_available", "drux", "drux_check_ip_available", "drux_check_ip_available", ""),
    (5, "place_constrained", "drux", "drux_place_constrained", "drux_place_constrained", ""),
    (6, "place_atom", "drux", "drux_place_atom", "drux_place_atom",
     "-atom value optional; -atom_id value optional; -dev_element value optional; -gid value optional; "
     "-i value optional; -location value optional; -x value optional; -y value optional; -z value optional"),
    (7, "route_auto", "drux", "drux_route_auto", "drux_route_auto", ""),
    (8, "print_route", "drux", "drux_print_route", "drux_print_route",
     "-dst_re_gids list optional; -dst_res list optional; -src_re value optional; -src_re_gid value optional"),
    (9, "place_unplaced_auto", "drux", "drux_place_unplaced_auto", "drux_place_unplaced_auto", ""),
    (10, "insert_virtual_ios", "drux", "drux_insert_virtual_ios", "drux_insert_virtual_ios", ""),
    (11, "populate_a2c_carry_chains", "drux", "drux_populate_a2c_carry_chains", "drux_populate_a2c_carry_chains", ""),
    (12, "mark_as_tepi", "drux", "drux_mark_as_tepi", "drux_mark_as_tepi", "-atom value"),
]
