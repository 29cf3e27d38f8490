// The stage environment: its stage words, ids and snapshots, and its
// lifetime with the host's interpreter.
#include <gtest/gtest.h>

#include <string>

#include "fit2/fit2_host.h"
#include "fit2_env.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"

namespace {

// Checks the table in both directions: word to id and id to word, plus the snapshot each stage
// maps to. Refused words, ids that name no stage and the journal entries follow.
TEST(Fit2Env, StageWordsIdsAndSnapshotsRoundTrip)
{
    struct ROW {
        const char* word;
        int id;
        const char* snapshot;
    };
    // The snapshot does not lead back to one stage: place and post_place share "placed", finalize
    // and post_finalize share "final".
    const ROW rows[] = {{"plan", 1, "planned"},    {"early_place", 2, "early_placed"}, {"place", 4, "placed"},
                        {"post_place", 5, "placed"}, {"route", 6, "routed"},           {"retime", 8, "retimed"},
                        {"finalize", 9, "final"},  {"post_finalize", 10, "final"}};
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.word);
        // Starts at the opposite of the expected value, so a parse that never writes it fails the
        // check.
        bool ok = false;
        EXPECT_EQ(FIT2_ENV::parse_stage_name(r.word, &ok), r.id);
        EXPECT_TRUE(ok);
        EXPECT_STREQ(FIT2_ENV::stage_name(static_cast<FIT2_ENV::STAGE>(r.id)), r.word);
        EXPECT_STREQ(HOST::fit2_stage_snapshot(static_cast<FIT2_ENV::STAGE>(r.id)), r.snapshot);
    }
    // Matching is exact: other case, a blank on either side, an id as text or a snapshot name is
    // refused.
    for (const char* word : {"", "PLAN", "Plan", "plan ", " plan", "1", "placed", "plan;", "none"}) {
        SCOPED_TRACE(word);
        bool ok = true;
        EXPECT_EQ(FIT2_ENV::parse_stage_name(word, &ok), FIT2_ENV::STAGE_NONE);
        EXPECT_FALSE(ok);
    }
    // 3 and 7 are gaps inside the range 1 to 10. The answer is an empty string, which EXPECT_STREQ
    // tells apart from null.
    for (int id : {0, 3, 7, 11, -1}) {
        EXPECT_STREQ(FIT2_ENV::stage_name(static_cast<FIT2_ENV::STAGE>(id)), "") << id;
        EXPECT_STREQ(HOST::fit2_stage_snapshot(static_cast<FIT2_ENV::STAGE>(id)), "") << id;
    }
    // The loops above journal their own calls, which the exact comparison below must not see.
    HOST::journal_clear();
    bool ok = false;
    FIT2_ENV::parse_stage_name("route", &ok);
    FIT2_ENV::stage_name(FIT2_ENV::STAGE_ROUTE);
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"FIT2_ENV::parse_stage_name(route)", "FIT2_ENV::stage_name(6)"}));
}

TEST(Fit2Env, LivesWithTheHostsInterpreter)
{
    EXPECT_EQ(FIT2_ENV::get(nullptr), nullptr) << "no interpreter, no stage environment";
    Tcl_Interp* interp = HOST::ktcl_create_interpreter();
    FIT2_ENV* env = FIT2_ENV::get(nullptr);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(FIT2_ENV::get(interp), env);
    EXPECT_EQ(env->m_stage, FIT2_ENV::STAGE_NONE);
    EXPECT_FALSE(env->m_commit);
    EXPECT_EQ(env->get_snapshot(), "");
    EXPECT_FALSE(env->is_eco_internal_flow());
    Tcl_Interp* other = Tcl_CreateInterp();
    EXPECT_EQ(FIT2_ENV::get(other), nullptr) << "only the host's interpreter has one";
    Tcl_DeleteInterp(other);
    // Both fields are changed first, so the checks after the restart can tell fresh values from
    // kept ones.
    env->m_stage = FIT2_ENV::STAGE_ROUTE;
    env->m_commit = true;
    // env must not be used from here on; the checks below fetch the environment again.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(FIT2_ENV::get(nullptr), nullptr);
    HOST::ktcl_create_interpreter();
    ASSERT_NE(FIT2_ENV::get(nullptr), nullptr);
    EXPECT_EQ(FIT2_ENV::get(nullptr)->m_stage, FIT2_ENV::STAGE_NONE) << "a new interpreter starts without a stage";
    EXPECT_FALSE(FIT2_ENV::get(nullptr)->m_commit);
    HOST::ktcl_delete_interpreter();
}

} // namespace
