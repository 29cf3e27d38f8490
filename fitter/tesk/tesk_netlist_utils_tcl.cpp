// The netlist inspection commands of ::orvane::fitter_utilities: the
// netlist cookie and the atom-netlist dump. Their options are parsed here;
// the work behind them arrives with the inspection utilities.
#include "h/tesk_tcl_frame.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
} // namespace

TESK_UNAVAILABLE_HANDLER(tesk_get_netlist_cookie, get_netlist_cookie)
TESK_UNAVAILABLE_HANDLER(tesk_dump_atom_netlist, dump_atom_netlist)
