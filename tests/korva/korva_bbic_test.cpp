// Partition preservation: whether partitions are black-boxed, as the
// design's partitions say, and restoring their full contents.
#include <gtest/gtest.h>

#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/korva_bbic.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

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

// A design whose file marks its preserved partition black-boxed is
// black-boxed until the full contents come back.
TEST_F(KorvaBbic, DesignWithAMarkedPartitionIsBlackBoxedUntilRestored)
{
    auto build = [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {"o"});
        b.connect(b.out(a), HOST::NETLIST_BUILDER::box_in(sub, "i"));
        HOST::NETLIST_BUILDER in = b.child(sub);
        in.connect(in.out(in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
        b.output("q", HOST::NETLIST_BUILDER::box_out(sub, "o"));
        sub->get_child_netlist()->set_modifiable(false);
    };
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "preserved only");
        HOST::FITCC_TEST_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), build, {}, true, "bbic",
                               marked ? LINES{"sub"} : LINES{});
        EXPECT_EQ(KORVA_BBIC::any_partitions_blackboxed(), marked);
        KORVA_BBIC::restore_all_blackbox_contents();
        EXPECT_FALSE(KORVA_BBIC::any_partitions_blackboxed());
        YHD_PARTITION* sub = YHD_ROOT::get()->get_design("")->get_partition("sub");
        EXPECT_EQ(*sub->get_active_state(), YHD_PARTITION::STATE_ENUM::DEFAULT);
        EXPECT_EQ(sub->get_num_states(), marked ? 2 : 1);
        // The full contents are the box's child, with their one LUT.
        CDB_ATOM_NODE* box = T_ENV::atom("sub");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(static_cast<CDB_ATOM_BLACKBOX*>(box)->get_child_netlist(),
                  sub->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist());
        EXPECT_NE(T_ENV::atom("sub|x"), nullptr);
    }
}

} // namespace
