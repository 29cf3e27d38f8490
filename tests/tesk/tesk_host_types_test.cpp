// Host types the ECO code works through: element kinds by name in any
// case, the change engine's connection request (connect or tie), the
// incremental router's one-arc request, and the containers keyed on the
// ECO's own types (status pairs, clock failures, element delays, points,
// delay budgets, symbol lists, enum holders, interface entries).
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "dev_current_strength_sys.h"
#include "dstr_dev_element_lookup_sys.h"
#include "fdi_delay.h"
#include "gen/host_journal.h"
#include "hdb_if_json.h"
#include "morwen_incremental_router_sys.h"
#include "support/test_support.h"
#include "h/tesk_clock_failure.h"
#include "vcm_change_engine_sys.h"
#include "ytl_bbox_sys.h"
#include "ytl_dense_hash_sys.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_hash_sys.h"
#include "ytl_small_vector_sys.h"

namespace {

using B = HOST::NETLIST_BUILDER;
using LPORT = CDB_ATOM_LOGICAL_PORT;

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // signed, so each byte goes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(ElementByName, AnyLetterCaseFindsTheKindAndOtherNamesTheGenericOne)
{
    // The generic kind is also what a failed lookup returns, so a caller can't tell an unknown
    // name from the generic element by the result alone.
    const DEV_ELEMENT_ENUM generic = dsym_get_generic_dev_element_enum();
    for (DEV_ELEMENT_ENUM e : {DEV_ELEMENT_LAB, DEV_ELEMENT_H4, DEV_ELEMENT_LCELL_COMB, DEV_ELEMENT_TEPI_CLKMUX}) {
        // The spelling comes from the symbol table itself, so the lookup is tested as the inverse
        // of dsym_enum_to_symbol, and a renamed symbol needs no change here.
        const std::string name = dsym_enum_to_symbol(e).name();
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(dstr_get_dev_element_enum_by_string(name.c_str()), e) << name;
        EXPECT_EQ(dstr_get_dev_element_enum_by_string(lower(name).c_str()), e) << name;
    }
    // Matching ignores case but nothing else: "LAB " with its trailing space is not trimmed to
    // "LAB", and a port name is no element name.
    for (const char* bad : {"no_such_element", "", "LAB ", "DB_IPORT_DATAA"})
        EXPECT_EQ(dstr_get_dev_element_enum_by_string(bad), generic) << bad;
    // A null pointer is an accepted input and gives the same fallback as an unknown name.
    EXPECT_EQ(dstr_get_dev_element_enum_by_string(nullptr), generic);
}

// ---------------------------------------------------------------------------

struct Engine : ::testing::Test {
    // Members are initialised in declaration order, so the builder must stay first: the nodes are
    // made from it, and vcm takes the address of its netlist.
    B nb;
    CDB_ATOM_NODE* src = nb.lut("src");
    CDB_ATOM_NODE* old = nb.lut("old");
    // The sink starts out driven by old, never unconnected, so a refused request (driver still
    // old) looks different from an accepted one (driver src, or none when tied).
    CDB_ATOM_NODE* dst = nb.lut("dst", CDB_LUTMASK::buffer(), {B::out(old)});
    VCM vcm{&nb.netlist()};

