// The stage commands over a small project: what a load makes and where it
// starts from, what a commit writes (and that it loads again), deleting,
// the errors that leave the loaded stage alone, folder projects, another
// fitter run's environment, and the interpreter going away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fit2/fit2_test_project.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "ktcl.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

namespace {

using HOST::FIT2_TEST_PROJECT;
using HOST::FITCC_TEST_ENV;

// Looked up on each call, so the helpers follow an interpreter that a test deletes and creates
// again.
Tcl_Interp* interp() { return HOST::ktcl_interpreter(); }
std::string result() { return HOST::ktcl_result(); }
// Needs a live interpreter: get returns null without one, and this dereferences it unchecked. A
// test that has deleted the interpreter asks FIT2_ENV::get directly.
FIT2_ENV& stages() { return *FIT2_ENV::get(nullptr); }

// Runs a command from ready-made words, so Tcl does no splitting or substitution and each text
// arrives as exactly one argument.
int eval_words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> objv;
    for (const std::string& t : texts) {
        objv.push_back(Tcl_NewStringObj(t.c_str(), static_cast<int>(t.size())));
        // A new Tcl object has a reference count of zero. Holding one reference keeps the words
        // alive through the evaluation, which may take and drop references of its own.
        Tcl_IncrRefCount(objv.back());
    }
    const int rc = Tcl_EvalObjv(interp(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    // Gives back the references taken above, on success and on error alike. The command's result
    // belongs to the interpreter, so result() still works afterwards.
    for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
    return rc;
}
int eval(const std::string& text) { return ktcl_tcl_eval(interp(), text.c_str(), false); }

std::string current_snapshot() { return YHD_SNAPSHOT_ENUM(static_cast<YHD_SNAPSHOT::ENUM>(YHD_DATABASE_UTILS().get_current_snapshot())).to_string(); }

// Marks the loaded design's register "r" (a parameter and a placement),
// so a later load shows where it started from.
void mark_register()
{
    CDB_ATOM_NODE* r = FITCC_TEST_ENV::atom("r");
    // A failed ASSERT leaves only this helper; the calling test runs on and then fails at its own
    // register_marked check.
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(cga_current_interface()->set_bool_data(r, CGA_BOOL_BYPASS, true));
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    // Takes the first flip-flop site of the die; at() throws if the die has none.
    const uint32_t gid = die->get_place_info()->get_gids_of_type(DEV_ELEMENT_FF).at(0);
    CDB_ATOM_MUTATOR::set_location(r, DEV_ELEMENT_FF, gid);
}
// Both marks must be present: a register with only the parameter or only the placement counts as
// unmarked. A missing register or an unreadable parameter also gives false.
bool register_marked()
{
    CDB_ATOM_NODE* r = FITCC_TEST_ENV::atom("r");
    bool bypass = false;
    return r && cga_current_interface()->get_bool_data(r, CGA_BOOL_BYPASS, &bypass) && bypass && r->is_placed();
}

// Uses no FIT2_TEST_PROJECT, so no project is open and the test has to create and delete the
// interpreter itself.
TEST(Fit2StageCommands, WithoutAProjectNothingLoads)
{
    HOST::ktcl_create_interpreter();
    EXPECT_EQ(eval("create_fitter_netlist -stage plan"), TCL_ERROR);
    // Position 0 makes this a prefix check; the rest of the message is left open.
    EXPECT_EQ(result().find("create_fitter_netlist: no project is open"), 0u) << result();
    EXPECT_EQ(eval("commit_fitter_netlist -yhd"), TCL_ERROR);
    EXPECT_EQ(result(), "commit_fitter_netlist: no stage is loaded (create_fitter_netlist -stage STAGE)");
    EXPECT_EQ(eval("delete_fitter_netlist"), TCL_OK) << "nothing to delete is no error";
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    HOST::ktcl_delete_interpreter();
}

TEST(Fit2StageCommands, ALoadMakesAFreshEnvironmentOnTheProjectsDevice)
{
    FIT2_TEST_PROJECT p;
    // Drops what setting up the project journalled, so the comparison below covers the load alone.
    HOST::journal_clear();
    ASSERT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
    EXPECT_EQ(result(), "");
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_PLAN);
    // The environment reports only a snapshot named with -snapshot. The design database's current
    // snapshot is a separate value: it reads "planned" below although nothing has been committed.
    EXPECT_EQ(stages().get_snapshot(), "");
    EXPECT_FALSE(stages().is_eco_internal_flow());
    FITCC_ENV* env = FITCC_ENV::s_env;
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->get_device(), nullptr);
    EXPECT_EQ(env->get_device()->get_part(), p.part());
    EXPECT_EQ(env->get_cmp()->get_part(), p.part());
    ASSERT_NE(env->get_atom_netlist(), nullptr);
    EXPECT_NE(FITCC_TEST_ENV::atom("r"), nullptr);
    EXPECT_EQ(current_snapshot(), "planned");
    // The order matters here: the command is journalled first, then the design is loaded, and only
    // then is the fitter environment built.
    EXPECT_EQ(HOST::journal_filtered({"create_fitter_netlist", "load_design", "FITCC_ENV::FITCC_ENV"}),
              (std::vector<std::string>{"create_fitter_netlist(-stage, plan)", "load_design(" + p.design() + ")",
                                        "FITCC_ENV::FITCC_ENV(CMP_FACADE, 0, device_factory)"}));
    // A second load replaces the first stage and its environment.
    HOST::journal_clear();
    ASSERT_EQ(eval("create_fitter_netlist -stage route -eco_internal_flow"), TCL_OK) << result();
    // Two entries: one destructor for the plan stage's environment and one constructor for the
    // route stage's.
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::~FITCC_ENV", "FITCC_ENV::FITCC_ENV"}).size(), 2u);
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_ROUTE);
    EXPECT_TRUE(stages().is_eco_internal_flow());
    // The current snapshot takes the name of the loaded stage, even though no placed or routed
    // snapshot exists to start from.
    EXPECT_EQ(current_snapshot(), "routed");
}

