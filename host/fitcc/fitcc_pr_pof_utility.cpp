// Programming-file ids of reconfigurable partitions: the stand-in has
// none, so a loaded design is all there is to check.
#include "fitcc_pr_pof_utility.h"
#include "gen/host_journal.h"
#include "yhd_design_sys.h"

bool FITCC_PR_POF_UTILITY::process_prpof_id()
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    const std::size_t partitions = design ? design->get_num_partitions() : 0;
    HOST::journal("FITCC_PR_POF_UTILITY::process_prpof_id", partitions);
    return HOST::verdict("FITCC_PR_POF_UTILITY::process_prpof_id", design != nullptr);
}
