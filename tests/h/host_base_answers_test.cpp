// The base answers of host classes whose virtual operations a host or a
// library overrides: the delay-estimation callbacks, the timing
// accessories' analyser command and the timing model's switch delays.
// A base answer knows nothing: it says so and leaves what it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "fdi_timing_model.h"
#include "gen/host_journal.h"
#include "pti_dem.h"
#include "tdc_accessories.h"

namespace {

// Callbacks that know one thing: the number of pipeline registers.
class PIPE_COUNT_CALLBACKS : public PTI_DEM::CONNECTION_CALLBACKS {
public:
    bool get_num_pipe_registers(int* count, CDB_ATOM_ITERM*, int) override
    {
        *count = 2;
        return true;
    }
};

} // namespace

TEST(HostBaseAnswers, DelayEstimationCallbacksWriteNothingAndAnswerFalse)
{
    PIPE_COUNT_CALLBACKS derived;
    PTI_DEM::CONNECTION_CALLBACKS base;
    for (PTI_DEM::CONNECTION_CALLBACKS* cb : {&base, static_cast<PTI_DEM::CONNECTION_CALLBACKS*>(&derived)}) {
        const bool is_base = cb == &base;
        SCOPED_TRACE(is_base ? "base" : "derived");
        int pipes = -7, info = -7;
        bool same = true;
        DEV_PHYS_IMPL_ENUM source = 17, sink = 19;
        float criticality = 0.25f, derate = 0.5f;
        EXPECT_EQ(cb->get_num_pipe_registers(&pipes, nullptr, 3), !is_base);
        EXPECT_EQ(pipes, is_base ? -7 : 2);
        EXPECT_FALSE(cb->get_trz_info(&info, nullptr, 3));
        EXPECT_FALSE(cb->get_assume_same_cluster(&same, nullptr, 3));
        EXPECT_FALSE(cb->get_phys_impls(&source, &sink, nullptr, 3));
        EXPECT_FALSE(cb->get_criticality(&criticality, nullptr, 3));
        EXPECT_FALSE(cb->get_crf_derate(&derate, nullptr, 3));
        EXPECT_EQ(info, -7);
        EXPECT_TRUE(same);
        EXPECT_EQ(source, 17);
        EXPECT_EQ(sink, 19);
        EXPECT_EQ(criticality, 0.25f);
        EXPECT_EQ(derate, 0.5f);
    }
}

TEST(HostBaseAnswers, TimingModelKnowsNoSwitchDelaysAndLeavesTheList)
{
    FDI_TIMING_MODEL model;
    FDI_DELAY known;
    known[0] = 1e-10f;
    std::vector<FDI_DELAY> delays{known};
    model.get_switch_delays(0x80000005u, delays);
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0], known);
    std::vector<FDI_DELAY> none;
    model.get_switch_delays(0x80000005u, none);
    EXPECT_TRUE(none.empty());
}

TEST(HostBaseAnswers, AccessoriesWithoutAnAnalyserRunNoCommand)
{
    TDC_ACCESSORIES accessories;
    HOST::journal_clear();
    accessories.run_sta_tcl_cmd("report_timing -setup");
    EXPECT_TRUE(HOST::journal_lines().empty());
    EXPECT_TRUE(accessories.get_checkpoints().empty());
    EXPECT_EQ(accessories.get_reporting_revision(), "");
}
