// Pipeline-register merging after routing and repopulation through the
// retimer engine: the merge's order and counters on small fixtures, a loop
// of pipeline registers, the repopulation's gate, failure and taints, and
// a whole depopulate-route-repopulate-merge trip on a real design.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cfg.h"
#include "cut_tepi_util.h"
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "gen/host_journal.h"
#include "gen/gen_host.h"
#include "h/korva_retimer.h"
#include "korva/korva_test_support.h"
#include "lblk/lblk_host.h"
#include "rdb_report_sys.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "tdc_taint_manager.h"
#include "trz_facade.h"
#include "ysym_sys.h"

namespace {

using namespace KORVA_TEST;
using B = HOST::NETLIST_BUILDER;

class KorvaRetimerMerge : public OPERATION_TEST {};

YSYM sym(const char* text) { return YSYM::use(A2C_METADATA_NAMESPACE, text); }

// A pipeline register waiting in no site.
CDB_ATOM_FF* tepi(B& b, const std::string& name, CDB_ATOM_OTERM* d, CDB_ATOM_OTERM* clk, CDB_ATOM_OTERM* ena = nullptr)
{
    CDB_ATOM_FF* r = b.reg(name, d, clk, ena);
    CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
    return r;
}

void lock(CDB_ATOM_NODE* r, const char* p2c = nullptr)
{
    CDB_ATOM_MUTATOR::set_metadata(r, sym("RETIMER_NO_TOUCH"), sym("LOCKED"));
    if (p2c) CDB_ATOM_MUTATOR::set_metadata(r, sym("P2C_TEPI"), sym(p2c));
}

// One waiting pipeline register between an input and an output.
void one_tepi(B& b)
{
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    b.output("q", b.out(tepi(b, "t", a, clk)));
}

// A free pipeline-register site of the current device.
uint32_t tepi_site(std::size_t nth)
{
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    std::size_t seen = 0;
    for (uint32_t s : die.get_place_info()->get_gids_of_type(DEV_ELEMENT_FF))
        if (die.get_route_info()->get_tepi_route_gid(s) != DEV_ILLEGAL_GLOBAL_ID && seen++ == nth) return s;
    return DEV_ILLEGAL_GLOBAL_ID;
}

// The named registers of the loaded design, each on a site of its own.
void seat(const LINES& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        CDB_ATOM_NODE* r = HOST::FITCC_TEST_ENV::atom(names[i]);
        const uint32_t site = tepi_site(i);
        ASSERT_TRUE(r != nullptr && site != DEV_ILLEGAL_GLOBAL_ID) << names[i];
        CDB_ATOM_MUTATOR::set_location(r, DEV_ELEMENT_FF, site);
    }
}

LINES tepi_names(CDB_ATOM_NETLIST& netlist)
{
    LINES out;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(a)) out.push_back(a->get_string_hpath());
    return out;
}

std::string merge_line(int checks, int merges)
{
    return "Info: TEPI FF merge performed " + std::to_string(checks) + " checks and " + std::to_string(merges) +
           " merges";
}

struct MERGE_CASE {
    const char* name;
    std::vector<std::string> settings;
    std::function<void(B&)> build;
    int checks;
    int merges;
    LINES tepis_after;                  // pipeline registers left, netlist order
    std::vector<std::pair<std::string, std::string>> drives; // (register, output pin it must drive)
    LINES seated;                       // registers put on pipeline-register sites, in order
};

void PrintTo(const MERGE_CASE& c, std::ostream* os) { *os << c.name; }

class MergeTable : public KorvaRetimerMerge, public ::testing::WithParamInterface<MERGE_CASE> {};

// The output pin `pin` is fed, through its buffer, by `reg`.
bool drives(const std::string& reg, const std::string& pin)
{
    const CDB_ATOM_NODE* buf = HOST::FITCC_TEST_ENV::atom(pin + "~obuf");
    if (buf == nullptr) return false;
    const CDB_ATOM_OTERM* s = buf->get_input_term_by_type(DB_IPORT_I, 0)->get_source(CDB_TRAVERSE::FLATTEN);
    return s != nullptr && s->get_my_node()->get_string_hpath() == reg;
}

