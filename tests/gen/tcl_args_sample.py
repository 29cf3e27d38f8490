# A small table for the generator's own test (tests/gen/gen_tcl_args_test.cpp):
# the build generates its layer into the build folder and compiles it into
# the test. It takes the paths the ECO table leaves untried: no value
# vocabulary, list options, one package, a command bound under two words,
# separate exclusive and require-one-of groups, named prefix texts, an
# unregister function with a status and the unload form with flags.

PREFIX = "sample"
FOLDER = "sample"

DESCRIPTION = """\
A sample Tcl command layer for the generator's own test."""

ARGUMENTS = [
    "h", "help", "long_help",
    "atom", "atom_id", "dst_re_gids", "dst_res", "location", "src_re", "src_re_gid", "x",
]
VALUES = []

PREFIX_CONSTANTS = True
PACKAGES = ["sample"]
VERSION = "1.0"
UNREGISTER_RETURNS_STATUS = True
UNLOAD_TAKES_FLAGS = True

COMMANDS = [
    (0, "print_route", "sample", "sample_print_route", "sample_print_route",
     "-dst_re_gids list optional; -dst_res list optional; -src_re value optional; -src_re_gid value optional"),
    (1, "place_atom", "sample", "test_place_atom", "sample_place_atom",
     "-atom value optional; -atom_id unsigned optional; -location value optional; -x integer optional"),
    (2, "commit", "sample", "sample_commit", "sample_commit", ""),
]

ALIASES = {"place_atom": ["sample_place_atom", "test_place_atom"]}

GROUPS = {"place_atom": ["at least one of atom, atom_id", "at most one of location, x"]}
