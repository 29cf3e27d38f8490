// The scripted flow's package in the host interpreter: what a load
// registers and provides, the callback table, every command's parse and
// help reached through Tcl, a package that cannot be provided,
// unregistration, the static registrar (skipped while the host loads
// dynamically) and the exit.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drux/drux_commands_fixture.h"
#include "cdb_atom_mutator.h"
#include "cdb_re_routing_ini.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fit2/fit2_test_project.h"
#include "lblk/lblk_host.h"
#include "cdb/cdb_routing_json.h"
#include "dev/dev_test_device.h"
#include "route/routing_check.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"

namespace {

using DRUX_TEST::COMMAND;
using DRUX_TEST::commands;

// The full name of the package. The same text is the namespace of its commands, so NS +
// "::drux_run_u2b" is a command's qualified name.
const char* const NS = "::orvane::drux";

// Gives the current interpreter and makes one when there is none. Packages loaded by one eval are
// therefore still there for the next, and an eval after ktcl_delete_interpreter starts in a fresh
// interpreter.
Tcl_Interp* interp() { return HOST::ktcl_create_interpreter(); }
int eval(const std::string& text) { return ktcl_tcl_eval(interp(), text.c_str(), false); }
std::string result() { return HOST::ktcl_result(); }

// Runs one command from ready-made words. Nothing is parsed as script text, so atom names and site
// names need no quoting. The words are released after the call, and the answer is left in the
// interpreter for result().
int eval_words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> objv = DRUX_TEST::words(texts);
    const int rc = Tcl_EvalObjv(interp(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    DRUX_TEST::release(objv);
    return rc;
}

std::vector<std::string> command_words()
{
    // Kept in table order, because the tests compare it with the registered commands as an ordered
    // list.
    std::vector<std::string> out;
    for (const COMMAND& c : commands()) out.push_back(c.word);
    return out;
}

// How many static packages named Drux the process knows (`info loaded`).
int static_drux_packages()
{
    // -1 is no possible count, so a failed query cannot pass for "no package".
    if (eval("info loaded") != TCL_OK) return -1;
    Tcl_Obj* list = Tcl_NewStringObj(result().c_str(), -1);
    // Holds the list through the loop. The element pointers are borrowed from it, so the reference
    // is given back only after the last item was read.
    Tcl_IncrRefCount(list);
    int n = 0, count = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, list, &n, &items);
    for (int i = 0; i < n; ++i) {
        int m = 0;
        Tcl_Obj** pair = nullptr;
        // An entry is a pair of file name and package name, and a static package has an empty file
        // name. A copy loaded from a file is therefore not counted, even under the same name.
        if (Tcl_ListObjGetElements(nullptr, items[i], &m, &pair) == TCL_OK && m == 2 && !*Tcl_GetString(pair[0]) &&
            std::string(Tcl_GetString(pair[1])) == "Drux")
            ++count;
    }
    Tcl_DecrRefCount(list);
    return count;
}

// Settings are the process's: a scripted fit turns the flow's setting on
// for good, so each test starts from none.
class DruxPackage : public ::testing::Test {
protected:
    // The journal is cleared last so that creating the interpreter leaves no lines in what a test
    // compares.
    void SetUp() override
    {
        HOST::cfg_reset();
        HOST::ktcl_create_interpreter();
        HOST::journal_clear();
    }
    void TearDown() override
    {
        // An injected fault outlives the test that set it, so it is cleared here, where a failed
        // assertion cannot skip it.
        HOST::fault_clear();
        HOST::ktcl_delete_interpreter();
        HOST::cfg_reset();
    }
};

TEST(DruxPackageLoad, EachLoadRegistersAndProvidesExactlyTheThirteenCommands)
{
    // The three ways to ask for the package: by its short name, by its full name, and as a static
    // package with Tcl's own load command.
    for (const char* load : {"load_package drux", "load_package ::orvane::drux", "load {} Drux"}) {
        SCOPED_TRACE(load);
        // A new interpreter for each round, since a package already present in the old one would
        // make the next load prove nothing.
        HOST::ktcl_create_interpreter();
        HOST::journal_clear();
        ASSERT_EQ(eval(load), TCL_OK) << result();
        // The order counts: the commands are registered between the begin and the end of the
        // setup, and the interpreter is asked for once the setup has ended.
        EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup", "ktcl_register_callbacks", "ktcl_end_package_setup",
                                          "ktcl_get_interpreter"}),
                  (std::vector<std::string>{"ktcl_begin_package_setup(::orvane::drux, 1.0, null, null, false)",
                                            "ktcl_register_callbacks(13)", "ktcl_end_package_setup()",
                                            "ktcl_get_interpreter()"}));
        EXPECT_EQ(HOST::ktcl_registered_packages(), std::vector<std::string>{NS});
        // Equality with the whole list checks three things at once: no command is missing, none is
        // extra, and the order is that of the table.
        EXPECT_EQ(HOST::ktcl_package_commands(NS), command_words());
        ASSERT_EQ(eval(std::string("package present ") + NS), TCL_OK) << result();
        EXPECT_EQ(result(), "1.0");
        // Plain and qualified names.
        EXPECT_EQ(eval("drux_run_u2b -help"), TCL_OK) << result();
        EXPECT_EQ(eval(std::string(NS) + "::drux_run_u2b -help"), TCL_OK) << result();
        HOST::ktcl_delete_interpreter();
    }
}

TEST_F(DruxPackage, TheCallbackTableListsTheCommandsInSlotOrderAndEndsWithAZeroRow)
{
    // Row r of the callback table belongs to the command in slot r. Inserting a command in one
    // table and not at the same place in the other breaks this pairing.
    for (size_t r = 0; r < commands().size(); ++r) {
        EXPECT_EQ(drux_drux_tcl_callbacks[r].flags, 0u);
        EXPECT_STREQ(drux_drux_tcl_callbacks[r].command, commands()[r].word);
        EXPECT_EQ(drux_drux_tcl_callbacks[r].handler, commands()[r].handler) << commands()[r].word;
    }
    // The row after the last command, index 13, has to exist and be all zero, since it marks the
    // end of the table.
    const KTCL_CALLBACK& end = drux_drux_tcl_callbacks[commands().size()];
    EXPECT_EQ(end.flags, 0u);
    EXPECT_EQ(end.command, nullptr);
    EXPECT_EQ(end.handler, nullptr);
}

TEST_F(DruxPackage, EveryCommandParsesItsWordsAndAnswersHelpWithoutWork)
{
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    // Drops the lines of the load, so that the checks at the end see what the commands themselves
    // did.
    HOST::journal_clear();
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(eval_words({c.word, "-long_help"}), TCL_OK);
        // A position of 0 means that the answer starts with the usage line; found anywhere later,
        // the text would fail the check.
        EXPECT_EQ(result().find(std::string("usage: ") + c.word), 0u) << result();
        EXPECT_EQ(eval_words({c.word, "-help"}), TCL_OK);
        EXPECT_EQ(eval_words({c.word, "-no_such_option"}), TCL_ERROR);
        EXPECT_EQ(result().find("unknown option -no_such_option of command "), 0u) << result();
    }
    // Help loads no stage and leaves the flow switched off; only the load
    // command opens its bin before parsing.
    EXPECT_TRUE(HOST::journal_filtered({"create_fitter_netlist", "cfg_set_on"}).empty());
    // Accepts any number of bins, even none, as long as each line starts with the load command's
    // name.
    for (const std::string& line : HOST::journal_filtered({"GEN_PROFILE_BINS::open_with_tag"}))
        EXPECT_EQ(line.rfind("GEN_PROFILE_BINS::open_with_tag(DRUX, drux_load_stage, ", 0), 0u) << line;
    EXPECT_FALSE(cfg_is_on("use_drux_flow", false));
}

TEST_F(DruxPackage, APackageThatCannotBeProvidedFailsItsLoad)
{
    // Another version of the package already provided: Tcl refuses to
    // provide this one.
    ASSERT_EQ(eval(std::string("package provide ") + NS + " 2.0"), TCL_OK) << result();
    EXPECT_EQ(eval("load {} Drux"), TCL_ERROR);
    EXPECT_NE(result().find("conflicting versions"), std::string::npos) << result();
    // The entry point and the registration function both pass the refusal on as their own status,
    // so the failure is seen whichever way the package is reached.
    EXPECT_EQ(Drux_Init(interp()), TCL_ERROR);
    EXPECT_EQ(drux_drux_register_tcl(), TCL_ERROR);
    // Provided as registered, the package loads.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(eval("load {} Drux"), TCL_OK) << result();
    // A second init in the same interpreter succeeds, because the version it provides is the one
    // already there.
    EXPECT_EQ(Drux_Init(interp()), TCL_OK);
}

TEST_F(DruxPackage, UnloadingRemovesTheCommandsAndLoadingBringsThemBack)
{
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    HOST::journal_clear();
    // The unload takes no interpreter from its caller: it is given null and finds the current one
    // through ktcl_get_interpreter, the first line of the journal below.
    EXPECT_EQ(Drux_Unload(nullptr, 0), TCL_OK);
    // Compares the whole journal, so any extra host call fails the test too. The setup is opened
    // with its last argument true here, where a load passes false.
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"ktcl_get_interpreter()",
                                        "ktcl_begin_package_setup(::orvane::drux, 1.0, fitter_drux, drux_drux, true)",
                                        "ktcl_unregister_package(interp)", "ktcl_end_package_setup()"}));
    EXPECT_TRUE(HOST::ktcl_package_commands(NS).empty());
    for (const std::string& w : command_words()) {
        // Even a help request fails now, since the command word itself is gone from the
        // interpreter.
        EXPECT_EQ(eval(w + " -h"), TCL_ERROR) << w;
        EXPECT_EQ(result().find("invalid command name"), 0u) << result();
    }
    EXPECT_EQ(eval(std::string("package present ") + NS), TCL_ERROR);
    // The unregistration answers the setup's status.
    EXPECT_EQ(drux_drux_unregister_tcl(), TCL_OK);
    // Tcl runs a static package's init once per interpreter; here it is
    // called directly, as the host does for an unregistered package.
    EXPECT_EQ(Drux_Init(interp()), TCL_OK);
    EXPECT_EQ(HOST::ktcl_package_commands(NS), command_words());
    EXPECT_EQ(eval("drux_load_stage -h"), TCL_OK) << result();
}

TEST(DruxPackageLoad, RegisteringOrUnregisteringWithoutAnInterpreterIsAnInternalError)
{
    // This test stands outside the DruxPackage fixture, whose SetUp would create an interpreter.
    // The assertion also catches an earlier test that left one behind.
    ASSERT_EQ(ktcl_get_interpreter(), nullptr);
    try {
        drux_drux_register_tcl();
        // Reached only if the call came back, so a missing stop is reported and does not slip
        // through.
        ADD_FAILURE() << "register returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "A Tcl interpreter must exist before registering ::orvane::drux!");
        EXPECT_EQ(e.tag, "DRUX");
    }
    HOST::journal_clear();
    try {
        drux_drux_unregister_tcl();
        ADD_FAILURE() << "unregister returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "A Tcl interpreter must exist before unregistering ::orvane::drux!");
        EXPECT_EQ(e.tag, "DRUX");
    }
    // The stop came before any setup was opened, so no half-finished registration is left for the
    // next test.
    EXPECT_TRUE(HOST::journal_filtered({"ktcl_begin_package_setup"}).empty()) << "nothing is unregistered";
}

// Builds and destroys one registrar within a block and returns the host calls of both halves. The
// journal is cleared first, so the lines belong to this object alone.
std::vector<std::string> registrar_lifetime()
{
    HOST::journal_clear();
    { DRUX_AUTO_DRUX_TCL_INIT r; }
    return HOST::journal_lines();
}

