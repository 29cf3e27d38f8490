// The device timing model of a device: shared per request, its LUT cell
// delays from the host's delay model at the set's corner; and the delay
// values the models hand out, with their arithmetic and text.
#include <gtest/gtest.h>
#include "dev_device.h"
#include "fdi_timing_model.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"

using T_ENV = HOST::FITCC_TEST_ENV;

TEST(FdiTimingModel, SharedPerRequestWithTheLutInputDelaysOfTheCorner)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_VINTREL);
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
    bool loaded = false, cached = true;
    const auto slow = FDI_TIMING_MODEL::get_timing_model(device, 0, DEV_TIMING_MODEL_SLOW, &loaded, &cached, false, false, false);
    ASSERT_NE(slow, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(cached);
    EXPECT_EQ(FDI_TIMING_MODEL::get_timing_model(device, 0, DEV_TIMING_MODEL_SLOW, &loaded, &cached, false, false, false), slow);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(cached);
    const auto fast = FDI_TIMING_MODEL::get_timing_model(device, 1, DEV_TIMING_MODEL_FAST, nullptr, nullptr, false, false, false);
    ASSERT_NE(fast, nullptr);
    // dataa 190 ps down to dataf 140 ps at the slow corner, 60 % at the
    // fast one; a fractured LUT's inputs as the whole LUT's; LAB and MLAB alike.
    struct CASE {
        int kind;
        float slow_ps, fast_ps;
    };
    const CASE cases[] = {{FDI_CELL_DELAY_6LUT_A, 190, 114}, {FDI_CELL_DELAY_6LUT_D, 160, 96}, {FDI_CELL_DELAY_6LUT_F, 140, 84},
                          {FDI_CELL_DELAY_5LUT_B, 180, 108}, {FDI_CELL_DELAY_5LUT_E, 150, 90}};
    for (const CASE& c : cases)
        for (int lab : {FDI_LAB_KIND_ALL, FDI_LAB_KIND_LAB, FDI_LAB_KIND_MLAB}) {
            SCOPED_TRACE(std::to_string(c.kind) + " in " + std::to_string(lab));
            EXPECT_FLOAT_EQ(slow->get_cell_delay(c.kind, lab).rise_rise, c.slow_ps * 1e-12f);
            EXPECT_FLOAT_EQ(slow->get_cell_delay(c.kind, lab).fall_fall, c.slow_ps * 1e-12f);
            EXPECT_FLOAT_EQ(fast->get_cell_delay(c.kind, lab).rise_fall, c.fast_ps * 1e-12f);
        }
    // No such kind, no such block: unknown.
    EXPECT_EQ(slow->get_cell_delay(6, FDI_LAB_KIND_LAB), FDI_CELL_DELAY());
    EXPECT_EQ(slow->get_cell_delay(FDI_CELL_DELAY_6LUT_A, 3), FDI_CELL_DELAY());
    EXPECT_EQ(slow->get_cell_delay(FDI_CELL_DELAY_6LUT_A, 0).to_string(), "(190,190,190,190)");
    EXPECT_EQ(FDI_CELL_DELAY().to_string(), "(unknown,unknown,unknown,unknown)");
}

TEST(FdiTimingModel, NoModelForAnUnknownDeviceOrByInjection)
{
    EXPECT_EQ(FDI_TIMING_MODEL::get_timing_model(DEV_DEVICE_INVALID, 0, DEV_TIMING_MODEL_SLOW, nullptr, nullptr, false, false, false),
              nullptr);
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(T_ENV::small_part(DEV_FAMILY_VINTREL));
    HOST::fault_inject("FDI_TIMING_MODEL::get_timing_model");
    EXPECT_EQ(FDI_TIMING_MODEL::get_timing_model(device, 0, DEV_TIMING_MODEL_SLOW, nullptr, nullptr, false, false, false), nullptr);
    HOST::fault_clear();
}

TEST(FdiDelay, ArithmeticFloatByFloatAndTheText)
{
    FDI_DELAY a;
    for (std::size_t i = 0; i < FDI_DELAY::NUM_VALUES; ++i) a[i] = (100.0f + float(i % 4)) * 1e-12f;
    const FDI_DELAY sum = a + a;
    const FDI_DELAY twice = a * 2.0f;
    EXPECT_EQ(sum, twice);
    EXPECT_EQ(twice / 2.0f, a);
    EXPECT_EQ(a.to_string(), "100 101 102 103");
    FDI_DELAY b = a;
    b[4] = 50e-12f;
    EXPECT_EQ(b.to_string(), "100 101 102 103 / 50 101 102 103");
    EXPECT_EQ(FDI_DELAY().to_string(), "unknown unknown unknown unknown");
}
