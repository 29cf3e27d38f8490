// Package services, load_package, exceptions at the Tcl boundary, and the
// interpreter's script and shell running, on a fixture package registered
// the way the libraries register theirs.
#include <gtest/gtest.h>
#include "gen/host_journal.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "msg_internal_error.h"
#include "support/test_support.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// The full name serves as the package name and as the namespace of the commands, so kt_echo is
// also ::orvane::ktcltest::kt_echo.
const char* const NS = "::orvane::ktcltest";

// One option, -text (id 4); id 5 is "none".
const char* echo_arg_name(int id)
{
    static const char* const names[] = {"", "h", "help", "long_help", "text"};
    if (id < 1 || id > 4) INTERNAL_FAIL("illegal echo option id", "HOST");
    return names[id];
}
int echo_arg_id(const char* w)
{
    // The empty word has to be caught first: it is a prefix of everything and would otherwise come
    // out as long_help.
    if (!w || !*w) return 5;
    const std::string s = w;
    if (s == "h") return 1;
    if (s == "help" || s == "he" || s == "hel") return 2;
    // Compares the first s.size() characters, so "l" and "long" match. A longer word such as
    // "long_helper" does not, because the compared part stops at the end of the name.
    if (std::string("long_help").compare(0, s.size(), s) == 0) return 3;
    if (std::string("text").compare(0, s.size(), s) == 0) return 4;
    return 0;
}
const KTCL_ARG_DEFINITION ECHO_ARGS[] = {{4, KTCL_ARG_KIND_TEXT, 0, 0, nullptr, nullptr}, {0, 0, 0, 0, nullptr, nullptr}};
const KTCL_CMD_DEFINITION ECHO_DEF = {"ktcltest", "kt_echo", echo_arg_name, echo_arg_id, nullptr, nullptr, ECHO_ARGS, nullptr, nullptr};

// Counts the calls of kt_echo that got past parsing. A test that reads it sets it to 0 first,
// since it lasts for the whole process.
int s_echo_work = 0;

int kt_echo(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    // Static, so the definition is checked once, at the first call, and shared by later calls,
    // also when the same function is registered under a second name or in a later interpreter.
    static KTCL_CMD cmd(&ECHO_DEF);
    KTCL_ARGS args;
    bool stop = false;
    int rc = args.process_tcl_command_arguments(&cmd, &stop, objc, objv);
    // Help returns TCL_OK with the stop flag set and the usage already in the result. Going on
    // would replace the usage with the text of -text.
    if (rc != TCL_OK || stop) return rc;
    ++s_echo_work;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(args.get_one_arg_option(4), -1));
    return TCL_OK;
}
// The percent sign shows whether the text is passed on as it is or treated as a format.
int kt_throw(ClientData, Tcl_Interp*, int, Tcl_Obj* const*) { throw std::runtime_error("boom: 100% broken"); }
// An int is not a std::exception, so the guard has no message to take from it.
int kt_throw_other(ClientData, Tcl_Interp*, int, Tcl_Obj* const*) { throw 7; }
int kt_internal(ClientData, Tcl_Interp*, int, Tcl_Obj* const*)
{
    INTERNAL_FAIL("kt_internal broke", "HOST");
}

// The row with a null name ends the table and is not counted: the journal shows 4.
const KTCL_CALLBACK CALLBACKS[] = {{0, "kt_echo", &kt_echo},
                                   {0, "kt_throw", &kt_throw},
                                   {0, "kt_throw_other", &kt_throw_other},
                                   {0, "kt_internal", &kt_internal},
                                   {0, nullptr, nullptr}};

int register_fixture()
{
    // The callbacks are registered without a namespace of their own, so the call has to stand
    // between the begin that names it and the end that closes the setup.
    ktcl_begin_package_setup(NS, "1.0", nullptr, nullptr, false);
    ktcl_register_callbacks(CALLBACKS);
    ktcl_end_package_setup();
    // Makes the version known to Tcl, which is what "package present" asks for.
    return Tcl_PkgProvideEx(ktcl_get_interpreter(), NS, "1.0", nullptr);
}

