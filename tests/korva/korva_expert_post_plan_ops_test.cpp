// The post-plan sequence read from the host journal: its steps in order,
// where a failing step stops it (netlist preparation ends, the Verilog
// dump and the timing-netlist decision still run), the fast-recompile
// shortcut, the family and setting gates; and on small real netlists the
// LCELL_AS_VIO marking, the user's logic duplication and the Verilog dump.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_types.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_enums.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "h/korva_main.h"
#include "h/korva_expert_post_plan_ops.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "vlgo_netlist_writer.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// The host calls that mark the steps of the sequence.
const LINES STEP_CALLS = {
    "FITCC_PR_POF_UTILITY::process_prpof_id",
    "FITCC_YHD_WIRELUT::insert_wireluts",
    "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design",
    "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design",
    "FITCC_YHD_WIRELUT::constrain_wireluts",
    "PCC_PERIPH_FLOW::pre_regpack",
    "FRAMS::perform_lutram_conversion",
    "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design",
    "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design",
    "FITCC_USER_ATOM_DUP::work",
    "DBCM_BUNDLE_SINGLETON::get_bundle",
    "VLGO_NETLIST_WRITER::write",
    "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled",
    "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled",
    "CIO::translate_current_strengths",
    "FITCC_ENV::write_out_tdb_netlist",
    "FITCC_ENV::run_u2b2_prefit",
    "U2B2_CONFIG_CREATOR_MODULE::set_atom_locations",
};

// The profile bins of the steps that make no host call of their own yet.
const LINES STEP_BINS = {"Force Depopulate Netlist (early)", "Generate_plexa_reg_restrictions_report",
                         "P2C Depopulation"};

// The call names (text before '(') of the journal lines of STEP_CALLS, and
// "bin NAME" for the bins of STEP_BINS, in order.
LINES step_journal()
{
    LINES out;
    for (const std::string& line : HOST::journal_lines()) {
        const std::string call = line.substr(0, line.find('('));
        if (call == "GEN_PROFILE_BINS::open_with_tag") {
            const size_t a = line.find(", ") + 2;
            const std::string bin = line.substr(a, line.find(", ", a) - a);
            if (has_line(STEP_BINS, bin)) out.push_back("bin " + bin);
        } else if (has_line(STEP_CALLS, call)) {
            out.push_back(call);
        }
    }
    return out;
}

class KorvaPostPlan : public KORVA_TEST::EXPERT_TEST {
protected:
    // A fresh environment and expert on the small part of a family.
    void make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design,
              std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        make_expert(family, build, std::move(assignments), false);
    }

    // The expert of the fixture's compile on another environment.
    void start_expert(FITCC_ENV* env)
    {
        KORVA_EXPERT::create(m_env->cmp(), env);
        KORVA_TEST::clear_records();
    }
};

// ---------------------------------------------------------------------------
// The sequence, and each step failing in turn.

// Every step of a gorsel compile, with the Verilog dump and the post-plan
// timing-netlist write switched on.
const LINES FULL_SEQUENCE = {
    "FITCC_YHD_WIRELUT::insert_wireluts",
    "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design",
    "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design",
    "FITCC_YHD_WIRELUT::constrain_wireluts",
    "PCC_PERIPH_FLOW::pre_regpack",
    "FRAMS::perform_lutram_conversion",
    "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design",
    "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design",
    "bin Force Depopulate Netlist (early)",
    "FITCC_USER_ATOM_DUP::work",
    "bin Generate_plexa_reg_restrictions_report",
    "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled", // the report's enabling test
    "bin P2C Depopulation",
    "DBCM_BUNDLE_SINGLETON::get_bundle",
    "FITCC_ENV::run_u2b2_prefit", // periphery-core placement: the chip has no U2B2 data yet
    "VLGO_NETLIST_WRITER::write",
    "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled",
    "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled",
    "CIO::translate_current_strengths",
    "FITCC_ENV::write_out_tdb_netlist",
    "FITCC_ENV::run_u2b2_prefit", // the timing utility does not match the netlist
};