TEST_F(DruxPackage, TheRegistrarUnloadsAtExitOnlyUnderTheQtInterface)
{
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    // The injected fault is still off, so the host does not report the Qt interface. The registrar
    // asks its two questions and leaves the 13 commands in place.
    EXPECT_EQ(registrar_lifetime(), (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()"}));
    EXPECT_EQ(HOST::ktcl_package_commands(NS).size(), 13u);

    // Makes the host report the Qt interface from here on. It stays in force until the fixture's
    // TearDown clears it.
    HOST::fault_inject("gen_get_is_qt");
    const std::vector<std::string> lines = registrar_lifetime();
    // Guards the access to lines[1] below, which would read past the end of a shorter journal.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "gen_get_is_qt()");
    EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup"}),
              std::vector<std::string>{"ktcl_begin_package_setup(::orvane::drux, 1.0, fitter_drux, drux_drux, true)"});
    EXPECT_TRUE(HOST::ktcl_package_commands(NS).empty());

    // Without an interpreter there is nothing to unregister from.
    HOST::ktcl_delete_interpreter();
    // With the interpreter gone the registrar asks for it, gets none and stops there. The direct
    // unregistration would end in an internal error at this point.
    EXPECT_EQ(registrar_lifetime(),
              (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()", "ktcl_get_interpreter()"}));
}

TEST(DruxPackageExit, TheProcessExitsCleanlyUnderTheQtInterface)
{
    // In this style the child starts the test program afresh and does not continue a copy of the
    // running process, so its static objects are built and destroyed as in a normal run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool keep_interpreter : {true, false}) {
        SCOPED_TRACE(keep_interpreter);
        // std::exit runs the destructors of static objects, which is the part under test. The
        // child exits with 5 if the load failed, so that case cannot pass for a good exit. Both
        // rounds have to end with 0, with the interpreter still alive and with it already deleted.
        EXPECT_EXIT(
            {
                HOST::ktcl_create_interpreter();
                if (eval("load_package drux") != TCL_OK) std::exit(5);
                HOST::fault_inject("gen_get_is_qt");
                if (!keep_interpreter) HOST::ktcl_delete_interpreter();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The library as the program loads it: its registrar runs when it is
// opened. Its Drux_Init is its own, so a registration adds a second static
// package named Drux beside this test program's.
int drux_packages_after_opening_the_library(bool dynamically_loading)
{
    // Set before the library is opened, because the registrar asks during dlopen. It is put back
    // right after, so the setting covers this one opening.
    HOST::ktcl_set_dynamically_loading(dynamically_loading);
    HOST::journal_clear();
    const std::string path = std::string(ORVANE_LIB_DIR) + "/libfitter_drux.so";
    // RTLD_NOW resolves every symbol at once, so a missing one shows as a failed open here.
    // RTLD_LOCAL keeps the library's symbols out of the lookup for libraries opened later.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    HOST::ktcl_set_dynamically_loading(false);
    // Exactly one question means that one registrar ran. None would mean that the library was
    // already open or has no registrar.
    EXPECT_EQ(HOST::journal_filtered({"ktcl_is_dynamically_loading"}).size(), 1u);
    return static_drux_packages();
}

// A library's registrar runs when the process first opens it, and a
// registered static package stays for the process: each opening happens in
// a fresh child process, which exits with the count of packages (100: a
// check inside it failed, its messages on the child's error output).
void expect_packages_after_opening_the_library(bool dynamically_loading, int want)
{
    // The style is a flag of the whole process, so it is saved here and restored at the end for
    // the tests that follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The wanted count is compared with the child's exit code. A count of -1 from
    // static_drux_packages cannot match either, since an exit code keeps only the low eight bits
    // and becomes 255.
    EXPECT_EXIT(
        {
            const int packages = drux_packages_after_opening_the_library(dynamically_loading);
            std::exit(::testing::Test::HasFailure() ? 100 : packages);
        },
        ::testing::ExitedWithCode(want), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(DruxPackage, ALibraryOpenedWhileTheHostLoadsDynamicallyRegistersNoStaticPackage)
{
    // The starting point is the one static package of this test program, so the child's answer has
    // to be read as 1 plus what the library added.
    ASSERT_EQ(static_drux_packages(), 1);
    expect_packages_after_opening_the_library(true, 1);
}

TEST_F(DruxPackage, ALibraryOpenedOtherwiseRegistersItsStaticPackage)
{
    ASSERT_EQ(static_drux_packages(), 1);
    // The library registers its own init function, which Tcl counts as another package of the same
    // name: 1 + 1 = 2.
    expect_packages_after_opening_the_library(false, 2);
}

} // namespace

// ---------------------------------------------------------------------
// The handlers at work on a project.

namespace {

// What each command of a small scripted fit reads, answers and profiles.
struct STEP {
    std::vector<std::string> words;
    // The expected Tcl status. A step may be expected to fail, and the steps after it still run.
    int status;
    const char* result; // exact; nullptr: not looked at
    const char* bin;    // the bin the command opens; nullptr: none
};

std::vector<std::string> bins_opened()
{
    // Keeps the full journal lines in the order of opening, so the first entry is the outermost
    // bin of the command.
    std::vector<std::string> out;
    for (const std::string& l : HOST::journal_filtered({"GEN_PROFILE_BINS::open_with_tag"})) out.push_back(l);
    return out;
}
// Spells the complete journal line for a handler's bin, so a check covers its tag, limit and
// category as well as its name.
std::string handler_bin(const char* name) { return std::string("GEN_PROFILE_BINS::open_with_tag(DRUX, ") + name + ", 2147483647, Fitter - Other)"; }

// Each handler test starts from no settings, like the package tests.
class DruxHandlers : public ::testing::Test {
protected:
    // The settings are cleared on both sides of a test, because loading a stage switches
    // use_drux_flow on and nothing in these tests switches it off again.
    void SetUp() override { HOST::cfg_reset(); }
    void TearDown() override { HOST::cfg_reset(); }
};

TEST_F(DruxHandlers, EachCommandOfASmallScriptedFitAnswersAndProfilesAsItShould)
{
    HOST::FIT2_TEST_PROJECT project;
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    EXPECT_FALSE(cfg_is_on("use_drux_flow", false));
    // The steps build on each other and run on one project. The refused mode "sideways" stands
    // before the good one to show that a failed command spoils nothing for the next. Marking an
    // atom that does not exist succeeds, and that command opens no bin. The bin of
    // drux_place_unplaced_auto has a name other than its command.
    const STEP steps[] = {
        {{"drux_load_stage", "-stage", "place"}, TCL_OK, "", "drux_load_stage"},
        {{"drux_apply_atom_settings"}, TCL_OK, nullptr, "drux_apply_atom_settings"},
        {{"drux_run_u2b", "-mode", "sideways"}, TCL_ERROR, nullptr, "drux_run_u2b"},
        {{"drux_run_u2b", "-mode", "prefit"}, TCL_OK, nullptr, "drux_run_u2b"},
        {{"drux_check_ip_available"}, TCL_OK, "1", "drux_check_ip_available"},
        {{"drux_insert_virtual_ios"}, TCL_OK, nullptr, "drux_insert_virtual_ios"},
        {{"drux_populate_a2c_carry_chains"}, TCL_OK, nullptr, "drux_populate_a2c_carry_chains"},
        {{"drux_place_constrained"}, TCL_OK, nullptr, "drux_place_constrained"},
        {{"drux_mark_as_tepi", "-atom", "no_such_atom"}, TCL_OK, nullptr, nullptr},
        {{"drux_place_unplaced_auto"}, TCL_OK, nullptr, "drux_place_unplaced_atoms"},
        {{"drux_route_auto"}, TCL_OK, nullptr, "drux_route_auto"},
        {{"drux_commit_stage", "-stage", "place"}, TCL_OK, "1", "drux_commit_stage"},
    };
    for (const STEP& s : steps) {
        // Adds the option's value where there is one, so the two drux_run_u2b steps can be told
        // apart in a failure.
        SCOPED_TRACE(s.words.front() + (s.words.size() > 2 ? " " + s.words[2] : ""));
        HOST::journal_clear();
        EXPECT_EQ(eval_words(s.words), s.status)
            << result() << "\n" << ::testing::PrintToString(HOST::journal_filtered({"CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing"}));
        if (s.result) { EXPECT_EQ(result(), s.result); }
        const std::vector<std::string> bins = bins_opened();
        if (s.bin) {
            // Only the first bin is compared, since the work below a handler may open more of its
            // own. The assertion keeps front() off an empty list.
            ASSERT_FALSE(bins.empty());
            EXPECT_EQ(bins.front(), handler_bin(s.bin));
        } else {
            EXPECT_TRUE(bins.empty()) << ::testing::PrintToString(bins);
        }
    }
    // The flow's setting was off before the first step and is on now, after the stage was loaded.
    EXPECT_TRUE(cfg_is_on("use_drux_flow", false));
    // The entry points' own bins carry no category.
    HOST::journal_clear();
    ASSERT_EQ(eval("drux_place_constrained"), TCL_OK) << result();
    EXPECT_EQ(bins_opened(), (std::vector<std::string>{handler_bin("drux_place_constrained"),
                                                       "GEN_PROFILE_BINS::open_with_tag(DRUX, DRUX::place_constrained, "
                                                       "2147483647, null)"}));
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
}

// The register site at sub-location `sub` of the n-th LAB, by name and GID.
struct SITE {
    std::string name;
    uint32_t gid;
    int x, y, sub;
};
// Finds the site by position: the block gives x and y, and `sub` picks the register site within
// it. The sub-location has to be one that holds a register, for the GID is used without a check.
SITE ff_site(std::size_t n, int sub)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    const DYGR_PLACE_BLOCK* lab = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_LAB).at(n));
    const uint32_t gid = place->get_gid_of_type(DEV_ELEMENT_FF, lab->get_x(), lab->get_y(), sub);
    return SITE{place->get_place_block(gid)->get_name(), gid, lab->get_x(), lab->get_y(), sub};
}
// Where an atom is now. DEV_ILLEGAL_GLOBAL_ID means that it is not placed, so a test can compare
// this one value for both outcomes.
uint32_t gid_of(const char* path) { return HOST::FITCC_TEST_ENV::atom(path)->get_location_index(); }

TEST_F(DruxHandlers, PlaceAtomPrefersCoordinatesThenAGidThenALocationAndAnIdOverAName)
{
    HOST::FIT2_TEST_PROJECT project;
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    ASSERT_EQ(eval("drux_load_stage -stage place"), TCL_OK) << result();
    // Four sites in four different blocks. Each way of naming a place points to another one, so
    // the place where the atom ends up tells which option won.
    const SITE a = ff_site(0, 1), b = ff_site(1, 2), c = ff_site(2, 1), d = ff_site(3, 2);
    const std::string r_id = std::to_string(HOST::FITCC_TEST_ENV::atom("r")->get_id());
    const uint32_t none = DEV_ILLEGAL_GLOBAL_ID;
    struct CASE {
        const char* what;
        std::vector<std::string> words;
        int status;
        const char* atom;
        uint32_t gid; // where `atom` is afterwards
    };
    // The cases share one project and run in order. The first names a by coordinates, b by GID and
    // c by location, and `r` has to land on a. The next ones drop the stronger options one by one,
    // so `r` moves on to b and c. Then -atom_id of `r` stands beside -atom l, and it is `r` that
    // goes to d. From there on every call must fail and leave `l` unplaced.
    const CASE cases[] = {
        {"coordinates beat -gid and -location", {"-atom", "r", "-x", std::to_string(a.x), "-y", std::to_string(a.y), "-z",
          std::to_string(a.sub), "-gid", std::to_string(b.gid), "-location", c.name, "-dev_element", "FF"}, TCL_OK, "r", a.gid},
        {"-gid beats -location, the kind in any case", {"-atom", "r", "-gid", std::to_string(b.gid), "-location", c.name,
          "-dev_element", "ff"}, TCL_OK, "r", b.gid},
        {"-location alone", {"-atom", "r", "-location", c.name}, TCL_OK, "r", c.gid},
        {"-atom_id beats -atom", {"-atom_id", r_id, "-atom", "l", "-location", d.name}, TCL_OK, "r", d.gid},
        {"the name was not used", {"-atom", "no_such", "-location", a.name}, TCL_ERROR, "l", none},
        {"-x and -y without -z", {"-atom", "l", "-x", "1", "-y", "1", "-dev_element", "FF"}, TCL_ERROR, "l", none},
        {"-i alone", {"-atom", "l", "-i", "0"}, TCL_ERROR, "l", none},
        {"a bad -x", {"-atom", "l", "-x", "one", "-y", "1", "-z", "0", "-dev_element", "FF"}, TCL_ERROR, "l", none},
        {"a bad -atom_id", {"-atom_id", "seven", "-location", a.name}, TCL_ERROR, "l", none},
        {"a GID of no register site", {"-atom", "l", "-gid", std::to_string(none), "-dev_element", "FF"}, TCL_ERROR, "l", none},
        {"a kind that is none", {"-atom", "l", "-gid", std::to_string(a.gid), "-dev_element", "NO_KIND"}, TCL_ERROR, "l", none},
        {"a location text that is none", {"-atom", "l", "-location", "NOWHERE"}, TCL_ERROR, "l", none},
        {"coordinates where no such site is", {"-atom", "l", "-x", "0", "-y", "0", "-z", "0", "-dev_element", "FF"},
         TCL_ERROR, "l", none},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> words = {"drux_place_atom"};
        words.insert(words.end(), k.words.begin(), k.words.end());
        EXPECT_EQ(eval_words(words), k.status) << result();
        // Checked after refused calls too, so a command that answers an error but has already
        // moved the atom is caught.
        EXPECT_EQ(gid_of(k.atom), k.gid);
    }
    EXPECT_EQ(gid_of("l"), none) << "no failed call placed anything";
    // A bad number names the option.
    EXPECT_EQ(eval("drux_place_atom -atom l -x 1 -y two -z 0 -dev_element FF"), TCL_ERROR);
    // The text repeats both the option and the value as given, and the faulty -y is named although
    // -x before it was good.
    EXPECT_EQ(result(), "-y two is not an integer");
}

TEST_F(DruxHandlers, PrintRouteNamesWhatIsNotARoutingElementAndRoutesTheRest)
{
    HOST::FIT2_TEST_PROJECT project;
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    ASSERT_EQ(eval("drux_load_stage -stage place"), TCL_OK) << result();
    const DYGR_ROUTE_INFO* info = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    std::vector<uint32_t> outs, ins;
    // The sources are outputs of logic blocks and the destinations are inputs to them, collected
    // in the order of the device's GIDs.
    for (uint32_t g : info->gids(DEV_ELEMENT_LAB_RE)) outs.push_back(g);
    for (uint32_t g : info->gids(DEV_ELEMENT_LEIM)) ins.push_back(g);
    ASSERT_GE(outs.size(), 1u);
    // The destination used below is ins[39], the fortieth, so at least 40 have to exist.
    ASSERT_GE(ins.size(), 40u);
    const std::string src = info->get_gid_name(outs[0]), dst = info->get_gid_name(ins[39]);
    struct CASE {
        const char* what;
        std::vector<std::string> words;
        int status;
        const char* printed; // the start of the printed text
    };
    // A bad destination does not stop the good ones: "NOPE" is reported, the route to the other is
    // still printed, and the status is an error. With a source GID present the source name is not
    // looked at, so "NOPE" does no harm there. A destination GID is read from its leading digits,
    // which is why the digits with "xyz" behind them pass and "abc" does not.
    const CASE cases[] = {
        {"a route", {"-src_re", src, "-dst_res", dst}, TCL_OK, "Traverse routes from root "},
        {"no destination", {"-src_re", src}, TCL_OK, ""},
        {"one destination of two is none", {"-src_re", src, "-dst_res", "NOPE " + dst}, TCL_ERROR, "NOPE is not a valid dst RE\nTraverse"},
        {"the GID wins over the name", {"-src_re", "NOPE", "-src_re_gid", std::to_string(outs[0]), "-dst_re_gids",
          std::to_string(ins[39]) + "xyz"}, TCL_OK, "Traverse routes from root "},
        {"an illegal source GID", {"-src_re", src, "-src_re_gid", "4294967295", "-dst_res", dst}, TCL_ERROR,
         "-src_re_gid 4294967295 is not a valid src RE\n"},
        {"a source name that is none", {"-src_re", "NOPE", "-dst_res", dst}, TCL_ERROR, "-src_re NOPE is not a valid src RE\n"},
        {"a destination GID that is not a number", {"-src_re", src, "-dst_re_gids", "abc"}, TCL_ERROR,
         "abc is not a valid dst RE GID\n"},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> words = {"drux_print_route"};
        words.insert(words.end(), k.words.begin(), k.words.end());
        // The routes and the complaints go to standard output and not into the Tcl result, so the
        // output has to be captured around the call.
        testing::internal::CaptureStdout();
        const int status = eval_words(words);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, k.status) << result();
        EXPECT_EQ(out.rfind(k.printed, 0), 0u) << out;
        // Every text starts with the empty text, so the check above proves nothing for a case that
        // should print nothing. This one does.
        if (!*k.printed) { EXPECT_EQ(out, ""); }
    }
    // A destination GID that names no routing element is the router's stop.
    EXPECT_EQ(eval_words({"drux_print_route", "-src_re", src, "-dst_re_gids", "5"}), TCL_ERROR);
    // This refusal comes back as the Tcl result, unlike those above, because it stops the router
    // itself.
    EXPECT_EQ(result(), "The destination GID 5 names no routing element of the route graph");
}

} // namespace

// ---------------------------------------------------------------------
// Complete scripted fits of the real designs.

namespace {

// The commands in the order the flow needs them: settings and preparation first, then the
// constrained placement before the automatic one, so that assigned sites are taken first, and
// routing after both. The text begins with a line break, so its first line is empty and is skipped
// by the reader.
const char* const SCRIPT = R"(
drux_load_stage -stage place
drux_apply_atom_settings
drux_run_u2b -mode prefit
drux_insert_virtual_ios
drux_populate_a2c_carry_chains
drux_place_constrained
drux_place_unplaced_auto
drux_route_auto
drux_commit_stage -stage route
)";

// A project on one of the shared designs, its interpreter and the package.
struct REAL_PROJECT {
    std::string folder;
    explicit REAL_PROJECT(const std::string& design, DEV_PART_ENUM part)
    {
        // The process number in the name keeps test programs that run side by side out of each
        // other's folders. A folder left by an earlier run with the same number is removed first.
        folder = ::testing::TempDir() + "drux_fit_" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        HOST::gen_set_project_output_directory(folder + "/out");
        HOST::ktcl_create_interpreter();
        std::string error;
        // A constructor cannot use the ASSERT macros, since they return from the function. A
        // failed opening is therefore recorded, and the test goes on to fail at its first command.
        if (!HOST::fit2_open_project(TEST::designs_dir() + "/" + design, part, error)) ADD_FAILURE() << error;
        CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
    }
    ~REAL_PROJECT()
    {
        // The interpreter goes first, while the project that its commands work on is still open.
        HOST::ktcl_delete_interpreter();
        HOST::fit2_close_project();
        HOST::yhd_reset();
        HOST::clear_current_design();
        CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
        // With an error code the removal does not throw, and an exception leaving a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// What a user checks of a placement, asked of the device (not of the
// placer): each atom but the pins on an element of a kind its type may
// use, as recorded with it, no element shared; empty when all hold.
std::vector<std::string> placement_problems(const CDB_ATOM_NETLIST& netlist)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    const FITCC_DEVICE* device = FITCC_ENV::s_env->get_device();
    std::vector<std::string> out;
    // The sites already seen, by GID, to find two atoms on one site.
    std::set<uint32_t> used;
    for (const CDB_ATOM_NODE* n : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        // Ports and hierarchy nodes are passed over: pins are checked elsewhere, and a hierarchy
        // node takes no site.
        if (n->is_port() || n->is_hierarchical()) continue;
        const std::string path = n->get_string_hpath();
        const uint32_t gid = n->get_location_index();
        // An unplaced atom has the illegal GID, which is not looked up. It ends as a null block,
        // like a GID the device does not know, and both are reported as not placed before the
        // block is read.
        const DYGR_PLACE_BLOCK* block = gid == DEV_ILLEGAL_GLOBAL_ID ? nullptr : place->get_place_block(gid);
        if (!block) {
            out.push_back(path + " is not placed");
            continue;
        }
        bool compatible = false;
        for (DEV_ELEMENT_ENUM k : device->get_compatible_element_enums(n->get_wysiwyg_type()))
            compatible = compatible || k == block->get_element_enum();
        // Two separate faults give the same line: the site's kind is none that the atom's type may
        // use, or it is not the kind recorded with the atom.
        if (!compatible || block->get_element_enum() != n->get_location_element())
            out.push_back(path + " on " + block->get_name());
        // insert() reports false in `second` when the GID is already in the set, so the first atom
        // on a site passes and each later one is reported.
        if (!used.insert(gid).second) out.push_back(path + " shares " + block->get_name());
    }
    return out;
}

std::map<std::string, uint32_t> placement_of(const CDB_ATOM_NETLIST& netlist)
{
    // Keyed by path, because a netlist read back from a file has other node objects. Unplaced
    // nodes and ports are in the map too, so two equal maps also agree on what is not placed.
    std::map<std::string, uint32_t> out;
    for (const CDB_ATOM_NODE* n : netlist.nodes(CDB_TRAVERSE::FLATTEN)) out[n->get_string_hpath()] = n->get_location_index();
    return out;
}

struct FIT_CASE {
    const char* design;
    const char* part;
    // Compared exactly by the fit, so 0 means that nothing may sit on a DSP site.
    int dsps; // atoms that must sit on DSP sites
};

class DruxScriptedFit : public ::testing::TestWithParam<FIT_CASE> {};

// Runs the script command by command (so a failure names its command)
// and checks what a user checks of the fit: every atom on a legal site of
// its own, every net routed, `dsps` atoms on DSP sites, and the fitted
// file (`fitted`) loading again with the same placement and routing.
void expect_complete_fit(const std::string& fitted, int dsps)
{
    // An ASSERT in this helper returns from the helper and not from the test that called it, so
    // statements after the call still run when the fit failed.
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    std::istringstream lines(SCRIPT);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // Stops at the first command that fails, because the later ones need its result and would
        // add misleading failures.
        ASSERT_EQ(eval(line), TCL_OK) << line << ": " << result();
        if (line.rfind("drux_commit_stage", 0) == 0) { EXPECT_EQ(result(), "1"); }
    }
    EXPECT_TRUE(cfg_is_on("use_drux_flow", false));
    // The stage the commit run loaded last holds what was committed.
    const CDB_ATOM_NETLIST& netlist = *FITCC_ENV::s_env->get_atom_netlist();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const std::vector<std::string> problems = placement_problems(netlist);
    // Two checkers look at the same placement: the one above, which asks the device directly, and
    // the host's own below. A shared error in both is less likely than in one.
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    // An empty list prints as "{}", so on a failure the comparison shows the problems themselves.
    EXPECT_EQ(::testing::PrintToString(HOST::check_placement(netlist, die, 10)), "{}") << "the host's own checker";
    const CDB_RE_ROUTING& routing = *FITCC_ENV::s_env->get_chip_db_entry()->get_routing();
    const std::vector<std::string> unrouted = HOST::check_routing(netlist, routing, die);
    EXPECT_TRUE(unrouted.empty()) << ::testing::PrintToString(unrouted);
    int on_dsp = 0;
    for (const CDB_ATOM_NODE* n : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        on_dsp += n->get_location_element() == DEV_ELEMENT_DSP ? 1 : 0;
    EXPECT_EQ(on_dsp, dsps);
    // The committed design loads again with the same placement and routing.
    const std::map<std::string, uint32_t> placed = placement_of(netlist);
    const nlohmann::json routed = HOST::routing_to_json(routing);
    std::string error;
    HOST::DESIGN_DATA first;
    ASSERT_TRUE(HOST::read_design_file(fitted, first, error)) << error;
    // Only the routing trees are compared, not the whole routing record.
    EXPECT_EQ(first.routing["trees"], routed["trees"]);
    EXPECT_EQ(placement_of(*first.netlist), placed);
}

TEST_P(DruxScriptedFit, PlacesRoutesAndCommitsEveryAtomAndNet)
{
    // Ends the test as skipped where the shared designs are not installed, before a project is
    // opened on a missing file.
    SKIP_WITHOUT_DESIGNS();
    const FIT_CASE& c = GetParam();
    REAL_PROJECT project(std::string(c.design) + ".json", dstr_get_dev_part_enum_by_string(c.part));
    expect_complete_fit(project.folder + "/out/" + c.design + ".fit.json", c.dsps);
}

// The design's name becomes the test's name, so it may hold only letters, digits and underscores.
// The multiplier design is the one that must use DSP sites, two of them.
INSTANTIATE_TEST_SUITE_P(SharedDesigns, DruxScriptedFit,
                         ::testing::Values(FIT_CASE{"crc32", "VN1M", 0}, FIT_CASE{"sddac", "VN1M", 0},
                                           FIT_CASE{"mul2", "VN1M", 2}),
                         [](const ::testing::TestParamInfo<FIT_CASE>& i) { return std::string(i.param.design); });

// 7 x 6 tiles: sixteen logic blocks (x = 1, 2, 4, 5) and four LUTRAM
// blocks (x = 3) inside the IO ring.
DEV_PART_ENUM sixteen_logic_blocks()
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_DRUX_SIXTEEN_LABS";
    s.nx = 7;
    s.ny = 6;
    // One letter per column inside the ring, for x = 1 to 5: L for logic and M for LUTRAM. The
    // ring takes one tile on each side, so six rows leave four: 4 x 4 = 16 logic blocks and 4
    // LUTRAM blocks.
    s.columns = "LLMLL";
    return HOST::dev_test_device(s);
}

constexpr int STAGES = 60;
constexpr int DATA_PINS = 4;

// A ring of STAGES LUT-and-register stages, each LUT mixing the stage
// before with one of four data pins, and six pins in all: 120 cells, more
// than the ten blocks the pins' cells leave hold at six a block.
void stage_ring(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    std::vector<CDB_ATOM_NODE*> data;
    for (int k = 0; k < DATA_PINS; ++k) data.push_back(b.input("d" + std::to_string(k)));
    std::vector<CDB_ATOM_LCELL_COMB*> luts;
    std::vector<CDB_ATOM_FF*> regs;
    // The first pass gives each LUT its data pin alone. Its second input comes from a register
    // that may not exist yet, so it is connected in a pass of its own.
    for (int k = 0; k < STAGES; ++k) {
        luts.push_back(b.lut("x" + std::to_string(k), CDB_LUTMASK::from_table(0x6, 2), {b.out(data[k % DATA_PINS])}));
        regs.push_back(b.reg("s" + std::to_string(k), b.out(luts.back()), b.out(clk)));
    }
    // Closes the ring. Adding STAGES - 1 before the remainder steps back by one without going
    // below zero: stage 0 reads register (0 + 59) % 60 = 59, and stage 1 reads register 0.
    for (int k = 0; k < STAGES; ++k)
        HOST::NETLIST_BUILDER::connect(b.out(regs[(k + STAGES - 1) % STAGES]),
                                       HOST::NETLIST_BUILDER::in(luts[k], DB_IPORT_DATAB));
    b.output("q", b.out(regs.back()));
}

TEST(DruxScriptedFitOfFullBlocks, ADesignThatNeedsFullerBlocksThanSixCellsFitsAndThePinCellsTakeLogicBlocks)
{
    HOST::FIT2_TEST_PROJECT project(stage_ring, {}, DEV_FAMILY_VINTREL, "ring", sixteen_logic_blocks());
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
    // The design has no DSP atoms, so none may sit on such a site. The placement is still loaded
    // afterwards, and the rest of the test reads it.
    expect_complete_fit(project.out() + "/ring.fit.json", 0);
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    // The 20 counts the LUTRAM blocks with the logic blocks, 16 + 4: both kinds are listed as LAB
    // here. That is why the check on the pins' cells below asks for the implementation and not for
    // the element kind.
    ASSERT_EQ(place->get_num_locations(DEV_ELEMENT_LAB), 20u);
    // Cells per block: some block holds more than six; each pin's cell
    // sits alone in a logic block, none in a LUTRAM block.
    std::map<uint32_t, int> cells;
    // Counts by the GID of the block around each site, which is the parent of the site the atom
    // sits on.
    for (const CDB_ATOM_NODE* n : FITCC_ENV::s_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (!n->is_port() && n->is_placed()) ++cells[place->get_place_block(n->get_location_index())->get_parent_gid()];
    int fullest = 0;
    for (const auto& c : cells) fullest = std::max(fullest, c.second);
    EXPECT_GT(fullest, 6);
    int alone = 0;
    for (const CDB_ATOM_NODE* n : FITCC_ENV::s_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        // Drops the cells of the ring, whose names begin with "x" or "s". What is left comes from
        // clk, d0 to d3 and q, none of which begins with those letters.
        if (n->is_port() || !n->is_placed() || n->get_string_hpath().rfind("x", 0) == 0 ||
            n->get_string_hpath().rfind("s", 0) == 0)
            continue;
        const DYGR_PLACE_BLOCK* block = place->get_place_block(place->get_place_block(n->get_location_index())->get_parent_gid());
        // The logic-block implementation, as opposed to that of a LUTRAM block, which has the same
        // element kind.
        EXPECT_EQ(block->get_phys_impl_enum(), DEV_PHYS_IMPL_ALE_FF) << n->get_string_hpath();
        EXPECT_EQ(cells[block->get_gid()], 1) << n->get_string_hpath();
        ++alone;
    }
    // The clock, the four data pins and the output make 1 + 4 + 1 = 6. Without this count the loop
    // would also pass if it had found no cell at all.
    EXPECT_EQ(alone, 1 + DATA_PINS + 1) << "one cell per pin";
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
}

// Pins that stay pins: nothing in the flow places them, so each must get
// a location before the automatic placement; one without a location is
// an error of the commands that leave it so, never a quiet success.
TEST(DruxScriptedFitOfPins, PinsWithoutALocationFailTheRoutingNamingThem)
{
    struct CASE {
        const char* what;
        int pins_placed_by_hand; // the first pins of the netlist, on the first pad sites
        int route_status;
        const char* route_result;
    };
    const char* const advice = ": assign pin locations (drux_place_constrained) or place pins with drux_place_atom, or "
                               "make them virtual IOs with drux_insert_virtual_ios";
    // The message names the first three pins and counts the others, 3 + 3 = 6. With a single pin
    // left it uses the singular and has no "more".
    const std::string none = std::string("6 pins without a location (clk, d0, d1 and 3 more) left their nets unrouted") + advice;
    const std::string one = std::string("1 pin without a location (q) left their nets unrouted") + advice;
    const CASE cases[] = {
        {"no pin placed", 0, TCL_ERROR, none.c_str()},
        {"one pin left", 5, TCL_ERROR, one.c_str()},
        {"every pin placed", 6, TCL_OK, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a project of its own, so pins placed by hand in one do not count in the
        // next.
        HOST::FIT2_TEST_PROJECT project(stage_ring, {}, DEV_FAMILY_VINTREL, "ring", sixteen_logic_blocks());
        CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
        // The step drux_insert_virtual_ios is left out on purpose of the case: with it the pins
        // would become cells that the automatic placement takes.
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place; drux_populate_a2c_carry_chains"), TCL_OK)
            << result();
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        const std::vector<uint32_t>& pads = place->get_gids_of_type(DEV_ELEMENT_IO_PAD);
        // Also advances through the pads, so the k-th pin named below goes to the k-th pad, and
        // the loop stops placing once the case's number is reached.
        int k = 0;
        for (const char* pin : {"clk", "d0", "d1", "d2", "d3", "q"})
            if (k < c.pins_placed_by_hand) {
                ASSERT_EQ(eval_words({"drux_place_atom", "-atom", pin, "-location", place->get_place_block(pads.at(k++))->get_name()}),
                          TCL_OK) << result();
            }
        // Pins are not the automatic placement's to place: it succeeds.
        EXPECT_EQ(eval("drux_place_unplaced_auto"), TCL_OK) << result();
        // Success here depends on the pins alone, since the automatic placement has put everything
        // else on a site.
        EXPECT_EQ(eval("drux_route_auto"), c.route_status);
        EXPECT_EQ(result(), c.route_result);
        // Everything else is placed, legally.
        const CDB_ATOM_NETLIST& netlist = *FITCC_ENV::s_env->get_atom_netlist();
        const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        std::vector<std::string> problems = HOST::check_placement(netlist, die, 100);
        // One problem for each pin left: 6 when none was placed, 1 when five were, 0 when all
        // were. The next loop makes sure that these are missing placements and not illegal ones.
        EXPECT_EQ(problems.size(), static_cast<std::size_t>(6 - c.pins_placed_by_hand)) << ::testing::PrintToString(problems);
        for (const std::string& p : problems) EXPECT_NE(p.find(" is not placed"), std::string::npos) << p;
        if (c.route_status == TCL_OK) {
            EXPECT_EQ(::testing::PrintToString(HOST::check_routing(netlist, *FITCC_ENV::s_env->get_chip_db_entry()->get_routing(), die)), "{}");
        }
    }
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
}

// The router takes only placed pins: an assignment that the constrained
// placement refused, or that no constrained placement applied, leaves its
// pin out as surely as no assignment does.
TEST(DruxScriptedFitOfPins, AnAssignedPinThatIsNotPlacedFailsTheRouting)
{
    // Assignments are handed over when a project is created, but pad names are known only once a
    // device is loaded. A short-lived project on the same part supplies them.
    std::string pad0, pad5;
    {
        HOST::FIT2_TEST_PROJECT probe(stage_ring, {}, DEV_FAMILY_VINTREL, "ring", sixteen_logic_blocks());
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        pad0 = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_IO_PAD).at(0))->get_name();
        pad5 = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_IO_PAD).at(5))->get_name();
    }
    const std::string advice = ": assign pin locations (drux_place_constrained) or place pins with drux_place_atom, or "
                               "make them virtual IOs with drux_insert_virtual_ios";
    struct CASE {
        const char* what;
        std::vector<HOST::DESIGN_ASSIGNMENT> assigned;
        int constrained;  // the status of drux_place_constrained; -1: not run
        std::string route_result;  // empty: routed
    };
    // The five other pins are placed by hand first, `clk` on pad 0. An assignment of `q` to that
    // pad is therefore refused by the constrained placement, while pad 5 is the first one left
    // free. In the first case the assignment exists but no command applies it.
    const CASE cases[] = {
        {"a pin assigned, no constrained placement", {{"q", "NODE_LOCATION", pad5}}, -1,
         "1 pin without a location (q) left their nets unrouted" + advice},
        {"a pin whose assigned pad another pin holds", {{"q", "NODE_LOCATION", pad0}}, TCL_ERROR,
         "1 pin without a location (q) left their nets unrouted" + advice},
        {"a pin whose assignment was honoured", {{"q", "NODE_LOCATION", pad5}}, TCL_OK, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::FIT2_TEST_PROJECT project(stage_ring, c.assigned, DEV_FAMILY_VINTREL, "ring", sixteen_logic_blocks());
        CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place; drux_populate_a2c_carry_chains"), TCL_OK)
            << result();
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        const std::vector<uint32_t>& pads = place->get_gids_of_type(DEV_ELEMENT_IO_PAD);
        std::size_t k = 0;
        for (const char* pin : {"clk", "d0", "d1", "d2", "d3"}) {
            ASSERT_EQ(eval_words({"drux_place_atom", "-atom", pin, "-location", place->get_place_block(pads.at(k++))->get_name()}),
                      TCL_OK) << result();
        }
        // -1 is no Tcl status, so it can stand for a step that is left out.
        if (c.constrained != -1) {
            EXPECT_EQ(eval("drux_place_constrained"), c.constrained) << result();
        }
        // The automatic placement succeeds in all three cases, also with `q` unplaced. The missing
        // pin shows up first in the routing.
        EXPECT_EQ(eval("drux_place_unplaced_auto"), TCL_OK) << result();
        EXPECT_EQ(eval("drux_route_auto"), c.route_result.empty() ? TCL_OK : TCL_ERROR);
        EXPECT_EQ(result(), c.route_result);
    }
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
}

} // namespace

// ---------------------------------------------------------------------
// Fits that cannot finish.

namespace {

using HOST::NETLIST_BUILDER;

// Far more DSP blocks than the small part has. The test checks that with an assertion before it
// relies on it.
constexpr int MANY = 200;

// Two LUTs between pins and more DSP blocks than a small part has.
void too_many_dsps(NETLIST_BUILDER& b)
{
    HOST::FITCC_TEST_ENV::small_design(b);
    // These atoms have no connections, so what stops the fit is the number of sites and not the
    // wiring.
    for (int k = 0; k < MANY; ++k) b.atom("mac", "dsp" + std::to_string(k));
}

// More PLLs than a small part has: no pass takes them, the greedy step
// places what fits.
void too_many_plls(NETLIST_BUILDER& b)
{
    // The small design comes along so that there is something that can be placed and routed beside
    // the PLLs.
    HOST::FITCC_TEST_ENV::small_design(b);
    for (int k = 0; k < 12; ++k) b.atom("iopll", "pll" + std::to_string(k));
}

// How many sites of a kind the loaded part has. The tests compare their designs with this number
// and do not write the size of the part down.
int sites(DEV_ELEMENT_ENUM kind)
{
    return static_cast<int>(
        DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info()->get_num_locations(kind));
}

// Counts the atoms on a site and leaves out ports, so a pin on a pad does not add to the number.
int placed_atoms()
{
    int n = 0;
    for (const CDB_ATOM_NODE* a : FITCC_ENV::s_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        n += !a->is_port() && a->get_location_index() != DEV_ILLEGAL_GLOBAL_ID ? 1 : 0;
    return n;
}

// The script up to the automatic placement.
void load_and_prepare()
{
    // A failed line ends this helper but not the test that called it, which then goes on with a
    // half-prepared project. The message names the line that failed first.
    for (const char* line : {"load_package drux", "drux_load_stage -stage place", "drux_run_u2b -mode prefit",
                             "drux_insert_virtual_ios", "drux_populate_a2c_carry_chains", "drux_place_constrained"})
        ASSERT_EQ(eval(line), TCL_OK) << line << ": " << result();
}

TEST(DruxFailedFits, ADesignTooLargeStopsAtThePassThatCannotPlaceAndKeepsWhatWasPlaced)
{
    HOST::FIT2_TEST_PROJECT project(too_many_dsps);
    load_and_prepare();
    // The test means something only if the DSP blocks really do not fit.
    ASSERT_LT(sites(DEV_ELEMENT_DSP), MANY);
    HOST::journal_clear();
    // Tcl ends a script at its first error, so neither the routing nor the commit runs, and the
    // result is the text of the placement.
    EXPECT_EQ(eval("drux_place_unplaced_auto; drux_route_auto; drux_commit_stage -stage place"), TCL_ERROR);
    EXPECT_EQ(result(), "Could not place cluster. No location found that was not occupied or satisfied region constraints");
    // The logic passes placed the LUT and the register before the DSP pass
    // stopped; no DSP was written, and nothing was routed or committed.
    EXPECT_NE(gid_of("l"), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_NE(gid_of("r"), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(gid_of("dsp0"), DEV_ILLEGAL_GLOBAL_ID);
    // The journal was cleared just before the script, so an empty list shows that the later
    // commands did not start. The snapshots below confirm that nothing was stored.
    EXPECT_TRUE(HOST::journal_filtered({"commit_fitter_netlist", "CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing"}).empty());
    EXPECT_TRUE(HOST::fit2_committed_snapshots().empty());
}

TEST(DruxFailedFits, TwoAssignmentsOfOneSiteFailConstrainedPlacement)
{
    std::string site;
    {
        HOST::FIT2_TEST_PROJECT probe;
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
        // The name is kept as a string, which outlives the probe project. The second project uses
        // the same default part, so the name is valid there.
        site = ff_site(0, 1).name;
    }
    auto two_registers = [](NETLIST_BUILDER& b) {
        b.reg("r1");
        b.reg("r2");
    };
    HOST::FIT2_TEST_PROJECT project(two_registers, {{"r1", "NODE_LOCATION", site}, {"r2", "NODE_LOCATION", site}});
    ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
    EXPECT_EQ(eval("drux_place_constrained"), TCL_ERROR);
    EXPECT_EQ(result(), "some location assignments could not be honoured: their locations are held by other atoms");
    // True when exactly one of the two is placed. If both were unplaced, the left side would be
    // true and the right side false; if both were placed, it would be the other way round. Which
    // of them wins is left open.
    EXPECT_EQ(gid_of("r1") == DEV_ILLEGAL_GLOBAL_ID, gid_of("r2") != DEV_ILLEGAL_GLOBAL_ID) << "one of the two took it";
}

TEST(DruxFailedFits, AtomsLeftUnplacedAreCountedAndTheirNetsReported)
{
    HOST::FIT2_TEST_PROJECT project(too_many_plls);
    load_and_prepare();
    const int plls = sites(DEV_ELEMENT_PLL);
    // With enough sites for all twelve nothing would be left unplaced, and the texts below would
    // not apply.
    ASSERT_LT(plls, 12);
    // Routing before placement leaves every net out.
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
    EXPECT_EQ(eval("drux_route_auto"), TCL_ERROR);
    // Five atoms have nets: the LUT, the register and the cells of the three pins. The twelve PLLs
    // are unplaced too but have no nets, so they are not counted.
    EXPECT_EQ(result(), "5 unplaced atoms left their nets unrouted");
    EXPECT_EQ(eval("drux_place_unplaced_auto"), TCL_ERROR);
    EXPECT_EQ(result(), std::to_string(12 - plls) + " atoms could not be placed");
    // Failing to place everything does not undo the part that fits: the five cells of the design
    // and as many PLLs as there are sites stay placed.
    EXPECT_EQ(placed_atoms(), 5 + plls) << "the design's two cells, the three pins' cells and the PLLs that fit";
    // The PLLs have no nets: routing the rest succeeds.
    EXPECT_EQ(eval("drux_route_auto"), TCL_OK) << result();
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
}

} // namespace

// ---------------------------------------------------------------------
// Atoms placed by hand into one logic block.

namespace {

using HOST::NETLIST_BUILDER;

// Three groups, each more than one logic block's pins can serve:
//   "in" pairs: a LUT of four pins of its own feeding a register (five
//     signals a pair, the LUT's output counting too: twelve pairs fill
//     the 60 input pins);
//   "ck" registers on three clocks (two clock pins);
//   "out" cells driving a pin each: 20 LUTs and 21 registers (40 outputs).
void crowds(NETLIST_BUILDER& b)
{
    // Shared by the "in" and "out" groups, so the registers of both add just one clock to a block.
    CDB_ATOM_NODE* clk = b.input("clk");
    // Thirteen pairs where twelve fill a block: 12 x 5 = 60 signals. The LUT of the thirteenth
    // brings four pins of its own and would make 64.
    for (int k = 0; k < 13; ++k) {
        std::vector<CDB_ATOM_OTERM*> in;
        for (int j = 0; j < 4; ++j) in.push_back(b.out(b.input("in" + std::to_string(k) + "_" + std::to_string(j))));
        CDB_ATOM_NODE* l = b.lut("in_l" + std::to_string(k), CDB_LUTMASK::from_table(0x8000, 4), in);
        b.output("in_q" + std::to_string(k), b.out(b.reg("in_r" + std::to_string(k), b.out(l), b.out(clk))));
    }
    CDB_ATOM_NODE* d = b.input("d");
    // Three registers with one data signal and a clock each. They take hardly any input pins, so
    // the clocks are the limit they meet.
    for (int k = 0; k < 3; ++k) {
        CDB_ATOM_NODE* c = b.input("ck_c" + std::to_string(k));
        b.output("ck_q" + std::to_string(k), b.out(b.reg("ck_r" + std::to_string(k), b.out(d), b.out(c))));
    }
    for (int k = 0; k < 20; ++k)
        b.output("out_ql" + std::to_string(k), b.out(b.lut("out_l" + std::to_string(k), CDB_LUTMASK::buffer(), {b.out(d)})));
    // One register more than fits beside the 20 LUTs, since 20 + 20 outputs already use all 40
    // pins. They all read the one signal `d`, so the input pins are not the limit here.
    for (int k = 0; k < 21; ++k)
        b.output("out_qr" + std::to_string(k), b.out(b.reg("out_r" + std::to_string(k), b.out(d), b.out(clk))));
}

// Sub-locations of a logic block's k-th LUT site and k-th register site.
int lut_sub(int k) { return 6 * (k / 2) + 3 * (k % 2); }
// Each group of six sub-locations holds LUTs at 0 and 3 and registers at 1, 2, 4 and 5. Register
// 20 is the first of group 5, at 6 * 5 + 1 = 31, and register 39 the last of group 9, at 6 * 9 + 5
// = 59.
int reg_sub(int k)
{
    static const int in_six[4] = {1, 2, 4, 5};
    return 6 * (k / 4) + in_six[k % 4];
}

struct LAB_SITE {
    std::string name;
    uint32_t gid;
    int x, y, z;
    // The name of the block around the site. Refusals about pin limits name the block, those about
    // a single site name the site.
    std::string lab;
};
// The kind and the sub-location have to agree, so callers use lut_sub for LUT sites and reg_sub
// for register sites.
LAB_SITE lab_site(std::size_t n, DEV_ELEMENT_ENUM kind, int sub)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    const DYGR_PLACE_BLOCK* lab = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_LAB).at(n));
    const uint32_t gid = place->get_gid_of_type(kind, lab->get_x(), lab->get_y(), sub);
    return LAB_SITE{place->get_place_block(gid)->get_name(), gid, lab->get_x(), lab->get_y(), sub, lab->get_name()};
}

// One way of naming a site to drux_place_atom.
enum class FORM { LOCATION, GID, COORDINATES };
std::vector<std::string> place_words(const std::string& atom, const LAB_SITE& s, DEV_ELEMENT_ENUM kind, FORM form)
{
    // Only these two kinds are told apart: anything that is not a register site is named as a LUT
    // site.
    const std::string element = kind == DEV_ELEMENT_FF ? "FF" : "LCELL_COMB";
    switch (form) {
    case FORM::GID: return {"drux_place_atom", "-atom", atom, "-gid", std::to_string(s.gid), "-dev_element", element};
    case FORM::COORDINATES:
        return {"drux_place_atom", "-atom", atom, "-x", std::to_string(s.x), "-y", std::to_string(s.y), "-z",
                std::to_string(s.z), "-dev_element", element};
    // The location form has no -dev_element, because the name of the site already says its kind.
    default: return {"drux_place_atom", "-atom", atom, "-location", s.name};
    }
}

// The problems of the host's placement checker with a logic block's pins.
std::vector<std::string> lab_pin_problems()
{
    std::vector<std::string> out;
    // The last argument is set high enough to list more than a handful of problems. Unplaced atoms
    // are reported as well, and the filter on " pins" takes them out.
    for (const std::string& p : HOST::check_placement(*FITCC_ENV::s_env->get_atom_netlist(),
                                                      *DMGR_UTILITY::get_current_device()->get_die_info(), 1000))
        if (p.find(" pins") != std::string::npos) out.push_back(p);
    return out;
}

TEST(DruxPlaceAtomIntoAFullLab, TheAtomThatWouldOverfillItsPinsIsRefusedWithTheReasonAndTheFitStaysLegal)
{
    // This is a plain test without the handler fixture, so it clears the settings itself, here and
    // at the end.
    HOST::cfg_reset();
    HOST::FIT2_TEST_PROJECT project(crowds, {}, DEV_FAMILY_VINTREL, "crowds");
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
    load_and_prepare();
    struct CASE {
        const char* what;
        std::size_t lab;
        FORM form;
        std::vector<std::pair<std::string, DEV_ELEMENT_ENUM>> fitting; // placed in order, each accepted
        std::string refused;                                            // the next one
        const char* why;
    };
    std::vector<std::pair<std::string, DEV_ELEMENT_ENUM>> in, ck, out;
    for (int k = 0; k < 12; ++k) {
        in.emplace_back("in_l" + std::to_string(k), DEV_ELEMENT_LCELL_COMB);
        // LUT and register of a pair follow each other, so the LUT's output is read inside the
        // block. It counts as one of the five signals all the same.
        in.emplace_back("in_r" + std::to_string(k), DEV_ELEMENT_FF);
    }
    in.emplace_back("in_l12", DEV_ELEMENT_LCELL_COMB);
    for (int k = 0; k < 2; ++k) ck.emplace_back("ck_r" + std::to_string(k), DEV_ELEMENT_FF);
    for (int k = 0; k < 20; ++k) out.emplace_back("out_l" + std::to_string(k), DEV_ELEMENT_LCELL_COMB);
    for (int k = 0; k < 20; ++k) out.emplace_back("out_r" + std::to_string(k), DEV_ELEMENT_FF);
    // Each list fills one kind of pin to its limit and `refused` is the next atom. Inputs: 12 x 5
    // = 60, then four more make 64. Clocks: two registers on two clocks, then a third. Outputs: 20
    // LUTs and 20 registers make 40, then one more. Each case uses its own block and its own way
    // of naming a site, so all three ways meet the check.
    const CASE cases[] = {
        {"input pins, also for signals made in the block", 5, FORM::LOCATION, {in.begin(), in.end() - 1}, "in_l12",
         "read 64 signals, more than its 60 input pins"},
        {"clock pins", 6, FORM::GID, ck, "ck_r2", "hold registers of 3 control sets, more than its 2 clock pins carry"},
        {"output pins", 7, FORM::COORDINATES, out, "out_r20", "drive 41 outputs, more than its 40 output pins"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted apart, because LUT sites and register sites are numbered separately within a
        // block.
        int luts = 0, regs = 0;
        // Hands out the next unused site of a kind. The refused atom gets a free site in this way
        // too, so its refusal is owed to the pins of the block and not to an atom that sits there.
        auto next_site = [&](DEV_ELEMENT_ENUM kind) {
            return lab_site(c.lab, kind, kind == DEV_ELEMENT_FF ? reg_sub(regs++) : lut_sub(luts++));
        };
        for (const auto& [atom, kind] : c.fitting) {
            const LAB_SITE s = next_site(kind);
            ASSERT_EQ(eval_words(place_words(atom, s, kind, c.form)), TCL_OK) << atom << " on " << s.name << ": " << result();
            EXPECT_EQ(gid_of(atom.c_str()), s.gid);
        }
        // The kind is read from the name: "in_l12" contains "_l", while "ck_r2" and "out_r20" do
        // not.
        const DEV_ELEMENT_ENUM kind = c.refused.find("_l") != std::string::npos ? DEV_ELEMENT_LCELL_COMB : DEV_ELEMENT_FF;
        const LAB_SITE s = next_site(kind);
        EXPECT_EQ(eval_words(place_words(c.refused, s, kind, c.form)), TCL_ERROR);
        EXPECT_EQ(result(), s.lab + " cannot take atom " + c.refused + ": its atoms would " + c.why);
        EXPECT_EQ(gid_of(c.refused.c_str()), DEV_ILLEGAL_GLOBAL_ID) << "nothing placed";
    }
    // The full input block: an atom placed elsewhere that would bring one
    // more signal stays where it was; one of its own atoms moves within it.
    const LAB_SITE spare = lab_site(5, DEV_ELEMENT_FF, reg_sub(39));
    const uint32_t before = gid_of("ck_r0");
    EXPECT_EQ(eval_words({"drux_place_atom", "-atom", "ck_r0", "-location", spare.name}), TCL_ERROR);
    // `ck_r0` was placed in another block by the second case, so this compares with that site and
    // not with "unplaced".
    EXPECT_EQ(gid_of("ck_r0"), before);
    EXPECT_EQ(eval_words({"drux_place_atom", "-atom", "in_r0", "-location", spare.name}), TCL_OK) << result();
    EXPECT_EQ(gid_of("in_r0"), spare.gid);
    // Asked while the three blocks are filled to their limits, before the automatic placement adds
    // anything to the design.
    EXPECT_TRUE(lab_pin_problems().empty()) << ::testing::PrintToString(lab_pin_problems());
    // The refused atoms find blocks of their own; the fit completes legally.
    for (const char* line : {"drux_place_unplaced_auto", "drux_route_auto", "drux_commit_stage -stage route"})
        ASSERT_EQ(eval(line), TCL_OK) << line << ": " << result();
    EXPECT_TRUE(lab_pin_problems().empty()) << ::testing::PrintToString(lab_pin_problems());
    const CDB_ATOM_NETLIST& netlist = *FITCC_ENV::s_env->get_atom_netlist();
    const std::vector<std::string> unrouted = HOST::check_routing(
        netlist, *FITCC_ENV::s_env->get_chip_db_entry()->get_routing(), *DMGR_UTILITY::get_current_device()->get_die_info());
    EXPECT_TRUE(unrouted.empty()) << ::testing::PrintToString(unrouted);
    // Left switched on for the tests that follow, as the other tests of this file do, since the
    // setting belongs to the process.
    CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
    HOST::cfg_reset();
}

} // namespace

// ---------------------------------------------------------------------
// Sites that cannot take the atom: held by another atom, or of a kind the
// atom cannot use. Each refusal answers TCL_ERROR with the reason and
// leaves the atom where it was.

namespace {

// Two LUTs and two registers between pins.
void pairs(NETLIST_BUILDER& b)
{
    // One input drives both LUTs and one clock both registers, so the pairs can share a block
    // without coming near its pin limits.
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    for (const char* k : {"1", "2"}) {
        CDB_ATOM_NODE* l = b.lut(std::string("l") + k, CDB_LUTMASK::buffer(), {b.out(a)});
        b.output(std::string("q") + k, b.out(b.reg(std::string("r") + k, b.out(l), b.out(clk))));
    }
}

// Any placement site of the die by GID, in every form drux_place_atom takes.
struct ANY_SITE {
    std::string name, element;
    uint32_t gid;
    int x, y, z;
};
ANY_SITE any_site(uint32_t gid)
{
    const DYGR_PLACE_BLOCK* b = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info()->get_place_block(gid);
    // The kind is the part of the name before "_X", so a site named FF_X1_Y2 would give "FF".
    // Taken from the site and not from the atom, it lets a test name a site of the wrong kind for
    // an atom.
    return ANY_SITE{b->get_name(), b->get_name().substr(0, b->get_name().find("_X")), gid, b->get_x(), b->get_y(),
                    b->get_subloc()};
}
ANY_SITE any_site(const LAB_SITE& s) { return any_site(s.gid); }
// A placement left from before the script (a loaded stage's), set past the
// flow's checks.
void place_earlier(const char* atom, const ANY_SITE& s)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    // Writes the kind and the GID together, since a placement is recorded as both. Nothing asks
    // whether the site is free or suits the atom, so the caller has to choose it well.
    CDB_ATOM_MUTATOR::set_location(HOST::FITCC_TEST_ENV::atom(atom), static_cast<uint16_t>(place->get_element_type(s.gid)), s.gid);
}
// Like place_words, but the element comes from the site and does not have to be a LUT or register
// site.
std::vector<std::string> words_for(const std::string& atom, const ANY_SITE& s, FORM form)
{
    switch (form) {
    case FORM::GID: return {"drux_place_atom", "-atom", atom, "-gid", std::to_string(s.gid), "-dev_element", s.element};
    case FORM::COORDINATES:
        return {"drux_place_atom", "-atom", atom, "-x", std::to_string(s.x), "-y", std::to_string(s.y), "-z",
                std::to_string(s.z), "-dev_element", s.element};
    default: return {"drux_place_atom", "-atom", atom, "-location", s.name};
    }
}

// The first site of a kind whose implementation is `impl`.
uint32_t first_site(DEV_ELEMENT_ENUM kind, DEV_PHYS_IMPL_ENUM impl)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    for (uint32_t gid : place->get_gids_of_type(kind))
        if (place->get_place_block(gid)->get_phys_impl_enum() == impl) return gid;
    // No site of that kind has the implementation. Callers have to check for this value before
    // they pass it to any_site, which reads the block at once.
    return DEV_ILLEGAL_GLOBAL_ID;
}

std::vector<std::string> placement_checker_problems()
{
    std::vector<std::string> out;
    for (const std::string& p : HOST::check_placement(*FITCC_ENV::s_env->get_atom_netlist(),
                                                      *DMGR_UTILITY::get_current_device()->get_die_info(), 1000))
        if (p.find(" is not placed") == std::string::npos) out.push_back(p);
    return out;
}

// Hand placements one after another, each placed or refused with its text;
// a refused atom stays where it was.
struct PLACE_STEP {
    const char* what;
    const char* atom;
    // A reference, so the site has to be a named object that lives as long as the list of steps.
    const ANY_SITE& site;
    FORM form;
    std::string refusal; // empty: placed
};
void run_place_steps(const std::vector<PLACE_STEP>& steps)
{
    for (const PLACE_STEP& s : steps) {
        SCOPED_TRACE(s.what);
        // Read before the command runs, because a refused atom has to be back where the step found
        // it, which may be a site or no site at all.
        const uint32_t was = gid_of(s.atom);
        EXPECT_EQ(eval_words(words_for(s.atom, s.site, s.form)), s.refusal.empty() ? TCL_OK : TCL_ERROR);
        // A placement that succeeds answers with an empty text, so one comparison serves both
        // outcomes.
        EXPECT_EQ(result(), s.refusal);
        EXPECT_EQ(gid_of(s.atom), s.refusal.empty() ? s.site.gid : was);
    }
}

TEST_F(DruxHandlers, PlaceAtomRefusesASiteAnotherAtomHoldsAndAMoveFreesTheOldSite)
{
    HOST::FIT2_TEST_PROJECT project(pairs);
    ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
    // Two register sites of one block and one of another, so the moves below happen within a block
    // and between blocks.
    const ANY_SITE f0 = any_site(lab_site(0, DEV_ELEMENT_FF, reg_sub(0)));
    const ANY_SITE f1 = any_site(lab_site(0, DEV_ELEMENT_FF, reg_sub(1)));
    const ANY_SITE f2 = any_site(lab_site(1, DEV_ELEMENT_FF, reg_sub(0)));
    const ANY_SITE u0 = any_site(lab_site(0, DEV_ELEMENT_LCELL_COMB, lut_sub(0)));
    ASSERT_EQ(eval_words(words_for("r1", f0, FORM::LOCATION)), TCL_OK) << result();
    ASSERT_EQ(eval_words(words_for("l1", u0, FORM::GID)), TCL_OK) << result();
    struct CASE {
        const char* what;
        const char* atom;
        const ANY_SITE* before; // placed there first, or nullptr
        const ANY_SITE& target;
        FORM form;
        const char* holder;
    };
    // The third case first puts `r2` on a free site of its own and then aims at the held one. It
    // shows that a refused move does not take the atom off its old site.
    const CASE cases[] = {
        {"a register onto a held register site", "r2", nullptr, f0, FORM::LOCATION, "r1"},
        {"a LUT onto a held LUT site", "l2", nullptr, u0, FORM::GID, "l1"},
        {"a placed register keeps its own site", "r2", &f1, f0, FORM::COORDINATES, "r1"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // This is a condition of the case and not what it tests, so its failure ends the test.
        if (c.before) {
            ASSERT_EQ(eval_words(words_for(c.atom, *c.before, FORM::LOCATION)), TCL_OK) << result();
        }
        const uint32_t was = gid_of(c.atom);
        EXPECT_EQ(eval_words(words_for(c.atom, c.target, c.form)), TCL_ERROR);
        EXPECT_EQ(result(), c.target.name + " cannot take atom " + c.atom + ": atom " + c.holder + " sits there");
        EXPECT_EQ(gid_of(c.atom), was);
        // The holder must not have been pushed aside by the attempt.
        EXPECT_EQ(gid_of(c.holder), c.target.gid);
    }
    // An atom may be placed again on its own site; moving it frees the site.
    EXPECT_EQ(eval_words(words_for("r1", f0, FORM::GID)), TCL_OK) << result();
    EXPECT_EQ(eval_words(words_for("r1", f2, FORM::LOCATION)), TCL_OK) << result();
    EXPECT_EQ(eval_words(words_for("r2", f0, FORM::COORDINATES)), TCL_OK) << result();
    EXPECT_EQ(gid_of("r1"), f2.gid);
    EXPECT_EQ(gid_of("r2"), f0.gid);
    EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
}

TEST_F(DruxHandlers, PlaceAtomRefusesASiteThatCannotHoldTheAtomsKind)
{
    HOST::FIT2_TEST_PROJECT project(pairs);
    ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
    const ANY_SITE ff = any_site(lab_site(0, DEV_ELEMENT_FF, reg_sub(0)));
    const ANY_SITE lut = any_site(lab_site(0, DEV_ELEMENT_LCELL_COMB, lut_sub(0)));
    // The first site of each special kind: a plain IO pad, a register site inside a DSP block and
    // a LUT site of a LUTRAM block.
    const uint32_t pad_gid = first_site(DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_GENERIC);
    const uint32_t dsp_ff_gid = first_site(DEV_ELEMENT_FF, DEV_PHYS_IMPL_MAC_FF);
    const uint32_t mlab_lut_gid = first_site(DEV_ELEMENT_LUTRAM, DEV_PHYS_IMPL_LUTRAM);
    // any_site reads the block behind the GID, so each search has to have found something before
    // the next line.
    ASSERT_NE(pad_gid, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_NE(dsp_ff_gid, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_NE(mlab_lut_gid, DEV_ILLEGAL_GLOBAL_ID);
    const ANY_SITE pad = any_site(pad_gid), dsp_ff = any_site(dsp_ff_gid), mlab_lut = any_site(mlab_lut_gid);
    struct CASE {
        const char* what;
        const char* atom;
        const char* kind; // as the refusal names it
        const ANY_SITE& site;
        FORM form;
    };
    // The refusal names the kind of the atom and the site. The last case shows that the element
    // kind alone does not decide: the site is a register site, but one that belongs to a DSP
    // block, and a logic register may not use it.
    const CASE refused[] = {
        {"a register on a LUT site", "r1", "register", lut, FORM::LOCATION},
        {"a LUT on a register site", "l1", "LUT", ff, FORM::GID},
        {"a LUT on an IO pad", "l1", "LUT", pad, FORM::COORDINATES},
        {"a pin's pad on a register site", "a", "IO pad", ff, FORM::LOCATION},
        {"a logic register on a DSP block's register site", "r2", "register", dsp_ff, FORM::GID},
    };
    for (const CASE& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eval_words(words_for(c.atom, c.site, c.form)), TCL_ERROR);
        EXPECT_EQ(result(), c.site.name + " cannot take atom " + c.atom + " (" + c.kind + "): the site cannot hold it");
        // None of these atoms was placed before, so staying where it was means staying unplaced.
        EXPECT_EQ(gid_of(c.atom), DEV_ILLEGAL_GLOBAL_ID) << "nothing placed";
    }
    // What the sites do hold, an ordinary LUT on a LUTRAM block's LUT site too.
    const CASE taken[] = {
        {"a register on a register site", "r1", "", ff, FORM::LOCATION},
        {"a LUT on a LUT site", "l1", "", lut, FORM::GID},
        {"a LUT on a LUTRAM block's LUT site", "l2", "", mlab_lut, FORM::COORDINATES},
        {"a pin's pad on an IO pad", "a", "", pad, FORM::GID},
    };
    for (const CASE& c : taken) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eval_words(words_for(c.atom, c.site, c.form)), TCL_OK) << result();
        EXPECT_EQ(gid_of(c.atom), c.site.gid);
    }
    EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
}

// The i-th IO block (pad site) and its input and output buffer sites.
struct IO_BLOCK {
    // The three sites belong to one block: the pad is the parent, and the two buffers are among
    // its children.
    ANY_SITE pad, ibuf, obuf;
};
IO_BLOCK io_block(std::size_t i)
{
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    const uint32_t pad = place->get_gids_of_type(DEV_ELEMENT_IO_PAD).at(i);
    uint32_t ibuf = DEV_ILLEGAL_GLOBAL_ID, obuf = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t c : place->get_children(pad)) {
        // Takes the first child of each kind and passes over later ones, since the variable is no
        // longer the illegal GID.
        if (place->get_element_type(c) == DEV_ELEMENT_IO_IBUF && ibuf == DEV_ILLEGAL_GLOBAL_ID) ibuf = c;
        if (place->get_element_type(c) == DEV_ELEMENT_IO_OBUF && obuf == DEV_ILLEGAL_GLOBAL_ID) obuf = c;
    }
    return IO_BLOCK{any_site(pad), any_site(ibuf), any_site(obuf)};
}

