// Partition preservation: restoring the full contents of black-boxed
// partitions.
#include <gtest/gtest.h>

#include "gen/host_journal.h"
#include "h/korva_bbic.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

class KorvaBbic : public OPERATION_TEST {};

// Restoring the full partition contents swaps netlists under the design, so
// the design must index its atoms afresh, not only re-read constraints.
TEST_F(KorvaBbic, RestoringBlackBoxContentsReloadsTheBasicAtomInformation)
{
    make(DEV_FAMILY_VINTREL);
    KORVA_BBIC::restore_all_blackbox_contents();
    EXPECT_FALSE(KORVA_BBIC::any_partitions_blackboxed());
    EXPECT_EQ(debug_texts(), LINES{"BBIC: Done - restored all original partition contents!"});
    EXPECT_EQ(journal_with_prefixes({"FITCC_DESIGN::load", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"FITCC_DESIGN::load_basic_atom_information()",
                     "FITCC_ENV::indicate_that_atom_netlist_is_modified()"}));
}

} // namespace
