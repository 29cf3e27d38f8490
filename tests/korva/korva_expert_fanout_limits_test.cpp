// Fanout limits in the core routing fabric, on routings over the real
// route graphs of small parts: a router's routing, and trees built from a
// LAB output's real neighbours (core-fabric edges) plus elements it has no
// edge to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_expert_fanout_limits.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

class FanoutLimits : public KORVA_TEST::HOST_TEST {};

const DYGR_ROUTE_INFO& route_info() { return *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }

// A LAB output whose real fanouts number at least `n` (all core-fabric
// neighbours: wires and the LAB's own input muxes).
uint32_t lab_output_with_fanouts(std::size_t n)
{
    const DYGR_ROUTE_INFO& info = route_info();
    for (uint32_t gid : info.gids(DEV_ELEMENT_LAB_RE))
        if (info.get_fanout_gids(gid).size() >= n) return gid;
    ADD_FAILURE() << "no LAB output with " << n << " fanouts";
    return 0;
}

// Routing elements the LAB output has no edge to (neither direction).
std::vector<uint32_t> strangers_of(uint32_t gid, std::size_t n)
{
    const DYGR_ROUTE_INFO& info = route_info();
    std::vector<uint32_t> out;
    for (uint32_t other : info.gids(DEV_ELEMENT_H4)) {
        if (out.size() == n) break;
        if (info.get_top_level_graph_from_edge(gid, other, 0) == DYGR_GRAPH_NONE) out.push_back(other);
    }
    return out;
}

// A tree from the output of atom "l": the LAB output, then the given
// children of it. Answers the LAB output's node id.
int build_tree(FITCC_ENV* env, uint32_t lab_out, const std::vector<uint32_t>& children)
{
    CDB_RE_ROUTING* r = env->get_chip_db_entry()->get_routing();
    const int root = r->insert_source(HOST::NETLIST_BUILDER::out(T_ENV::atom("l"))).first;
    const int node = r->append_child(root, lab_out & ~CDB_RE_ROUTING_GID_BIT);
    for (uint32_t c : children) r->append_child(node, c & ~CDB_RE_ROUTING_GID_BIT);
    return node;
}

// The device data of the test's own: LAB outputs of this device may drive
// `limit` core-fabric fanouts (the stand-in's own limit, 12, lies above the
// 11 fanouts a LAB output has, so no real tree can break it).
void set_lab_output_limit(int limit)
{
    auto* basic = const_cast<DEV_BASIC_INFO*>(DMGR_UTILITY::get_current_device()->get_basic_info());
    basic->add_element(DEV_ELEMENT_LAB_RE).set_int_data(DEV_ELEMENT_INT_FANOUT_LIMIT, limit);
}

std::vector<uint32_t> first_fanouts(uint32_t gid, std::size_t n)
{
    std::vector<uint32_t> f = route_info().get_fanout_gids(gid);
    f.resize(std::min(n, f.size()));
    return f;
}

} // namespace

TEST_F(FanoutLimits, RouterOutputIsCheckedAgainstTheDeviceLimits)
{
    // A real routing: whatever the router chose, each report names a
    // routed element over the limit of its type, and the check agrees.
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_GORSEL}) {
        SCOPED_TRACE(family);
        T_ENV t(T_ENV::small_part(family));
        TRZ_FACADE trz;
        ASSERT_TRUE(trz.place());
        ASSERT_TRUE(trz.route());
        const CDB_RE_ROUTING& r = *t.env()->get_chip_db_entry()->get_routing();
        ASSERT_FALSE(r.empty());
        const std::vector<FANOUT_VIOLATION> v = korva_find_fanout_violations_in_crf(t.env());
        for (const FANOUT_VIOLATION& f : v) {
            EXPECT_GT(f.used, f.limit);
            EXPECT_EQ(route_info().get_dev_element_from_gid(f.gid), static_cast<DEV_ELEMENT_ENUM>(f.element_enum));
        }
        EXPECT_EQ(KORVA_EXPERT::analyze_fanout_violations(t.env(), false), v.empty());
    }
}

TEST_F(FanoutLimits, CountsOnlyCoreFabricChildrenAgainstTheTypeLimit)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    ASSERT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_LAB_RE)->get_int_data(21),
              12);
    set_lab_output_limit(9);
    const uint32_t lab_out = lab_output_with_fanouts(10);

    struct CASE {
        const char* what;
        std::size_t real;      // real (core-fabric) fanouts as children
        std::size_t strangers; // children it has no edge to
        bool violated;
    };
    const CASE cases[] = {
        {"at the limit", 9, 0, false},
        {"one over", 10, 0, true},
        {"non-fabric children do not count", 9, 5, false},
        {"no fabric edge at all", 0, 12, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        t.env()->get_chip_db_entry()->get_routing()->clear();
        std::vector<uint32_t> children = first_fanouts(lab_out, c.real);
        ASSERT_EQ(children.size(), c.real);
        for (uint32_t s : strangers_of(lab_out, c.strangers)) children.push_back(s);
        ASSERT_EQ(children.size(), c.real + c.strangers);
        build_tree(t.env(), lab_out, children);

        const std::vector<FANOUT_VIOLATION> v = korva_find_fanout_violations_in_crf(t.env());
        if (!c.violated) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].gid, lab_out | CDB_RE_ROUTING_GID_BIT);
        EXPECT_EQ(v[0].element_enum, DEV_ELEMENT_LAB_RE);
        EXPECT_EQ(v[0].limit, 9);
        EXPECT_EQ(v[0].used, static_cast<int>(c.real));
    }
}