TEST(Fit2StageCommands, ACommitWritesTheSnapshotAndAFittedDesignThatLoadsAgain)
{
    FIT2_TEST_PROJECT p;
    ASSERT_EQ(eval("create_fitter_netlist -stage place"), TCL_OK) << result();
    mark_register();
    // Dumped to text after the marking and before the commit, so the files are compared with the
    // netlist as it was handed to the commit.
    const std::string before = HOST::design_to_json(*HOST::current_design()).dump();
    // Set by hand so the check after the commit can show that committing does not reset it.
    stages().m_commit = true;
    HOST::journal_clear();
    ASSERT_EQ(eval("commit_fitter_netlist -yhd"), TCL_OK) << result();
    EXPECT_EQ(result(), "");
    // The snapshot name is set first, the design is committed under it, and the fitted design file
    // is written last.
    EXPECT_EQ(HOST::journal_filtered({"commit_fitter_netlist", "YHD_DATABASE_UTILS::set_current_snapshot",
                                      "YHD_DATABASE_UTILS::commit_design", "yhd_save_fitted_design"}),
              (std::vector<std::string>{"commit_fitter_netlist(-yhd)",
                                        "YHD_DATABASE_UTILS::set_current_snapshot(placed, false, false)",
                                        "YHD_DATABASE_UTILS::commit_design(placed, false)",
                                        "yhd_save_fitted_design(" + p.out() + "/stages.fit.json)"}));
    EXPECT_EQ(HOST::fit2_committed_snapshots(), std::vector<std::string>{"placed"});
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_PLACE) << "the stage stays loaded";
    EXPECT_TRUE(stages().m_commit);
    // Both files read back to the committed netlist.
    for (const std::string& file : {p.out() + "/snapshots/placed/design.json", p.out() + "/stages.fit.json"}) {
        SCOPED_TRACE(file);
        HOST::DESIGN_DATA d;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(file, d, error)) << error;
        nlohmann::json got = HOST::design_to_json(d), want = nlohmann::json::parse(before);
        // Routing is removed from both sides, so the comparison covers the rest of the design
        // only.
        got.erase("routing");
        want.erase("routing");
        EXPECT_EQ(got, want);
    }
    // The next stage starts from it; so does one named by its snapshot.
    ASSERT_EQ(eval("create_fitter_netlist -stage route"), TCL_OK) << result();
    // Stage route has id 6 and the commit was made at place, id 4, so the load picks up the placed
    // snapshot and with it the marks.
    EXPECT_TRUE(register_marked());
    ASSERT_EQ(eval("create_fitter_netlist -stage finalize -snapshot placed"), TCL_OK) << result();
    EXPECT_TRUE(register_marked());
    EXPECT_EQ(stages().get_snapshot(), "placed");
    EXPECT_EQ(current_snapshot(), "placed") << "a named snapshot keeps its own name";
    // A stage before it starts from the design.
    ASSERT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
    // Plan, id 1, comes before the placed commit, so the load goes back to the project's design
    // file, where "r" carries no mark.
    EXPECT_FALSE(register_marked());
}

