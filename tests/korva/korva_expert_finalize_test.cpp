// The finalize stage on a small placed and routed design: the order of its
// host calls and timing-utility requests per device and settings, the
// choice of hold repair, fault injection per failing step, and the timing
// summary panels written into the report.
#include <gtest/gtest.h>

#include <tcl.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "app/orvane_run_support.h"
#include "cdb_chip_db_entry.h"
#include "cfg/cfg_host.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc/fitcc_vell_recompile_host.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fitcc_unload.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "route/routing_check.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_manager.h"
#include "trz_facade.h"
#include "yhd_design_sys.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// The result the logic-analyser ECO command leaves; the command itself
// lives in another library, reached only through the interpreter.
std::string g_eco_result = "1";

// Journals its first argument and hands back whatever g_eco_result holds at the time of the call.
// The return code is TCL_OK whatever that text is, so a case makes the ECO fail through the result
// text alone; an error of the interpreter itself is a separate case, set up in
// BrokenInvariantsAreInternalErrors.
int eco_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    // objc counts the command word too, so the first real argument is objv[1] and exists only from
    // objc 2 upwards. For "eco vistrel_fitter_flow" the journal gets "vistrel_fitter_flow".
    HOST::journal("eco", objc > 1 ? Tcl_GetString(objv[1]) : "");
    // A length of -1 makes Tcl measure the text up to its terminating null.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(g_eco_result.c_str(), -1));
    return TCL_OK;
}

// Init function of the package "eco_advanced": loading the package in an interpreter is what
// creates the "eco" command there. The registration belongs to SetUp, which makes a new
// interpreter for each test.
int eco_package_init(Tcl_Interp* interp)
{
    // No client data and no delete callback: the command keeps no state of its own and reads
    // g_eco_result when called, so a case can still change the result after the package has been
    // registered.
    Tcl_CreateObjCommand(interp, "eco", &eco_cmd, nullptr, nullptr);
    return TCL_OK;
}

// A placed and routed small design with the engine, the netlist-reuse
// utility and the flow expert (made after the settings, which it reads).
class STAGE {
public:
    // Builds everything finalize() needs, in order of dependence: the environment with its
    // netlist, the router facade, the reuse utility, a placed and routed design, and last the
    // expert. Settings must be in force before the constructor runs; faults meant for finalize()
    // alone have to be injected after it.
    explicit STAGE(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design,
                   std::vector<std::string> blackboxed = {})
        : m_t(T_ENV::small_part(family), build, {}, true, "fitcc_test", std::move(blackboxed))
    {
        // The facade is a raw allocation that the destructor deletes. It has to be installed
        // before the lookup two lines down, which fetches the same object back.
        FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
        // The environment receives a plain pointer to the member m_reuse, so the pointer must be
        // withdrawn before that member is destroyed.
        HOST::install_netlist_reuse_utility(m_t.env(), &m_reuse);
        TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade();
        // A failed placement short-circuits the routing. A constructor cannot use the ASSERT
        // macros, which return from the function, so the failure is only recorded and construction
        // carries on.
        if (!trz->place() || !trz->route()) ADD_FAILURE() << "the design did not place and route";
        m_expert = KORVA_EXPERT::create(m_t.cmp(), m_t.env());
    }
    // Undoes the constructor by hand for the objects reached through static functions. The expert
    // goes first, since it was created from the project and environment of m_t; the members are
    // destroyed only after this body, so m_t is still alive throughout.
    ~STAGE()
    {
        KORVA_EXPERT::destroy();
        // Leaves the environment without a utility before m_reuse is destroyed, so no pointer to a
        // dead member remains.
        HOST::install_netlist_reuse_utility(nullptr, nullptr);
        // Delete first, clear second: once the pointer is cleared, the getter could no longer
        // deliver the object to delete.
        delete FMAIN_ENV::get_trz_facade();
        FMAIN_ENV::clear_trz_facade();
        // The manager is reached through a static getter and is no member of the stage, so it
        // needs its own reset between one stage and the next.
        TDB_MANAGER::get().reset();
    }
    KORVA_EXPERT* x() const { return m_expert; }
    FITCC_ENV* env() const { return m_t.env(); }
    CMP_FACADE* cmp() const { return m_t.cmp(); }
    // The very object the environment points to: what a test sets here after construction is what
    // finalize() finds.
    FITCC_INCREMENTAL_UTILITY& reuse() { return m_reuse; }
    // True when the checker returns an empty result for the current routing. It checks against the
    // die of the current device, so it is to be called while the stage that chose the device is
    // alive.
    bool routed_legally() const
    {
        const CDB_CHIP_DB_ENTRY* e = env()->get_chip_db_entry();
        return HOST::check_routing(*env()->get_atom_netlist(), *e->get_routing(),
                                   *DMGR_UTILITY::get_current_device()->get_die_info())
            .empty();
    }

private:
    // Declared first and so destroyed last: the environment outlives the reuse utility that it was
    // given a pointer to.
    T_ENV m_t;
    FITCC_INCREMENTAL_UTILITY m_reuse;
    // Not owned through this pointer: KORVA_EXPERT::create() makes the object and the static
    // destroy() ends it.
    KORVA_EXPERT* m_expert = nullptr;
};

// Two registers on one clock with a LUT between them: a setup and a hold
// check for the summaries.
void two_register_design(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    // The only clock of the design. That is why the summary test expects one entry in the
    // worst-slack map and two rows in each filled table, the heading and this clock.
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* r1 = b.reg("r1", b.out(a), b.out(clk));
    // The buffer keeps logic on the way from r1 to r2, the one path that starts and ends at a
    // register. Its setup slack is what the Fmax figure is derived from.
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(r1)});
    CDB_ATOM_FF* r2 = b.reg("r2", b.out(l), b.out(clk));
    b.output("q", b.out(r2));
}