// The sequence up to and including `last`.
LINES through(const std::string& last)
{
    LINES out;
    for (const std::string& s : FULL_SEQUENCE) {
        out.push_back(s);
        if (s == last) break;
    }
    return out;
}

// The sequence up to and including `last`, then what runs after a failure.
LINES failed_at(const std::string& last) { return through(last) + LINES{"VLGO_NETLIST_WRITER::write"}; }

struct SEQUENCE_CASE {
    const char* label;
    const char* injected; // "" for none
    LINES expected;
    bool result;
};

void PrintTo(const SEQUENCE_CASE& c, std::ostream* os) { *os << c.label; }

const std::vector<SEQUENCE_CASE>& sequence_cases()
{
    static const std::vector<SEQUENCE_CASE> cases = {
        {"AllSucceed", "", FULL_SEQUENCE, true},
        {"InsertWireluts", "FITCC_YHD_WIRELUT::insert_wireluts", failed_at("FITCC_YHD_WIRELUT::insert_wireluts"),
         false},
        {"DanglingOutputs", "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design",
         failed_at("FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design"), false},
        {"DanglingInputs", "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design",
         failed_at("FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design"), false},
        {"ConstrainWireluts", "FITCC_YHD_WIRELUT::constrain_wireluts",
         failed_at("FITCC_YHD_WIRELUT::constrain_wireluts"), false},
        {"RegisterPacking", "PCC_PERIPH_FLOW::pre_regpack", failed_at("PCC_PERIPH_FLOW::pre_regpack"), false},
        {"LutramConversion", "FRAMS::perform_lutram_conversion", failed_at("FRAMS::perform_lutram_conversion"),
         false},
        {"TepiLutramParent", "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design",
         failed_at("FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design"), false},
        {"TepiLutramChild", "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design",
         failed_at("FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design"), false},
        {"UserLogicDuplication", "FITCC_USER_ATOM_DUP::work", failed_at("FITCC_USER_ATOM_DUP::work"), false},
        // Early retiming still asks its gate only when the status is good;
        // the strengths step is the last of the preparation.
        {"CurrentStrengths", "CIO::translate_current_strengths",
         through("CIO::translate_current_strengths"), false},
        {"TimingNetlistWrite", "FITCC_ENV::write_out_tdb_netlist",
         through("FITCC_ENV::write_out_tdb_netlist"), false},
        // The periphery-core placement ignores its own U2B2 run's result;
        // the final one decides.
        {"U2B2Prefit", "FITCC_ENV::run_u2b2_prefit", FULL_SEQUENCE, false},
    };
    return cases;
}

class KorvaPostPlanSequence : public KorvaPostPlan, public ::testing::WithParamInterface<SEQUENCE_CASE> {};

