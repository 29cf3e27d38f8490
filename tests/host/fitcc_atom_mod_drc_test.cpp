// The modification rules' verdicts on merging atoms and on the operations
// of multiply blocks: don't-touch marks, frozen netlists, one netlist.
#include <gtest/gtest.h>
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_atom_mod_drc.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

TEST(FitccAtomModDrc, MergesAndMacOperationsFollowTheDontTouchRules)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL), [](HOST::NETLIST_BUILDER& b) {
        b.atom("mac", "m1");
        b.atom("mac", "m2");
        CDB_ATOM_NODE* m3 = b.atom("mac", "m3");
        CDB_ATOM_MUTATOR::set_bit(m3, CDB_BIT_DONT_TOUCH, true);
        CDB_ATOM_BLACKBOX* box = b.box("sub", {}, {});
        b.child(box).atom("mac", "m4");
    });
    CDB_ATOM_NETLIST& n = *t.env()->get_atom_netlist();
    CDB_ATOM_NODE* m1 = HOST::cdb_find_atom_by_name(n, "m1");
    CDB_ATOM_NODE* m2 = HOST::cdb_find_atom_by_name(n, "m2");
    CDB_ATOM_NODE* m3 = HOST::cdb_find_atom_by_name(n, "m3");
    CDB_ATOM_NODE* m4 = HOST::cdb_find_atom_by_name(n, "sub|m4");
    ASSERT_TRUE(m1 && m2 && m3 && m4);
    FITCC_ATOM_MOD_DRC* drc = t.env()->get_atom_mod_drc();
    struct CASE {
        std::vector<CDB_ATOM_NODE*> atoms;
        bool ok;
        std::string reason;
    };
    const CASE cases[] = {
        {{m1, m2}, true, ""},
        {{m1, m3}, false, "m3 is marked don't-touch"},
        {{m2, m4}, false, "sub|m4 lies in another netlist"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string reason = "stale";
        EXPECT_EQ(drc->atoms_are_compatible_for_merge(&c.atoms, &reason), c.ok);
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_TRUE(drc->atom_mod_allowed_for_operation(m1->get_id(), FITCC_ATOM_MOD_DRC::OPERATION_MAC_MERGE, nullptr,
                                                    nullptr, nullptr, false));
    EXPECT_TRUE(drc->atom_mod_allowed_for_operation(m4->get_id(), FITCC_ATOM_MOD_DRC::OPERATION_MAC_MERGE, nullptr,
                                                    nullptr, nullptr, false));
    EXPECT_FALSE(drc->atom_mod_allowed_for_operation(m3->get_id(), FITCC_ATOM_MOD_DRC::OPERATION_MAC_MERGE, nullptr,
                                                     nullptr, nullptr, false));
    EXPECT_FALSE(drc->atom_mod_allowed_for_operation(m1->get_id(), FITCC_ATOM_MOD_DRC::OPERATION_MAC_MERGE, m3,
                                                     nullptr, nullptr, false));
    EXPECT_FALSE(drc->atom_mod_allowed_for_operation(999999, FITCC_ATOM_MOD_DRC::OPERATION_MAC_MERGE, nullptr, nullptr,
                                                     nullptr, false));
    // A frozen netlist refuses all of them; a fault refuses a pair that would pass.
    n.set_modifiable(false);
    EXPECT_FALSE(drc->atoms_are_compatible_for_merge(&cases[0].atoms, nullptr));
    n.set_modifiable(true);
    HOST::fault_inject("FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge");
    EXPECT_FALSE(drc->atoms_are_compatible_for_merge(&cases[0].atoms, nullptr));
    HOST::fault_clear();
}

} // namespace
