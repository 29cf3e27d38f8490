// The host program's command line, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/orvane_run_support.h"

namespace {
using TEST::RUN;
using TEST::run_fit;
using TEST::temp_file;
} // namespace

// Status 2 stands for a bad command line, apart from the status 1 that a failing script gives in
// the Tcl tests below. The test creates none of the files it names, so the expected messages have
// to come from the arguments alone.
TEST(OrvaneFit, BadArgumentsExitWithStatus2AndOneLineThenTheUsage)
{
    struct CASE {
        const char* args;
        // Compared with the whole first line of output, so a line printed ahead of it, or extra
        // text at its end, fails the case.
        const char* first_line;
    } cases[] = {
        {"", "orvane_fit: no design given"},
        {"--bogus", "orvane_fit: unknown option --bogus"},
        {"--tcl", "orvane_fit: option --tcl needs a value"},
        {"a.json --out", "orvane_fit: option --out needs a value"},
        {"a.json --set novalue", "orvane_fit: --set needs NAME=VALUE, got 'novalue'"},
        {"a.json b.json", "orvane_fit: more than one design given: a.json and b.json"},
        {"--shell --list-parts", "orvane_fit: --list-parts cannot be combined with another mode"},
        {"a.json --project p.json", "orvane_fit: --project goes with --tcl or --shell"},
        {"--tcl s.tcl --project", "orvane_fit: option --project needs a value"},
        {"--project a.json --shell --project b.json", "orvane_fit: more than one project given"},
    };
    for (const CASE& c : cases) {
        RUN r = run_fit(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        // The output is cut at its first line break; with no line break at all, find gives npos
        // and substr keeps the whole text.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.args;
        EXPECT_NE(r.out.find("usage: orvane_fit"), std::string::npos) << c.args;
    }
}

TEST(OrvaneFit, HelpPrintsTheUsage)
{
    RUN r = run_fit("--help");
    EXPECT_EQ(r.status, 0);
    // With a start position of 0, rfind can match only at the very front, so it gives 0 when the
    // output begins with the usage and npos otherwise.
    EXPECT_EQ(r.out.rfind("usage: orvane_fit", 0), 0u);
}

TEST(OrvaneFit, TclScriptRunsWithItsArgumentsAndReturnsItsStatus)
{
    // The words after the script's path become its arguments, and the path itself is not counted:
    // "one two" gives argc 2, and index 1 of argv is "two".
    std::string ok = temp_file("ok.tcl", "puts \"args=$argc [lindex $argv 1]\"\n");
    RUN r = run_fit("--tcl " + ok + " one two");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("args=2 two"), std::string::npos) << r.out;

    std::string bad = temp_file("bad.tcl", "puts before\nerror \"broken on purpose\"\n");
    r = run_fit("--tcl " + bad);
    EXPECT_EQ(r.status, 1);
    // What the script printed ahead of its error must still reach the output, beside the error
    // message itself.
    EXPECT_NE(r.out.find("before"), std::string::npos);
    EXPECT_NE(r.out.find("broken on purpose"), std::string::npos) << r.out;

    // A script that cannot be read counts as a failed script, status 1, and not as a bad argument,
    // status 2; the message has to name the path.
    r = run_fit("--tcl /nonexistent/script.tcl");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("/nonexistent/script.tcl"), std::string::npos) << r.out;
}

TEST(OrvaneFit, IniFilesAreCheckedAndTheJournalIsWritten)
{
    std::string ini = temp_file("a.ini", "answer = 41\nother = from_ini\n");
    std::string script = temp_file("settings.tcl", "puts ok\n");
    std::string journal = ::testing::TempDir() + "journal.txt";
    // --set after --ini wins; a bad ini file is a bad argument.
    RUN r = run_fit("--ini " + ini + " --set answer=42 --journal " + journal + " --tcl " + script);
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream j(journal);
    EXPECT_TRUE(j.good()) << "journal not written";

    std::string broken = temp_file("broken.ini", "this line has no equals sign\n");
    r = run_fit("--ini " + broken + " --tcl " + script);
    EXPECT_EQ(r.status, 2);
    // The message must point to the file and the line in it; the bad line is the first one, hence
    // ":1".
    EXPECT_NE(r.out.find("broken.ini:1"), std::string::npos) << r.out;
}

TEST(OrvaneFit, TclExitStillWritesTheJournal)
{
    // 4 differs from the 0, 1 and 2 that the other tests here expect, so the status can only pass
    // if it is the script's own.
    std::string script = temp_file("exit.tcl", "exit 4\n");
    std::string journal = ::testing::TempDir() + "exit_journal.txt";
    // The name is fixed, so a journal left by an earlier run of the tests would satisfy the check
    // at the end even if this run wrote none.
    std::remove(journal.c_str());
    RUN r = run_fit("--journal " + journal + " --tcl " + script);
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(std::ifstream(journal).good()) << "journal not written";
}