// The small design with a partition preserved from an earlier fit: the
// register drives the box "sub", whose one LUT drives the output.
void design_with_preserved_partition(HOST::NETLIST_BUILDER& b)
{
    // Serves two cases of the sequence test. Built as it stands, "sub" is a read-only partition;
    // with "sub" also named in the stage's blackboxed list, the same netlist gives the black-boxed
    // partition.
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(clk));
    CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {"o"});
    b.connect(b.out(r), HOST::NETLIST_BUILDER::box_in(sub, "i"));
    // A second builder that works inside the box: atoms made through it land in the child netlist
    // of "sub", while b goes on building the parent.
    HOST::NETLIST_BUILDER in = b.child(sub);
    // Reads from the inside out: box input i feeds LUT x, and the output of x drives box output o.
    // The signal thus passes through the partition, from register r to the output q.
    in.connect(in.out(in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
    b.output("q", HOST::NETLIST_BUILDER::box_out(sub, "o"));
    // Locks the child netlist, which is what makes the partition a preserved one. It comes last,
    // when the contents are complete.
    sub->get_child_netlist()->set_modifiable(false);
}

// The lines of a text.
LINES split_lines(const std::string& text)
{
    // std::getline drops the line ends and yields no extra line for a final one: "a\nb\n" gives
    // the two lines a and b, and a text without characters gives none.
    LINES out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Timing-utility requests by their shapes.
std::string req(const std::string& args) { return "FITCC_ENV::get_tdc_utility_or_create_if_necessary(" + args + ")"; }
// The request constants hold the full call text, arguments included, so a different argument at a
// call in the stage shows up as a mismatch in the journal. The strings are initialised from top to
// bottom, which lets the later lists be built from the earlier constants.
const std::string T1 = req("0, 2, 5, false, false, false, false, null, false, false");
const std::string T2 = req("0, 3, 5, false, false, false, false, null, false, false");
const std::string T3 = req("2, 3, 5, false, false, true, true, null, false, false");
const std::string T4 = req("0, 3, 5, false, false, true, true, null, false, false");
// T2 and T5_T8 have the same text, and so do T4 and T9. The journal cannot tell such a pair apart
// by the line itself; the place in the sequence shows which request was made.
const std::string T5_T8 = req("0, 3, 5, false, false, false, false, null, false, false");
const std::string T9 = req("0, 3, 5, false, false, true, true, null, false, false");
const std::string NOTIFY = "CMP_FACADE::set_timing_netlist_rebuilt(true)";
const std::string TAP_ECO = "ktcl_tcl_eval(load_package eco_advanced; eco vistrel_fitter_flow, false)";
const std::string DONE = "FITCC_ENV::report_fitter_status(100, 2)";
const std::string U2B2 = "FITCC_ENV::run_u2b2(*)";
const std::string UNLOAD = "TRZ_FACADE::unload()";
// The full contents of the partition "sub" back in place (its reduced
// contents share the full netlist, so nothing moves in the hierarchy).
const LINES RESTORE = {"YHD_PARTITION::set_active_state(sub, default)", "FITCC_DESIGN::load_basic_atom_information()"};
// The end_flow line belongs to the list even when the call inside fails: the row with a failed
// finalize step expects the same three lines as the row where it succeeds.
const LINES ROUTER_FINALIZE = {"TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::finalize()", "TRZ_FACADE::end_flow(32)"};
const LINES ROUTER_ROUTE = {"TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::route()", "TRZ_FACADE::end_flow(32)"};
// The same three lines as ROUTER_ROUTE, set between the unloading and the reloading of the device
// data. The row with a failed route expects the list whole, so the device data has to come back on
// failure too.
const LINES ROUTE_FIXUP = {"FITCC_UNLOAD::unload_device_data(2)", "sta_mark_sccs_as_potentially_stale()",
                           "TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::route()", "TRZ_FACADE::end_flow(32)",
                           "FITCC_UNLOAD::reload_device_data(2)"};

// The calls the stage makes itself (the operations of other stages that it
// calls add their own lines between them).
const LINES k_calls = {
    "FITCC_ENV::run_u2b2",
    "FITCC_ENV::get_tdc_utility_or_create_if_necessary",
    "YHD_PARTITION::set_active_state",
    "YHD_DESIGN::link_partitions_to_boxes",
    "FITCC_DESIGN::load_basic_atom_information",
    "CMP_FACADE::set_timing_netlist_rebuilt",
    "ktcl_tcl_eval",
    "TRZ_FACADE::begin_flow",
    "TRZ_FACADE::route",
    "TRZ_FACADE::finalize",
    "TRZ_FACADE::end_flow",
    "TRZ_FACADE::unload",
    "FITCC_UNLOAD::unload_device_data",
    "FITCC_UNLOAD::reload_device_data",
    "sta_mark_sccs_as_potentially_stale",
    "VELL_RECOMPILE_OP::get_spar_modified_atom_ids",
    "LCHIP_TEPI_MANAGER::commit_clock_routing",
    "FITCC_INCREMENTAL_UTILITY::set_has_unrouted_postfit_vistrel_connections",
    "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work",
    "FITCC_ENV::report_fitter_status",
};

// Commit-clock lines carry counts of the design: keep the call only.
LINES shaped(const LINES& lines)
{
    // Compiled once, on the first call. The group keeps the name and drops the bracket, so
    // "LCHIP_TEPI_MANAGER::commit_clock_routing(4, 7)" is reduced to the bare name that the
    // expected lists contain.
    static const std::regex counted(R"(^(LCHIP_TEPI_MANAGER::commit_clock_routing)\(.*\)$)");
    LINES out;
    // regex_replace copies a line that does not match unchanged, so the number and order of lines
    // stay the same.
    for (const std::string& l : lines) out.push_back(std::regex_replace(l, counted, "$1"));
    return out;
}

// Gives each test a fresh Tcl interpreter with the ECO package and takes back the host state that
// outlives a test. The tests build their own STAGE, since its constructor has to run after their
// settings.
class FinalizeStage : public KORVA_TEST::HOST_TEST {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the work of this fixture happens
        // while the host set up by the base is in place.
        KORVA_TEST::HOST_TEST::SetUp();
        // The interpreter has to exist before a package can be registered with it.
        HOST::ktcl_create_interpreter();
        HOST::ktcl_register_host_package("eco_advanced", &eco_package_init);
        // A global that the sequence test overwrites in every row, so the success value is put
        // back for the test that follows.
        g_eco_result = "1";
    }
    void TearDown() override
    {
        // The list of modified atoms and the report database belong to the host and not to a
        // stage. A report left behind could be found by a later test that looks it up under the
        // same revision name.
        HOST::set_spar_modified_atom_ids({});
        HOST::rdb_reset();
        KORVA_TEST::HOST_TEST::TearDown();
    }
};

} // namespace

