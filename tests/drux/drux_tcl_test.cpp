// The scripted flow's package in the host interpreter: what a load
// registers and provides, the callback table, every command reached
// through Tcl (each parses, then answers that its work is not available in
// this build), a package that cannot be provided, unregistration, the
// static registrar (skipped while the host loads dynamically) and the exit.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "drux/drux_commands_fixture.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"

namespace {

using DRUX_TEST::COMMAND;
using DRUX_TEST::commands;

const char* const NS = "::orvane::drux";

Tcl_Interp* interp() { return HOST::ktcl_create_interpreter(); }
int eval(const std::string& text) { return ktcl_tcl_eval(interp(), text.c_str(), false); }
std::string result() { return HOST::ktcl_result(); }

int eval_words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> objv = DRUX_TEST::words(texts);
    const int rc = Tcl_EvalObjv(interp(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    DRUX_TEST::release(objv);
    return rc;
}

std::vector<std::string> command_words()
{
    std::vector<std::string> out;
    for (const COMMAND& c : commands()) out.push_back(c.word);
    return out;
}

// How many static packages named Drux the process knows (`info loaded`).
int static_drux_packages()
{
    if (eval("info loaded") != TCL_OK) return -1;
    Tcl_Obj* list = Tcl_NewStringObj(result().c_str(), -1);
    Tcl_IncrRefCount(list);
    int n = 0, count = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, list, &n, &items);
    for (int i = 0; i < n; ++i) {
        int m = 0;
        Tcl_Obj** pair = nullptr;
        if (Tcl_ListObjGetElements(nullptr, items[i], &m, &pair) == TCL_OK && m == 2 && !*Tcl_GetString(pair[0]) &&
            std::string(Tcl_GetString(pair[1])) == "Drux")
            ++count;
    }
    Tcl_DecrRefCount(list);
    return count;
}

class DruxPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::ktcl_create_interpreter();
        HOST::journal_clear();
    }
    void TearDown() override
    {
        HOST::fault_clear();
        HOST::ktcl_delete_interpreter();
    }
};

TEST(DruxPackageLoad, EachLoadRegistersAndProvidesExactlyTheThirteenCommands)
{
    for (const char* load : {"load_package drux", "load_package ::orvane::drux", "load {} Drux"}) {
        SCOPED_TRACE(load);
        HOST::ktcl_create_interpreter();
        HOST::journal_clear();
        ASSERT_EQ(eval(load), TCL_OK) << result();
        EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup", "ktcl_register_callbacks", "ktcl_end_package_setup",
                                          "ktcl_get_interpreter"}),
                  (std::vector<std::string>{"ktcl_begin_package_setup(::orvane::drux, 1.0, null, null, false)",
                                            "ktcl_register_callbacks(13)", "ktcl_end_package_setup()",
                                            "ktcl_get_interpreter()"}));
        EXPECT_EQ(HOST::ktcl_registered_packages(), std::vector<std::string>{NS});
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
    for (size_t r = 0; r < commands().size(); ++r) {
        EXPECT_EQ(drux_drux_tcl_callbacks[r].flags, 0u);
        EXPECT_STREQ(drux_drux_tcl_callbacks[r].command, commands()[r].word);
        EXPECT_EQ(drux_drux_tcl_callbacks[r].handler, commands()[r].handler) << commands()[r].word;
    }
    const KTCL_CALLBACK& end = drux_drux_tcl_callbacks[commands().size()];
    EXPECT_EQ(end.flags, 0u);
    EXPECT_EQ(end.command, nullptr);
    EXPECT_EQ(end.handler, nullptr);
}

TEST_F(DruxPackage, EveryCommandParsesThenAnswersThatItsWorkIsNotAvailable)
{
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(eval_words(DRUX_TEST::minimal_call(c)), TCL_ERROR);
        EXPECT_EQ(result(), std::string(c.word) + ": not available in this build");
        EXPECT_EQ(eval_words({c.word, "-long_help"}), TCL_OK);
        EXPECT_EQ(result().find(std::string("usage: ") + c.word), 0u) << result();
        EXPECT_EQ(eval_words({c.word, "-no_such_option"}), TCL_ERROR);
        EXPECT_EQ(result().find("unknown option -no_such_option of command "), 0u) << result();
    }
    EXPECT_EQ(eval_words({"::orvane::drux::drux_mark_as_tepi", "-atom", "n"}), TCL_ERROR);
    EXPECT_EQ(result(), "drux_mark_as_tepi: not available in this build");
    // No handler loads a stage or switches the flow on yet.
    EXPECT_TRUE(HOST::journal_filtered({"create_fitter_netlist", "cfg_set_on"}).empty());
}

