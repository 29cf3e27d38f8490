// The ECO library's three Tcl packages in the host interpreter: what each
// load registers and provides, the callback tables, every command reached
// through Tcl, unregistration, the registrars and the exit.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"
#include "tesk/tesk_commands_fixture.h"

namespace {

// Every static package announced to the Tcl library in this process, in
// order (name, init function). Tcl keeps one entry per name and function
// and offers no way to see a repeated announcement, so the test program
// records the calls on their way to the Tcl library.
std::vector<std::pair<std::string, Tcl_PackageInitProc*>>& static_announcements()
{
    static std::vector<std::pair<std::string, Tcl_PackageInitProc*>> calls;
    return calls;
}

} // namespace

extern "C" void Tcl_StaticPackage(Tcl_Interp* interp, const char* name, Tcl_PackageInitProc* init,
                                  Tcl_PackageInitProc* safe_init)
{
    using REAL = void (*)(Tcl_Interp*, const char*, Tcl_PackageInitProc*, Tcl_PackageInitProc*);
    static const REAL real = reinterpret_cast<REAL>(dlsym(RTLD_NEXT, "Tcl_StaticPackage"));
    static_announcements().emplace_back(name, init);
    if (real) real(interp, name, init, safe_init);
}

namespace {

using TESK_TEST::COMMAND;
using TESK_TEST::commands;

struct PACKAGE {
    const char* short_name;
    const char* static_name;
    const char* name_space;
    const char* module;
    const KTCL_CALLBACK* table;
    int (*init)(Tcl_Interp*);
    int (*unload)(Tcl_Interp*);
    int (*register_tcl)();
    void (*unregister_tcl)();
};

const PACKAGE PACKAGES[] = {
    {"eco", "Eco", "::orvane::eco", "tesk_eco", tesk_eco_tcl_callbacks, &Eco_Init, &Eco_Unload, &tesk_eco_register_tcl,
     &tesk_eco_unregister_tcl},
    {"eco_advanced", "Eco_advanced", "::orvane::eco_advanced", "tesk_eco_advanced", tesk_eco_advanced_tcl_callbacks,
     &Eco_advanced_Init, &Eco_advanced_Unload, &tesk_eco_advanced_register_tcl, &tesk_eco_advanced_unregister_tcl},
    {"fitter_utilities", "Fitter_utilities", "::orvane::fitter_utilities", "tesk_fitter_utilities",
     tesk_fitter_utilities_tcl_callbacks, &Fitter_utilities_Init, &Fitter_utilities_Unload,
     &tesk_fitter_utilities_register_tcl, &tesk_fitter_utilities_unregister_tcl},
};

// The package's commands in slot order, as the tables give them.
std::vector<const COMMAND*> commands_of(const PACKAGE& p)
{
    std::vector<const COMMAND*> out;
    for (const COMMAND& c : commands())
        if (c.package == std::string(p.short_name)) out.push_back(&c);
    return out;
}
std::vector<std::string> words_of(const PACKAGE& p)
{
    std::vector<std::string> out;
    for (const COMMAND* c : commands_of(p)) out.push_back(c->word);
    return out;
}

// The host's interpreter, taken without a journaled query so journals show
// only the library's calls.
Tcl_Interp* interp() { return HOST::ktcl_create_interpreter(); }
int eval(const std::string& text) { return ktcl_tcl_eval(interp(), text.c_str(), false); }
std::string result() { return HOST::ktcl_result(); }

// Evaluates a call given as words, so no value is read as Tcl code.
int eval_words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> objv = TESK_TEST::words(texts);
    const int rc = Tcl_EvalObjv(interp(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    TESK_TEST::release(objv);
    return rc;
}

class TeskPackages : public ::testing::Test {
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
    static void load_all()
    {
        for (const PACKAGE& p : PACKAGES) ASSERT_EQ(eval(std::string("load_package ") + p.short_name), TCL_OK) << result();
    }
};

// load_package loads the package, then the siblings its init declared
// static; Tcl's own load runs the one init function.
TEST(TeskPackageLoad, LoadPackageBringsTheSiblingsAndTclsLoadExactlyItsPackage)
{
    const std::vector<std::string> all = {"::orvane::eco", "::orvane::eco_advanced", "::orvane::fitter_utilities"};
    for (const PACKAGE& p : PACKAGES) {
        const std::vector<std::string> loads = {std::string("load_package ") + p.short_name,
                                                std::string("load_package ") + p.name_space,
                                                std::string("load {} ") + p.static_name};
        for (const std::string& load : loads) {
            SCOPED_TRACE(load);
            const bool siblings = load.compare(0, 12, "load_package") == 0;
            HOST::ktcl_create_interpreter();
            HOST::journal_clear();
            ASSERT_EQ(eval(load), TCL_OK) << result();
            const std::vector<std::string> setup = HOST::journal_filtered(
                {"ktcl_begin_package_setup", "ktcl_register_callbacks", "ktcl_end_package_setup", "ktcl_get_interpreter"});
            ASSERT_EQ(setup.size(), siblings ? 12u : 4u);
            EXPECT_EQ(std::vector<std::string>(setup.begin(), setup.begin() + 4),
                      (std::vector<std::string>{std::string("ktcl_begin_package_setup(") + p.name_space +
                                                    ", 1.0, null, null, false)",
                                                "ktcl_register_callbacks(" + std::to_string(words_of(p).size()) + ")",
                                                "ktcl_end_package_setup()", "ktcl_get_interpreter()"}));
            EXPECT_EQ(HOST::ktcl_registered_packages(), siblings ? all : std::vector<std::string>{p.name_space});
            for (const PACKAGE& q : PACKAGES) {
                const bool loaded = siblings || &q == &p;
                EXPECT_EQ(HOST::ktcl_package_commands(q.name_space), loaded ? words_of(q) : std::vector<std::string>{});
                ASSERT_EQ(eval(std::string("package present ") + q.name_space), loaded ? TCL_OK : TCL_ERROR) << q.name_space;
                if (loaded) {
                    EXPECT_EQ(result(), "1.0");
                }
            }
            // The commands answer by their plain and their qualified names.
            const COMMAND& first = *commands_of(p).front();
            EXPECT_EQ(eval(std::string(first.word) + " -help"), TCL_OK) << result();
            EXPECT_EQ(eval(std::string(p.name_space) + "::" + first.word + " -help"), TCL_OK) << result();
            // Loading any of them again loads nothing.
            HOST::journal_clear();
            ASSERT_EQ(eval("load_package eco; load_package eco_advanced; load_package fitter_utilities"), TCL_OK) << result();
            EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup"}).size(), siblings ? 0u : 2u);
            HOST::ktcl_delete_interpreter();
        }
    }
    // The flow library's finalize stage loads the advanced package, which
    // brings the other two.
    HOST::ktcl_create_interpreter();
    // Without a fitter environment no taps are needed: the verdict is 1.
    ASSERT_EQ(eval("load_package eco_advanced; eco vistrel_fitter_flow"), TCL_OK) << result();
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(eval("make_connection -h"), TCL_OK) << result();
    HOST::ktcl_delete_interpreter();
}

TEST_F(TeskPackages, CallbackTablesListTheCommandsInOrderAndEndWithAZeroRow)
{
    const size_t sizes[] = {22, 1, 21};
    for (size_t k = 0; k < 3; ++k) {
        const PACKAGE& p = PACKAGES[k];
        SCOPED_TRACE(p.name_space);
        const std::vector<const COMMAND*> want = commands_of(p);
        ASSERT_EQ(want.size(), sizes[k]);
        for (size_t r = 0; r < want.size(); ++r) {
            EXPECT_EQ(p.table[r].flags, 0u);
            EXPECT_STREQ(p.table[r].command, want[r]->word);
            EXPECT_EQ(p.table[r].handler, want[r]->handler) << want[r]->word;
        }
        const KTCL_CALLBACK& end = p.table[want.size()];
        EXPECT_EQ(end.flags, 0u);
        EXPECT_EQ(end.command, nullptr);
        EXPECT_EQ(end.handler, nullptr);
    }
}

// The inspection commands have tests of their own (tesk_dev_utils_tcl_test,
// tesk_netlist_utils_tcl_test): here they parse and answer help.
TEST_F(TeskPackages, EveryCommandParsesThenAnswersThatItsWorkIsNotAvailable)
{
    load_all();
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        // Every mode word of `eco` has its work (tests of their own).
        const std::vector<std::string> call = TESK_TEST::minimal_call(c, "help");
        if (std::string(c.package) != "fitter_utilities" && std::string(c.word) != "eco") {
            EXPECT_EQ(eval_words(call), TCL_ERROR);
            EXPECT_EQ(result(), std::string(c.word) + ": not available in this build");
        }
        // Help is the parser's answer, with TCL_OK.
        EXPECT_EQ(eval_words({c.word, "-long_help"}), TCL_OK);
        EXPECT_EQ(result().find(std::string("usage: ") + c.word), 0u) << result();
        // A parse error stops the handler with the parser's message.
        EXPECT_EQ(eval_words({c.word, "-no_such_option"}), TCL_ERROR);
        EXPECT_EQ(result().find("unknown option -no_such_option of command "), 0u) << result();
    }
    // The qualified name reports the plain command word.
    EXPECT_EQ(eval_words({"::orvane::eco::remove_node", "-name", "n"}), TCL_ERROR);
    EXPECT_EQ(result(), "remove_node: not available in this build");
}

TEST_F(TeskPackages, TheTapFlowOfTheFinalizeStageAnswersOkWithItsVerdict)
{
    load_all();
    EXPECT_EQ(eval("eco vistrel_fitter_flow"), TCL_OK) << result();
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(eval("expr {[eco vistrel_fitter_flow] + 0}"), TCL_OK) << result();
    // Sub-command words are whole and exact: other words go to the
    // dispatcher, which needs a design.
    for (const char* other : {"eco vistrel", "eco VISTREL_FITTER_FLOW"}) {
        EXPECT_EQ(eval(other), TCL_ERROR) << other;
    }
    // Without a design or project, loading one fails with the host's reason.
    EXPECT_EQ(eval("eco load_design routed"), TCL_ERROR);
    EXPECT_EQ(result().find("create_fitter_netlist: no project is open"), 0u) << result();
}

TEST_F(TeskPackages, UnloadingAPackageRemovesItsCommandsAndLoadingBringsThemBack)
{
    load_all();
    for (const PACKAGE& p : PACKAGES) {
        SCOPED_TRACE(p.name_space);
        HOST::journal_clear();
        EXPECT_EQ(p.unload(nullptr), TCL_OK);
        EXPECT_EQ(HOST::journal_lines(),
                  (std::vector<std::string>{"ktcl_get_interpreter()",
                                            std::string("ktcl_begin_package_setup(") + p.name_space +
                                                ", 1.0, fitter_tesk, " + p.module + ", true)",
                                            "ktcl_unregister_package(interp)", "ktcl_end_package_setup()"}));
        EXPECT_TRUE(HOST::ktcl_package_commands(p.name_space).empty());
        for (const std::string& w : words_of(p)) {
            EXPECT_EQ(eval(w + " -h"), TCL_ERROR) << w;
            EXPECT_EQ(result().find("invalid command name"), 0u) << result();
        }
        EXPECT_EQ(eval(std::string("package present ") + p.name_space), TCL_ERROR);
    }
    EXPECT_TRUE(HOST::ktcl_registered_packages().empty());
    // Tcl runs a static package's init once per interpreter; the host calls
    // it again for an unregistered package, and for its siblings.
    ASSERT_EQ(eval("load_package fitter_utilities"), TCL_OK) << result();
    for (const PACKAGE& p : PACKAGES) EXPECT_EQ(HOST::ktcl_package_commands(p.name_space), words_of(p));
    EXPECT_EQ(eval("make_connection -h"), TCL_OK) << result();
    // A new interpreter loads them as usual.
    HOST::ktcl_delete_interpreter();
    HOST::ktcl_create_interpreter();
    load_all();
    EXPECT_EQ(HOST::ktcl_registered_packages().size(), 3u);
}

TEST_F(TeskPackages, InitRegistersAgainEachTimeAndAnswersItsProvideStatus)
{
    for (const PACKAGE& p : PACKAGES) {
        SCOPED_TRACE(p.name_space);
        HOST::journal_clear();
        EXPECT_EQ(p.init(nullptr), TCL_OK);
        EXPECT_EQ(p.init(interp()), TCL_OK);
        EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup"}).size(), 2u);
        EXPECT_EQ(HOST::ktcl_package_commands(p.name_space), words_of(p));
        EXPECT_EQ(p.register_tcl(), TCL_OK);
    }
}

// Another version of a package is present already: the provide step fails,
// and so do the init function and the load, with Tcl's message.
TEST(TeskPackageLoad, AFailedProvideStepFailsTheLoadWithTclsMessage)
{
    for (const PACKAGE& p : PACKAGES) {
        SCOPED_TRACE(p.name_space);
        HOST::ktcl_create_interpreter();
        ASSERT_EQ(eval(std::string("package provide ") + p.name_space + " 2.0"), TCL_OK);
        EXPECT_EQ(eval(std::string("load_package ") + p.short_name), TCL_ERROR);
        EXPECT_EQ(result(), std::string("conflicting versions provided for package \"") + p.name_space + "\": 2.0, then 1.0");
        EXPECT_EQ(p.init(interp()), TCL_ERROR);
        // Its commands were registered before the provide step and stay.
        EXPECT_EQ(HOST::ktcl_package_commands(p.name_space), words_of(p));
        // The other packages of the library load as usual.
        for (const PACKAGE& q : PACKAGES) {
            if (&q != &p) {
                EXPECT_EQ(q.init(interp()), TCL_OK) << q.name_space;
            }
        }
        HOST::ktcl_delete_interpreter();
    }
}

TEST(TeskPackageLoad, RegisteringOrUnregisteringWithoutAnInterpreterIsAnInternalError)
{
    ASSERT_EQ(ktcl_get_interpreter(), nullptr);
    for (const PACKAGE& p : PACKAGES) {
        SCOPED_TRACE(p.name_space);
        try {
            p.register_tcl();
            ADD_FAILURE() << "register returned";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, std::string("A Tcl interpreter must exist before registering ") + p.name_space + "!");
            EXPECT_EQ(e.tag, "TESK");
        }
        try {
            p.unregister_tcl();
            ADD_FAILURE() << "unregister returned";
        } catch (const TEST::INTERNAL_ERROR& e) {
            // The same words as at registration.
            EXPECT_EQ(e.text, std::string("A Tcl interpreter must exist before registering ") + p.name_space + "!");
            EXPECT_EQ(e.tag, "TESK");
        }
    }
}