// One row per path through the stage: the device, the design's partitions,
// the settings, the host answers flipped or failed, the tap ECO's result;
// every call of the stage's table that the stage makes, in order (nothing
// else of the table may come, and nothing twice), and the result.
TEST_F(FinalizeStage, SequencePerDeviceAndSettingsWithFaultInjection)
{
    // The last two use the same netlist; they differ only in whether "sub" is passed to the stage
    // as blackboxed.
    enum DESIGN { SMALL, READ_ONLY_PARTITION, BLACKBOXED_PARTITION };
    // Extends the shared case type with what only this test needs. As the base is an aggregate,
    // each row opens with an inner pair of braces for it: title, device, settings, faults and
    // expected calls, followed by the ECO result, the design and the return value.
    struct CASE : JOURNAL_CASE {
        std::string eco_result;
        DESIGN design;
        bool result;
    };
    const DEV_FAMILY_ENUM SC = DEV_FAMILY_SELVANECREST, GS = DEV_FAMILY_GORSEL;
    // Injecting a fault on a yes/no question of the host flips its answer. Flipping these two is
    // how a row enters the recompile path, which no setting in the table does.
    const std::string RECOMPILE =
        "VELL_RECOMPILE_OP::is_user_vell_recompile_flow,VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions";
    // The recompile path again, with the processing of the tap assignments failing as well.
    const std::string FAILED_TAPS = RECOMPILE + ",FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary";
    const LINES IR_OFF = {"korva_finalize_irspar=off"};
    // With these three off, neither hold repair nor repopulation runs, and the stage commits the
    // pipeline-register clocks itself. IR_OFF switches off the incremental repair alone and so
    // leads to the router's run.
    const LINES NO_FIXUP = {"korva_finalize_irspar=off", "korva_finalize_run_spar=off", "korva_finalize_run_repop=off"};
    // A pattern to keep when adding rows: each row that returns true ends in DONE, and each row
    // that returns false still has UNLOAD but no DONE. A failure therefore never skips the
    // unloading of the router, and the 100 percent status is reported for good runs only.
    const CASE cases[] = {
        {{"no pipeline-register sites: the router's finalize step", SC, {}, "",
          cat({{U2B2}, ROUTER_FINALIZE, {UNLOAD, DONE}})},
         "1", SMALL, true},
        {{"a failed finalize step fails the stage and skips the post-finalize work", SC, {}, "TRZ_FACADE::finalize",
          cat({{U2B2}, ROUTER_FINALIZE, {UNLOAD}})},
         "1", SMALL, false},
        {{"a read-only partition: the timing is rebuilt, not loaded", SC, {}, "",
          cat({{U2B2, T2}, ROUTER_FINALIZE, {UNLOAD, DONE}})},
         "1", READ_ONLY_PARTITION, true},
        {{"a black-boxed partition: no U2B2 and no timing load; restored, then timing rebuilt twice", SC, {}, "",
          cat({ROUTER_FINALIZE, RESTORE, {T4, UNLOAD, T5_T8, NOTIFY, DONE}})},
         "1", BLACKBOXED_PARTITION, true},
        {{"pipeline-register sites: timing from disk, the tap ECO, incremental hold repair", GS, {}, "",
          {U2B2, T3, TAP_ECO, UNLOAD, DONE}},
         "1", SMALL, true},
        {{"a tap ECO result of 0 fails the stage", GS, {}, "", {U2B2, T3, TAP_ECO, UNLOAD}}, "0", SMALL, false},
        {{"a tap ECO result that is no integer fails the stage", GS, {}, "", {U2B2, T3, TAP_ECO, UNLOAD}}, "", SMALL,
         false},
        {{"the legacy tap setting runs neither the tap ECO nor the router's finalize", GS,
          {"vr_legacy_postfit_vistrel=on"}, "", {U2B2, T3, UNLOAD, DONE}},
         "1", SMALL, true},
        {{"the router's route fix-up, the router unloaded once, repopulation skipped for no changes", GS, IR_OFF, "",
          cat({{U2B2, T3, TAP_ECO}, ROUTE_FIXUP, {UNLOAD, "VELL_RECOMPILE_OP::get_spar_modified_atom_ids(0)", DONE}})},
         "1", SMALL, true},
        {{"a failed route fix-up fails the stage", GS, IR_OFF, "TRZ_FACADE::route",
          cat({{U2B2, T3, TAP_ECO}, ROUTE_FIXUP, {UNLOAD}})},
         "1", SMALL, false},
        {{"without fix-up and repopulation the pipeline-register clocks are committed", GS, NO_FIXUP, "",
          {U2B2, T3, TAP_ECO, UNLOAD, "LCHIP_TEPI_MANAGER::commit_clock_routing", DONE}},
         "1", SMALL, true},
        {{"a failed clock commit fails the stage", GS, NO_FIXUP, "LCHIP_TEPI_MANAGER::commit_clock_routing",
          {U2B2, T3, TAP_ECO, UNLOAD, "LCHIP_TEPI_MANAGER::commit_clock_routing"}},
         "1", SMALL, false},
        {{"time borrowing by its setting, operation type 3", GS, {"korva_finalize_enable_tborrow_flow=on"}, "",
          {U2B2, T3, TAP_ECO, "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(3, true)", UNLOAD, DONE}},
         "1", SMALL, true},
        {{"time borrowing set by ini, operation type 0", GS,
          {"korva_finalize_enable_tborrow_flow=on", "korva_kd_tbff_set_by_ini=on"}, "",
          {U2B2, T3, TAP_ECO, "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(0, true)", UNLOAD, DONE}},
         "1", SMALL, true},
        {{"the late tap ECO runs a second time", GS, {"korva_late_postfit_vistrel=on"}, "",
          {U2B2, T3, TAP_ECO, UNLOAD, TAP_ECO, DONE}},
         "1", SMALL, true},
        {{"a full rebuild forced after the hold repair", GS, {"morwen_test_force_full_dat=on"}, "",
          {U2B2, T3, TAP_ECO, T5_T8, NOTIFY, UNLOAD, DONE}},
         "1", SMALL, true},
        {{"the ending rebuild when the parasitic hold fixing does not run", GS,
          {"fit_finalize_runs_parasitics_hold_fixing=off"}, "", {U2B2, T3, TAP_ECO, UNLOAD, T5_T8, NOTIFY, DONE}},
         "1", SMALL, true},
        {{"reports without a timing netlist: rebuilt first, panels skipped", GS,
          {"korva_finalize_create_sta_reports=on"}, "FITCC_ENV::build_timing_netlist",
          {U2B2, T3, TAP_ECO, UNLOAD, T5_T8, NOTIFY, DONE}},
         "1", SMALL, true},
        {{"recompile: tap connections refreshed and re-routed, then the finalize step", SC, {}, RECOMPILE,
          cat({{"FITCC_INCREMENTAL_UTILITY::set_has_unrouted_postfit_vistrel_connections(true)", T1}, ROUTER_ROUTE,
               {U2B2}, ROUTER_FINALIZE, {UNLOAD, DONE}})},
         "1", SMALL, true},
        {{"recompile: failed tap processing still re-routes, and the router decides", SC, {}, FAILED_TAPS,
          cat({ROUTER_ROUTE, {U2B2}, ROUTER_FINALIZE, {UNLOAD, DONE}})},
         "1", SMALL, true},
        {{"recompile: failed tap processing without the re-route fails the stage", SC,
          {"vr_finalize_nochange_run_router=off"}, FAILED_TAPS, {U2B2, UNLOAD}},
         "1", SMALL, false},
        {{"recompile: the skip can be disabled", SC, {"korva_force_disable_vr_skip_to_finalize_flow=on"}, RECOMPILE,
          cat({{U2B2}, ROUTER_FINALIZE, {UNLOAD, DONE}})},
         "1", SMALL, true},
    };
    for (const CASE& c : cases) {
        // Declared outside the callbacks because arrange creates the stage while act and check use
        // it. It is destroyed at the end of the iteration, so no two rows have their stages alive
        // together.
        std::unique_ptr<STAGE> s;
        JOURNAL_RUN run;
        // The callbacks are only stored here and run inside run_journal_case. They capture by
        // reference, which holds because the row, the stage and the run all live until that call
        // has returned.
        run.arrange = [&] {
            // The checks below read the posted messages, and an end message from the row before
            // would satisfy them.
            HOST::msg_reset();
            g_eco_result = c.eco_result;
            if (c.design == SMALL)
                s = std::make_unique<STAGE>(c.family);
            else
                s = std::make_unique<STAGE>(c.family, design_with_preserved_partition,
                                            c.design == BLACKBOXED_PARTITION ? LINES{"sub"} : LINES{});
            // Acts on the utility owned by the stage, so it can only follow the construction;
            // placing and routing have already happened without it.
            s->reuse().set_pending_postfit_assignments(true, false);
            // A failed ASSERT leaves only this lambda, not the test. It confirms that the
            // blackboxed list took effect, without which the restoring calls would have nothing to
            // restore.
            ASSERT_EQ(KORVA_BBIC::any_partitions_blackboxed(), c.design == BLACKBOXED_PARTITION);
        };
        run.act = [&] { EXPECT_EQ(s->x()->finalize(), c.result); };
        // Narrows the journal to the calls in k_calls before comparing. A call that the stage
        // newly makes is noticed only once its name is in that list.
        run.journal = [] { return shaped(HOST::journal_filtered(k_calls)); };
        run.check = [&] {
            const LINES keys = posted_keys();
            // Expected in failing rows too: the stage reaches its end message whatever its result
            // is.
            EXPECT_TRUE(has_line(keys, "KORVA_FITTER_POST_OPERATION_END"));
            EXPECT_FALSE(has_line(keys, "KORVA_KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE"));
            // Both sides are bools, so the message must be there exactly when the row has that
            // setting. That takes in the rows with NO_FIXUP, whose expected calls contain no
            // router run, and the row where the route fails.
            EXPECT_EQ(has_line(keys, "KORVA_FITTER_ROUTE_FIXUP_END"),
                      has_line(c.settings, "korva_finalize_irspar=off"));
            // The stage leaves every partition with its full contents;
            // before the final snapshot preservation stays active, and the
            // host's shutdown ends it.
            const YHD_PARTITION* sub = YHD_ROOT::get()->get_design("")->get_partition("sub");
            // The small design has no partition "sub", so the lookup gives null there and the
            // state is not checked.
            if (sub) {
                EXPECT_EQ(*sub->get_active_state(), YHD_PARTITION::STATE_ENUM::DEFAULT);
            }
            EXPECT_EQ(KORVA_BBIC::any_partitions_blackboxed(), c.design == BLACKBOXED_PARTITION);
            // Ends the preservation within the row, so that the next row, whose arrange step
            // asserts on the same question, starts with nothing blackboxed.
            korva_bbic_shutdown();
            EXPECT_FALSE(KORVA_BBIC::any_partitions_blackboxed());
        };
        // Takes the row by its base part; eco_result, design and result reach the callbacks
        // through their captures instead.
        run_journal_case(c, run);
    }
}