TEST_F(DruxPackage, APackageThatCannotBeProvidedFailsItsLoad)
{
    // Another version of the package already provided: Tcl refuses to
    // provide this one.
    ASSERT_EQ(eval(std::string("package provide ") + NS + " 2.0"), TCL_OK) << result();
    EXPECT_EQ(eval("load {} Drux"), TCL_ERROR);
    EXPECT_NE(result().find("conflicting versions"), std::string::npos) << result();
    EXPECT_EQ(Drux_Init(interp()), TCL_ERROR);
    EXPECT_EQ(drux_drux_register_tcl(), TCL_ERROR);
    // Provided as registered, the package loads.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(eval("load {} Drux"), TCL_OK) << result();
    EXPECT_EQ(Drux_Init(interp()), TCL_OK);
}

TEST_F(DruxPackage, UnloadingRemovesTheCommandsAndLoadingBringsThemBack)
{
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    HOST::journal_clear();
    EXPECT_EQ(Drux_Unload(nullptr, 0), TCL_OK);
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"ktcl_get_interpreter()",
                                        "ktcl_begin_package_setup(::orvane::drux, 1.0, fitter_drux, drux_drux, true)",
                                        "ktcl_unregister_package(interp)", "ktcl_end_package_setup()"}));
    EXPECT_TRUE(HOST::ktcl_package_commands(NS).empty());
    for (const std::string& w : command_words()) {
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
    ASSERT_EQ(ktcl_get_interpreter(), nullptr);
    try {
        drux_drux_register_tcl();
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
    EXPECT_TRUE(HOST::journal_filtered({"ktcl_begin_package_setup"}).empty()) << "nothing is unregistered";
}

std::vector<std::string> registrar_lifetime()
{
    HOST::journal_clear();
    { DRUX_AUTO_DRUX_TCL_INIT r; }
    return HOST::journal_lines();
}

TEST_F(DruxPackage, TheRegistrarUnloadsAtExitOnlyUnderTheQtInterface)
{
    ASSERT_EQ(eval("load_package drux"), TCL_OK) << result();
    EXPECT_EQ(registrar_lifetime(), (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()"}));
    EXPECT_EQ(HOST::ktcl_package_commands(NS).size(), 13u);

    HOST::fault_inject("gen_get_is_qt");
    const std::vector<std::string> lines = registrar_lifetime();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "gen_get_is_qt()");
    EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup"}),
              std::vector<std::string>{"ktcl_begin_package_setup(::orvane::drux, 1.0, fitter_drux, drux_drux, true)"});
    EXPECT_TRUE(HOST::ktcl_package_commands(NS).empty());

    // Without an interpreter there is nothing to unregister from.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(registrar_lifetime(),
              (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()", "ktcl_get_interpreter()"}));
}

TEST(DruxPackageExit, TheProcessExitsCleanlyUnderTheQtInterface)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool keep_interpreter : {true, false}) {
        SCOPED_TRACE(keep_interpreter);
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
    HOST::ktcl_set_dynamically_loading(dynamically_loading);
    HOST::journal_clear();
    const std::string path = std::string(ORVANE_LIB_DIR) + "/libfitter_drux.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    HOST::ktcl_set_dynamically_loading(false);
    EXPECT_EQ(HOST::journal_filtered({"ktcl_is_dynamically_loading"}).size(), 1u);
    return static_drux_packages();
}

TEST_F(DruxPackage, ALibraryOpenedWhileTheHostLoadsDynamicallyRegistersNoStaticPackage)
{
    ASSERT_EQ(static_drux_packages(), 1);
    EXPECT_EQ(drux_packages_after_opening_the_library(true), 1);
}

TEST_F(DruxPackage, ALibraryOpenedOtherwiseRegistersItsStaticPackage)
{
    ASSERT_EQ(static_drux_packages(), 1);
    EXPECT_EQ(drux_packages_after_opening_the_library(false), 2);
}

} // namespace