TEST_F(FanoutLimits, TypesWithoutALimitAreNeverReported)
{
    // H4 wires have no int datum 21: a wire with every one of its real
    // fanouts as children passes, however many there are.
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DYGR_ROUTE_INFO& info = route_info();
    ASSERT_FALSE(DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_H4)->is_valid_int_enum(21));
    uint32_t wire = 0;
    for (uint32_t g : info.gids(DEV_ELEMENT_H4))
        if (info.get_fanout_gids(g).size() > 8) {
            wire = g;
            break;
        }
    ASSERT_NE(wire, 0u);
    CDB_RE_ROUTING* r = t.env()->get_chip_db_entry()->get_routing();
    const int root = r->insert_source(HOST::NETLIST_BUILDER::out(T_ENV::atom("l"))).first;
    const int node = r->append_child(root, wire & ~CDB_RE_ROUTING_GID_BIT);
    for (uint32_t c : info.get_fanout_gids(wire)) r->append_child(node, c & ~CDB_RE_ROUTING_GID_BIT);
    EXPECT_TRUE(korva_find_fanout_violations_in_crf(t.env()).empty());
}

TEST_F(FanoutLimits, GorselLimitsALabOutputAtTheNetSourceToFive)
{
    // Five at a net source, whatever the device data say (12 here, or 3).
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const uint32_t lab_out = lab_output_with_fanouts(6);
    struct CASE {
        int device_limit;
        std::size_t used;
        bool violated;
    };
    for (const CASE& c : {CASE{12, 5, false}, CASE{12, 6, true}, CASE{3, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.device_limit) + "/" + std::to_string(c.used));
        set_lab_output_limit(c.device_limit);
        t.env()->get_chip_db_entry()->get_routing()->clear();
        build_tree(t.env(), lab_out, first_fanouts(lab_out, c.used));
        const std::vector<FANOUT_VIOLATION> v = korva_find_fanout_violations_in_crf(t.env());
        if (!c.violated) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].limit, 5);
        EXPECT_EQ(v[0].used, 6);
    }
}

TEST_F(FanoutLimits, SpecialLimitsOfTheGorselElementTypes)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DYGR_ROUTE_INFO& info = route_info();
    const uint32_t lab_out = lab_output_with_fanouts(1);
    // A LAB input mux whose real fanouts hold no LAB output: limited to 1.
    uint32_t leim = 0;
    for (uint32_t g : info.gids(DEV_ELEMENT_LEIM)) {
        bool feeds_lab_out = false;
        for (uint32_t f : info.get_fanout_gids(g)) feeds_lab_out |= info.get_dev_element_from_gid(f) == DEV_ELEMENT_LAB_RE;
        if (!feeds_lab_out) {
            leim = g;
            break;
        }
    }
    ASSERT_NE(leim, 0u);
    const uint32_t wire = *info.gids(DEV_ELEMENT_H4).begin();

    struct CASE {
        uint32_t gid;
        bool source;
        int limit;
    };
    const CASE cases[] = {
        {lab_out, true, 5}, {lab_out, false, -1}, {leim, true, 1}, {leim, false, 1}, {wire, true, -1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(info.get_gid_name(c.gid) + (c.source ? " at source" : ""));
        EXPECT_EQ(KORVA_EXPERT::get_fanout_limit_for_special_cases(info, c.gid, c.source), c.limit);
    }
}

TEST_F(FanoutLimits, ViolationsAssertOrReportFalseAsTheSettingSays)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    set_lab_output_limit(9);
    const uint32_t lab_out = lab_output_with_fanouts(10);
    build_tree(t.env(), lab_out, first_fanouts(lab_out, 10));
    debug_on();

    // The retime stage asserts unless "korva_prevent_fanout_limit_check_assert" is on.
    auto check = [&] {
        return KORVA_EXPERT::analyze_fanout_violations(t.env(), !cfg_is_on("korva_prevent_fanout_limit_check_assert", false));
    };
    const std::string offending = "    offending DEV_GID " + std::to_string(lab_out | CDB_RE_ROUTING_GID_BIT) +
                                  " has 10/9 fanout used (element_enum=" + dstr_get_debug_string(DEV_ELEMENT_LAB_RE) + ")";
    // The error keeps to its fixed words; the debug output names the
    // offenders and their number.
    EXPECT_EQ(internal_error_of([&] { check(); }), "Fanout limits violated. See debug output for details.");
    EXPECT_EQ(debug_texts(), (LINES{"=== FANOUT LIMIT VIOLATION(S) FOUND ===", offending,
                                    "    1 element(s) over their fanout limit"}));

    std::string error;
    ASSERT_TRUE(HOST::cfg_set_from_text("korva_prevent_fanout_limit_check_assert=on", &error));
    HOST::msg_reset();
    HOST::msg_initialize();
    EXPECT_FALSE(check());
    std::vector<std::string> lines;
    for (const auto& d : HOST::msg_debug_lines()) lines.push_back(d.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"=== FANOUT LIMIT VIOLATION(S) FOUND ===", offending,
                                               "Fanout limit violations found, but I will not assert."}));
}

TEST_F(FanoutLimits, FanoutLimitLoadingSkipsTheSearch)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    set_lab_output_limit(9);
    const uint32_t lab_out = lab_output_with_fanouts(10);
    build_tree(t.env(), lab_out, first_fanouts(lab_out, 10));
    ASSERT_EQ(korva_find_fanout_violations_in_crf(t.env()).size(), 1u);
    std::string error;
    ASSERT_TRUE(HOST::cfg_set_from_text("trz_fanout_limit_loading=on", &error));
    EXPECT_TRUE(korva_find_fanout_violations_in_crf(t.env()).empty());
    EXPECT_TRUE(KORVA_EXPERT::analyze_fanout_violations(t.env(), true));
}