// Hold repair: the router's route fix-up only on pipeline-register devices
// with the retimer, the repair flow on and the incremental repair off;
// the incremental repair when it is on; none elsewhere.
TEST_F(FinalizeStage, HoldRepairChoiceBySettingsAndDevice)
{
    enum PATH { NONE, INCREMENTAL, ROUTER };
    struct CASE {
        DEV_FAMILY_ENUM family;
        std::vector<std::string> settings;
        std::string faults;
        PATH path;
    };
    // The repair flow setting overrules the choice between the two repairs: with
    // korva_finalize_spar_flow off the path is NONE whether korva_finalize_irspar is on or off.
    // The row with a fault turns the retimer's answer to no and so loses the router path that the
    // second row has.
    const CASE cases[] = {
        {DEV_FAMILY_GORSEL, {}, "", INCREMENTAL},
        {DEV_FAMILY_GORSEL, {"korva_finalize_irspar=off"}, "", ROUTER},
        {DEV_FAMILY_GORSEL, {"korva_finalize_irspar=off", "korva_finalize_spar_flow=off"}, "", NONE},
        {DEV_FAMILY_GORSEL, {"korva_finalize_spar_flow=off"}, "", NONE},
        {DEV_FAMILY_GORSEL, {"korva_finalize_irspar=off"}, "CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled", NONE},
        {DEV_FAMILY_SELVANECREST, {"korva_finalize_irspar=off"}, "", NONE},
        {DEV_FAMILY_VINTREL, {}, "", NONE},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " " + (c.settings.empty() ? "" : c.settings.back()) + " " + c.faults);
        // Settings and faults outlast a row. Without the reset, korva_finalize_spar_flow=off from
        // the third row would reach the fifth and give NONE for the wrong reason.
        HOST::cfg_reset();
        HOST::fault_clear();
        // Otherwise the end message posted by the router path in the second row would still be
        // there for the third.
        HOST::msg_reset();
        set(c.settings);
        STAGE s(c.family);
        // Injected after the stage is made, so placing, routing and creating the expert run with
        // the host's ordinary answers.
        HOST::fault_inject_list(c.faults);
        // The constructor routes the design and leaves lines of its own; from here on the journal
        // holds those of finalize() only.
        HOST::journal_clear();
        // True in every row: finding no hold repair to run is not a failure.
        EXPECT_TRUE(s.x()->finalize());
        const LINES j = HOST::journal_lines();
        // The router path unloads the device data around its run; only the
        // incremental path asks whether intermediate snapshots are written.
        EXPECT_EQ(has_line(j, "FITCC_UNLOAD::unload_device_data(2)"), c.path == ROUTER);
        EXPECT_EQ(has_line(j, "GEN_PROFILE_BINS::open_with_tag(KORVA, korva_finalize_run_trz_route_fixup, 2147483647, null)"),
                  c.path == ROUTER);
        // The incremental repair leaves no host trace in the stand-in.
        EXPECT_EQ(has_line(posted_keys(), "KORVA_FITTER_ROUTE_FIXUP_END"), c.path == ROUTER);
    }
}