    CDB_ATOM_ITERM* sink() const { return B::in(dst, DB_IPORT_DATAA); }
    // SetUp runs after the members are built, so whatever the journal recorded while the netlist
    // was made is dropped before the test body.
    void SetUp() override { HOST::journal_clear(); }
    // Injected faults live outside the fixture object and would otherwise carry over into the next
    // test.
    void TearDown() override { HOST::fault_clear(); }
};

TEST_F(Engine, RequestConnectsOrTiesByItsConstantFlags)
{
    // With both flags set VCC wins, so constant_gnd decides only when constant_vcc is false. A tie
    // must also remove the old driver, hence the null source expected in the constant rows.
    struct CASE {
        const char* what;
        bool vcc, gnd;
        const char* call;
        CDB_ATOM_ITERM::TIE tie;
        bool from_src;
    } cases[] = {
        {"no constant", false, false, "VCM::connect", CDB_ATOM_ITERM::TIE_NONE, true},
        {"both constants", true, true, "VCM::connect_to_constant", CDB_ATOM_ITERM::TIE_VCC, false},
        {"first constant", true, false, "VCM::connect_to_constant", CDB_ATOM_ITERM::TIE_VCC, false},
        {"second constant", false, true, "VCM::connect_to_constant", CDB_ATOM_ITERM::TIE_GND, false},
    };
    for (const CASE& c : cases) {
        Engine::TearDown();
        // Each row starts from the same state. Without this the sink would still carry the tie or
        // driver of the row before, and a request that did nothing could pass.
        CDB_ATOM_MUTATOR::connect(B::out(old), sink());
        // Cleared after the reconnection, so the single line expected below can only come from the
        // request itself.
        HOST::journal_clear();
        VCM_CONNECTION req;
        // For the constant rows the source is a port of a node id that the netlist does not have,
        // so resolving it before looking at the flags would make the request fail.
        req.source = c.vcc || c.gnd ? LPORT(7777, 1, 0) : LPORT(B::out(src)); // a constant never reads the source
        req.sink = LPORT(sink());
        req.connect_flag_1 = true;
        req.constant_vcc = c.vcc;
        req.constant_gnd = c.gnd;
        EXPECT_TRUE(vcm.connect(req)) << c.what;
        auto lines = HOST::journal_lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // Only the call name before the parenthesis is compared, because the arguments contain
        // node ids.
        EXPECT_EQ(lines[0].substr(0, lines[0].find('(')), c.call) << c.what;
        EXPECT_EQ(sink()->get_tie(), c.tie) << c.what;
        EXPECT_EQ(sink()->get_source(), c.from_src ? B::out(src) : nullptr) << c.what;
    }
    // The journal still holds the last row, the GND tie, so the final argument is false; for VCC
    // it would be true.
    EXPECT_EQ(HOST::journal_lines()[0], "VCM::connect_to_constant(" + std::to_string(dst->get_id()) + ":DB_IPORT_DATAA:0, false)");
}

TEST_F(Engine, RefusedRequestsChangeNothing)
{
    // Both ports are taken while the netlist is intact. The bad rows change one part of them, such
    // as index 3 on dst or index 1 on old, so just one end fails to resolve.
    const LPORT from(B::out(src)), to(sink());
    struct CASE {
        const char* what;
        LPORT source, sink;
        bool constant;
        std::function<void()> prepare;
    } cases[] = {
        {"sink names no term", from, LPORT(dst->get_id(), to.type, 3), false, [] {}},
        {"source names no term", LPORT(old->get_id(), from.type, 1), to, false, [] {}},
        {"tie of a missing sink", from, LPORT(424242, to.type, 0), true, [] {}},
        {"sink may not change", from, to, false, [&] { CDB_ATOM_MUTATOR::set_bit(dst, CDB_BIT_DONT_TOUCH, true); }},
        {"engine refuses", from, to, true, [] { HOST::fault_inject("VCM::connect_to_constant"); }},
    };
    for (const CASE& c : cases) {
        // Runs before the request is built, since the last two rows need the don't-touch bit or
        // the fault in place when connect is called.
        c.prepare();
        VCM_CONNECTION req;
        req.source = c.source;
        req.sink = c.sink;
        req.constant_gnd = c.constant;
        EXPECT_FALSE(vcm.connect(req)) << c.what;
        // False alone is not enough: the old driver must survive and no tie may appear, so a
        // request that disconnects first and then fails is caught here.
        EXPECT_EQ(sink()->get_source(), B::out(old)) << c.what;
        EXPECT_FALSE(sink()->is_tied()) << c.what;
        // Undone after every row. A bit left set by the fourth row would refuse the fifth one
        // before the injected engine fault was ever reached.
        CDB_ATOM_MUTATOR::set_bit(dst, CDB_BIT_DONT_TOUCH, false);
        HOST::fault_clear();
    }
}

TEST_F(Engine, RouterRequestOfOneSinkHasOneArcAndNoBudget)
{
    MORWEN::INCREMENTAL_ROUTER router;
    EXPECT_EQ(router.add_connection(B::out(old), sink()), 1);
    ASSERT_EQ(router.get_requests().size(), 1u);
    const auto& r = router.get_requests()[0];
    EXPECT_EQ(r.source, B::out(old));
    ASSERT_EQ(r.arcs.size(), 1u);
    EXPECT_EQ(r.arcs[0].sink, sink());
    // The only arc has no arc before it, which is written as parent -1; 0 would be the index of
    // the arc itself.
    EXPECT_EQ(r.arcs[0].parent, -1);
    EXPECT_EQ(r.arcs[0].flags, 0u);
    EXPECT_TRUE(r.budgets.empty());
    EXPECT_EQ(HOST::journal_lines().back(), "MORWEN::INCREMENTAL_ROUTER::add_connection(old, 1, 0)");
    // The host's answer passes through unchanged.
    EXPECT_EQ(router.add_connection(B::out(src), sink()), 0); // not its driver
    // The connection accepted above is now answered with 0. The request count of 1 afterwards
    // shows that neither refused call left an entry behind.
    HOST::fault_inject("MORWEN::INCREMENTAL_ROUTER::add_connection");
    EXPECT_EQ(router.add_connection(B::out(old), sink()), 0);
    EXPECT_EQ(router.get_requests().size(), 1u);
}

// ---------------------------------------------------------------------------

TEST(EcoContainers, StatusPairsHashWithASignedImplementStatus)
{
    using PAIR = VCM_STATUS_PAIR;
    // The status enters the hash as a signed number and the result wraps to 32 bits: -1 in the
    // third row gives 0xFFFFFFFF. Rows two and four share the first member and differ only by
    // status, 60 against 54.
    struct CASE {
        PAIR key;
        uint32_t hash;
    } cases[] = {
        {{VCM_FIND_LOC_STATUS::CLOCK_LEGALITY, VCM_IMPLEMENT_STATUS::OK}, 25u},
        {{VCM_FIND_LOC_STATUS::IMPLEMENT, VCM_IMPLEMENT_STATUS::NO_ROUTE}, 60u},
        {{VCM_FIND_LOC_STATUS::DEDICATED_WIRING, static_cast<VCM_IMPLEMENT_STATUS>(-1)}, 0xFFFFFFFFu},
        {{VCM_FIND_LOC_STATUS::IMPLEMENT, static_cast<VCM_IMPLEMENT_STATUS>(-2)}, 54u},
    };
    YTL_HASH_LITE<PAIR, int> tally;
    for (const CASE& c : cases) {
        EXPECT_EQ(YTL_OPS<PAIR>::hash(c.key), c.hash);
        ++tally[c.key];
        EXPECT_EQ(tally.find(c.key).bucket_index(), c.hash % tally.bucket_count());
    }
    // The repeated key must find its entry: the size stays at 4 while the count goes from 1 to 2.
    // A new entry's int starts at zero, which is what makes ++ on a missing key work.
    ++tally[cases[0].key];
    EXPECT_EQ(tally.size(), 4u);
    EXPECT_EQ(tally[cases[0].key], 2);
    // Both members take part in equality.
    EXPECT_FALSE(tally.exists({VCM_FIND_LOC_STATUS::CLOCK_LEGALITY, VCM_IMPLEMENT_STATUS::NO_ROUTE}));
}

TEST(EcoContainers, ClockFailuresTallyByKindAndKeepTheFirstRegions)
{
    using BOX = YTL::BBOX<2, int>;
    YTL_HASH_LITE<CLOCK_FAILURE, int> tally;
    CLOCK_FAILURE first(CLOCK_FAILURE::OUTSIDE_REGIONS, {BOX(0, 0, 3, 3), BOX(5, 5, 6, 6)});
    ++tally[first];
    first.regions.clear(); // the tally holds its own copy
    // Same kind with another region, so it is counted under the first key. Regions take no part in
    // equality, and the stored key is not overwritten: box (9, 9, 9, 9) is lost.
    ++tally[CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGIONS, {BOX(9, 9, 9, 9)})];
    ++tally[CLOCK_FAILURE(CLOCK_FAILURE::ROW_LEGALITY)];
    EXPECT_EQ(tally.size(), 2u);
    // A key without regions is enough for the lookup, because the kind alone decides the match.
    auto it = tally.find(CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGIONS));
    ASSERT_TRUE(it != tally.end());
    EXPECT_EQ(it->second, 2);
    EXPECT_EQ(it->first.regions, (std::vector<BOX>{BOX(0, 0, 3, 3), BOX(5, 5, 6, 6)}));
    // The bucket follows from a hash of 2 for this kind, although the stored key has two regions
    // and the one looked up has none.
    EXPECT_EQ(it.bucket_index(), 2u % tally.bucket_count());
}