TEST_P(MergeTable, MergesInTheFixedOrder)
{
    const MERGE_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, c.build);
    seat(c.seated);
    CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();
    KORVA_RETIMER::retimer_merge_tepis(env);
    EXPECT_EQ(debug_texts_of("KORVA"), LINES{merge_line(c.checks, c.merges)});
    EXPECT_EQ(tepi_names(netlist), c.tepis_after);
    for (const auto& d : c.drives) EXPECT_TRUE(drives(d.first, d.second)) << d.first << " -> " << d.second;
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 100));
}

const MERGE_CASE MERGE_CASES[] = {
    {"no_pipeline_registers", {}, HOST::FITCC_TEST_ENV::small_design, 0, 0, {}, {}, {}},
    {"two_mergeable",
     {},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         b.output("q1", b.out(tepi(b, "t1", a, clk)));
         b.output("q2", b.out(tepi(b, "t2", a, clk)));
     },
     1, 1, {"t2"}, {{"t2", "q1"}, {"t2", "q2"}}, {}},
    // The survivor takes the other's fanout, and the merge goes on below it:
    // u2 is first on t2's fanout, u1 joins it there and survives.
    {"merge_continues_from_the_survivor",
     {},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         CDB_ATOM_FF* t1 = tepi(b, "t1", a, clk);
         CDB_ATOM_FF* t2 = tepi(b, "t2", a, clk);
         b.output("q1", b.out(tepi(b, "u1", b.out(t1), clk)));
         b.output("q2", b.out(tepi(b, "u2", b.out(t2), clk)));
     },
     2, 2, {"t2", "u1"}, {{"u1", "q1"}, {"u1", "q2"}}, {}},
    // t2 has an enable: offered with t1 (no), then t3 with t1 (yes): kept
    // is [t3, t2].
    {"first_and_third_mergeable",
     {},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* e = b.out(b.input("e"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         b.output("q1", b.out(tepi(b, "t1", a, clk)));
         b.output("q2", b.out(tepi(b, "t2", a, clk, e)));
         b.output("q3", b.out(tepi(b, "t3", a, clk)));
     },
     2, 1, {"t2", "t3"}, {{"t3", "q1"}, {"t2", "q2"}, {"t3", "q3"}}, {}},
    // A locked register marked as a periphery-to-core transfer is merged
    // while the setting is on (default) ...
    {"locked_p2c_merged",
     {},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         CDB_ATOM_FF* t1 = tepi(b, "t1", a, clk);
         lock(t1, "P2C");
         b.output("q1", b.out(tepi(b, "u1", b.out(t1), clk)));
         b.output("q2", b.out(tepi(b, "u2", b.out(t1), clk)));
         b.output("q3", b.out(tepi(b, "t2", a, clk)));
     },
     2, 2, {"u2", "t2"}, {{"u2", "q1"}, {"u2", "q2"}, {"t2", "q3"}}, {}},
    // ... and left alone with it off; its fanout is merged all the same.
    {"locked_p2c_left_alone",
     {"route_tepi_manage_p2c_tepi=off"},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         CDB_ATOM_FF* t1 = tepi(b, "t1", a, clk);
         lock(t1, "P2C");
         b.output("q1", b.out(tepi(b, "u1", b.out(t1), clk)));
         b.output("q2", b.out(tepi(b, "u2", b.out(t1), clk)));
         b.output("q3", b.out(tepi(b, "t2", a, clk)));
     },
     1, 1, {"t1", "u2", "t2"}, {{"u2", "q1"}, {"u2", "q2"}, {"t2", "q3"}}, {}},
    // Locked without the transfer mark: never merged, fanout still merged.
    {"locked_left_alone",
     {},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         CDB_ATOM_FF* t1 = tepi(b, "t1", a, clk);
         lock(t1);
         b.output("q1", b.out(tepi(b, "u1", b.out(t1), clk)));
         b.output("q2", b.out(tepi(b, "u2", b.out(t1), clk)));
         b.output("q3", b.out(tepi(b, "t2", a, clk)));
     },
     1, 1, {"t1", "u2", "t2"}, {{"u2", "q1"}, {"u2", "q2"}, {"t2", "q3"}}, {}},
    // Placed pipeline registers are never candidates.
    {"placed_never_candidates",
     {},
     [](B& b) {
         CDB_ATOM_OTERM* a = b.out(b.input("a"));
         CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
         b.output("q1", b.out(tepi(b, "t1", a, clk)));
         b.output("q2", b.out(tepi(b, "t2", a, clk)));
         b.output("q3", b.out(tepi(b, "t3", a, clk)));
     },
     0, 0, {"t1", "t2", "t3"}, {{"t1", "q1"}, {"t2", "q2"}, {"t3", "q3"}}, {"t1", "t2"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MergeTable, ::testing::ValuesIn(MERGE_CASES),
                         [](const ::testing::TestParamInfo<MERGE_CASE>& i) { return std::string(i.param.name); });

// A driver whose pipeline registers all sit on sites is skipped: no
// utility pair is offered even below them.
TEST_F(KorvaRetimerMerge, DriverWithOnlySeatedRegistersIsSkipped)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, [](B& b) {
        CDB_ATOM_OTERM* a = b.out(b.input("a"));
        CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
        CDB_ATOM_FF* t1 = tepi(b, "t1", a, clk);
        b.output("q", b.out(tepi(b, "t2", b.out(t1), clk)));
    });
    seat({"t1", "t2"});
    const CDB_ATOM_NODE* t1 = T_ENV::atom("t1");
    EXPECT_TRUE(VELL_RECOMPILE_OP::is_routing_resource_containing_tepis(t1->get_location_index()));
    KORVA_RETIMER::retimer_merge_tepis(env);
    EXPECT_EQ(debug_texts_of("KORVA"), LINES{merge_line(0, 0)});
    EXPECT_EQ(tepi_names(*env->get_atom_netlist()), (LINES{"t1", "t2"}));
}