// With leap-fold emulation reported as enabled, the name of the snapshot decides. At "retimed" and
// "final" the stage posts one message and returns early with success; at "routed" it goes the
// whole way, including the router's finalize step and the clock cleanup.
TEST_F(FinalizeStage, LeapfoldEmulationHasNoFinalizeAtTheRetimedAndFinalSnapshots)
{
    struct CASE {
        const char* snapshot;
        bool runs;
    };
    for (const CASE& c : {CASE{"retimed", false}, CASE{"final", false}, CASE{"routed", true}}) {
        SCOPED_TRACE(c.snapshot);
        HOST::msg_reset();
        HOST::fault_clear();
        STAGE s(DEV_FAMILY_VINTREL);
        // Follows the construction because the design it renames is set up there.
        YHD_ROOT::get()->get_design("")->set_snapshot_name(c.snapshot);
        // Flips the answer to yes. It is done after the stage is made, so only finalize() sees the
        // emulation.
        HOST::fault_inject("CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled");
        HOST::journal_clear();
        // The early return counts as success as well, which is why the checks below have to look
        // at messages and journal to tell the two cases apart.
        EXPECT_TRUE(s.x()->finalize());
        const LINES keys = posted_keys();
        EXPECT_EQ(has_line(keys, "KORVA_KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE"), !c.runs);
        // An early return posts no end message, unlike a failed stage in the sequence test, which
        // does.
        EXPECT_EQ(has_line(keys, "KORVA_FITTER_POST_OPERATION_END"), c.runs);
        EXPECT_EQ(has_line(HOST::journal_lines(), "TRZ_FACADE::finalize()"), c.runs);
        EXPECT_EQ(has_line(HOST::journal_lines(),
                      "GEN_PROFILE_BINS::open_with_tag(KORVA, Cleanup Dangling Clock Routing, 2147483647, TRZ - Other)"),
                  c.runs);
    }
}

// Calls the cleanup directly and not through finalize(), so its own conditions are tested alone.
// The profile bin it opens is the sign that work was done; the return value is true either way, as
// having nothing to clean is no failure.
TEST_F(FinalizeStage, DanglingClockCleanupOnlyOnVintrelFamiliesWithBothSettings)
{
    struct CASE {
        DEV_FAMILY_ENUM family;
        std::vector<std::string> settings;
        bool cleans;
    };
    const CASE cases[] = {
        {DEV_FAMILY_VINTREL, {}, true},
        {DEV_FAMILY_VINTREL_II, {}, true},
        {DEV_FAMILY_VINTREL, {"cclk_enable_large_pclks_in_yhd_mode=off"}, false},
        {DEV_FAMILY_VINTREL, {"korva_perform_dangling_lpclk_routing_cleanup=off"}, false},
        {DEV_FAMILY_SELVANECREST, {}, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.family));
        // Both settings are on by default, as the first row shows. Without the reset the third
        // row's setting would stay off and hide what the fourth row tests, the other setting on
        // its own.
        HOST::cfg_reset();
        set(c.settings);
        STAGE s(c.family);
        HOST::journal_clear();
        EXPECT_TRUE(s.x()->perform_dangling_clock_routing_cleanup());
        EXPECT_EQ(has_line(HOST::journal_lines(),
                      "GEN_PROFILE_BINS::open_with_tag(KORVA, Cleanup Dangling Clock Routing, 2147483647, TRZ - Other)"),
                  c.cleans);
    }
}

// Takes away the routing of the LUT "l"'s input from the pin (a connection
// between blocks); the input, or null when it has no such routing.
static CDB_ATOM_ITERM* unroute_lut_input(CDB_RE_ROUTING& routing)
{
    CDB_ATOM_NODE* lut = T_ENV::atom("l");
    if (!lut) return nullptr;
    CDB_ATOM_ITERM* data = nullptr;
    // Picks a terminal that has both a driver and a place in the routing. If several qualify, the
    // last one is taken.
    for (CDB_ATOM_ITERM* i : lut->iterms())
        if (i->get_source(CDB_TRAVERSE::FLATTEN) && !routing.get_iterm_mappings(i).empty()) data = i;
    if (!data) return nullptr;
    // Lives only until the function returns, so the caller looks at the routing after the modifier
    // is gone.
    CDB_RE_ROUTING_MODIFIER modifier(routing, "test");
    // Index 0 exists because the loop accepted only terminals with a mapping. One mapping is
    // erased; the callers assert that none is left before they rely on the gap.
    modifier.erase_leaf(routing.get_iterm_mappings(data)[0]);
    return data;
}

