// The modification rules: whether an operation may change an atom, with
// the reasons, each reason reached from a design file as a user writes it;
// and whether atoms may merge into one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "support/test_support.h"
#include "yhd/yhd_host.h"

namespace {

// A top netlist with a plain register, one marked don't-touch (bit 60 of
// "bits"), one with prior-placement coordinates and one locked to a site
// by its location assignment; a black box whose child netlist is frozen.
const char* const DESIGN = R"({"format": "orvane-design", "version": 1, "name": "rules",
  "netlist": {"atoms": [
    {"id": 1, "kind": "ff", "name": "free"},
    {"id": 2, "kind": "ff", "name": "marked", "bits": 1152921504606846976},
    {"id": 3, "kind": "ff", "name": "hinted", "xy": [2, 3]},
    {"id": 4, "kind": "ff", "name": "placed"},
    {"id": 5, "kind": "blackbox", "name": "sub", "ports": [],
     "child": {"atoms": [{"id": 6, "kind": "ff", "name": "sub|frozen"}], "modifiable": false}}]},
  "assignments": [{"instance": "placed", "name": "NODE_LOCATION", "value": "LAB_X1_Y1_N0"}]})";

// Fixture that writes DESIGN to disk and loads it with the host's own loader, so each reason under
// test arises from parsed file content and not from a mutator call. Setup order matters: design,
// then current device, then facade, then environment. TearDown undoes it from the environment
// outward.
class FitccAtomModDrc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        m_folder = ::testing::TempDir() + "fitcc_atom_mod_drc_" + std::to_string(::getpid());
        std::filesystem::create_directories(m_folder);
        const std::string path = m_folder + "/rules.json";
        std::ofstream(path) << DESIGN;
        std::string error;
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // must cope with m_env and m_cmp being null.
        ASSERT_TRUE(HOST::load_design(path, error)) << error;
        HOST::gen_set_project_output_directory(m_folder + "/out");
        const DEV_PART_ENUM part = DEV_PART_MANAGER::get_parts_of(DEV_FAMILY_VINTREL).front();
        // The environment's constructor requires the facade's part to equal the current device's,
        // so the device is made first and from the same part.
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        m_cmp = std::make_unique<CMP_FACADE>(part);
        m_env = std::make_unique<FITCC_ENV>(m_cmp.get(), 0, fsac_device_factory_fn);
        // Cleared last, so that journal lines and faults left by an earlier test or by the setup
        // itself do not reach the test body.
        HOST::journal_clear();
        HOST::fault_clear();
    }
    void TearDown() override
    {
        HOST::fault_clear();
        // The environment holds a raw pointer to the facade, so it is destroyed before the facade,
        // and both before the design is cleared.
        m_env.reset();
        m_cmp.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
        std::error_code ignored;
        // The overload taking an error_code reports a failed removal there instead of throwing out
        // of TearDown.
        std::filesystem::remove_all(m_folder, ignored);
    }
    // Finds an atom by its hierarchical path. The flattened walk also enters child netlists, which
    // is how "sub|frozen" is reached. An unknown name records a failure that does not stop the
    // test, and the caller goes on with id 0.
    uint32_t id_of(const std::string& name)
    {
        for (const CDB_ATOM_NODE* a : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->get_string_hpath() == name) return a->get_id();
        ADD_FAILURE() << "no atom " << name;
        return 0;
    }

    std::string m_folder;
    std::unique_ptr<CMP_FACADE> m_cmp;
    std::unique_ptr<FITCC_ENV> m_env;
};

// One question to the rules and its full expected answer. An allowed operation may still carry
// reasons and messages, as the "hinted" row does.
struct RULE_CASE {
    const char* atom;
    int operation;
    bool allowed;
    // Bit positions in the reason set, not masks; the loop below sets them one by one.
    std::vector<uint32_t> reasons;
    std::vector<std::string> messages;
};