TEST_F(DruxHandlers, PlaceAtomKeepsAPinAndItsIOBuffersInOneBlock)
{
    HOST::FIT2_TEST_PROJECT project(pairs);
    ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
    // Four different blocks, two for the input pin and two for the output pin.
    const IO_BLOCK b0 = io_block(0), b1 = io_block(1), b2 = io_block(2), b3 = io_block(3);
    // Each step starts from where the one before left the atoms. The rule is tried from both ends:
    // a buffer may not leave the block of its placed pin, and a pin may not leave the block of its
    // placed buffer. Whichever is placed first is free to choose the block.
    const std::vector<PLACE_STEP> steps = {
        {"a pin on a pad", "a", b0.pad, FORM::LOCATION, ""},
        {"its input buffer in another block", "a~ibuf", b1.ibuf, FORM::GID,
         b1.ibuf.name + " cannot take atom a~ibuf: it serves pin a on " + b0.pad.name + ", another IO block"},
        {"its input buffer in its block", "a~ibuf", b0.ibuf, FORM::COORDINATES, ""},
        {"the pin moved away from its buffer", "a", b1.pad, FORM::GID,
         b1.pad.name + " cannot take atom a: its IO cell a~ibuf sits on " + b0.ibuf.name + ", in another IO block"},
        {"an output buffer before its pin", "q1~obuf", b2.obuf, FORM::LOCATION, ""},
        {"its pin in another block", "q1", b3.pad, FORM::COORDINATES,
         b3.pad.name + " cannot take atom q1: its IO cell q1~obuf sits on " + b2.obuf.name + ", in another IO block"},
        {"its pin in the buffer's block", "q1", b2.pad, FORM::GID, ""},
    };
    run_place_steps(steps);
    EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
}