int unregister_fixture()
{
    ktcl_begin_package_setup(NS, "1.0", "fitter_test", "test_ktcltest", true);
    ktcl_unregister_package(ktcl_get_interpreter());
    return ktcl_end_package_setup();
}

// Declared ahead because Ktcltest_Init registers it and it is defined further down.
int Ktcltwo_Init(Tcl_Interp*);
int Ktcltest_Init(Tcl_Interp*)
{
    // As the libraries do: loading one package makes its sibling loadable.
    Tcl_StaticPackage(nullptr, "Ktcltwo", &Ktcltwo_Init, nullptr);
    register_fixture();
    return TCL_OK;
}
// Provides a version and adds no commands, so "package present" is how the tests see that it ran.
int Ktcltwo_Init(Tcl_Interp* interp) { return Tcl_PkgProvideEx(interp, "::orvane::ktcltwo", "1.0", nullptr); }

// Registered at load, before any interpreter exists, as the libraries do.
struct REGISTRAR {
    // With a null interpreter Tcl only records the name and the init function; nothing is
    // initialised yet. Ktcltwo is left out here because Ktcltest_Init is what declares it.
    REGISTRAR() { Tcl_StaticPackage(nullptr, "Ktcltest", &Ktcltest_Init, nullptr); }
} s_registrar;

int eval(const std::string& text) { return ktcl_tcl_eval(ktcl_get_interpreter(), text.c_str(), false); }
std::string result() { return HOST::ktcl_result(); }

class KtclPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::ktcl_create_interpreter();
        // Cleared after the interpreter is made, so the journal holds only the test's own calls.
        HOST::journal_clear();
    }
    void TearDown() override { HOST::ktcl_delete_interpreter(); }
};

TEST(KtclInterpreter, ExistsOnlyBetweenCreationAndDeletion)
{
    EXPECT_EQ(ktcl_get_interpreter(), nullptr);
    Tcl_Interp* interp = HOST::ktcl_create_interpreter("ktcl_test");
    ASSERT_NE(interp, nullptr);
    EXPECT_EQ(ktcl_get_interpreter(), interp);
    // A second creation returns the interpreter that exists instead of replacing it.
    EXPECT_EQ(HOST::ktcl_create_interpreter(), interp);
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(ktcl_get_interpreter(), nullptr);
    // Without an interpreter nothing is evaluated and nothing breaks.
    EXPECT_EQ(ktcl_tcl_eval(nullptr, "set a 1", false), TCL_ERROR);
    ktcl_error_msg_impl(nullptr, "nowhere to go");
}

TEST(KtclInterpreter, LoadPackageTakesShortAndFullNames)
{
    // Each spelling gets an interpreter of its own, as the package loaded under one name would
    // already be there for the next.
    for (const char* name : {"ktcltest", "::orvane::ktcltest", "KTCLTEST"}) {
        SCOPED_TRACE(name);
        HOST::ktcl_create_interpreter();
        HOST::journal_clear();
        ASSERT_EQ(eval(std::string("load_package ") + name), TCL_OK) << result();
        EXPECT_EQ(result(), "");
        EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup", "ktcl_register_callbacks", "ktcl_end_package_setup"}),
                  (std::vector<std::string>{"ktcl_begin_package_setup(::orvane::ktcltest, 1.0, null, null, false)",
                                            "ktcl_register_callbacks(4)", "ktcl_end_package_setup()"}));
        EXPECT_EQ(HOST::ktcl_package_commands(NS),
                  (std::vector<std::string>{"kt_echo", "kt_throw", "kt_throw_other", "kt_internal"}));
        // Callable by plain name, as users type them, and qualified.
        ASSERT_EQ(eval("kt_echo -text hello"), TCL_OK) << result();
        EXPECT_EQ(result(), "hello");
        ASSERT_EQ(eval("::orvane::ktcltest::kt_echo -te qualified"), TCL_OK) << result();
        EXPECT_EQ(result(), "qualified");
        ASSERT_EQ(eval("package present ::orvane::ktcltest"), TCL_OK) << result();
        EXPECT_EQ(result(), "1.0");
        // Loading again changes nothing.
        EXPECT_EQ(eval(std::string("load_package ") + name), TCL_OK) << result();
        // The second load must neither fail nor drop the commands that the first one created.
        EXPECT_EQ(eval("kt_echo -text again"), TCL_OK) << result();
        HOST::ktcl_delete_interpreter();
        // Deleting the interpreter must also empty the host's own record of packages, or the next
        // interpreter would seem to have them already.
        EXPECT_TRUE(HOST::ktcl_registered_packages().empty());
    }
}