using ANNOUNCEMENTS = std::vector<std::pair<std::string, Tcl_PackageInitProc*>>;

// Loading one package makes the other two loadable, also while the host
// loads packages dynamically; the package itself is not announced again.
TEST_F(TeskPackages, InitAnnouncesTheTwoSiblingPackages)
{
    const ANNOUNCEMENTS siblings[] = {
        {{"Eco_advanced", &Eco_advanced_Init}, {"Fitter_utilities", &Fitter_utilities_Init}},
        {{"Eco", &Eco_Init}, {"Fitter_utilities", &Fitter_utilities_Init}},
        {{"Eco", &Eco_Init}, {"Eco_advanced", &Eco_advanced_Init}},
    };
    for (bool dynamic : {false, true}) {
        HOST::ktcl_set_dynamically_loading(dynamic);
        for (size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::string(PACKAGES[k].name_space) + (dynamic ? " loading dynamically" : ""));
            static_announcements().clear();
            EXPECT_EQ(PACKAGES[k].init(interp()), TCL_OK);
            EXPECT_EQ(static_announcements(), siblings[k]);
        }
    }
    HOST::ktcl_set_dynamically_loading(false);
}

// A registrar built and destroyed in the test behaves as the library's
// own do at load and at exit.
template <class REGISTRAR>
std::vector<std::string> registrar_lifetime()
{
    HOST::journal_clear();
    { REGISTRAR r; }
    return HOST::journal_lines();
}