TEST(OrvaneFit, PackageHelpPrintsOnceInAScriptAndInTheShell)
{
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        // The search goes on one character after each hit, so overlapping hits count too: "aa" is
        // found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const std::string usage = "usage: remove_node -name <text>";
    const std::string script = temp_file("help.tcl", "load_package eco\n::orvane::eco::remove_node -help\nputs done\n");
    RUN r = run_fit("--tcl " + script);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, usage), 1u) << r.out;
    // The usage has to come out while the script runs: text held back until the script had ended
    // would follow "done".
    EXPECT_LT(r.out.find(usage), r.out.find("done")) << r.out;
    const std::string input = temp_file("help.in", "load_package eco\n::orvane::eco::remove_node -help\n");
    // The shell reads its commands from the redirected file. The file has no exit command, so
    // reaching the end of input must end the shell with status 0.
    r = run_fit("--shell < " + input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, usage), 1u) << r.out;
}

TEST(OrvaneFit, TheCommandLinePageListsExactlyThePackagesThatLoad)
{
    // The page's list, as written.
    std::ifstream page(std::string(ORVANE_SOURCE_DIR) + "/docs/command-line.md");
    std::stringstream text;
    text << page.rdbuf();
    const std::string key = "Packages that load in this build: ";
    const std::string doc = text.str();
    const size_t at = doc.find(key);
    ASSERT_NE(at, std::string::npos);
    // The list runs from the end of the key to the first period after it, so a period inside the
    // list would cut it short. The key has 34 characters: found at 100 with the period at 160, it
    // leaves the 26 characters from 134 on.
    const std::string list = doc.substr(at + key.size(), doc.find('.', at) - at - key.size());
    std::set<std::string> listed;
    // Here b stands on an opening backtick; the inner find gives the closing one and the outer
    // find the next opening one. In "`a`, `bc`" b is 0 and then 5, which gives "a" and "bc". This
    // relies on the backticks coming in pairs.
    for (size_t b = list.find('`'); b != std::string::npos; b = list.find('`', list.find('`', b + 1) + 1))
        listed.insert(list.substr(b + 1, list.find('`', b + 1) - b - 1));
    // What the libraries registered, each loaded by its short name.
    const std::string script = temp_file("packages.tcl",
                                         "foreach entry [info loaded] { set p [string tolower [lindex $entry 1]]\n"
                                         "  load_package $p\n  puts \"loads: $p\" }\n");
    const RUN r = run_fit("--tcl " + script);
    // Each entry of "info loaded" is a pair of file and package name, and the script lowers the
    // name's case before loading it. A package that fails to load raises a Tcl error, which ends
    // the script and shows up here as a status other than 0.
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> loads;
    std::istringstream lines(r.out);
    // Other output is passed over; "loads: " is 7 characters long, so substr(7) leaves just the
    // package name.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("loads: ", 0) == 0) loads.insert(line.substr(7));
    // Two empty sets would compare equal below, so a script that listed nothing must fail here.
    EXPECT_FALSE(loads.empty());
    EXPECT_EQ(listed, loads) << "docs/command-line.md lists: " << list;
}

// The retiming stage runs on a device with pipeline-register sites in its
// routing, as the device answers the flow library: flipping that answer
// flips the stage, whatever the family.
TEST(OrvaneFit, RetimingRunsWhereTheDeviceHasPipelineRegisterSites)
{
    struct CASE {
        const char* part;
        bool flipped;
        bool retimes;
    };
    // Both parts are run with both answers: SC1M retimes only when flipped, GS1M only when not. A
    // stage chosen by the part's name would fail the flipped cases.
    for (const CASE& c : {CASE{"SC1M", false, false}, CASE{"SC1M", true, true}, CASE{"GS1M", false, true},
                          CASE{"GS1M", true, false}}) {
        SCOPED_TRACE(std::string(c.part) + (c.flipped ? " flipped" : ""));
        // The part and the flip are both in the folder's name, so no case finds the results of
        // another.
        const std::string out = ::testing::TempDir() + "orvane_fit_retime_" + c.part + (c.flipped ? "_flipped" : "");
        RUN r = run_fit(std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json --part " + c.part + " --out " + out +
                        (c.flipped ? " --set host_fail_ops=CUT_DEV_TEPI_UTIL::is_tepi_device" : ""));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("Stage: retiming\n") != std::string::npos, c.retimes) << r.out;
    }
}

