// The merge of multiply blocks into shared DSP sites: blocks that share
// their clock pair up in one site, blocks with clocks of their own each
// need one, and a design that needs more sites than the device has fails
// with the error naming the counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "h/korva_mac_merge_op.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

const uint32_t ID_TOO_MANY_MAC_BLOCKS = 184035;

// Multiply blocks on one shared clock, or each on a clock of its own.
T_ENV::BUILD mac_design(int macs, bool shared_clock)
{
    return [macs, shared_clock](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* shared = b.input("clk");
        for (int k = 0; k < macs; ++k) {
            CDB_ATOM_NODE* mac = b.atom("mac", "mac" + std::to_string(k));
            CDB_ATOM_NODE* clk = shared_clock ? shared : b.input("clk" + std::to_string(k));
            HOST::NETLIST_BUILDER::connect(b.out(clk), b.in(mac, DB_IPORT_CLK));
        }
    };
}

class KorvaMacMergeOp : public OPERATION_TEST {};

TEST_F(KorvaMacMergeOp, DspBlocksMustFitTheSitesAfterPairing)
{
    make(DEV_FAMILY_SELVANECREST);
    const DEV_ELEMENT_DESC* dsp = DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_DSP);
    ASSERT_NE(dsp, nullptr);
    const int sites = dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT);
    ASSERT_GT(sites, 0);

    struct CASE {
        const char* what;
        int macs;
        bool shared_clock;
        bool fits;
    };
    const CASE cases[] = {{"pairs fill every site", 2 * sites, true, true},
                          {"one pair too many", 2 * sites + 1, true, false},
                          {"unpaired blocks fill every site", sites, false, true},
                          {"one unpaired block too many", sites + 1, false, false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        FITCC_ENV* env = make(DEV_FAMILY_SELVANECREST, mac_design(c.macs, c.shared_clock));
        KORVA_MAC_MERGE_OP op(env, false);
        EXPECT_EQ(op.work(), c.fits);
        const std::vector<uint32_t> ids = posted_ids();
        if (c.fits) {
            EXPECT_TRUE(ids.empty());
            continue;
        }
        ASSERT_EQ(ids, std::vector<uint32_t>{ID_TOO_MANY_MAC_BLOCKS});
        EXPECT_NE(HOST::msg_captured()[0].text.find(std::to_string(sites + 1) + " DSP blocks, but only " +
                                                    std::to_string(sites)),
                  std::string::npos)
            << HOST::msg_captured()[0].text;
    }
}

} // namespace