// At load a registrar announces its package, unless the host loads
// packages dynamically.
TEST_F(TeskPackages, RegistrarsAnnounceTheirPackageUnlessTheHostLoadsDynamically)
{
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "loading dynamically" : "static");
        HOST::ktcl_set_dynamically_loading(dynamic);
        static_announcements().clear();
        { TESK_AUTO_ECO_TCL_INIT eco; }
        { TESK_AUTO_ECO_ADVANCED_TCL_INIT eco_advanced; }
        { TESK_AUTO_FITTER_UTILITIES_TCL_INIT fitter_utilities; }
        const ANNOUNCEMENTS all = {
            {"Eco", &Eco_Init}, {"Eco_advanced", &Eco_advanced_Init}, {"Fitter_utilities", &Fitter_utilities_Init}};
        EXPECT_EQ(static_announcements(), dynamic ? ANNOUNCEMENTS{} : all);
    }
    HOST::ktcl_set_dynamically_loading(false);
}

TEST_F(TeskPackages, RegistrarsUnloadAtExitOnlyUnderTheQtInterface)
{
    load_all();
    // Without the Qt interface nothing is undone.
    EXPECT_EQ(registrar_lifetime<TESK_AUTO_ECO_TCL_INIT>(),
              (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()"}));
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::eco").size(), 22u);

    // With it, the package is unregistered from the interpreter.
    HOST::fault_inject("gen_get_is_qt");
    const std::vector<std::string> lines = registrar_lifetime<TESK_AUTO_FITTER_UTILITIES_TCL_INIT>();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "gen_get_is_qt()");
    EXPECT_EQ(HOST::journal_filtered({"ktcl_begin_package_setup"}),
              std::vector<std::string>{"ktcl_begin_package_setup(::orvane::fitter_utilities, 1.0, fitter_tesk, "
                                       "tesk_fitter_utilities, true)"});
    EXPECT_TRUE(HOST::ktcl_package_commands("::orvane::fitter_utilities").empty());
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::eco").size(), 22u);

    // The host deletes its interpreter before exit: nothing is left to
    // unregister from, and that is no error.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(registrar_lifetime<TESK_AUTO_ECO_ADVANCED_TCL_INIT>(),
              (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()", "ktcl_get_interpreter()"}));
}

TEST(TeskPackageExit, TheProcessExitsCleanlyUnderTheQtInterface)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool keep_interpreter : {true, false}) {
        SCOPED_TRACE(keep_interpreter);
        EXPECT_EXIT(
            {
                HOST::ktcl_create_interpreter();
                for (const PACKAGE& p : PACKAGES)
                    if (eval(std::string("load_package ") + p.short_name) != TCL_OK) std::exit(5);
                HOST::fault_inject("gen_get_is_qt");
                if (!keep_interpreter) HOST::ktcl_delete_interpreter();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
