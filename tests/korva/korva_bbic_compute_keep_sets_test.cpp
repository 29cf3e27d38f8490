// The keep-set computation on the shared preservation fixture (a preserved
// top, the preserved p1 with its nested box, the recompiled p2): the walks
// from a recompiled child's box, the expansion rounds and their limit, the
// report of a partition that keeps nothing, and the consistency check.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "h/korva_bbic_compute_keep_sets.h"
#include "korva/korva_bbic_expand_fixture.h"
#include "korva/korva_bbic_fixture.h"
#include "korva/korva_test_support.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;
using TEST::debug_has;
using KORVA_BBIC_EXPAND_FIXTURE::names_of;
using KORVA_BBIC_EXPAND_FIXTURE::NAMES;
using KORVA_BBIC_EXPAND_FIXTURE::partition;
using KORVA_BBIC_EXPAND_FIXTURE::T_ENV;

class KorvaBbicComputeKeepSets : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_GORSEL), KORVA_BBIC_FIXTURE::build,
                                        std::vector<HOST::DESIGN_ASSIGNMENT>{}, false, "bbic_compute");
        // The flow makes the atom-to-cluster interface at start-up.
        A2C_INTERFACE::get_or_create_instance();
    }
    void TearDown() override
    {
        A2C_INTERFACE::destroy_instance();
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    void run(const std::vector<std::string>& names, const LINES& settings)
    {
        debug_on();
        set(settings);
        clear_records();
        m_selected.reset(new KORVA_BBIC_PARTITION_SET());
        for (const std::string& n : names) m_selected->insert(partition(n));
        compute_keep_sets(*m_selected, m_keep);
    }
    const KORVA_BBIC_KEEP_SET* keep(const std::string& name) const
    {
        const std::size_t id = static_cast<std::size_t>(partition(name)->get_id());
        return id < m_keep.size() ? m_keep[id].get() : nullptr;
    }
    NAMES kept(const std::string& name) const { return keep(name) ? names_of(*keep(name)) : NAMES{}; }
    bool holds(const std::string& p, const std::string& atom) const { return kept(p).count(atom) == 1; }

    std::unique_ptr<T_ENV> m_env;
    std::unique_ptr<KORVA_BBIC_PARTITION_SET> m_selected;
    KORVA_BBIC_KEEP_SETS m_keep;
};

// The rounds the summary line reports.
int rounds_reported()
{
    const std::regex summary("BBIC completely removed \\d+ partitions \\((\\d+) expansions performed\\)");
    std::smatch m;
    for (const std::string& line : debug_texts())
        if (std::regex_match(line, m, summary)) return std::stoi(m[1]);
    return -1;
}

} // namespace

TEST_F(KorvaBbicComputeKeepSets, ARecompiledChildsBoxSeedsTheKeepSetsOfEachNetlistItsConesReach)
{
    run({"|", "p1"}, {"yhd_bbic_expand_keep_set=off"});
    EXPECT_TRUE(debug_has("Update keep set for partition | for bbox p2"));
    // The top keeps p2's box and its output cone; p1 keeps what feeds p2:
    // y up to the register r, and the clock path w, cb.
    for (const char* a : {"p2", "q~obuf", "q"}) EXPECT_TRUE(holds("|", a)) << a;
    for (const char* a : {"p1|y", "p1|r", "p1|w", "p1|cb"}) EXPECT_TRUE(holds("p1", a)) << a;
    // p1 sits under a selected parent: no boundary seeds of its own, so the
    // input cone i -> x stays hidden; the loop stays hidden anyway.
    EXPECT_FALSE(holds("p1", "p1|x"));
    EXPECT_FALSE(holds("p1", "p1|z"));
    // Only selected partitions have a keep set.
    EXPECT_EQ(keep("p2"), nullptr);
}

TEST_F(KorvaBbicComputeKeepSets, UnderAnUnselectedParentTheChildSeedsItselfAndNoBoxWalkStarts)
{
    run({"p1"}, {"yhd_bbic_expand_keep_set=off"});
    // The walks start from the boxes of recompiled children of p1 only.
    EXPECT_FALSE(debug_has("Update keep set for partition | for bbox p2"));
    EXPECT_TRUE(debug_has("Update keep set for partition p1 for bbox p1|sub") ||
                debug_has("Update keep set for partition p1 for bbox sub"));
    EXPECT_EQ(keep("|"), nullptr);
    // Its own seeds: the register strategy from its ports.
    for (const char* a : {"p1|x", "p1|r", "p1|y", "p1|w", "p1|cb"}) EXPECT_TRUE(holds("p1", a)) << a;
}