// Only a pipeline register rides on a routing element, on the element's
// pipeline-register site.
TEST_F(DruxHandlers, PlaceAtomWithARoutingIndexPutsAPipelineRegisterOnItsWiresSite)
{
    HOST::FIT2_TEST_PROJECT project;
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    ASSERT_EQ(eval("drux_load_stage -stage place"), TCL_OK) << result();
    // Turns `r` into a pipeline register before any placement, since a logic register would be
    // refused on the wires' sites.
    ASSERT_EQ(eval("drux_mark_as_tepi -atom r"), TCL_OK) << result();
    const DYGR_ROUTE_INFO* info = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    uint32_t carrier = DEV_ILLEGAL_GLOBAL_ID, plain = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : info->gids()) {
        if (info->get_dev_element_from_gid(g) != DEV_ELEMENT_H4) continue;
        // Picks which of the two variables this wire may fill. One pass thus finds the first H4
        // wire with a pipeline-register site and the first without one.
        uint32_t& w = info->is_tepi_capable(g) ? carrier : plain;
        if (w == DEV_ILLEGAL_GLOBAL_ID) w = g;
    }
    ASSERT_NE(carrier, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_NE(plain, DEV_ILLEGAL_GLOBAL_ID);
    // "<KIND>_X<x>_Y<y>_N<n>_I<index>", the kind in lower case.
    auto words = [&](const char* atom, uint32_t wire) {
        int x = 0, y = 0, n = 0, i = 0;
        const std::string name = info->get_gid_name(wire);
        // Reads the four numbers from the "_X" on, so the kind's own digit in front is not taken
        // for a coordinate. Anything but four numbers read means that the name has another form.
        EXPECT_EQ(std::sscanf(name.c_str() + name.find("_X"), "_X%d_Y%d_N%d_I%d", &x, &y, &n, &i), 4) << name;
        return std::vector<std::string>{"drux_place_atom", "-atom", atom, "-x", std::to_string(x), "-y", std::to_string(y),
                                        "-z", std::to_string(n), "-i", std::to_string(i), "-dev_element", "h4"};
    };
    // The atom does not sit on the wire itself but on a placement site that belongs to it, so this
    // is the GID expected after the command.
    const uint32_t site = info->get_tepi_site_gid(carrier);
    const std::string site_name = any_site(site).name;
    struct CASE {
        const char* what;
        std::vector<std::string> words;
        std::string refusal; // empty: placed on `site`
    };
    // Two refusals with two reasons: the LUT reaches an existing site that cannot hold it, and the
    // register reaches a wire that has no site. The refusal names the site in the first and the
    // wire in the second.
    const CASE cases[] = {
        {"a LUT on a wire with a site", words("l", carrier),
         site_name + " cannot take atom l (LUT): the site cannot hold it"},
        {"a pipeline register on a wire without one", words("r", plain),
         info->get_gid_name(plain) + " cannot take atom r: the routing element carries no pipeline-register site"},
        {"a pipeline register on a wire with one", words("r", carrier), ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The third word is the atom's name, after the command and "-atom".
        const char* atom = c.words[2].c_str();
        EXPECT_EQ(eval_words(c.words), c.refusal.empty() ? TCL_OK : TCL_ERROR);
        EXPECT_EQ(result(), c.refusal);
        EXPECT_EQ(gid_of(atom), c.refusal.empty() ? site : DEV_ILLEGAL_GLOBAL_ID);
    }
    // No routing element at the coordinates.
    EXPECT_EQ(eval_words({"drux_place_atom", "-atom", "l", "-x", "-5", "-y", "0", "-z", "0", "-i", "0", "-dev_element", "H4"}),
              TCL_ERROR);
    // `l` was refused on the wire above as well, so it must still be unplaced.
    EXPECT_EQ(gid_of("l"), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
}

TEST(DruxFailedFits, ConstrainedPlacementKeepsAnIOBufferInItsPinsBlock)
{
    // Filled in the probe project and used after it is gone. That works because a site is kept as
    // plain names and numbers and not as pointers into the device.
    IO_BLOCK b0, b1;
    {
        HOST::FIT2_TEST_PROJECT probe(pairs);
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
        b0 = io_block(0);
        b1 = io_block(1);
    }
    // The pin and its input buffer are assigned to two different blocks, which cannot both be
    // honoured.
    HOST::FIT2_TEST_PROJECT project(pairs, {{"a", "NODE_LOCATION", b0.pad.name}, {"a~ibuf", "NODE_LOCATION", b1.ibuf.name}});
    ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
    EXPECT_EQ(eval("drux_place_constrained"), TCL_ERROR);
    EXPECT_EQ(result(), "some location assignments could not be honoured: " + b1.ibuf.name +
                            " cannot take atom a~ibuf: it serves pin a on " + b0.pad.name + ", another IO block");
    // The pin keeps its assignment and the buffer gives way. The run reports the failure but does
    // not take back what it could place.
    EXPECT_EQ(gid_of("a"), b0.pad.gid);
    EXPECT_EQ(gid_of("a~ibuf"), DEV_ILLEGAL_GLOBAL_ID);
    HOST::cfg_reset();
}

// A pin and its buffer assigned one IO block move there in one run from
// wherever an earlier placement left them; a pin whose buffer stays behind
// stays too, also when the buffer's assignment is refused.
TEST(DruxFailedFits, ConstrainedPlacementMovesAPinAndItsBuffersTogether)
{
    IO_BLOCK b[4];
    {
        HOST::FIT2_TEST_PROJECT probe(pairs);
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
        // The cases below point into this array, so it is filled completely before they are built.
        for (std::size_t k = 0; k < 4; ++k) b[k] = io_block(k);
    }
    struct AT {
        const char* atom;
        // In an `after` entry a null site means that the atom is unplaced. In the other lists the
        // site is read and must be set.
        const ANY_SITE* site;
    };
    struct CASE {
        const char* what;
        std::vector<AT> earlier;  // placed before the run
        std::vector<AT> assigned;
        std::string refusal;      // empty: every assignment honoured
        std::vector<AT> after;
    };
    // Only the first refusal is spelled out. Those that failed because their site is taken are
    // counted behind it.
    const std::string held = "; 1 more whose locations are held by other atoms";
    // The pair has to be judged by where both atoms will be and not by where they are: moved one
    // at a time, each would be refused because the other still sits in the old block. In the last
    // case `clk~ibuf` holds the buffer's new site, so the buffer cannot move, and the pin then
    // stays with it. That makes one refusal in full and one counted.
    const CASE cases[] = {
        {"an unplaced pin, its buffer left in another block",
         {{"a~ibuf", &b[1].ibuf}},
         {{"a", &b[0].pad}, {"a~ibuf", &b[0].ibuf}},
         "",
         {{"a", &b[0].pad}, {"a~ibuf", &b[0].ibuf}}},
        {"a pin and its buffer in another block",
         {{"a", &b[1].pad}, {"a~ibuf", &b[1].ibuf}},
         {{"a", &b[0].pad}, {"a~ibuf", &b[0].ibuf}},
         "",
         {{"a", &b[0].pad}, {"a~ibuf", &b[0].ibuf}}},
        {"an output pin and its buffer in another block",
         {{"q1", &b[3].pad}, {"q1~obuf", &b[3].obuf}},
         {{"q1", &b[2].pad}, {"q1~obuf", &b[2].obuf}},
         "",
         {{"q1", &b[2].pad}, {"q1~obuf", &b[2].obuf}}},
        {"a buffer without an assignment left in another block",
         {{"a~ibuf", &b[1].ibuf}},
         {{"a", &b[0].pad}},
         b[0].pad.name + " cannot take atom a: its IO cell a~ibuf sits on " + b[1].ibuf.name + ", in another IO block",
         {{"a", nullptr}, {"a~ibuf", &b[1].ibuf}}},
        {"a buffer whose new site is held",
         {{"a", &b[1].pad}, {"a~ibuf", &b[1].ibuf}, {"clk~ibuf", &b[0].ibuf}},
         {{"a", &b[0].pad}, {"a~ibuf", &b[0].ibuf}},
         b[0].pad.name + " cannot take atom a: its IO cell a~ibuf sits on " + b[1].ibuf.name + ", in another IO block" + held,
         {{"a", &b[1].pad}, {"a~ibuf", &b[1].ibuf}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        for (const AT& a : c.assigned) assignments.push_back({a.atom, "NODE_LOCATION", a.site->name});
        HOST::FIT2_TEST_PROJECT project(pairs, assignments);
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
        // Placed after the stage is loaded, and past the flow's checks, so that an arrangement can
        // be set up which the place command would refuse.
        for (const AT& a : c.earlier) place_earlier(a.atom, *a.site);
        EXPECT_EQ(eval("drux_place_constrained"), c.refusal.empty() ? TCL_OK : TCL_ERROR);
        EXPECT_EQ(result(), c.refusal.empty() ? "" : "some location assignments could not be honoured: " + c.refusal);
        for (const AT& a : c.after)
            EXPECT_EQ(gid_of(a.atom), a.site ? a.site->gid : DEV_ILLEGAL_GLOBAL_ID) << a.atom;
        // Legal, but for the refused assignments' atoms off their locations.
        std::vector<std::string> problems;
        // An atom whose assignment was refused is off its assigned location, and the checker says
        // so. That one complaint is expected in the refused cases, and any other still counts.
        for (const std::string& p : placement_checker_problems())
            if (c.refusal.empty() || p.find(", not at its location") == std::string::npos) problems.push_back(p);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    }
    HOST::cfg_reset();
}

} // namespace

// ---------------------------------------------------------------------
// Location assignments that would overfill a logic block or put an atom on
// a site of another kind: the assignment is refused, the others placed.

namespace {

TEST(DruxFailedFits, ConstrainedPlacementRefusesAssignmentsTheSiteOrItsLabCannotTake)
{
    struct ASSIGN {
        std::string atom;
        DEV_ELEMENT_ENUM kind;
        std::size_t lab;
        // An index among the sites of the given kind, turned into a sub-location by lut_sub or
        // reg_sub.
        int slot; // the slot-th LUT or register site of the LAB
    };
    struct CASE {
        const char* what;
        std::vector<ASSIGN> assigned; // in walk order; all but `refused` (and the clash) placed
        std::string refused;
        // Its first character also says who is named in front: with ":" it is the block, because a
        // limit of the block was broken, otherwise the site.
        std::string why; // after "<site or LAB> cannot take atom <refused>"
        const char* clash; // an atom assigned the first atom's site too, or nullptr
    };
    std::vector<ASSIGN> in;
    for (int k = 0; k < 13; ++k) {
        // Twelve pairs and the LUT of a thirteenth, all in block 5. The pairs use the 60 input
        // pins, so the last LUT is the one refused.
        in.push_back({"in_l" + std::to_string(k), DEV_ELEMENT_LCELL_COMB, 5, k});
        if (k < 12) in.push_back({"in_r" + std::to_string(k), DEV_ELEMENT_FF, 5, k});
    }
    // In the first case two registers use both clock pins and the third is refused. `out_r0` is
    // assigned the site of `ck_r0` besides, so a second refusal of another sort is counted in the
    // text. In the last case a register is given a LUT site, and the LUT assigned beside it is
    // placed as if nothing had happened.
    const CASE cases[] = {
        {"a third control set", {{"ck_r0", DEV_ELEMENT_FF, 6, 0}, {"ck_r1", DEV_ELEMENT_FF, 6, 1}, {"ck_r2", DEV_ELEMENT_FF, 6, 2}},
         "ck_r2", ": its atoms would hold registers of 3 control sets, more than its 2 clock pins carry", "out_r0"},
        {"input pins", in, "in_l12", ": its atoms would read 64 signals, more than its 60 input pins", nullptr},
        {"a register assigned a LUT site", {{"ck_r0", DEV_ELEMENT_LCELL_COMB, 6, 0}, {"out_l0", DEV_ELEMENT_LCELL_COMB, 6, 1}},
         "ck_r0", " (register): the site cannot hold it", nullptr},
    };
    auto site_of = [](const ASSIGN& a) {
        return lab_site(a.lab, a.kind, a.kind == DEV_ELEMENT_FF ? reg_sub(a.slot) : lut_sub(a.slot));
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        // The site names of the part, from a probe project.
        std::vector<LAB_SITE> sites;
        {
            HOST::FIT2_TEST_PROJECT probe(crowds, {}, DEV_FAMILY_VINTREL, "crowds");
            ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
            for (const ASSIGN& a : c.assigned) sites.push_back(site_of(a));
        }
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        for (std::size_t k = 0; k < c.assigned.size(); ++k)
            assignments.push_back({c.assigned[k].atom, "NODE_LOCATION", sites[k].name});
        // Put last in the list, on the site of the first atom, which is expected to keep it.
        if (c.clash) assignments.push_back({c.clash, "NODE_LOCATION", sites.front().name});
        HOST::FIT2_TEST_PROJECT project(crowds, assignments, DEV_FAMILY_VINTREL, "crowds");
        ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
        EXPECT_EQ(eval("drux_place_constrained"), TCL_ERROR);
        std::string refused_at;
        for (std::size_t k = 0; k < c.assigned.size(); ++k) {
            const ASSIGN& a = c.assigned[k];
            if (a.atom == c.refused) {
                // Builds the start of the expected text from the block's name or the site's,
                // according to the first character of `why`.
                refused_at = c.why.front() == ':' ? sites[k].lab : sites[k].name;
                EXPECT_EQ(gid_of(a.atom.c_str()), DEV_ILLEGAL_GLOBAL_ID) << a.atom << " stays unplaced";
            } else {
                // One refused assignment must not cost the others their sites.
                EXPECT_EQ(gid_of(a.atom.c_str()), sites[k].gid) << a.atom << " on its assigned site";
            }
        }
        if (c.clash) { EXPECT_EQ(gid_of(c.clash), DEV_ILLEGAL_GLOBAL_ID); }
        EXPECT_EQ(result(), "some location assignments could not be honoured: " + refused_at + " cannot take atom " +
                                c.refused + c.why +
                                (c.clash ? "; 1 more whose locations are held by other atoms" : ""));
        EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
        // Run again: the placed atoms keep their sites, the refusal stands.
        EXPECT_EQ(eval("drux_place_constrained"), TCL_ERROR);
        // The second run starts with the other atoms already on their sites. Their pins still
        // count, so the refused atom has no more room than before.
        EXPECT_EQ(gid_of(c.refused.c_str()), DEV_ILLEGAL_GLOBAL_ID);
    }
    HOST::cfg_reset();
}

} // namespace

// ---------------------------------------------------------------------
// Registers that only a block's or a wire's register sites hold: no
// logic-block cluster can start with one, so automatic placement stops
// with the clustering text and places nothing of that pass. Placed by hand
// first, with the atom whose block they share, they are left alone and the
// rest of the design is placed legally.

namespace {

using HOST::NETLIST_BUILDER;

struct HELD_REGISTER {
    const char* what;
    // What makes the register one that a logic block cannot hold. The pipeline register gets it
    // from the command drux_mark_as_tepi, the others when the design is built.
    DEV_PHYS_IMPL_ENUM mode;
    const char* block;            // the block atom feeding the register ("" for none)
    DEV_ELEMENT_ENUM block_site;  // the site kind of the block atom (or of the pad)
    DEV_ELEMENT_ENUM reg_site;    // the register's site kind, inside that block when there is one
    // An implementation of 0 means that any site of the kind will do.
    DEV_PHYS_IMPL_ENUM reg_impl;
};

TEST(DruxAutoPlacementOfHeldRegisters, StopsWithTheClusteringTextUntilTheRegisterIsPlacedByHand)
{
    const HELD_REGISTER cases[] = {
        {"packed into a DSP block", DEV_PHYS_IMPL_MAC_FF, "mac", DEV_ELEMENT_DSP, DEV_ELEMENT_FF, DEV_PHYS_IMPL_MAC_FF},
        {"packed into a RAM block", DEV_PHYS_IMPL_RAM_FF, "ram", DEV_ELEMENT_RAM, DEV_ELEMENT_FF, DEV_PHYS_IMPL_RAM_FF},
        {"an output register of its pin", DEV_PHYS_IMPL_IO_FF, "", DEV_ELEMENT_IO_PAD, DEV_ELEMENT_IO_OREG,
         DEV_PHYS_IMPL_ENUM(0)},
        {"a pipeline register", DEV_PHYS_IMPL_TEPI, "", DEV_ELEMENT_ENUM(0), DEV_ELEMENT_FF, DEV_PHYS_IMPL_TEPI},
    };
    for (const HELD_REGISTER& c : cases) {
        SCOPED_TRACE(c.what);
        // A pin through a LUT (and the block atom) into the register, which drives a pin.
        auto build = [&c](NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* clk = b.input("clk");
            CDB_ATOM_OTERM* d = b.out(b.lut("l", CDB_LUTMASK::buffer(), {b.out(b.input("a"))}));
            // With a block atom the register reads from it and no longer from the LUT. The LUT
            // stays in the design as an ordinary logic cell whose placement can be watched.
            if (*c.block) d = b.out(b.atom(c.block, "blk"));
            CDB_ATOM_FF* r = b.reg("r", d, b.out(clk));
            if (c.mode != DEV_PHYS_IMPL_TEPI) CDB_ATOM_MUTATOR::set_mode(r, c.mode);
            b.output("q", b.out(r));
        };
        HOST::FIT2_TEST_PROJECT project(build);
        load_and_prepare();
        if (c.mode == DEV_PHYS_IMPL_TEPI) {
            // Has to come after the stage is loaded, since the command works on the loaded
            // netlist.
            ASSERT_EQ(eval("drux_mark_as_tepi -atom r"), TCL_OK) << result();
        }
        EXPECT_EQ(eval("drux_place_unplaced_auto"), TCL_ERROR);
        // The text of the clustering step. The pass works out its clusters before it writes any
        // placement, which is why the LUT is unplaced too, although it would fit anywhere.
        EXPECT_EQ(result(), "DRUX::cluster_nodes cannot converge!");
        EXPECT_EQ(gid_of("l"), DEV_ILLEGAL_GLOBAL_ID) << "nothing of the logic-block pass is placed";
        EXPECT_EQ(gid_of("r"), DEV_ILLEGAL_GLOBAL_ID);

        // The block atom (or the pin's pad) on its first site, the register
        // on a register site of the same block.
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        uint32_t container = DEV_ILLEGAL_GLOBAL_ID;
        // The pipeline register shares no block with another atom, so for it this part is left out
        // and any site of its implementation is taken.
        if (c.block_site != DEV_ELEMENT_ENUM(0)) {
            const uint32_t at = place->get_gids_of_type(c.block_site).front();
            const char* holder = *c.block ? "blk" : "q";
            ASSERT_EQ(eval_words(words_for(holder, any_site(at), FORM::GID)), TCL_OK) << result();
            const DYGR_PLACE_BLOCK* b = place->get_place_block(at);
            // A register site lies inside a block, and its parent has to be the block that holds
            // the other atom. That is the parent of the atom's site, or the site itself when it is
            // the top of the block. For a pin it is the pad.
            container = *c.block && !b->is_top_level() ? b->get_parent_gid() : at;
        }
        uint32_t reg_gid = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t gid : place->get_gids_of_type(c.reg_site)) {
            const DYGR_PLACE_BLOCK* s = place->get_place_block(gid);
            // Two conditions, each dropped when it was not asked for: the implementation when it
            // is 0, and the block when there is no container.
            if ((c.reg_impl == DEV_PHYS_IMPL_ENUM(0) || s->get_phys_impl_enum() == c.reg_impl) &&
                (container == DEV_ILLEGAL_GLOBAL_ID || s->get_parent_gid() == container)) {
                reg_gid = gid;
                break;
            }
        }
        ASSERT_NE(reg_gid, DEV_ILLEGAL_GLOBAL_ID);
        ASSERT_EQ(eval_words(words_for("r", any_site(reg_gid), FORM::GID)), TCL_OK) << result();

        ASSERT_EQ(eval("drux_place_unplaced_auto"), TCL_OK) << result();
        // The automatic placement has to treat the register as fixed and must not take it into a
        // cluster.
        EXPECT_EQ(gid_of("r"), reg_gid) << "the hand-placed register stays";
        EXPECT_NE(gid_of("l"), DEV_ILLEGAL_GLOBAL_ID);
        // For the DSP and RAM cases 2 + 1 + 3 = 6, for the others 2 + 0 + 3 = 5.
        EXPECT_EQ(placed_atoms(), 2 + (*c.block ? 1 : 0) + 3) << "the LUT, the register, the block atom and the pins' cells";
        EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
    }
}

// A register packed into a DSP or RAM block sits in the block of its atom:
// by hand and by assignment, a site of another block is refused for either,
// and the automatic placement puts the atom beside its placed register.
TEST(DruxPlacementOfPackedRegisters, ARegisterAndTheAtomItIsPackedWithShareOneBlock)
{
    struct KIND {
        const char* what;
        DEV_PHYS_IMPL_ENUM mode;
        const char* block;
        DEV_ELEMENT_ENUM block_site;
    };
    const KIND kinds[] = {
        {"DSP", DEV_PHYS_IMPL_MAC_FF, "mac", DEV_ELEMENT_DSP},
        {"RAM", DEV_PHYS_IMPL_RAM_FF, "ram", DEV_ELEMENT_RAM},
    };
    // The block atom's site in two blocks, and two of each block's register sites.
    struct BLOCK {
        ANY_SITE atom, reg, other_reg;
    };
    // Searches the device for two different blocks that can hold the pair. It needs a loaded
    // project and may return fewer than two, which the caller checks.
    auto two_blocks = [](const KIND& k) {
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        std::vector<BLOCK> out;
        uint32_t taken = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t at : place->get_gids_of_type(k.block_site)) {
            const DYGR_PLACE_BLOCK* b = place->get_place_block(at);
            // The atom's site may be the block itself or a part of it. Either way the register
            // sites are children of the block, so the search goes on from there.
            const uint32_t container = b->is_top_level() ? at : b->get_parent_gid();
            // A block may offer several sites for the atom. Passing over those of the block just
            // taken makes the second entry another block.
            if (container == taken) continue;
            std::vector<uint32_t> regs;
            for (uint32_t c : place->get_children(container))
                if (place->get_element_type(c) == DEV_ELEMENT_FF && place->get_place_block(c)->get_phys_impl_enum() == k.mode)
                    regs.push_back(c);
            // The steps below move the register within its block, which takes two register sites.
            if (regs.size() < 2) continue;
            out.push_back(BLOCK{any_site(at), any_site(regs[0]), any_site(regs[1])});
            taken = container;
            if (out.size() == 2) break;
        }
        return out;
    };
    for (const KIND& k : kinds) {
        SCOPED_TRACE(k.what);
        auto build = [&k](NETLIST_BUILDER& b) {
            CDB_ATOM_OTERM* d = b.out(b.atom(k.block, "blk"));
            CDB_ATOM_FF* r = b.reg("r", d, b.out(b.input("clk")));
            CDB_ATOM_MUTATOR::set_mode(r, k.mode);
            b.output("q", b.out(r));
        };
        // Outlives the project that it is read from, since the two later parts open projects of
        // their own on the same part.
        std::vector<BLOCK> blocks;
        {
            HOST::FIT2_TEST_PROJECT project(build);
            ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
            blocks = two_blocks(k);
            ASSERT_EQ(blocks.size(), 2u);
            const BLOCK& b0 = blocks[0];
            const BLOCK& b1 = blocks[1];
            // The steps run in order on one project. The register goes first and so fixes the
            // block. The atom is refused in the other block and accepted beside the register. From
            // then on the register is held by the atom in turn: another block is refused, another
            // site in the same block is not.
            const std::vector<PLACE_STEP> steps = {
                {"the register before its block atom", "r", b1.reg, FORM::LOCATION, ""},
                {"the block atom in another block", "blk", b0.atom, FORM::GID,
                 b0.atom.name + " cannot take atom blk: its packed register r sits on " + b1.reg.name + ", in another block"},
                {"the block atom in the register's block", "blk", b1.atom, FORM::COORDINATES, ""},
                {"the register moved to another block", "r", b0.reg, FORM::GID,
                 b0.reg.name + " cannot take atom r: it is packed with blk on " + b1.atom.name + ", in another block"},
                {"the register moved within its block", "r", b1.other_reg, FORM::LOCATION, ""},
            };
            run_place_steps(steps);
            EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
        }
        // By assignment: two blocks are refused (the block atom, walked
        // first, is placed); one block is taken from wherever the pair sat.
        const BLOCK& b0 = blocks[0];
        const BLOCK& b1 = blocks[1];
        struct ASSIGNED {
            const char* what;
            const ANY_SITE &blk, &r;
            bool earlier_in_b1;
            std::string refusal; // empty: both placed
        };
        // In the second case the pair already sits together in the other block. Moved one after
        // the other, each would be refused because of its partner, so the run has to take them to
        // the new block together.
        const ASSIGNED assigned[] = {
            {"two blocks", b0.atom, b1.reg, false,
             b1.reg.name + " cannot take atom r: it is packed with blk on " + b0.atom.name + ", in another block"},
            {"one block, the pair placed in another before", b0.atom, b0.reg, true, ""},
        };
        for (const ASSIGNED& c : assigned) {
            SCOPED_TRACE(c.what);
            HOST::FIT2_TEST_PROJECT project(build, {{"blk", "NODE_LOCATION", c.blk.name}, {"r", "NODE_LOCATION", c.r.name}});
            ASSERT_EQ(eval("load_package drux; drux_load_stage -stage place"), TCL_OK) << result();
            if (c.earlier_in_b1) {
                place_earlier("blk", b1.atom);
                place_earlier("r", b1.reg);
            }
            EXPECT_EQ(eval("drux_place_constrained"), c.refusal.empty() ? TCL_OK : TCL_ERROR);
            EXPECT_EQ(result(), c.refusal.empty() ? "" : "some location assignments could not be honoured: " + c.refusal);
            // The block atom is expected on its assigned site in both cases. When the two
            // assignments contradict each other, it is the register that is left unplaced.
            EXPECT_EQ(gid_of("blk"), c.blk.gid);
            EXPECT_EQ(gid_of("r"), c.refusal.empty() ? c.r.gid : DEV_ILLEGAL_GLOBAL_ID);
            EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
        }
        // The automatic placement puts the block atom beside its hand-placed register.
        {
            SCOPED_TRACE("automatic placement");
            HOST::FIT2_TEST_PROJECT project(build);
            load_and_prepare();
            // Placed in the second of the two blocks and not in the first, so an automatic
            // placement that just takes the first free site would be noticed.
            ASSERT_EQ(eval_words(words_for("r", b1.reg, FORM::GID)), TCL_OK) << result();
            EXPECT_EQ(eval("drux_place_unplaced_auto"), TCL_OK) << result();
            const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
            const DYGR_PLACE_BLOCK* at = place->get_place_block(gid_of("blk"));
            ASSERT_NE(at, nullptr);
            // Compares the blocks and not the sites: the atom's block is its own site or the
            // parent of it, the register's is the parent of its site.
            EXPECT_EQ(at->is_top_level() ? at->get_gid() : at->get_parent_gid(), place->get_place_block(b1.reg.gid)->get_parent_gid());
            EXPECT_TRUE(placement_checker_problems().empty()) << ::testing::PrintToString(placement_checker_problems());
        }
        HOST::cfg_reset();
    }
}

} // namespace