// The recompile path with the incremental router: a tap connection whose
// routing is missing is routed again, legally, and the fit goes on.
TEST_F(FinalizeStage, RecompileRoutesMissingTapConnectionsIncrementally)
{
    set({"vr_finalize_use_ir=on"});
    STAGE s(DEV_FAMILY_SELVANECREST);
    CDB_RE_ROUTING* routing = s.env()->get_chip_db_entry()->get_routing();
    CDB_ATOM_ITERM* data = unroute_lut_input(*routing);
    ASSERT_NE(data, nullptr);
    // Proves the gap before the stage runs. Only then does a mapping found afterwards show that
    // finalize() routed the connection.
    ASSERT_TRUE(routing->get_iterm_mappings(data).empty());

    // The two flipped answers lead into the recompile path; vr_finalize_use_ir, set above, chooses
    // the incremental router within it.
    HOST::fault_inject_list(
        "VELL_RECOMPILE_OP::is_user_vell_recompile_flow,VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions");
    HOST::journal_clear();
    EXPECT_TRUE(s.x()->finalize());
    EXPECT_FALSE(routing->get_iterm_mappings(data).empty());
    // A mapping alone would not show that the new route is usable, so the whole routing is checked
    // as well.
    EXPECT_TRUE(s.routed_legally());
    // Tells the incremental router from the full one, which could have filled the gap too.
    EXPECT_TRUE(has_line(HOST::journal_lines(), "MORWEN::INCREMENTAL_ROUTER::commit(true, true)"));
}

// Routing the missing connections incrementally does not turn a failed tap
// processing into a good fit.
TEST_F(FinalizeStage, RecompileIncrementalRoutingAfterFailedTapProcessingStillFails)
{
    set({"vr_finalize_use_ir=on"});
    STAGE s(DEV_FAMILY_SELVANECREST);
    CDB_RE_ROUTING* routing = s.env()->get_chip_db_entry()->get_routing();
    CDB_ATOM_ITERM* data = unroute_lut_input(*routing);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(routing->get_iterm_mappings(data).empty());

    // Adjacent literals are joined into one comma-separated list, so each piece but the last has
    // to end in its comma. The third name makes the tap processing fail.
    HOST::fault_inject_list("VELL_RECOMPILE_OP::is_user_vell_recompile_flow,"
                            "VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions,"
                            "FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary");
    HOST::journal_clear();
    // The sequence test injects the same three faults without vr_finalize_use_ir and expects true,
    // because there the full router run decides. The incremental run leaves the earlier failure
    // standing.
    EXPECT_FALSE(s.x()->finalize());
    // The connection was still routed, but the stage failed: no hold repair,
    // no finalize step of the router, no 100 percent status.
    EXPECT_FALSE(routing->get_iterm_mappings(data).empty());
    // The new routes are committed although the stage is going to return false.
    EXPECT_TRUE(has_line(HOST::journal_lines(), "MORWEN::INCREMENTAL_ROUTER::commit(true, true)"));
    EXPECT_FALSE(has_line(HOST::journal_lines(), "TRZ_FACADE::finalize()"));
    EXPECT_FALSE(has_line(HOST::journal_lines(), DONE));
    EXPECT_TRUE(has_line(posted_keys(), "KORVA_FITTER_POST_OPERATION_END"));
}

TEST_F(FinalizeStage, RecompileTapRoutingFailureFailsTheFitInsteadOfStopping)
{
    set({"vr_finalize_use_ir=on"});
    STAGE s(DEV_FAMILY_SELVANECREST);
    CDB_RE_ROUTING* routing = s.env()->get_chip_db_entry()->get_routing();
    CDB_RE_ROUTING_MODIFIER modifier(routing, "test");
    // Goes further than unroute_lut_input: every terminal of the LUT that has a mapping loses its
    // first one.
    for (CDB_ATOM_ITERM* i : T_ENV::atom("l")->iterms())
        if (!routing->get_iterm_mappings(i).empty()) modifier.erase_leaf(routing->get_iterm_mappings(i)[0]);
    // The third fault is in the router itself this time, while the tap processing is left to
    // succeed.
    HOST::fault_inject_list("VELL_RECOMPILE_OP::is_user_vell_recompile_flow,"
                            "VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions,"
                            "MORWEN::INCREMENTAL_ROUTER::route_all_new_connections");
    HOST::journal_clear();
    // A plain false is the point here: the failure has to come back as a result and not as an
    // internal error.
    EXPECT_FALSE(s.x()->finalize());
    EXPECT_FALSE(has_line(HOST::journal_lines(), DONE));
    // A failed run must not be committed, so none of its routes are kept.
    EXPECT_FALSE(has_line(HOST::journal_lines(), "MORWEN::INCREMENTAL_ROUTER::commit(true, true)"));
    // The stage still runs to its end: the engine is unloaded.
    EXPECT_TRUE(has_line(HOST::journal_lines(), "TRZ_FACADE::unload()"));
    EXPECT_TRUE(has_line(posted_keys(), "KORVA_FITTER_POST_OPERATION_END"));
}

// Each block builds its own stage in its own scope, so one has been torn down before the next
// begins. The expected texts are the asserted conditions as spelled in the stage's code; renaming
// a variable there changes them.
TEST_F(FinalizeStage, BrokenInvariantsAreInternalErrors)
{
    {
        SCOPED_TRACE("a Tcl error of the tap ECO");
        // This device is used because the tap ECO is among its calls in the sequence test, while
        // the other device has none.
        STAGE s(DEV_FAMILY_GORSEL);
        // SetUp has already registered a working package, so the interpreter is replaced and the
        // new one gets a package whose init fails.
        HOST::ktcl_delete_interpreter();
        HOST::ktcl_create_interpreter();
        // No eco package in this interpreter: load_package fails.
        HOST::ktcl_register_host_package("eco_advanced", [](Tcl_Interp*) { return TCL_ERROR; });
        EXPECT_EQ(internal_error_of([&] { s.x()->finalize(); }), "tcl_res == TCL_OK");
    }
    {
        SCOPED_TRACE("recompile path without a netlist-reuse utility");
        STAGE s(DEV_FAMILY_SELVANECREST);
        // Takes back what the constructor installed. The destructor does the same again later,
        // which is harmless as it only sets nulls.
        HOST::install_netlist_reuse_utility(nullptr, nullptr);
        // Needed to get as far as the condition: the utility is asserted on the recompile path.
        HOST::fault_inject_list(
            "VELL_RECOMPILE_OP::is_user_vell_recompile_flow,VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions");
        EXPECT_EQ(internal_error_of([&] { s.x()->finalize(); }), "incr_util");
        // Left in place, the flipped answers would send the next block down the recompile path as
        // well.
        HOST::fault_clear();
    }
    {
        SCOPED_TRACE("reports whose compilation report cannot be loaded");
        set({"korva_finalize_create_sta_reports=on"});
        STAGE s(DEV_FAMILY_SELVANECREST);
        ASSERT_TRUE(s.env()->write_out_tdb_netlist(false));
        // Injected only after the netlist has been written out, so the one step to fail is the
        // loading of the report.
        HOST::fault_inject("RDB_REPORT_ACCESSOR::load");
        EXPECT_EQ(internal_error_of([&] { s.x()->finalize(); }), "compilation_report_accessor.load()");
    }
}