TEST_P(KorvaPostPlanSequence, StopsWhereTheFailingStepIs)
{
    const SEQUENCE_CASE& c = GetParam();
    make(DEV_FAMILY_GORSEL);
    cfg_set_on("korva_dump_vo_netlist");
    cfg_set_on("yhd_write_out_tdb_netlist_after_plan");
    cfg_set_off("skip_early_depop");
    if (*c.injected) HOST::fault_inject(c.injected);

    EXPECT_EQ(korva_post_plan_ops(true), c.result);
    EXPECT_EQ(step_journal(), c.expected);

    // The skip line always names the settings, also when a step failed.
    const bool skipped = has_line(debug_texts(), "Skipping post-plan TDB netlist write because pti_use_dem=1 or "
                                                 "yhd_write_out_tdb_netlist_after_plan=1");
    const bool wrote = has_line(c.expected, "FITCC_ENV::write_out_tdb_netlist");
    EXPECT_EQ(skipped, !wrote);
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

INSTANTIATE_TEST_SUITE_P(Steps, KorvaPostPlanSequence, ::testing::ValuesIn(sequence_cases()),
                         [](const ::testing::TestParamInfo<SEQUENCE_CASE>& i) { return std::string(i.param.label); });

// A register assigned for depopulation whose clock is not global: forced
// depopulation refuses, and the stage ends there on its failure path.
TEST_F(KorvaPostPlan, RefusedForcedDepopulationEndsThePreparation)
{
    make(DEV_FAMILY_GORSEL, T_ENV::small_design, {{"r", "PLEXA_REGISTER_DEPOPULATION", "421"}});
    cfg_set_on("korva_dump_vo_netlist");
    cfg_set_on("yhd_write_out_tdb_netlist_after_plan");
    EXPECT_FALSE(korva_post_plan_ops(true));
    EXPECT_EQ(step_journal(), failed_at("bin Force Depopulate Netlist (early)"));
    EXPECT_EQ(posted_ids(), std::vector<uint32_t>{19306});
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// A register forced into both periphery transfers: the dedicated
// depopulation refuses it, and the preparation ends on its failure path
// before the periphery-core placement.
TEST_F(KorvaPostPlan, ContradictoryTransferAssignmentsEndThePreparation)
{
    make(DEV_FAMILY_GORSEL, T_ENV::small_design,
         {{"r", "FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER", "2"},
          {"r", "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER", "2"}});
    cfg_set_on("korva_dump_vo_netlist");
    cfg_set_on("yhd_write_out_tdb_netlist_after_plan");
    EXPECT_FALSE(korva_post_plan_ops(true));
    EXPECT_EQ(step_journal(), failed_at("bin P2C Depopulation"));
    EXPECT_EQ(posted_ids(), std::vector<uint32_t>{20777});
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

TEST_F(KorvaPostPlan, MissingChipModelIsAnInternalError)
{
    make(DEV_FAMILY_GORSEL);
    HOST::fault_inject("DBCM_BUNDLE_SINGLETON::get_bundle");
    try {
        korva_post_plan_ops(false);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "DBCM chip must be loaded before running p2c flow");
        EXPECT_EQ(e.tag, "KORVA");
    }
}

// ---------------------------------------------------------------------------
// The fast-recompile shortcut: only the depopulation, the timing netlist and
// the U2B2 decision run.

struct SHORTCUT_CASE {
    const char* label;
    bool timing_matches;
    LINES expected;
};

void PrintTo(const SHORTCUT_CASE& c, std::ostream* os) { *os << c.label; }

class KorvaPostPlanShortcut : public KorvaPostPlan, public ::testing::WithParamInterface<SHORTCUT_CASE> {};

TEST_P(KorvaPostPlanShortcut, SkipsThePreparation)
{
    const SHORTCUT_CASE& c = GetParam();
    make(DEV_FAMILY_VINTREL); // the timing netlist is written by default here
    cfg_set_on("korva_dump_vo_netlist");
    if (c.timing_matches) {
        ASSERT_NE(m_env->env()->get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, nullptr,
                                                                        false, false),
                  nullptr);
    }
    HOST::journal_clear();
    HOST::fault_inject("FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter");

    EXPECT_TRUE(korva_post_plan_ops(true));
    EXPECT_EQ(step_journal(), c.expected);
    const LINES debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "Skip post-plan ops because VR says all partitions are preserved!"));
    EXPECT_TRUE(has_line(debug, "Running LUTRAM depop in VR in case lutram atoms are changed."));
}