TEST_F(KorvaBbicComputeKeepSets, TheExpansionLimitIsAnUnsignedCountOfRounds)
{
    run({"|", "p1"}, {"korva_bbic_max_expansions=0"});
    EXPECT_EQ(rounds_reported(), 0);
    const NAMES p1_without = kept("p1");
    for (const std::string& line : debug_texts()) EXPECT_EQ(line.find("BBIC: expand_nodes_to_keep on"), std::string::npos);

    run({"|", "p1"}, {"korva_bbic_max_expansions=10"});
    const int rounds = rounds_reported();
    EXPECT_GE(rounds, 1);
    EXPECT_LT(rounds, 10);
    const NAMES p1_with = kept("p1");
    // The rounds only add: p1's ports and the input cone behind them.
    for (const std::string& a : p1_without) EXPECT_EQ(p1_with.count(a), 1u) << a;
    EXPECT_TRUE(p1_with.count("p1|i") == 1 && p1_with.count("p1|x") == 1);

    // A negative limit: rounds until one grows nothing, as many as above.
    run({"|", "p1"}, {"korva_bbic_max_expansions=-1"});
    EXPECT_EQ(rounds_reported(), rounds);
    EXPECT_EQ(kept("p1"), p1_with);
}

TEST_F(KorvaBbicComputeKeepSets, TheConsistencyCheckReportsAKeptEndFacingAHiddenOne)
{
    // Without rounds p1's input LUT x stays hidden while the top's input
    // buffer that feeds it is kept, and p1's box is visible in the top.
    std::string error;
    error = internal_error_of([&] { run({"|", "p1"}, {"yhd_bbic_expand_keep_set=off", "yhd_bbic_check_keep_set=on"}); });
    EXPECT_EQ(error, "errors == 0");
    const LINES lines = debug_texts();
    const std::regex bad("BAD cross partition path \\d+ -> \\d+ \\(1 -> 0\\) \\(\\| -> p1\\) a~ibuf -> p1\\|x");
    bool found = false;
    for (const std::string& l : lines) found = found || std::regex_match(l, bad);
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("BBIC ", 0) == 0 && l.find("errors determining keep_set!!") != std::string::npos; }));
    // The expansion rounds close the keep sets: the check passes.
    m_keep.clear();
    EXPECT_EQ(internal_error_of([&] { run({"|", "p1"}, {"yhd_bbic_expand_keep_set=on"}); }), "");
    EXPECT_TRUE(holds("p1", "p1|x"));
}

// A partition that keeps nothing is reported and keeps its (empty) slot.
TEST(KorvaBbicComputeKeepSetsEmpty, APartitionThatKeepsNothingIsReportedAndStaysSelected)
{
    HOST::msg_initialize();
    debug_on();
    T_ENV env(T_ENV::small_part(DEV_FAMILY_GORSEL), [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        b.output("q", b.out(b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)})));
        CDB_ATOM_BLACKBOX* e = b.box("e", {}, {});
        HOST::NETLIST_BUILDER in = b.child(e);
        in.lut("lone", CDB_LUTMASK(0));
        e->get_child_netlist()->set_modifiable(false);
        b.netlist().set_modifiable(false);
    }, {}, false, "bbic_empty");
    clear_records();
    A2C_INTERFACE::get_or_create_instance();
    KORVA_BBIC_PARTITION_SET selected;
    selected.insert(partition("e"));
    KORVA_BBIC_KEEP_SETS keep_sets;
    compute_keep_sets(selected, keep_sets);
    const std::size_t id = static_cast<std::size_t>(partition("e")->get_id());
    ASSERT_LT(id, keep_sets.size());
    ASSERT_NE(keep_sets[id], nullptr);
    EXPECT_TRUE(keep_sets[id]->empty());
    EXPECT_TRUE(debug_has("BBIC completely removes partition " + std::to_string(id) + " (e)"));
    EXPECT_TRUE(debug_has("BBIC completely removed 1 partitions (1 expansions performed)"));
}