// The timing summary panels of a routed design: what a user reads in the
// timing-analyser report agrees with the host's timing analysis.
TEST_F(FinalizeStage, TimingSummaryPanelsHoldTheAnalysisOfTheRoutedDesign)
{
    set({"korva_finalize_create_sta_reports=on"});
    STAGE s(DEV_FAMILY_SELVANECREST, two_register_design);
    ASSERT_TRUE(s.env()->write_out_tdb_netlist(false));
    HOST::journal_clear();
    ASSERT_TRUE(s.x()->finalize());

    // Both reports are looked up under the revision name, and it returns in the link target and in
    // the journal lines at the end.
    const std::string revision = s.cmp()->get_revision_name();
    RDB_REPORT* compilation = RDB_REPORT::find_report(revision, RDB_REPORT_TYPE(1, RDB_SNAPSHOT_NONE));
    ASSERT_NE(compilation, nullptr);
    // The compilation report holds only a link named "Timing Analyzer"; the panels themselves are
    // in the separate timing report fetched below.
    RDB_LINK_OBJECT* link = rdb_get_link_rpt_obj_by_name(compilation->get_main_folder_r(), "Timing Analyzer");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_creator_module(), "YSTN");
    EXPECT_EQ(link->get_target(), "Timing Analyzer Report for " + revision);

    RDB_REPORT* timing = RDB_REPORT::find_report(revision, RDB_REPORT_TYPE(3, 0));
    ASSERT_NE(timing, nullptr);
    RDB_FOLDER_OBJECT* f = timing->get_main_folder_r();
    const LINES panels = {"Clocks", "Fmax Summary", "Setup Summary", "Hold Summary", "Recovery Summary",
                          "Removal Summary", "Minimum Pulse Width Summary"};
    // An ASSERT because the loop below indexes the children by the panel list. The comparison by
    // index also fixes the order of the panels.
    ASSERT_EQ(f->size(), panels.size());
    for (size_t i = 0; i < panels.size(); ++i) EXPECT_EQ(f->get_child(i)->get_name(), panels[i]);

    const auto* clocks = static_cast<RDB_TABLE_OBJECT*>(f->find("Clocks"));
    // Row 0 is the heading and row 1 the clock. The check has to be fatal, since row 1 is read
    // next.
    ASSERT_EQ(clocks->get_num_rows(), 2u);
    EXPECT_EQ(clocks->get_row(1).get_text(2), "10.000"); // the default period
    // Follows from the period in the column before: 1000 / 10.000 ns = 100.00 MHz.
    EXPECT_EQ(clocks->get_row(1).get_text(3), "100.00 MHz");

    // The worst setup and hold slacks agree with the analysis at the slow corner.
    const std::map<int, int32_t> wns = sta_get_wns_map();
    const std::map<int, int32_t> whs = sta_get_worst_hold_slack_map();
    // One clock gives one entry, which allows begin() to be used below without searching for a
    // key.
    ASSERT_EQ(wns.size(), 1u);
    // Turns picoseconds into the panels' form, nanoseconds with three decimals: -1250 becomes
    // "-1.250".
    auto ns = [](int32_t ps) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", ps / 1000.0);
        return std::string(b);
    };
    const auto* setup = static_cast<RDB_TABLE_OBJECT*>(f->find("Setup Summary"));
    ASSERT_EQ(setup->get_num_rows(), 2u);
    EXPECT_EQ(setup->get_row(1).get_text(0), clocks->get_row(1).get_text(0));
    EXPECT_EQ(setup->get_row(1).get_text(1), ns(wns.begin()->second));
    // This column shows the slack only when it is negative. A slack of -250 ps reads "-0.250" in
    // both columns, whereas one of 250 ps reads "0.250" in the first and "0.000" here.
    EXPECT_EQ(setup->get_row(1).get_text(2), wns.begin()->second < 0 ? ns(wns.begin()->second) : "0.000");
    const auto* hold = static_cast<RDB_TABLE_OBJECT*>(f->find("Hold Summary"));
    ASSERT_EQ(hold->get_num_rows(), 2u);
    EXPECT_EQ(hold->get_row(1).get_text(1), ns(whs.begin()->second));
    // fmax from the same-clock setup slack: 1 / (period - slack).
    const auto* fmax = static_cast<RDB_TABLE_OBJECT*>(f->find("Fmax Summary"));
    ASSERT_EQ(fmax->get_num_rows(), 2u);
    char f_text[32];
    // With the period and slack in picoseconds, 1e6 divided by their difference is in MHz. A slack
    // of 2000 ps gives 1e6 / 8000 = 125.00 MHz; a slack of -2500 ps gives 1e6 / 12500 = 80.00 MHz,
    // below the 100 MHz asked for.
    std::snprintf(f_text, sizeof f_text, "%.2f MHz", 1e6 / (10000.0 - wns.begin()->second));
    EXPECT_EQ(fmax->get_row(1).get_text(0), f_text);
    // The stand-in's analysis has no asynchronous or pulse-width checks.
    EXPECT_EQ(static_cast<RDB_TABLE_OBJECT*>(f->find("Recovery Summary"))->get_num_rows(), 1u);

    // The whole journal is passed in, so only the order of these lines counts. The panels lie
    // between the begin and end of the Tcl reporting, and the 100 percent status comes after the
    // report has been written and unlocked.
    EXPECT_TRUE(journal_matches(HOST::journal_lines(),
                                {"TDC_ACCESSORIES::begin_tcl_reporting(" + revision + ")", "sta::report_clocks(Clocks)",
                                 "sta::create_timing_summary(Minimum Pulse Width Summary)",
                                 "TDC_ACCESSORIES::end_tcl_reporting(" + revision + ")",
                                 "CMP_FACADE::set_timing_netlist_rebuilt(false)",
                                 "RDB_REPORT_ACCESSOR::write(" + revision + ", 8, true)",
                                 "RDB_REPORT_ACCESSOR::unlock(false)", DONE},
                                JOURNAL_MATCH::IN_ORDER));
}