// Two seated pipeline registers feeding each other's data input: the
// search for a movable register below them goes round the loop once and
// ends; the waiting register below the loop is still found and kept.
TEST_F(KorvaRetimerMerge, LoopOfPipelineRegistersEnds)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, [](B& b) {
        CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
        CDB_ATOM_FF* x = tepi(b, "x", nullptr, clk);
        CDB_ATOM_FF* y = tepi(b, "y", b.out(x), clk);
        b.connect(b.out(y), B::in(x, DB_IPORT_D));
        b.output("qx", b.out(x));
        b.output("qy", b.out(y));
    });
    seat({"x", "y"});
    KORVA_RETIMER::retimer_merge_tepis(env);
    EXPECT_EQ(debug_texts_of("KORVA"), LINES{merge_line(0, 0)});
    EXPECT_EQ(tepi_names(*env->get_atom_netlist()), (LINES{"x", "y"}));
    EXPECT_EQ(netlist_problems(*env->get_atom_netlist()), "");
}

// With the verbose setting the netlist is dumped before and after, into
// the output folder.
TEST_F(KorvaRetimerMerge, VerboseMergeDumpsTheNetlistAroundIt)
{
    set({"route_fixup_flow_verbose=on"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "korva_retimer_merge_dumps";
    std::filesystem::remove_all(out);
    HOST::gen_set_project_output_directory(out.string());
    KORVA_RETIMER::retimer_merge_tepis(env);
    for (const char* name : {"korva_retimer_merge_tepis_before.echo", "korva_retimer_merge_tepis_after.echo"})
        EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
}

// ---- repopulation ----------------------------------------------------------------------------

TEST_F(KorvaRetimerMerge, RepopulationWithoutRetimerSucceedsAtOnce)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    HOST::fault_inject_list("FITCC_ENV::get_rtm_env");
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    EXPECT_TRUE(journal_with_prefixes({"rtm_utility_factory", "RTM_UTILITY::"}).empty());
}

TEST_F(KorvaRetimerMerge, RepopulationWithoutPipelineRegistersOnlyPrepares)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::"}), LINES{"RTM_UTILITY::prepare_depopulation_update()"});
}

// A device without pipeline-register sites: the engine is not asked to
// repopulate when the caller asks, but is when the caller does not and
// the forcing setting is on.
struct REPOP_GATE_CASE {
    const char* name;
    bool do_repopulate;
    std::vector<std::string> settings;
    bool asks_engine;
    bool result; // the engine finds no site: nothing is routed
};

void PrintTo(const REPOP_GATE_CASE& c, std::ostream* os) { *os << c.name; }

class RepopulationGate : public KorvaRetimerMerge, public ::testing::WithParamInterface<REPOP_GATE_CASE> {};