TEST_F(KtclPackages, LoadingAPackageLoadsTheSiblingsItsInitDeclaredStatic)
{
    // Nothing has declared the sibling before Ktcltest_Init runs for the first time in the
    // process, so its name is still unknown.
    EXPECT_EQ(eval("load_package ktcltwo"), TCL_ERROR);
    ASSERT_EQ(eval("load_package ktcltest"), TCL_OK) << result();
    EXPECT_EQ(result(), "");
    EXPECT_EQ(eval("package present ::orvane::ktcltwo"), TCL_OK) << result();
    // Tcl's own load records the sibling as loaded here: it is not loaded twice.
    ASSERT_EQ(eval("info loaded {}"), TCL_OK);
    EXPECT_NE(result().find("Ktcltwo"), std::string::npos) << result();
    ASSERT_EQ(eval("load_package ktcltwo"), TCL_OK) << result();
    // Tcl's own load runs only the one init function.
    HOST::ktcl_delete_interpreter();
    HOST::ktcl_create_interpreter();
    // An empty file name makes Tcl look among the static packages. This is Tcl's own command, so
    // unlike load_package it does not go on to the siblings.
    ASSERT_EQ(eval("load {} Ktcltest"), TCL_OK) << result();
    EXPECT_EQ(eval("package present ::orvane::ktcltwo"), TCL_ERROR);
    // In a later interpreter the sibling is static already; the host still
    // knows that loading ktcltest declared it.
    HOST::ktcl_delete_interpreter();
    HOST::ktcl_create_interpreter();
    ASSERT_EQ(eval("load_package ::orvane::ktcltest"), TCL_OK) << result();
    EXPECT_EQ(eval("package present ::orvane::ktcltwo"), TCL_OK) << result();
}

TEST_F(KtclPackages, UnknownPackagesAndBadCallsAreClearErrors)
{
    EXPECT_EQ(eval("load_package no_such_thing"), TCL_ERROR);
    EXPECT_EQ(result().find("load_package: unknown package \"no_such_thing\"; known packages are "), 0u) << result();
    EXPECT_NE(result().find("ktcltest"), std::string::npos) << result();
    // A foreign namespace, an empty name and a name with a blank all get the same message as any
    // unknown name.
    for (const char* bad : {"load_package ::other::ns::x", "load_package {}", "load_package {a b}"}) {
        EXPECT_EQ(eval(bad), TCL_ERROR) << bad;
        EXPECT_EQ(result().find("load_package: unknown package"), 0u) << result();
    }
    EXPECT_EQ(eval("load_package"), TCL_ERROR);
    EXPECT_EQ(result(), "wrong # args: should be \"load_package name\"");
}