// The two requests that name their models: before physical synthesis the
// loaded models (the default model without a timing netlist), and after
// the route fix-up with the incremental timing update the default model.
TEST_F(FinalizeStage, RequestsWithModelListsBeforePhysicalSynthesisAndAfterTheRouteFixup)
{
    // The bracket must hold something without a blank, so "[5]" matches and "[5, 6]" does not. The
    // two patterns differ in the sixth argument alone, false here and true in t7, so no line can
    // match both.
    const std::regex t6(R"(^FITCC_ENV::get_tdc_utility_or_create_if_necessary\(0, 3, \[[^ \]]+\], false, false, false, false, null, true, false\)$)");
    const std::regex t7(R"(^FITCC_ENV::get_tdc_utility_or_create_if_necessary\(0, 3, \[[^ \]]+\], false, false, true, false, null, true, false\)$)");
    // Matches whole lines and counts them, so a request made twice is caught as well. It reads the
    // journal at the moment of the call and must be used before the next journal_clear().
    auto count = [](const std::regex& re) {
        int n = 0;
        for (const std::string& l : HOST::journal_lines()) n += std::regex_match(l, re) ? 1 : 0;
        return n;
    };
    {
        SCOPED_TRACE("physical synthesis");
        set({"bsyn_post_route_in_finalize=on", "bsyn_post_route_force_full_dat=on"});
        STAGE s(DEV_FAMILY_GORSEL);
        // Leaves the stage without a built timing netlist, the case in which the request names the
        // default model.
        HOST::fault_inject("FITCC_ENV::build_timing_netlist");
        HOST::journal_clear();
        EXPECT_TRUE(s.x()->finalize());
        EXPECT_EQ(count(t6), 1);
        EXPECT_EQ(count(t7), 0);
    }
    {
        SCOPED_TRACE("route fix-up with the incremental timing update");
        // Drops the physical-synthesis settings of the first block, which would otherwise bring
        // their own request into this one.
        HOST::cfg_reset();
        set({"korva_finalize_irspar=off"});
        STAGE s(DEV_FAMILY_GORSEL);
        // Flips the answer to yes, which turns on the incremental timing update after the router's
        // run.
        HOST::fault_inject("VELL_RECOMPILE_OP::enable_post_spar_incremental_dat");
        HOST::journal_clear();
        EXPECT_TRUE(s.x()->finalize());
        // The order matters: the device data is back first, then the old timing utility is removed
        // completely, and only then is the netlist read from disk for the new request.
        EXPECT_TRUE(journal_matches(HOST::journal_lines(),
                                    {"FITCC_UNLOAD::reload_device_data(2)", "FITCC_ENV::delete_tdc_utility_completely()",
                                     "TDB_MANAGER::read_tdb_netlist_from_disk(true)"},
                                    JOURNAL_MATCH::IN_ORDER));
        EXPECT_EQ(count(t7), 1);
    }
}

// "do_lcell_to_lm_conversion" is read once, when the flow library loads, so
// its case runs the host program, which takes its settings before it loads
// the libraries. With it on, the ending rebuild marks the netlist modified
// and asks for T9 (the program writes the timing panels, so the rebuild is
// due); without it, for T8.
TEST(FinalizeStageInTheProgram, ConversionSettingOfTheLoadTurnsTheEndingRebuildIntoT9)
{
    // The two requests differ in their sixth and seventh arguments, both true in T9 and both false
    // in T8.
    const std::string T9 = "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, true, true, null, "
                           "false, false)";
    const std::string T8 = "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, null, "
                           "false, false)";
    const std::string taint = "FITCC_ENV::indicate_that_atom_netlist_is_modified()";
    struct CASE {
        const char* settings;
        LINES requests;
    };
    const CASE cases[] = {
        {"--set do_lcell_to_lm_conversion=on", {taint, T9, "CMP_FACADE::set_timing_netlist_rebuilt(true)"}},
        {"", {T8, "CMP_FACADE::set_timing_netlist_rebuilt(true)"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.settings);
        // Tests for a first character: the case with a setting gets a directory ending in "on",
        // the other one in "off". Separate directories keep the second run from meeting the output
        // of the first.
        const std::string dir = ::testing::TempDir() + "finalize_t9_" + (*c.settings ? "on" : "off");
        const std::string journal = dir + ".journal";
        // The program runs as a process of its own, so its calls do not reach the journal of the
        // test. They come back through the file named with --journal.
        const TEST::RUN r = TEST::run_fit(std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json --part SC1M --out " +
                                          dir + " --journal " + journal + " " + c.settings);
        // Fatal, as the journal of a failed run would be missing or cut short; the program's
        // output is shown as the reason.
        ASSERT_EQ(r.status, 0) << r.out;
        // The finalize stage's timing requests, with the taints just before them.
        LINES lines;
        // True between the opening and the closing of the korva_finalize bin, so that timing
        // requests of other stages are left out.
        bool in_finalize = false;
        std::string previous;
        for (const std::string& l : split_lines(read_text(journal))) {
            // Compared by prefix because the opening line carries further arguments; the closing
            // line is compared whole.
            if (l.rfind("GEN_PROFILE_BINS::open_with_user_tag(KORVA, korva_finalize,", 0) == 0) in_finalize = true;
            if (l == "GEN_PROFILE_BINS::close(korva_finalize)") in_finalize = false;
            if (in_finalize && l.rfind("FITCC_ENV::get_tdc_utility_or_create_if_necessary(", 0) == 0) {
                // A taint counts only when it is the line directly before a request. Others in the
                // stage are passed over, and the setting makes the kept lines taint, T9 and the
                // notification.
                if (previous == taint) lines.push_back(taint);
                lines.push_back(l);
            }
            if (in_finalize && l == "CMP_FACADE::set_timing_netlist_rebuilt(true)") lines.push_back(l);
            // Updated for every line, inside the stage or not, so it holds the direct neighbour in
            // the journal and not merely the last line kept.
            previous = l;
        }
        EXPECT_TRUE(journal_matches(lines, c.requests));
    }
}