TEST_P(RepopulationGate, AsksTheEngineOnlyWhenItApplies)
{
    const REPOP_GATE_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, one_tepi);
    // The device answers that it has no pipeline-register sites.
    HOST::fault_inject_list("CUT_DEV_TEPI_UTIL::is_tepi_device");
    EXPECT_EQ(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(c.do_repopulate, env), c.result);
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::repopulate("}).size(), c.asks_engine ? 1u : 0u);
    EXPECT_EQ(posted_ids(), c.result ? std::vector<uint32_t>{} : std::vector<uint32_t>{18561});
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Depopulation Atom Netlist Modifications"})
                  .size(),
              1u);
}

const REPOP_GATE_CASE REPOP_GATE_CASES[] = {
    {"asked_on_a_device_without_sites", true, {}, false, true},
    {"not_asked_forced", false, {}, true, false},
    {"not_asked_not_forced", false, {"rtm_depopulate_force_repop_ea=off"}, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, RepopulationGate, ::testing::ValuesIn(REPOP_GATE_CASES),
                         [](const ::testing::TestParamInfo<REPOP_GATE_CASE>& i) { return std::string(i.param.name); });

// An engine that finds no site: the message, false, and what it returned
// still joins the design; no taint after a failure.
TEST_F(KorvaRetimerMerge, RepopulationFailurePostsAndStillInsertsTheAtoms)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    ASSERT_TRUE(trz.route());
    tdc_get_atom_netlist_taint_manager()->clear_tainted_atom_ids();
    tdc_get_atom_netlist_taint_manager()->indicate_tdc_reflects_atom_netlist_exactly();
    clear_records();
    HOST::fault_inject_list("RTM_UTILITY::repopulate");
    EXPECT_FALSE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    EXPECT_EQ(posted_ids(), std::vector<uint32_t>{18561});
    EXPECT_EQ(debug_texts_of("KORVA"), LINES{"Error: Repopulation failed to find locations for depop FF!"});
    const CDB_ATOM_NODE* r = T_ENV::atom("r");
    EXPECT_TRUE(r->is_placed());
    EXPECT_EQ(journal_with_prefixes({"FITCC_DESIGN::insert_atom"}),
              LINES{"FITCC_DESIGN::insert_atom(" + std::to_string(r->get_id()) + ", false, true)"});
    EXPECT_TRUE(tdc_get_atom_netlist_taint_manager()->tdc_reflects_atom_netlist_exactly());
}

struct TAINT_CASE {
    const char* name;
    std::vector<std::string> settings;
    bool global;
};

void PrintTo(const TAINT_CASE& c, std::ostream* os) { *os << c.name; }

class RepopulationTaint : public KorvaRetimerMerge, public ::testing::WithParamInterface<TAINT_CASE> {};

TEST_P(RepopulationTaint, TaintsTheNetlistOrEachPipelineRegister)
{
    const TAINT_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    ASSERT_TRUE(trz.route());
    clear_records();
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    const std::string id = std::to_string(T_ENV::atom("r")->get_id());
    EXPECT_EQ(journal_with_prefixes({"TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified"}),
              LINES{c.global ? std::string("TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified()")
                             : "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified(" + id + ")"});
}

const TAINT_CASE TAINT_CASES[] = {
    {"global", {}, true},
    {"per_register", {"korva_post_repop_global_taint=off"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RepopulationTaint, ::testing::ValuesIn(TAINT_CASES),
                         [](const ::testing::TestParamInfo<TAINT_CASE>& i) { return std::string(i.param.name); });

// ---- the restriction report ------------------------------------------------------------------

const RDB_TABLE_OBJECT* restriction_table(FITCC_ENV* env)
{
    RDB_REPORT* report = RDB_REPORT::find_report(env->get_cmp()->get_revision_name(),
                                                 RDB_REPORT_TYPE(RDB_REPORT_LABEL_FITTER, 0));
    const RDB_OBJECT* o = report ? report->get_current_folder()->find(RDB_PLEXA_REGISTER_RESTRICTIONS_TABLE) : nullptr;
    return o && o->get_type() == RDB_OBJECT_TYPE_TABLE ? static_cast<const RDB_TABLE_OBJECT*>(o) : nullptr;
}

struct REPORT_CASE {
    const char* name;
    std::vector<std::string> settings;
    const char* flips;
    bool table;
};

void PrintTo(const REPORT_CASE& c, std::ostream* os) { *os << c.name; }

class RestrictionReport : public KorvaRetimerMerge, public ::testing::WithParamInterface<REPORT_CASE> {};

TEST_P(RestrictionReport, FilesTheTableWhenAskedFor)
{
    const REPORT_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, one_tepi);
    HOST::fault_inject_list(c.flips);
    EXPECT_TRUE(KORVA_RETIMER::generate_plexa_reg_restriction_report(env));
    const RDB_TABLE_OBJECT* table = restriction_table(env);
    EXPECT_EQ(table != nullptr, c.table);
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::write_restriction_report"}),
              c.table ? LINES{"RTM_UTILITY::write_restriction_report(table, 1)"} : LINES{});
    if (table) {
        EXPECT_EQ(table->get_creator_module(), "FIT");
        EXPECT_EQ(table->get_num_rows(), 2u); // the engine's header and the one pipeline register
    }
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Generate_plexa_reg_restrictions_report"})
                  .size(),
              1u);
}

