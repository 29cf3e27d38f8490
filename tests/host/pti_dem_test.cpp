// The delay-estimation model: the pre-routing distance estimate between
// two boxes, only for the terminals it was told of, only once refreshed
// for the current device; its point-to-point switch.
#include <gtest/gtest.h>

#include "cdb/cdb_test_builder.h"
#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "pti_dem.h"
#include "support/test_support.h"
#include "tdb_delay_model.h"
#include "tdb_timing_model.h"

namespace {

// Takes the model through its states in order: a query is refused until a refresh and then a
// terminal list have been given, and again once the device is gone. Each test starts on a new 10
// by 9 device with input a feeding LUT l, whose DATAA terminal is the one asked about. Expected
// delays come from the default timing model through ps, so the tests fix distances and not
// picoseconds.
class Dem : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::DEV_TEST_DEVICE_DESC s;
        s.name = "TEST_DEM";
        s.nx = 10;
        s.ny = 9;
        s.columns = "LLLLLLLL";
        ASSERT_TRUE(DMGR_UTILITY::create_device(HOST::dev_test_device(s)));
        CDB_ATOM_NODE* a = b.input("a");
        l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so neither an injected fault nor the device reaches the
        // next test.
        HOST::fault_clear();
        DMGR_UTILITY::clear_current_device();
    }
    // Gives value i of the integer picosecond estimate in seconds: 0 is max rise, 1 max fall, 2
    // min rise, 3 min fall.
    static float ps(int distance, int i)
    {
        int32_t v[4];
        tdb_estimate_interconnect_delay(distance, TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0), v);
        return static_cast<float>(v[i]) * 1.0e-12f;
    }
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_LCELL_COMB* l = nullptr;
};

TEST_F(Dem, EstimatesTheGapBetweenTheBoxesForTheTerminalsItWasToldOf)
{
    PTI_DEM* dem = PTI_DEM::get_instance(nullptr, 0);
    CDB_ATOM_ITERM* t = l->get_input_term_by_type(DB_IPORT_DATAA);
    PTI_DEM::IC_DELAY d;
    EXPECT_TRUE(dem->is_out_of_date());
    dem->set_connection_list({t}, true);
    EXPECT_FALSE(dem->get_ic_delay(d, t, 0, 1, 1, 1, 1, 0, 4, 5, 4, 5, 0, 0, false));   // not refreshed
    dem->refresh();
    EXPECT_FALSE(dem->is_out_of_date());
    EXPECT_FALSE(dem->get_ic_delay(d, t, 0, 1, 1, 1, 1, 0, 4, 5, 4, 5, 0, 0, false));   // the refresh forgot the list
    dem->set_connection_list({t}, true);
    // Each box is low x, low y, high x, high y, so (1,1) to (4,5) is 3 + 4 = 7 apart.
    ASSERT_TRUE(dem->get_ic_delay(d, t, 0, 1, 1, 1, 1, 0, 4, 5, 4, 5, 0, 0, false));
    EXPECT_EQ((std::vector<float>{d.min_rise, d.min_fall, d.max_rise, d.max_fall}),
              (std::vector<float>{ps(7, 2), ps(7, 3), ps(7, 0), ps(7, 1)}));
    // Boxes: the gap between them; overlapping boxes are 0 apart.
    ASSERT_TRUE(dem->get_ic_delay(d, t, 0, 1, 1, 2, 3, 0, 4, 5, 6, 6, 0, 0, false));
    // Measured between the near edges: x from 2 to 4 and y from 3 to 5, so 2 + 2 = 4.
    EXPECT_EQ(d.max_rise, ps(4, 0));
    ASSERT_TRUE(dem->get_ic_delay(d, t, 0, 1, 1, 5, 5, 0, 4, 4, 6, 6, 0, 0, false));
    EXPECT_EQ(d.max_rise, ps(0, 0));
    // Off the grid, another terminal, a failing model.
    EXPECT_FALSE(dem->get_ic_delay(d, t, 0, 1, 1, 1, 1, 0, 10, 5, 10, 5, 0, 0, false));
    EXPECT_FALSE(dem->get_ic_delay(d, l->get_input_term_by_type(DB_IPORT_DATAB), 0, 1, 1, 1, 1, 0, 4, 5, 4, 5, 0, 0, false));
    // The arguments are those of the query that succeeded, so only the fault can refuse it.
    HOST::fault_inject("PTI_DEM::get_ic_delay");
    EXPECT_FALSE(dem->get_ic_delay(d, t, 0, 1, 1, 1, 1, 0, 4, 5, 4, 5, 0, 0, false));
    HOST::fault_clear();
    // Another current device makes the model out of date.
    DMGR_UTILITY::clear_current_device();
    EXPECT_TRUE(dem->is_out_of_date());
    EXPECT_FALSE(dem->get_ic_delay(d, t, 0, 1, 1, 1, 1, 0, 4, 5, 4, 5, 0, 0, false));
}

TEST_F(Dem, ThePointToPointSwitchAnswersThePreviousMode)
{
    PTI_DEM* dem = PTI_DEM::get_instance(nullptr, 0);
    // Neither mode has this value, so the 0 read back must have been written by the call.
    int previous = -1;
    EXPECT_TRUE(dem->set_mode(&previous, PTI_DEM::MODE_P2P_ON, true));
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(dem->is_p2p());
    EXPECT_TRUE(dem->set_mode(&previous, PTI_DEM::MODE_P2P_OFF, true));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(dem->is_p2p());
    EXPECT_FALSE(dem->set_mode(nullptr, 5, true));
}

} // namespace