// The libraries' packages as a script sees them: loading one package loads
// the siblings its library declared static, also when the host loaded the
// libraries dynamically (the packages are then found by their init
// functions), and the exit under the Qt interface is clean.
TEST(OrvaneFit, LoadPackageBringsEachLibrarysSiblingPackages)
{
    // Only korva is loaded by name, and "package present" raises an error for a package that is
    // not loaded, so the first line also proves that eco_fitter came along. The two llength values
    // count the commands in each namespace. The catches let the script go on past the calls that
    // are meant to fail.
    const std::string script = temp_file("packages.tcl",
                                         "load_package korva\n"
                                         "puts \"flow [package present ::orvane::korva] [package present ::orvane::eco_fitter]"
                                         " [llength [info commands ::orvane::korva::*]] [llength [info commands ::orvane::eco_fitter::*]]\"\n"
                                         "catch {port_translation} message\n"
                                         "puts \"call $message\"\n"
                                         "load_package eco_advanced\n"
                                         "puts \"eco [package present ::orvane::eco] [package present ::orvane::fitter_utilities]\"\n"
                                         "puts \"unknown [catch {no_such_command} message] $message\"\n");
    // A command that is registered but not available answers with its own message, while an
    // unknown one gets Tcl's "invalid command name"; the 1 before it is what catch returns for an
    // error.
    const std::string want = "flow 1.0 1.0 2 20\n"
                             "call port_translation: not available in this build\n"
                             "eco 1.0 1.0\n"
                             "unknown 1 invalid command name \"no_such_command\"\n";
    // Each flag text ends in a space because "--tcl" is appended straight after it. The output is
    // compared whole, so all three ways of loading must print the same and nothing more.
    for (const char* flags : {"", "--set host_fail_ops=ktcl_is_dynamically_loading ", "--set host_fail_ops=gen_get_is_qt "}) {
        SCOPED_TRACE(flags);
        RUN r = run_fit(std::string(flags) + "--tcl " + script);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, want);
    }
}

TEST(OrvaneFit, AProjectScriptLoadsAndCommitsStages)
{
    const std::string out = ::testing::TempDir() + "project_out";
    // Emptied once, ahead of both passes of the loop: whatever the folder holds when it is opened
    // as a project further down was put there by those passes.
    std::filesystem::remove_all(out);
    const std::string design = std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json";
    // Tcl substitutes from left to right, so catch has set r by the time $r is read. "drux=0 1"
    // thus means that no command failed and that the last one, the commit, returned 1; on an error
    // the line would show 1 and the message.
    std::string script = temp_file("stages.tcl",
                                   "create_fitter_netlist -stage plan\n"
                                   "commit_fitter_netlist -yhd\n"
                                   "create_fitter_netlist -stage place\n"
                                   "commit_fitter_netlist -yhd\n"
                                   "puts \"args=$argv\"\n"
                                   "load_package drux\n"
                                   "puts \"drux=[catch {\n"
                                   "  drux_load_stage -stage place\n"
                                   "  drux_apply_atom_settings\n"
                                   "  drux_run_u2b -mode prefit\n"
                                   "  drux_insert_virtual_ios\n"
                                   "  drux_populate_a2c_carry_chains\n"
                                   "  drux_place_constrained\n"
                                   "  drux_place_unplaced_auto\n"
                                   "  drux_route_auto\n"
                                   "  drux_commit_stage -stage place\n"
                                   "} r] $r\"\n");
    // The project follows the script, or comes before --tcl.
    for (const std::string& args : {"--out " + out + " --tcl " + script + " --project " + design + " one",
                                    "--out " + out + " --project " + design + " --tcl " + script + " one"}) {
        SCOPED_TRACE(args);
        RUN r = run_fit(args);
        EXPECT_EQ(r.status, 0) << r.out;
        // In both orders only "one" may reach the script: --project and its value are taken out
        // even when they follow the script's path.
        EXPECT_NE(r.out.find("args=one\n"), std::string::npos) << r.out;
        // The scripted flow places, routes and commits the stage again.
        EXPECT_NE(r.out.find("drux=0 1\n"), std::string::npos) << r.out;
        for (const char* file : {"/snapshots/planned/database.json", "/snapshots/placed/design.json", "/counter.fit.json"})
            EXPECT_TRUE(std::filesystem::exists(out + file)) << file;
    }
    // The output folder is a project of its own: its commits go back into it.
    std::string route = temp_file("route.tcl", "create_fitter_netlist -stage route\ncommit_fitter_netlist -yhd\n");
    // This run depends on the loop above, since the folder it opens as its project is the one
    // those runs filled.
    RUN r = run_fit("--tcl " + route + " --project " + out);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(out + "/snapshots/routed/database.json"));
    // A stage error is a Tcl error of the script.
    std::string bad = temp_file("bad_stage.tcl", "create_fitter_netlist -stage nowhere\n");
    r = run_fit("--tcl " + bad + " --project " + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("create_fitter_netlist: unknown stage \"nowhere\""), std::string::npos) << r.out;
    // A project that cannot be opened is a bad argument.
    r = run_fit("--tcl " + route + " --project /nonexistent/design.json");
    EXPECT_EQ(r.status, 2);
    // A result of 0 means that the message opens the output, with nothing printed before it.
    EXPECT_EQ(r.out.find("orvane_fit: /nonexistent/design.json"), 0u) << r.out;
}