INSTANTIATE_TEST_SUITE_P(
    Timing, KorvaPostPlanShortcut,
    ::testing::Values(
        // The recompile keeps the previous U2B2 model: the prefit only sets locations.
        SHORTCUT_CASE{"Stale", false,
                      {"bin Force Depopulate Netlist (early)", "FITCC_ENV::write_out_tdb_netlist",
                       "U2B2_CONFIG_CREATOR_MODULE::set_atom_locations"}},
        SHORTCUT_CASE{"Exact", true, {"bin Force Depopulate Netlist (early)", "FITCC_ENV::write_out_tdb_netlist"}}),
    [](const ::testing::TestParamInfo<SHORTCUT_CASE>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------------------
// Family and setting gates.

struct GATE_CASE {
    const char* label;
    DEV_FAMILY_ENUM family;
    LINES settings; // "name=value"
    bool prpof;
    bool tepi_lutram_wireluts;
    bool tdb_write;
};

void PrintTo(const GATE_CASE& c, std::ostream* os) { *os << c.label; }

class KorvaPostPlanGates : public KorvaPostPlan, public ::testing::WithParamInterface<GATE_CASE> {};

TEST_P(KorvaPostPlanGates, RunTheStepsTheFamilyAndSettingsAskFor)
{
    const GATE_CASE& c = GetParam();
    make(c.family);
    for (const std::string& s : c.settings) ASSERT_TRUE(HOST::cfg_set_from_text(s, nullptr)) << s;

    // Forced, so the write is decided by the family and settings alone.
    EXPECT_TRUE(korva_post_plan_ops(true));
    const LINES steps = step_journal();
    EXPECT_EQ(has_line(steps, "FITCC_PR_POF_UTILITY::process_prpof_id"), c.prpof);
    EXPECT_EQ(has_line(steps, "FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design"),
              c.tepi_lutram_wireluts);
    EXPECT_EQ(has_line(steps, "FITCC_ENV::write_out_tdb_netlist"), c.tdb_write);
    EXPECT_EQ(std::filesystem::exists(HOST::tdb_manager().get_tdb_netlist_file_path()), c.tdb_write);
}

INSTANTIATE_TEST_SUITE_P(
    Families, KorvaPostPlanGates,
    ::testing::Values(
        GATE_CASE{"VintrelII", DEV_FAMILY_VINTREL_II, {}, true, false, true},
        GATE_CASE{"VintrelIINoPrPof", DEV_FAMILY_VINTREL_II, {"korva_process_prpof_id=off"}, false, false, true},
        GATE_CASE{"Vintrel", DEV_FAMILY_VINTREL, {}, false, false, true},
        GATE_CASE{"Selvanecrest", DEV_FAMILY_SELVANECREST, {}, false, false, false},
        GATE_CASE{"Gorsel", DEV_FAMILY_GORSEL, {}, false, true, false},
        GATE_CASE{"GorselNoTepiLutram", DEV_FAMILY_GORSEL,
                  {"yhd_insert_wirelut_for_ports_connected_to_tepi_lutram=off"}, false, false, false},
        GATE_CASE{"GorselWithoutDem", DEV_FAMILY_GORSEL, {"pti_use_dem=off"}, false, true, true},
        GATE_CASE{"VintrelWriteOff", DEV_FAMILY_VINTREL, {"yhd_write_out_tdb_netlist_after_plan=off"}, false, false,
                  false}),
    [](const ::testing::TestParamInfo<GATE_CASE>& i) { return std::string(i.param.label); });

TEST_F(KorvaPostPlan, WithoutEarlyRetimingNeitherDumpNorRetimingRuns)
{
    make(DEV_FAMILY_GORSEL);
    cfg_set_off("early_retiming_in_plan");
    cfg_set_on("korva_dump_vo_netlist");
    cfg_set_off("skip_early_depop");

    EXPECT_TRUE(korva_post_plan_ops(false));
    const LINES steps = step_journal();
    EXPECT_FALSE(has_line(steps, "VLGO_NETLIST_WRITER::write"));
    EXPECT_FALSE(has_line(steps, "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled"));
    // Only the restriction report's enabling test asks; the prefit
    // depopulation does not.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled"), 1);
    EXPECT_TRUE(has_line(steps, "CIO::translate_current_strengths"));
}

// ---------------------------------------------------------------------------
// The stand-alone wire-LUT helpers.

TEST_F(KorvaPostPlan, WireLutHelpersRunTheirStepsAlone)
{
    make(DEV_FAMILY_GORSEL);
    EXPECT_TRUE(korva_insert_wireluts());
    EXPECT_EQ(step_journal(),
              (LINES{"FITCC_YHD_WIRELUT::insert_wireluts",
                     "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design",
                     "FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design"}));

    HOST::journal_clear();
    HOST::fault_inject("FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design");
    EXPECT_FALSE(korva_insert_tepi_lutram_wireluts());
    EXPECT_EQ(step_journal(), (LINES{"FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design"}));

    make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(korva_insert_tepi_lutram_wireluts());
    EXPECT_TRUE(step_journal().empty());
}

// ---------------------------------------------------------------------------
// Expert methods.

struct PORT_TRANSLATION_CASE {
    DEV_FAMILY_ENUM family;
    bool translated;
};

void PrintTo(const PORT_TRANSLATION_CASE& c, std::ostream* os) { *os << "family " << c.family; }

class KorvaPortTranslation : public KorvaPostPlan, public ::testing::WithParamInterface<PORT_TRANSLATION_CASE> {};

TEST_P(KorvaPortTranslation, RunsOnlyOnItsFamilies)
{
    make(GetParam().family);
    EXPECT_TRUE(KORVA_EXPERT::get()->perform_port_translation_wrapper());
    // The translation manager asks for the chip model as it starts.
    EXPECT_EQ(!HOST::journal_filtered({"DBCM_BUNDLE_SINGLETON::get_bundle"}).empty(), GetParam().translated);

    HOST::journal_clear();
    cfg_set_off("korva_perform_port_translation");
    EXPECT_TRUE(KORVA_EXPERT::get()->perform_port_translation_wrapper());
    EXPECT_TRUE(HOST::journal_filtered({"DBCM_BUNDLE_SINGLETON::get_bundle"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Families, KorvaPortTranslation,
                         ::testing::Values(PORT_TRANSLATION_CASE{DEV_FAMILY_VINTREL, true},
                                           PORT_TRANSLATION_CASE{DEV_FAMILY_SELVANECREST, true},
                                           PORT_TRANSLATION_CASE{DEV_FAMILY_VINTREL_II, true},
                                           PORT_TRANSLATION_CASE{DEV_FAMILY_GORSEL, false}));

TEST_F(KorvaPostPlan, PeripheryCorePlacementGates)
{
    make(DEV_FAMILY_GORSEL);
    // Switched off, or skipped by the recompile: nothing is asked.
    cfg_set_off("korva_perform_p2c_c2p_auto");
    EXPECT_TRUE(KORVA_EXPERT::get()->perform_p2c());
    EXPECT_TRUE(HOST::journal_filtered({"DBCM_BUNDLE_SINGLETON::get_bundle"}).empty());
    cfg_set_on("korva_perform_p2c_c2p_auto");
    HOST::fault_inject("FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter");
    EXPECT_TRUE(KORVA_EXPERT::get()->perform_p2c());
    EXPECT_TRUE(HOST::journal_filtered({"DBCM_BUNDLE_SINGLETON::get_bundle"}).empty());
    HOST::fault_clear();

    // The chip has no U2B2 data: the prefit runs first, and its failure
    // does not stop the placement.
    HOST::fault_inject("FITCC_ENV::run_u2b2_prefit");
    EXPECT_TRUE(KORVA_EXPERT::get()->perform_p2c());
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::run_u2b2_prefit"}), (LINES{"FITCC_ENV::run_u2b2_prefit(false)"}));
    EXPECT_TRUE(has_line(debug_texts(), "running u2b2 for p2c"));
}

// ---------------------------------------------------------------------------
// LCELL_AS_VIO on a small netlist.

// Cells with the assignment: "in_only" has fanin and no fanout, "out_only"
// fanout and no fanin, "both" and "neither" have both or neither side;
// "plain" has no assignment, and the register "reg" is no combinational cell.
void vio_design(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    b.lut("in_only", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* out_only = b.lut("out_only", CDB_LUTMASK(~uint64_t(0)));
    CDB_ATOM_LCELL_COMB* both = b.lut("both", CDB_LUTMASK::buffer(), {b.out(a)});
    b.lut("neither", CDB_LUTMASK(0));
    CDB_ATOM_LCELL_COMB* plain = b.lut("plain", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_FF* reg = b.reg("reg", b.out(both), b.out(clk));
    // A carry-chain cell with only its input side connected: one dangling
    // side, but its kind may not carry the virtual-IO bit.
    CDB_ATOM_NODE* arith = b.atom("lcell_comb_arith", "arith");
    HOST::NETLIST_BUILDER::connect(b.out(a), HOST::NETLIST_BUILDER::in(arith, DB_IPORT_DATAA));
    b.output("q1", b.out(out_only));
    b.output("q2", b.out(reg));
    b.output("q3", b.out(plain));
}

TEST_F(KorvaPostPlan, LcellAsVioMarksCellsWithOneDanglingSide)
{
    std::vector<HOST::DESIGN_ASSIGNMENT> vio;
    for (const char* n : {"in_only", "out_only", "both", "neither", "reg", "arith"})
        vio.push_back({n, "LCELL_AS_VIO", "ON"});
    make(DEV_FAMILY_VINTREL, vio_design, vio);

    EXPECT_TRUE(korva_post_plan_ops(false));

    struct EXPECTED {
        const char* name;
        bool vio;
        uint32_t flags;
    };
    const EXPECTED expected[] = {{"in_only", true, 8u}, {"out_only", true, 4u}, {"both", false, 0u},
                                 {"neither", false, 0u}, {"plain", false, 0u}, {"reg", false, 0u},
                                 {"arith", false, 0u}};
    for (const EXPECTED& e : expected) {
        CDB_ATOM_NODE* atom = T_ENV::atom(e.name);
        ASSERT_NE(atom, nullptr) << e.name;
        EXPECT_EQ(atom->test_bit(CDB_BIT_VIRTUAL_IO), e.vio) << e.name;
        EXPECT_EQ(atom->get_instance_name()->flags() & 12u, e.flags) << e.name;
    }
    const LINES debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "LCELL both must have only one dangling side."));
    EXPECT_TRUE(has_line(debug, "LCELL neither must have only one dangling side."));
    EXPECT_TRUE(has_line(debug, "Assignment LCELL_AS_VIO ignored for node arith"));
    EXPECT_TRUE(has_line(debug, "Modified 2 LCELL(s) to have VIO flag"));
    const auto dangling = [](const std::string& l) {
        return l.find("must have only one dangling side") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(debug.begin(), debug.end(), dangling), 2);
}

// ---------------------------------------------------------------------------
// User logic duplication through the expert.

// A register "r" driving three cells.
void fanout_design(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* r = b.reg("r", b.out(a), b.out(clk));
    for (const char* n : {"l0", "l1", "l2"})
        b.output(std::string("q_") + n, b.out(b.lut(n, CDB_LUTMASK::buffer(), {b.out(r)})));
}

TEST_F(KorvaPostPlan, UserLogicDuplicationSplitsTheFanoutOfAssignedAtoms)
{
    make(DEV_FAMILY_VINTREL, fanout_design, {{"r", "DUPLICATE_LOGIC", "ON"}});
    ASSERT_NE(m_env->env()->get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, nullptr, false,
                                                                    false),
              nullptr);
    const size_t atoms_before = m_env->env()->get_atom_netlist()->size();

    EXPECT_TRUE(KORVA_EXPERT::get()->perform_user_logic_duplication());

    CDB_ATOM_NODE* r = T_ENV::atom("r");
    CDB_ATOM_NODE* copy = T_ENV::atom("r~DUP");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m_env->env()->get_atom_netlist()->size(), atoms_before + 1);
    // Every cell is still driven by the register or its copy, and the copy
    // reads the same inputs.
    uint32_t by_r = 0, by_copy = 0;
    for (const char* n : {"l0", "l1", "l2"}) {
        const CDB_ATOM_OTERM* src = T_ENV::atom(n)->get_input_term_by_type(DB_IPORT_DATAA)->get_source();
        ASSERT_NE(src, nullptr) << n;
        by_r += src->get_my_node() == r;
        by_copy += src->get_my_node() == copy;
    }
    EXPECT_EQ(by_r, 2u);
    EXPECT_EQ(by_copy, 1u);
    EXPECT_EQ(copy->get_input_term_by_type(DB_IPORT_D)->get_source(),
              r->get_input_term_by_type(DB_IPORT_D)->get_source());
    EXPECT_EQ(HOST::journal_filtered({"FITCC_USER_ATOM_DUP::work"}), (LINES{"FITCC_USER_ATOM_DUP::work(1)"}));
    EXPECT_FALSE(m_env->env()->tdc_utility_reflects_atom_netlist_exactly());
}

TEST_F(KorvaPostPlan, UserLogicDuplicationWithoutAssignmentsChangesNothing)
{
    make(DEV_FAMILY_VINTREL, fanout_design);
    const uint64_t cookie = m_env->env()->get_atom_netlist()->get_cookie();
    EXPECT_TRUE(KORVA_EXPERT::get()->perform_user_logic_duplication());
    EXPECT_EQ(m_env->env()->get_atom_netlist()->get_cookie(), cookie);
    EXPECT_EQ(HOST::journal_filtered({"FITCC_USER_ATOM_DUP::work"}), (LINES{"FITCC_USER_ATOM_DUP::work(0)"}));
}

// ---------------------------------------------------------------------------
// The Verilog dump.

TEST_F(KorvaPostPlan, VerilogDumpDescribesTheNetlistInTheOutputFolder)
{
    make(DEV_FAMILY_VINTREL);
    cfg_set_on("korva_dump_vo_netlist");
    EXPECT_TRUE(korva_post_plan_ops(false));

    const std::string path = VLGO_NETLIST_WRITER::file_path(gen_get_project_output_directory(), "fitcc_test");
    const std::string text = read_text(path);
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_NE(text.find("module \\fitcc_test ("), std::string::npos) << text;
    EXPECT_NE(text.find("input \\a ;"), std::string::npos) << text;
    EXPECT_NE(text.find("output \\q ;"), std::string::npos) << text;
    // The LUT reads a's buffer and feeds the register, which drives q.
    for (const char* piece : {"lcell_comb #(.lut_mask(64'haaaaaaaaaaaaaaaa)) \\l (", ".dataa(\\a~ibuf )",
                              "ff \\r (", ".d(\\l )", ".q(\\r )", "assign \\q  = \\q~obuf ;", "endmodule\n"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // One declaration per net: the output port is no wire of its own.
    EXPECT_EQ(text.find("wire \\q ;"), std::string::npos) << text;
}

TEST_F(KorvaPostPlan, VerilogDumpOfAnEscapingDesignNameStaysInTheOutputFolder)
{
    m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_VINTREL), T_ENV::small_design,
                                    std::vector<HOST::DESIGN_ASSIGNMENT>{}, false);
    HOST::current_design()->name = "../../escape";
    HOST::yhd_reset();
    FITCC_ENV env(m_env->cmp(), 0, fsac_device_factory_fn);
    start_expert(&env);
    cfg_set_on("korva_dump_vo_netlist");
    korva_post_plan_ops(false);
    KORVA_EXPERT::destroy();

    const std::filesystem::path out(gen_get_project_output_directory());
    ASSERT_TRUE(std::filesystem::is_directory(out));
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(out))
        if (e.path().extension() == ".vo") written.push_back(e.path().filename().string());
    EXPECT_EQ(written, (LINES{".._.._escape.vo"}));
    EXPECT_FALSE(std::filesystem::exists(out.parent_path().parent_path() / "escape.vo"));
}

} // namespace