TEST_F(KtclPackages, UnregistrationRemovesEveryCommandName)
{
    ASSERT_EQ(eval("load_package ktcltest"), TCL_OK) << result();
    // A variable of the user's, to show that unregistering takes away the package and nothing
    // else.
    ASSERT_EQ(eval("set keep 5"), TCL_OK);
    HOST::journal_clear();
    EXPECT_EQ(unregister_fixture(), TCL_OK);
    // The ktcl_get_interpreter entry comes from the argument in unregister_fixture, which is
    // evaluated before the unregister call itself is journaled.
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"ktcl_begin_package_setup(::orvane::ktcltest, 1.0, fitter_test, test_ktcltest, true)",
                                        "ktcl_get_interpreter()", "ktcl_unregister_package(interp)",
                                        "ktcl_end_package_setup()"}));
    for (const char* call : {"kt_echo -text x", "::orvane::ktcltest::kt_echo -text x"}) {
        EXPECT_EQ(eval(call), TCL_ERROR) << call;
        EXPECT_EQ(result().find("invalid command name"), 0u) << result();
    }
    EXPECT_EQ(eval("package present ::orvane::ktcltest"), TCL_ERROR);
    EXPECT_TRUE(HOST::ktcl_package_commands(NS).empty());
    // The user's state is untouched, and registering again brings them back.
    ASSERT_EQ(eval("set keep"), TCL_OK);
    EXPECT_EQ(result(), "5");
    // Registers directly instead of through load_package, which shows that the setup calls alone
    // are enough to bring the commands back.
    EXPECT_EQ(register_fixture(), TCL_OK);
    EXPECT_EQ(eval("kt_echo -text back"), TCL_OK) << result();
}

TEST_F(KtclPackages, HostPackagesLoadByNameAndAgainAfterUnregistration)
{
    // The counter and the table are static so that the init function below can use them without
    // capturing anything.
    static int inits = 0;
    static const KTCL_CALLBACK rows[] = {{0, "kh_echo", &kt_echo}, {0, nullptr, nullptr}};
    HOST::ktcl_register_host_package("kt_host", [](Tcl_Interp*) {
        ++inits;
        ktcl_begin_package_setup("::kt_host", "1.0", nullptr, nullptr, false);
        ktcl_register_callbacks(rows);
        return ktcl_end_package_setup();
    });
    ASSERT_EQ(eval("load_package kt_host"), TCL_OK) << result();
    ASSERT_EQ(eval("load_package kt_host"), TCL_OK) << result();
    // The second load found the package present and did not run its init again.
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(eval("kh_echo -text h1"), TCL_OK) << result();
    ktcl_begin_package_setup("::kt_host", "1.0", nullptr, nullptr, true);
    ktcl_unregister_package(ktcl_get_interpreter());
    EXPECT_EQ(ktcl_end_package_setup(), TCL_OK);
    EXPECT_EQ(eval("kh_echo -text h2"), TCL_ERROR);
    ASSERT_EQ(eval("load_package kt_host"), TCL_OK) << result();
    // Unregistering also made the host forget that the package was loaded, so the next
    // load_package runs the init once more.
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(eval("kh_echo -text h3"), TCL_OK) << result();
}

TEST_F(KtclPackages, ParseErrorsAndHelpReachTheCaller)
{
    ASSERT_EQ(eval("load_package ktcltest"), TCL_OK) << result();
    s_echo_work = 0;
    EXPECT_EQ(eval("kt_echo -bogus 1"), TCL_ERROR);
    EXPECT_EQ(result(), "unknown option -bogus of command kt_echo: its options are -text");
    EXPECT_EQ(eval("kt_echo"), TCL_ERROR);
    EXPECT_EQ(result(), "missing required option -text of command kt_echo");
    EXPECT_EQ(eval("kt_echo -help"), TCL_OK);
    EXPECT_EQ(result().find("usage: kt_echo -text <text>\n"), 0u) << result();
    // Two parse errors and one help call, and none of them reached the body of the command.
    EXPECT_EQ(s_echo_work, 0);
    EXPECT_EQ(eval("catch {kt_echo -x} msg; set msg"), TCL_OK);
    EXPECT_EQ(result(), "unknown option -x of command kt_echo: its options are -text");
}