TEST_F(FitccAtomModDrc, AnswersWithTheReasonsThatHold)
{
    // An operation code other than duplicate, which is 41 in the journal line of the next test. It
    // reaches the rules that do not depend on copying.
    const int OTHER_OP = 39;
    const RULE_CASE cases[] = {
        {"free", AMM_ATOM_MOD_OP_DUPLICATE, true, {}, {}},
        {"marked", OTHER_OP, false, {FITCC_ATOM_MOD_REASON_DONT_TOUCH}, {"DRR: node 'marked' is marked don't-touch"}},
        {"sub|frozen",
         AMM_ATOM_MOD_OP_DUPLICATE,
         false,
         {FITCC_ATOM_MOD_REASON_FROZEN_NETLIST},
         {"DRR: node 'sub|frozen' lies in a netlist that may not be changed"}},
        // A soft reason is reported and refuses nothing.
        {"hinted",
         AMM_ATOM_MOD_OP_DUPLICATE,
         true,
         {FITCC_ATOM_MOD_REASON_PLACEMENT_HINT},
         {"DRR: node 'hinted' has a prior-placement hint (2, 3) that the change may leave stale"}},
        // A copy of an atom locked to one site would be locked there too;
        // other changes keep the lock.
        {"placed",
         AMM_ATOM_MOD_OP_DUPLICATE,
         false,
         {FITCC_ATOM_MOD_REASON_LOCKED_SITE},
         {"DRR: node 'placed' is locked to an exact site by its location assignment, which a copy cannot share"}},
        {"placed", OTHER_OP, true, {}, {}},
    };
    for (const RULE_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.atom) + " for operation " + std::to_string(c.operation));
        FITCC_ATOM_MOD_REASONS reasons;
        reasons.set(40); // stale bits of the caller's set do not survive
        FITCC_ATOM_MOD_MSG_LIST messages;
        // The caller's "DRR" becomes the prefix of each message text, as in "DRR: node 'marked' is
        // marked don't-touch".
        EXPECT_EQ(m_env->get_atom_mod_drc()->atom_mod_allowed_for_operation(id_of(c.atom), c.operation, "DRR",
                                                                              &reasons, &messages, false),
                  c.allowed);
        FITCC_ATOM_MOD_REASONS expected;
        for (uint32_t r : c.reasons) expected.set(r);
        // Comparing whole sets makes a surplus reason fail as surely as a missing one.
        EXPECT_EQ(reasons, expected);
        std::vector<std::string> texts;
        for (const auto& m : messages) texts.push_back(m->get_text());
        // Text, number and order of the messages must all match, so a row with an empty list also
        // proves that nothing was reported.
        EXPECT_EQ(texts, c.messages);
    }
}

TEST_F(FitccAtomModDrc, UnknownAtomIsRefusedAndTheAnswerCanBeFailed)
{
    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    FITCC_ATOM_MOD_REASONS reasons;
    // The design file numbers its atoms 1 to 6, so 999999 matches none. The null prefix and null
    // message list show that both arguments are optional.
    EXPECT_FALSE(drc->atom_mod_allowed_for_operation(999999, AMM_ATOM_MOD_OP_DUPLICATE, nullptr, &reasons, nullptr,
                                                     false));
    EXPECT_TRUE(reasons.test(FITCC_ATOM_MOD_REASON_NO_SUCH_ATOM));

    // The id is looked up before the journal is cleared, so the lookup cannot add lines to what is
    // compared below.
    const uint32_t free = id_of("free");
    HOST::journal_clear();
    HOST::fault_inject("FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation");
    // The first test shows that "free" may be duplicated, so this refusal comes from the injected
    // fault alone. The reason set may be null too.
    EXPECT_FALSE(drc->atom_mod_allowed_for_operation(free, AMM_ATOM_MOD_OP_DUPLICATE, nullptr, nullptr, nullptr, true));
    // The call is journaled even when a fault decides its answer, with the operation as its number
    // and the null prefix as "null".
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation"}),
              (std::vector<std::string>{"FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation(" + std::to_string(free) +
                                        ", 41, null, 0, true, false)"}));
}

TEST(FitccAtomModDrcMerge, AtomsMayMergeWhenAllMayChangeInOneNetlist)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL), [](HOST::NETLIST_BUILDER& b) {
        b.atom("mac", "m1");
        b.atom("mac", "m2");
        CDB_ATOM_NODE* m3 = b.atom("mac", "m3");
        // The mark is set on the node directly; the tests above reach the same rule through the
        // "bits" field of the design file.
        CDB_ATOM_MUTATOR::set_bit(m3, CDB_BIT_DONT_TOUCH, true);
        CDB_ATOM_BLACKBOX* box = b.box("sub", {}, {});
        // An atom made through the child builder belongs to the box's own netlist and has the path
        // "sub|m4", so it differs from m1 to m3 in its parent netlist only.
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
    // Each refused pair breaks one rule, and the reason names the atom that breaks it: m3, sub|m4,
    // or the repeated m2.
    const CASE cases[] = {
        {{m1, m2}, true, ""},
        {{m1, m3}, false, "m3 is marked don't-touch"},
        {{m2, m4}, false, "sub|m4 lies in another netlist"},
        {{m2, m2}, false, "m2 is listed twice"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.reason);
        // Starting from a stale text proves that the call overwrites the reason in each case,
        // including the pair that may merge.
        std::string reason = "stale";
        EXPECT_EQ(drc->atoms_are_compatible_for_merge(&c.atoms, &reason), c.ok);
        EXPECT_EQ(reason, c.reason);
    }
    // A frozen netlist refuses the pair; so does a fault on a pair that would pass.
    n.set_modifiable(false);
    // The same pair passed in the loop, so only the netlist's flag can refuse it now. The reason
    // pointer may be null.
    EXPECT_FALSE(drc->atoms_are_compatible_for_merge(&cases[0].atoms, nullptr));
    n.set_modifiable(true);
    HOST::fault_inject("FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge");
    // The netlist is modifiable again, which leaves the fault as the sole cause of this refusal.
    EXPECT_FALSE(drc->atoms_are_compatible_for_merge(&cases[0].atoms, nullptr));
    HOST::fault_clear();
}

} // namespace