// The list of committed snapshots belongs to the open project, not to the disk. Opening by design
// file starts that list empty, while the files of the earlier commit stay in the output folder.
TEST(Fit2StageCommands, ADesignFileProjectStartsOnlyFromThisRunsCommits)
{
    FIT2_TEST_PROJECT p;
    ASSERT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
    mark_register();
    ASSERT_EQ(eval("commit_fitter_netlist -yhd"), TCL_OK) << result();
    // Opened again, the project ignores what an earlier run left behind...
    std::string error;
    // Opening the same design a second time stands in for a later run over the same output folder.
    ASSERT_TRUE(HOST::fit2_open_project(p.design(), p.part(), error)) << error;
    EXPECT_TRUE(HOST::fit2_committed_snapshots().empty());
    EXPECT_EQ(FITCC_ENV::s_env, nullptr) << "opening a project drops the loaded stage";
    ASSERT_EQ(eval("create_fitter_netlist -stage place"), TCL_OK) << result();
    // Place would follow the planned commit, but that commit is no longer in the list, so the load
    // reads the unmarked design file.
    EXPECT_FALSE(register_marked());
    // ...unless the snapshot is named.
    ASSERT_EQ(eval("create_fitter_netlist -stage place -snapshot planned"), TCL_OK) << result();
    // Naming the snapshot looks it up in the output folder, so the marked commit is found although
    // the list is empty.
    EXPECT_TRUE(register_marked());
}

// Opening a folder differs from opening a design file in two ways: the snapshots already in the
// folder count as committed, and the fallback is the folder's fitted design.
TEST(Fit2StageCommands, AnOutputFolderIsAProjectToo)
{
    FIT2_TEST_PROJECT p;
    ASSERT_EQ(eval("create_fitter_netlist -stage place"), TCL_OK) << result();
    mark_register();
    ASSERT_EQ(eval("commit_fitter_netlist -yhd"), TCL_OK) << result();
    std::string error;
    ASSERT_TRUE(HOST::fit2_open_project(p.out(), p.part(), error)) << error;
    EXPECT_EQ(HOST::fit2_project_design(), p.out() + "/stages.fit.json");
    EXPECT_EQ(HOST::fit2_project_output_folder(), p.out());
    // Found on disk while opening; the same commit would be left out if the project were opened by
    // its design file.
    EXPECT_EQ(HOST::fit2_committed_snapshots(), std::vector<std::string>{"placed"});
    ASSERT_EQ(eval("create_fitter_netlist -stage route"), TCL_OK) << result();
    EXPECT_TRUE(register_marked()) << "from the folder's placed snapshot";
    ASSERT_EQ(eval("commit_fitter_netlist -yhd"), TCL_OK) << result();
    // A folder project commits into the folder it was opened from, next to the snapshots already
    // there.
    EXPECT_TRUE(std::filesystem::exists(p.out() + "/snapshots/routed/database.json"));
    EXPECT_EQ(HOST::fit2_committed_snapshots(), (std::vector<std::string>{"placed", "routed"}));
    // A stage before every snapshot starts from the folder's fitted design.
    ASSERT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
    // Marked here, unlike in a design file project: the fallback is stages.fit.json, which the
    // marked commit wrote.
    EXPECT_TRUE(register_marked());

    // A folder holds exactly one fitted design.
    const std::string empty = p.folder() + "/empty", two = p.folder() + "/two";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(two);
    std::filesystem::copy_file(p.out() + "/stages.fit.json", two + "/a.fit.json");
    std::filesystem::copy_file(p.out() + "/stages.fit.json", two + "/b.fit.json");
    EXPECT_FALSE(HOST::fit2_open_project(empty, p.part(), error));
    EXPECT_EQ(error, empty + ": an output folder holds one fitted design (DESIGN.fit.json); it has none");
    EXPECT_FALSE(HOST::fit2_open_project(two, p.part(), error));
    EXPECT_EQ(error, two + ": an output folder holds one fitted design (DESIGN.fit.json); it has several: a.fit.json b.fit.json");
    // The folder project opened earlier is gone as well: a failed open does not return to the
    // previous project.
    EXPECT_FALSE(HOST::fit2_project_is_open());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // open reads it.
    std::ofstream(p.folder() + "/broken.json") << "{ not json";
    EXPECT_FALSE(HOST::fit2_open_project(p.folder() + "/broken.json", p.part(), error));
    EXPECT_EQ(error.find(p.folder() + "/broken.json"), 0u) << error;
}