TEST_F(KtclPackages, ExceptionsBecomeTclErrorsAndInternalErrorsStayInternal)
{
    ASSERT_EQ(eval("load_package ktcltest"), TCL_OK) << result();
    EXPECT_EQ(eval("kt_throw"), TCL_ERROR);
    EXPECT_EQ(result(), "boom: 100% broken");
    EXPECT_EQ(eval("catch {kt_throw} msg; set msg"), TCL_OK);
    EXPECT_EQ(result(), "boom: 100% broken");
    EXPECT_EQ(eval("kt_throw_other"), TCL_ERROR);
    // With no text in the exception, the message is built from the command name.
    EXPECT_EQ(result(), "kt_throw_other failed with an unknown exception");
    // A host command is guarded the same way.
    HOST::ktcl_add_host_command("kt_host_throw", [](ClientData, Tcl_Interp*, int, Tcl_Obj* const*) -> int {
        // The lambda has to spell out int as its return type, because a body that only throws
        // would be deduced as void.
        throw std::out_of_range("host side");
    });
    EXPECT_EQ(eval("kt_host_throw"), TCL_ERROR);
    EXPECT_EQ(result(), "host side");
    // An internal error is not turned into TCL_ERROR like other exceptions; it passes through the
    // evaluation to the C++ caller, so a script cannot hide it with catch.
    EXPECT_THROW(eval("kt_internal"), TEST::INTERNAL_ERROR);
}

// Both registration checks report their own line of the package code.
TEST_F(KtclPackages, RegistrationWithoutACallbackIsAnInternalErrorAtItsOwnCheck)
{
    std::vector<TEST::INTERNAL_ERROR> errors;
    try {
        HOST::ktcl_register_host_package("kt_none", nullptr);
    } catch (const TEST::INTERNAL_ERROR& e) {
        errors.push_back(e);
    }
    try {
        HOST::ktcl_add_host_command("kt_none", nullptr, nullptr);
    } catch (const TEST::INTERNAL_ERROR& e) {
        errors.push_back(e);
    }
    // Has to stop the test on failure, since the lines below index both entries.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, "a host package needs its init function");
    EXPECT_EQ(errors[1].text, "a host command needs its procedure");
    for (const TEST::INTERNAL_ERROR& e : errors) EXPECT_EQ(e.file, "host/ktcl/ktcl_packages.cpp");
    EXPECT_NE(errors[0].line, errors[1].line);
}

TEST_F(KtclPackages, EvaluationIsJournaledAndKeepsItsResult)
{
    EXPECT_EQ(ktcl_tcl_eval(ktcl_get_interpreter(), "set x [expr {6 * 7}]", false), TCL_OK);
    EXPECT_EQ(result(), "42");
    EXPECT_EQ(ktcl_tcl_eval(ktcl_get_interpreter(), std::string("error {no good}"), false), TCL_ERROR);
    EXPECT_EQ(result(), "no good");
    // A null script is refused with an error, and the call is still journaled, as null.
    EXPECT_EQ(ktcl_tcl_eval(ktcl_get_interpreter(), nullptr, false), TCL_ERROR);
    // Evaluation is global, also from inside a procedure.
    ASSERT_EQ(eval("proc p {} { ktcl_probe }"), TCL_OK);
    HOST::ktcl_add_host_command("ktcl_probe", [](ClientData, Tcl_Interp* interp, int, Tcl_Obj* const*) {
        return ktcl_tcl_eval(interp, "set g inside", false);
    });
    // If the nested evaluation ran in the scope of p, the variable g would vanish with the
    // procedure and "set g" would fail.
    ASSERT_EQ(eval("p; set g"), TCL_OK) << result();
    EXPECT_EQ(result(), "inside");
    // A call is journaled when it starts, not when it returns: the outer "p; set g" stands before
    // the "set g inside" that runs within it.
    EXPECT_EQ(HOST::journal_filtered({"ktcl_tcl_eval"}),
              (std::vector<std::string>{"ktcl_tcl_eval(set x [expr {6 * 7}], false)", "ktcl_tcl_eval(error {no good}, false)",
                                        "ktcl_tcl_eval(null, false)", "ktcl_tcl_eval(proc p {} { ktcl_probe }, false)",
                                        "ktcl_tcl_eval(p; set g, false)", "ktcl_tcl_eval(set g inside, false)"}));
    // The message goes into the result literally, with its percent signs left alone.
    ktcl_error_msg_impl(ktcl_get_interpreter(), "ERROR: 50% done %s");
    EXPECT_EQ(result(), "ERROR: 50% done %s");
}

