// Host services the flow calls around the placer and router: the clock
// legality data on every part, and the netlist-reuse utility's hidden
// nodes and saved constraint files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cclk.h"
#include "dev_device.h"
#include "fitcc_incremental_utility.h"
#include "gen/host_journal.h"

namespace {

// Drives two host services directly and reads their effects through return values, counters and
// the journal. Clock data depends on the current device, so the first test switches devices family
// by family before each call. The reuse utility keeps its own state, hidden nodes and a count of
// saved files, so the order of calls in the second test matters. Both end with an injected fault
// that reverses an answer.
TEST(FitccEnginePrelude, ClockDataIsReadyOnEveryFamilyAndNotWithoutADevice)
{
    DMGR_UTILITY::clear_current_device();
    EXPECT_FALSE(CCLK::init_pr());
    for (DEV_FAMILY_ENUM family :
         {DEV_FAMILY_VINTREL, DEV_FAMILY_SELVANECREST, DEV_FAMILY_GORSEL, DEV_FAMILY_VINTREL_II}) {
        const DEV_PART_ENUM part = DEV_PART_MANAGER::get_parts_of(family).front();
        SCOPED_TRACE(static_cast<int>(part));
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        EXPECT_TRUE(CCLK::init_pr());
    }
    HOST::fault_inject("CCLK::init_pr");
    EXPECT_FALSE(CCLK::init_pr());
    HOST::fault_clear();
    // Leaves no current device behind for tests that run later in the same process.
    DMGR_UTILITY::clear_current_device();
}

TEST(FitccEnginePrelude, ReuseUtilityHidesUntilShownAndSavesOnlyWrittenFiles)
{
    HOST::journal_clear();
    FITCC_INCREMENTAL_UTILITY reuse(false);
    EXPECT_FALSE(reuse.is_empty_flow_enabled());
    // A save with no file written is journaled but counts nothing: the count stays 0 here and
    // becomes 1 only after create_postfit_rcf.
    reuse.save_rcf_for_retry(); // nothing written yet
    EXPECT_EQ(reuse.saved_rcf_count(), 0);
    reuse.hide_locked_nodes(nullptr);
    reuse.create_postfit_rcf();
    reuse.save_rcf_for_retry();
    EXPECT_TRUE(reuse.locked_nodes_hidden());
    EXPECT_EQ(reuse.saved_rcf_count(), 1);
    reuse.show_locked_nodes(false, false);
    EXPECT_FALSE(reuse.locked_nodes_hidden());
    HOST::fault_inject("FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled");
    EXPECT_TRUE(reuse.is_empty_flow_enabled());
    HOST::fault_clear();
    // The unfiltered journal also shows that locked_nodes_hidden and saved_rcf_count leave no
    // lines of their own.
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled()",
                                        "FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry()",
                                        "FITCC_INCREMENTAL_UTILITY::hide_locked_nodes(null)",
                                        "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf()",
                                        "FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry()",
                                        "FITCC_INCREMENTAL_UTILITY::show_locked_nodes(false, false)",
                                        "FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled()"}));
}

} // namespace