// Each refusal must leave the stage, the environment object and the list of commits as they were.
// The table covers wrong words and injected command failures; the two cases after it fail deeper,
// in the design file and in the design database.
TEST(Fit2StageCommands, RefusedCallsLeaveTheLoadedStageAlone)
{
    FIT2_TEST_PROJECT p;
    ASSERT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
    // Kept to compare with s_env after each refusal, which shows a load that replaced the
    // environment before failing.
    const FITCC_ENV* env = FITCC_ENV::s_env;
    struct CASE {
        std::vector<std::string> words;
        const char* fault;
        std::string error;
    };
    const std::string c = "create_fitter_netlist: ";
    // An empty fault means the words alone cause the error. With a fault the words are valid and
    // the named command is made to fail, as in "-stage place" with create_fitter_netlist.
    const CASE cases[] = {
        {{"create_fitter_netlist"}, "", c + "-stage is required"},
        {{"create_fitter_netlist", "-stage"}, "", c + "-stage needs a value"},
        {{"create_fitter_netlist", "-stage", "plan", "-stage", "place"}, "", c + "-stage is given twice"},
        {{"create_fitter_netlist", "-stage", "place", "-snap", "placed"}, "",
         c + "unknown option \"-snap\"; the options are -stage, -snapshot and -eco_internal_flow"},
        {{"create_fitter_netlist", "-stage", "place", "-snapshot", "routing"}, "",
         c + "unknown snapshot \"routing\"; the snapshots are planned, early_placed, placed, routed, retimed, final"},
        {{"create_fitter_netlist", "-stage", "route", "-snapshot", "placed"}, "",
         c + "the project has no committed snapshot \"placed\" (" + p.out() + "/snapshots/placed)"},
        {{"create_fitter_netlist", "-stage", "place"}, "create_fitter_netlist", c + "stage place could not be loaded"},
        {{"commit_fitter_netlist"}, "", "commit_fitter_netlist: the stand-in commits to the design database only: give -yhd"},
        {{"commit_fitter_netlist", "-yhd", "-now"}, "", "commit_fitter_netlist: unknown option \"-now\"; the option is -yhd"},
        {{"commit_fitter_netlist", "-yhd"}, "commit_fitter_netlist", "commit_fitter_netlist: stage plan could not be committed"},
        {{"delete_fitter_netlist", "-all"}, "", "delete_fitter_netlist: unknown option \"-all\"; the command takes none"},
    };
    // All rows run against the one plan stage loaded above, so a row that disturbed it would also
    // fail the rows after it.
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.words.size() > 1 ? k.words[0] + " " + k.words[1] : k.words[0]);
        if (*k.fault) HOST::fault_inject(k.fault);
        EXPECT_EQ(eval_words(k.words), TCL_ERROR);
        // Cleared before the checks, so the fault cannot reach the next row, which expects its own
        // message.
        HOST::fault_clear();
        EXPECT_EQ(result(), k.error);
        EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_PLAN);
        EXPECT_EQ(FITCC_ENV::s_env, env);
        EXPECT_TRUE(HOST::fit2_committed_snapshots().empty());
    }
    // A design that no longer loads is found before the stage goes.
    std::ofstream(p.design()) << "{ not json";
    // With nothing committed, stage place has to read the design file, which was just overwritten.
    // The error starts with the command and the file's path.
    EXPECT_EQ(eval("create_fitter_netlist -stage place"), TCL_ERROR);
    EXPECT_EQ(result().find(c + p.design() + ": "), 0u) << result();
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_PLAN);
    EXPECT_EQ(FITCC_ENV::s_env, env);
    // A commit the design database cannot write.
    HOST::fault_inject("YHD_DATABASE_UTILS::commit_design");
    // Here the command itself runs and the database call below it fails, so the message names the
    // snapshot folder instead of the stage.
    EXPECT_EQ(eval("commit_fitter_netlist -yhd"), TCL_ERROR);
    EXPECT_EQ(result(), "commit_fitter_netlist: " + p.out() + "/snapshots/planned: commit failed");
    HOST::fault_clear();
}