TEST(EcoContainers, NewElementDelaysAreUnknownEverywhere)
{
    YTL_HASH_LITE<DEV_ELEMENT_ENUM, FDI_DELAY, YTL_OPS<DEV_ELEMENT_ENUM, void>> delays;
    // operator[] inserts a default delay for a missing key. Its values are the large marker 1e30f,
    // not zero, so an unset delay can't pass for a very fast one.
    FDI_DELAY& d = delays[DEV_ELEMENT_H4];
    for (std::size_t i = 0; i < FDI_DELAY::NUM_VALUES; ++i) EXPECT_EQ(d[i], 1e30f) << i;
    d[0] = 1e-10f;
    EXPECT_EQ(delays[DEV_ELEMENT_H4][0], 1e-10f); // found, not inserted again
    EXPECT_EQ(delays.size(), 1u);
    // A table with one entry has 61 buckets, and the enum's own value is used as the hash.
    EXPECT_EQ(delays.find(DEV_ELEMENT_H4).bucket_index(), static_cast<uint32_t>(DEV_ELEMENT_H4) % 61u);
}

TEST(EcoContainers, SwappedPointsHashApart)
{
    using PT = YTL::POINT<2, int>;
    // A hash that merely added or xored the coordinates would give (1, 2) and (2, 1) the same
    // value.
    EXPECT_NE(YTL_OPS<PT>::hash(PT(1, 2)), YTL_OPS<PT>::hash(PT(2, 1)));
    YTL_HASH_SET<PT> seen;
    EXPECT_TRUE(seen.insert(PT(1, 2)).second);
    EXPECT_TRUE(seen.insert(PT(2, 1)).second);
    EXPECT_FALSE(seen.insert(PT(1, 2)).second);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(EcoContainers, DelayBudgetListsAreCopiedMovedAndErasedByTerm)
{
    B nb;
    CDB_ATOM_NODE* a = nb.lut("a");
    CDB_ATOM_NODE* b = nb.lut("b", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* c = nb.lut("c", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_ITERM* ib = B::in(b, DB_IPORT_DATAA);
    CDB_ATOM_ITERM* ic = B::in(c, DB_IPORT_DATAA);
    YTL::DENSE_HASH<CDB_ATOM_ITERM*, std::vector<MORWEN::DELAY_BUDGET>> budgets;
    const std::vector<MORWEN::DELAY_BUDGET> list{{100, 900}, {MORWEN::DELAY_BUDGET::NO_BOUND, 500}};
    EXPECT_TRUE(budgets.insert(ib, list).second);
    // The list is copied before the move, so the original remains intact for both comparisons
    // below; moved itself is not read again.
    std::vector<MORWEN::DELAY_BUDGET> moved = list;
    EXPECT_TRUE(budgets.insert(ic, std::move(moved)).second);
    EXPECT_EQ(budgets.find(ib)->second, list);
    EXPECT_EQ(budgets.find(ic)->second, list);
    // erase returns the number of entries removed, so a second call for the same term is harmless
    // and gives 0.
    EXPECT_EQ(budgets.erase(ib), 1u);
    EXPECT_EQ(budgets.erase(ib), 0u);
    EXPECT_TRUE(budgets.find(ib) == budgets.end());
    // An unset minimum is the largest 32-bit signed value, not 0, so code that reads min_delay
    // must test for it before using it as a delay.
    EXPECT_EQ(MORWEN::DELAY_BUDGET().min_delay, 2147483647);
}

TEST(EcoContainers, SymbolListsCopyInlineOrOnTheHeap)
{
    YSYM s1 = YSYM::use(CDB_WYSIWYG_PORT_NAMESPACE, "p1"), s2 = YSYM::use(CDB_WYSIWYG_PORT_NAMESPACE, "p2");
    YTL_TINY_VECTOR<YSYM> one;
    one.push_back(s1);
    YTL_TINY_VECTOR<YSYM> one_copy(one);
    EXPECT_EQ(one_copy.size(), 1u);
    EXPECT_EQ(one_copy[0], s1);
    YTL_TINY_VECTOR<YSYM> two(one);
    // The second symbol takes the list past the single one it began with, so the copy below covers
    // the larger storage form.
    two.push_back(s2);
    YTL_TINY_VECTOR<YSYM> two_copy(two);
    // Changing the source after the copy shows that the storage is not shared: two_copy[0] must
    // still be s1.
    two[0] = s2;
    ASSERT_EQ(two_copy.size(), 2u);
    EXPECT_EQ(two_copy[0], s1);
    EXPECT_EQ(two_copy[1], s2);
    EXPECT_EQ(one.size(), 1u);
}

TEST(EcoContainers, EnumHolderAndInterfaceEntryOwnTheirMembers)
{
    std::unique_ptr<YTL_ENUM_BASE> holder(new DEV_CURRENT_STRENGTH_HOLDER());
    EXPECT_EQ(static_cast<DEV_CURRENT_STRENGTH_HOLDER*>(holder.get())->get_value(), DEV_CURRENT_STRENGTH_DEFAULT);
    holder.reset(); // deleting destructor through the base

    auto entry = std::make_unique<HDB_IF_JSON>(nullptr);
    // init comes before add_type, and the JSON read below then holds exactly the one type added.
    entry->init();
    entry->add_type("tap", {{"port_a", "endpoint_monitor_post_fit", "port_a"}}, {});
    // A reference into the entry, so it must not be used after entry.reset() at the end.
    const nlohmann::json& j = entry->get_json();
    ASSERT_EQ(j["types"].size(), 1u);
    EXPECT_EQ(j["types"][0]["type"], "tap");
    EXPECT_EQ(j["types"][0]["ports"][0]["role"], "endpoint_monitor_post_fit");
    EXPECT_TRUE(j["types"][0]["parameters"].empty());
    ASSERT_EQ(entry->get_ports().size(), 1u);
    EXPECT_EQ(entry->get_ports()[0].mapped_name, "port_a");
    entry.reset();
}

} // namespace