const REPORT_CASE REPORT_CASES[] = {
    {"enabled", {}, "", true},
    {"timing_off", {}, "FITCC_ENV::tdc_is_on", false},
    {"timing_off_forced", {"dump_retiming_capability_register_statistics=on"}, "FITCC_ENV::tdc_is_on", false},
    {"not_enabled", {}, "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled", false},
    {"second_test_enables",
     {"host_rfpar=on"},
     "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled",
     true},
    {"forced", {"dump_retiming_capability_register_statistics=on"}, "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestrictionReport, ::testing::ValuesIn(REPORT_CASES),
                         [](const ::testing::TestParamInfo<REPORT_CASE>& i) { return std::string(i.param.name); });

// The forcing setting keeps the value of the first call.
TEST_F(KorvaRetimerMerge, RestrictionReportForcingIsReadOnce)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    HOST::fault_inject_list("CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled");
    EXPECT_TRUE(KORVA_RETIMER::generate_plexa_reg_restriction_report(env));
    EXPECT_EQ(restriction_table(env), nullptr);
    set({"dump_retiming_capability_register_statistics=on"});
    EXPECT_TRUE(KORVA_RETIMER::generate_plexa_reg_restriction_report(env));
    EXPECT_EQ(restriction_table(env), nullptr);
}


// ---- the whole trip on a real design ---------------------------------------------------------

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Depopulate, place, route, repopulate, merge (picorv32: cic5 has no
// register the prefit depopulation takes): every register ends placed
// on a site of its own, the placement, routing and netlist stay legal and
// the design computes what it computed before.
TEST(KorvaRetimerMergeRealDesign, Picorv32MakesTheTripOnAGorselPart)
{
    SKIP_WITHOUT_DESIGNS();
    SHARED_DESIGN_ENV design("picorv32.json", dstr_get_dev_part_enum_by_string("GS1M"));
    if (!design.loaded()) GTEST_SKIP() << design.error();
    FITCC_ENV* env = design.env();
    CDB_ATOM_NETLIST& netlist = design.netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();
    ASSERT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    std::size_t waiting = 0;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        waiting += CUT_ATOM_UTIL::is_tepi_marked_reg(a) && !a->is_placed();
    ASSERT_GT(waiting, 0u);
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    ASSERT_TRUE(trz.route());
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    KORVA_RETIMER::retimer_merge_tepis(env);

    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    std::set<uint32_t> sites;
    std::size_t tepis = 0;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_ff()) continue;
        EXPECT_TRUE(a->is_placed()) << a->get_string_hpath();
        if (!CUT_ATOM_UTIL::is_tepi_marked_reg(a)) continue;
        ++tepis;
        EXPECT_TRUE(sites.insert(a->get_location_index()).second) << "shared site: " << a->get_string_hpath();
        EXPECT_TRUE(VELL_RECOMPILE_OP::is_routing_resource_containing_tepis(a->get_location_index()));
    }
    EXPECT_LE(tepis, waiting);
    EXPECT_GT(tepis, 0u);
    EXPECT_EQ(joined(HOST::check_placement(netlist, die)), "");
    EXPECT_EQ(joined(HOST::check_routing(netlist, *env->get_chip_db_entry()->get_routing(), die)), "");
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 200));
}

} // namespace