// The stage commands act only on an environment they loaded themselves. One built by other code
// blocks a load, cannot be committed and survives a delete.
TEST(Fit2StageCommands, AnotherFitterRunsEnvironmentIsNeverTouched)
{
    FIT2_TEST_PROJECT p;
    // The other run has its device, as any fitter run does.
    DMGR_UTILITY::create_device(p.part());
    // Declared before the environment that is given its address, so it is destroyed after it.
    CMP_FACADE cmp(p.part());
    // Constructing it makes it the process's current environment, s_env, which is what the load
    // below runs into.
    FITCC_ENV other(&cmp, 0, fsac_device_factory_fn);
    EXPECT_EQ(eval("create_fitter_netlist -stage plan"), TCL_ERROR);
    EXPECT_EQ(result(), "create_fitter_netlist: another fitter run holds the fitter environment; no stage can be loaded "
                        "beside it");
    EXPECT_EQ(FITCC_ENV::s_env, &other);
    EXPECT_EQ(eval("commit_fitter_netlist -yhd"), TCL_ERROR);
    // No stage is loaded, so this is the harmless case of nothing to delete; the next check shows
    // that s_env was not taken for one.
    EXPECT_EQ(eval("delete_fitter_netlist"), TCL_OK);
    EXPECT_EQ(FITCC_ENV::s_env, &other);
}

// There are two ways to lose a stage: the delete command, and deleting the interpreter while a
// stage is loaded. Both must also tear down the fitter environment.
TEST(Fit2StageCommands, DeletingOrLosingTheInterpreterDropsTheStage)
{
    FIT2_TEST_PROJECT p;
    ASSERT_EQ(eval("create_fitter_netlist -stage route"), TCL_OK) << result();
    HOST::journal_clear();
    ASSERT_EQ(eval("delete_fitter_netlist"), TCL_OK) << result();
    // Exactly one destructor entry: the environment is torn down once, by the command.
    EXPECT_EQ(HOST::journal_filtered({"delete_fitter_netlist", "FITCC_ENV::~FITCC_ENV"}),
              (std::vector<std::string>{"delete_fitter_netlist()", "FITCC_ENV::~FITCC_ENV()"}));
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_NONE);
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    EXPECT_EQ(HOST::current_design(), nullptr);
    EXPECT_EQ(eval("commit_fitter_netlist -yhd"), TCL_ERROR);

    ASSERT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
    // No delete_fitter_netlist comes first, so dropping the stage is left to the interpreter's own
    // teardown.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    EXPECT_EQ(FIT2_ENV::get(nullptr), nullptr);
    HOST::ktcl_create_interpreter();
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_NONE);
    EXPECT_TRUE(HOST::fit2_project_is_open()) << "the project outlives the interpreter";
    // Loads without opening the project again, which also shows that the new interpreter has the
    // stage commands.
    EXPECT_EQ(eval("create_fitter_netlist -stage plan"), TCL_OK) << result();
}

} // namespace
