// What base family code 48 adds to the clock-matching rules, with 28 that
// shares it: the clear types of the pair must agree (the second y operand
// left without a width after a scan chain moves inside is part of the scan
// test of korva_ydsp_merge_util_test.cpp). With it the clear bus every
// family compares term by term.
#include "korva_mac_merge_support.h"

namespace {

using namespace MAC_MERGE_TEST;

class KorvaMacMergeUtilKd : public MERGE_TEST {};

TEST_F(KorvaMacMergeUtilKd, ClearTypesMustAgreeOnFamilies48And28)
{
    // m0 clears its registers asynchronously, m1 has no clear.
    struct CASE {
        DEV_FAMILY_ENUM family;
        bool compatible;
    };
    for (const CASE& c : {CASE{DEV_FAMILY_VINTREL, true}, CASE{DEV_FAMILY_VINTREL_II, true},
                          CASE{DEV_FAMILY_GORSEL, false}, CASE{DEV_FAMILY_SELVANECREST, false}}) {
        SCOPED_TRACE(family_name(c.family));
        make(c.family, [](NETLIST_BUILDER& b) {
            CUT_MAC_UNIFIED_UTIL u;
            u.set_clear_type(plain_mac(b, "m0"), CDB_MAC_CLEAR_ASYNC);
            plain_mac(b, "m1");
        });
        EXPECT_EQ(util()->check_misc_mac_settings(atom("m0"), atom("m1"), CDB_MAC_MODE_M18X18_FULL), c.compatible);
        EXPECT_EQ(compatible("m0", "m1"), c.compatible);
        CUT_MAC_UNIFIED_UTIL().set_clear_type(atom("m1"), CDB_MAC_CLEAR_ASYNC);
        EXPECT_TRUE(compatible("m0", "m1"));
    }
}

TEST_F(KorvaMacMergeUtilKd, TheAclrBusMustBeIdentical)
{
    for (DEV_FAMILY_ENUM family : one_family_each()) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* m0 = plain_mac(b, "m0");
            CDB_ATOM_NODE* m1 = plain_mac(b, "m1");
            for (CDB_ATOM_NODE* m : {m0, m1}) b.connect(pin(b, "clr"), m->get_input_term_by_type(DB_IPORT_ACLR, 0));
            b.connect(pin(b, "clr1"), m1->get_input_term_by_type(DB_IPORT_ACLR, 1));
        });
        EXPECT_FALSE(util()->do_all_iterms_on_bus_match(atom("m0"), atom("m1"), DB_IPORT_ACLR));
        EXPECT_FALSE(compatible("m0", "m1"));
        CDB_ATOM_NODE* m0 = atom("m0");
        m0->get_input_term_by_type(DB_IPORT_ACLR, 1)->connect_to(atom("clr1~ibuf")->get_output_term_by_type(DB_OPORT_DATAOUT));
        EXPECT_TRUE(compatible("m0", "m1"));
    }
}

} // namespace
