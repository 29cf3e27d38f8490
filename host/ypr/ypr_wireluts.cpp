// Partial-reconfiguration wire LUTs: none in the stand-in's designs.
#include "ypr_wireluts.h"

#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"

namespace YPR {

bool WIRELUTS::is_pr_input_wirelut(const CDB_ATOM_NODE* atom)
{
    // A null atom is journaled as id 0 instead of being dereferenced.
    HOST::journal("YPR::WIRELUTS::is_pr_input_wirelut", atom ? atom->get_id() : 0u);
    return HOST::answer("YPR::WIRELUTS::is_pr_input_wirelut", false);
}

bool WIRELUTS::is_pr_output_wirelut(const CDB_ATOM_NODE* atom)
{
    HOST::journal("YPR::WIRELUTS::is_pr_output_wirelut", atom ? atom->get_id() : 0u);
    // The atom goes to the journal and no further: the answer is asked for with this method's name
    // and false, whichever atom is given.
    return HOST::answer("YPR::WIRELUTS::is_pr_output_wirelut", false);
}

} // namespace YPR