TEST(KtclQueries, AnswerTheirSettingAndFlipByName)
{
    struct CASE {
        const char* name;
        bool (*query)();
        void (*set)(bool);
    };
    const CASE cases[] = {{"ktcl_is_dynamically_loading", &ktcl_is_dynamically_loading, &HOST::ktcl_set_dynamically_loading},
                          {"ktcl_is_ipc_sh_mode", &ktcl_is_ipc_sh_mode, &HOST::ktcl_set_ipc_sh_mode}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        HOST::journal_clear();
        EXPECT_FALSE(c.query());
        c.set(true);
        EXPECT_TRUE(c.query());
        // The setting is still true here; the fault injected under the query's name overrides it
        // and forces the answer false.
        HOST::fault_inject(c.name);
        EXPECT_FALSE(c.query());
        HOST::fault_clear();
        // The setting outlives the test, so it is put back to false for whatever runs next.
        c.set(false);
        // Three entries for the three queries, the faulted one included; the setter calls leave
        // none.
        EXPECT_EQ(HOST::journal_lines(), std::vector<std::string>(3, std::string(c.name) + "()"));
    }
}

std::string write_temp(const std::string& name, const std::string& text)
{
    std::string path = ::testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is used.
    std::ofstream(path) << text;
    return path;
}

TEST(KtclScripts, ScriptsSeeTheirArgumentsAndReportErrorsWithTheLine)
{
    // A return at the top level ends the script without an error, so the last line never replaces
    // the list.
    const std::string ok = write_temp("ktcl_ok.tcl", "set ::seen [list $argc $argv [file tail $argv0]]\nreturn\nset ::seen late\n");
    std::string error;
    ASSERT_EQ(HOST::ktcl_run_script_file(ok, {"a b", "-x"}, &error), TCL_OK) << error;
    // No interpreter was created in this test, so the script run must have made one and left it in
    // place for this query.
    ASSERT_EQ(eval("set ::seen"), TCL_OK);
    EXPECT_EQ(result(), "2 {{a b} -x} ktcl_ok.tcl");

    const std::string bad = write_temp("ktcl_bad.tcl", "set a 1\nerror {went wrong}\n");
    EXPECT_EQ(HOST::ktcl_run_script_file(bad, {}, &error), TCL_ERROR);
    EXPECT_EQ(error.find("went wrong"), 0u) << error;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;

    // A break outside a loop is its own Tcl return code and not an error, so it has to be turned
    // into one, with a message and a line.
    EXPECT_EQ(HOST::ktcl_run_script_file(write_temp("ktcl_break.tcl", "break\n"), {}, &error), TCL_ERROR);
    EXPECT_EQ(error.find("invoked \"break\" outside of a loop"), 0u) << error;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_EQ(HOST::ktcl_run_script_file(::testing::TempDir() + "ktcl_missing.tcl", {}, &error), TCL_ERROR);
    EXPECT_NE(error.find("couldn't read file"), std::string::npos) << error;
    HOST::ktcl_delete_interpreter();
}

std::string read_all(std::FILE* f)
{
    // The shell has just written to this stream; C requires repositioning before it is read.
    std::rewind(f);
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    return out;
}

TEST(KtclScripts, TheShellRunsCommandsThatSpanLinesUntilTheEnd)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(in && out && err);
    // Covers commands over several lines, a quiet proc, a failing command and a last line without
    // a newline, which must still be run.
    std::fputs("set a 1\nproc p {} {\n  return 5\n}\np\nbogus_cmd\nload_package ktcltest\nkt_echo -text {two\nlines}\nset a", in);
    std::rewind(in);
    EXPECT_EQ(HOST::ktcl_run_shell(in, out, err), 0);
    // Empty results print nothing: proc and load_package leave no line, so the 5 of p comes right
    // after the first 1.
    EXPECT_EQ(read_all(out), "1\n5\ntwo\nlines\n1\n");
    // The unknown command is reported on the error stream only. The shell carries on after it and
    // still returns 0 at the end of the input.
    EXPECT_EQ(read_all(err), "Error: invalid command name \"bogus_cmd\"\n");
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    HOST::ktcl_delete_interpreter();
}

} // namespace
