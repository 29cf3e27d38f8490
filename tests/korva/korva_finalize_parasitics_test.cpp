// The incremental timing update after the re-routing hold repair runs
// only when the host asks for it.
#include <gtest/gtest.h>

#include "gen/host_journal.h"
#include "h/korva_finalize_parasitics.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

class KorvaFinalizeParasitics : public OPERATION_TEST {};

TEST_F(KorvaFinalizeParasitics, IncrementalDatAfterSparOnlyWhenTheHostAsks)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // With nothing injected the answer is false, and the bare prefix GEN_PROFILE_BINS:: would
    // catch a journal line from any of its calls, not just open_with_tag.
    EXPECT_FALSE(KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar(env));
    EXPECT_TRUE(journal_with_prefixes({"GEN_PROFILE_BINS::"}).empty());
    EXPECT_TRUE(debug_texts().empty());

    // The injection serves as the host's request: the same env now gives true, so the silent case
    // has to be checked before this line.
    HOST::fault_inject("VELL_RECOMPILE_OP::enable_post_spar_incremental_dat");
    EXPECT_TRUE(KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar(env));
    EXPECT_EQ(debug_texts(), LINES{"Incremental DAT after SPAR."});
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag"}),
              LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar, "
                    "2147483647, null)"});
}

} // namespace
