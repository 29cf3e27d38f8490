# The table behind the flow library's generated Tcl layer
# (scripts/gen_tcl_args.py reads it; its docstring describes the format):
# the option vocabulary, the two packages and their 13 command definitions
# under 22 command words.
#
# Option ids are fixed: test_remove_wireluts reads its guard bands by these
# numbers, so a new option name goes at the end (before the "none" id).

PREFIX = "korva"

DESCRIPTION = """\
The flow library's Tcl command layer: the option vocabulary of its 13
command definitions, the static definitions the host's argument parser
reads, the exact and per-command prefix translators of option words, the
command manager (one host command object per definition, built at first
use) and one parse entry per definition. A handler builds a KTCL_ARGS on
its stack, calls its korva_init_<definition> with a help flag that starts
false, goes on only on TCL_OK with the flag still false, and then reads its
options by KORVA_AUTO_ARGUMENT_ENUM.

The package registration of ::orvane::eco_fitter and ::orvane::korva (init,
unload, register and unregister functions, the callback tables and their
static registrars) lives here too; the handlers are declared here and
defined in korva_tcl."""

# Option names of ids 1 to 5, in id order; 0 is "no match", 6 "none".
ARGUMENTS = ["h", "help", "long_help", "hold_guard", "setup_guard"]
VALUES = []

# Every prefix-table key is a named text of its own.
PREFIX_CONSTANTS = True

# Packages in the order their registrars are built at load.
PACKAGES = ["eco_fitter", "korva"]
VERSION = "1.0"
UNREGISTER_RETURNS_STATUS = True
UNLOAD_TAKES_FLAGS = True
# A package whose provide step fails reports that to the loader.
INIT_RETURNS_STATUS = True

# Commands: slot, definition, package, the definition's command word,
# handler, option rows. Within a package the callback table lists the
# commands in slot order, each under the words of ALIASES.
COMMANDS = [
    (0, "do_dsp_sign_ext", "korva", "korva_do_dsp_sign_ext", "korva_do_dsp_sign_ext", ""),
    (1, "do_prefit_ram_op", "korva", "korva_do_ram_op", "korva_do_prefit_ram_op", ""),
    (2, "test_resynthesis", "eco_fitter", "test_resynthesis", "korva_test_resynthesis", ""),
    (3, "test_retiming", "eco_fitter", "test_retiming", "korva_test_retiming", ""),
    (4, "test_reroute", "eco_fitter", "test_reroute", "korva_test_reroute", ""),
    (5, "test_replace", "eco_fitter", "test_replace", "korva_test_replace", ""),
    (6, "test_bypass_removal", "eco_fitter", "test_bypass_removal", "korva_test_bypass_removal", ""),
    (7, "test_useful_skew", "eco_fitter", "test_useful_skew", "korva_test_useful_skew", ""),
    (8, "test_remove_wireluts", "eco_fitter", "test_remove_wireluts", "korva_test_remove_wireluts",
     "-hold_guard value optional; -setup_guard value optional"),
    (9, "test_route_hold_fixup", "eco_fitter", "test_route_hold_fixup", "korva_test_route_hold_fixup", ""),
    (10, "test_tbff", "eco_fitter", "test_tbff", "korva_test_tbff", ""),
    (11, "clear_tbff", "eco_fitter", "clear_tbff", "korva_clear_tbff", ""),
    (12, "port_translation", "eco_fitter", "port_translation", "korva_port_translation", ""),
]

# The ECO tool's back-end steps call the test commands by these words too.
ALIASES = {
    "test_resynthesis": ["bsyn_resynthesis", "test_resynthesis"],
    "test_retiming": ["bsyn_retiming", "test_retiming"],
    "test_reroute": ["bsyn_reroute", "test_reroute"],
    "test_replace": ["bsyn_replace", "test_replace"],
    "test_bypass_removal": ["bsyn_bypass_removal", "test_bypass_removal"],
    "test_useful_skew": ["bsyn_useful_skew", "test_useful_skew"],
    "test_remove_wireluts": ["bsyn_remove_wireluts", "test_remove_wireluts"],
    "test_route_hold_fixup": ["korva_irspar", "test_route_hold_fixup"],
    "test_tbff": ["optimize_tbff", "test_tbff"],
}
