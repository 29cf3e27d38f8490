// The host program's command line, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/orvane_run_support.h"

namespace {
using TEST::RUN;
using TEST::run_fit;
using TEST::temp_file;
} // namespace

TEST(OrvaneFit, BadArgumentsExitWithStatus2AndOneLineThenTheUsage)
{
    struct CASE {
        const char* args;
        const char* first_line;
    } cases[] = {
        {"", "orvane_fit: no design given"},
        {"--bogus", "orvane_fit: unknown option --bogus"},
        {"--tcl", "orvane_fit: option --tcl needs a value"},
        {"a.json --out", "orvane_fit: option --out needs a value"},
        {"a.json --set novalue", "orvane_fit: --set needs NAME=VALUE, got 'novalue'"},
        {"a.json b.json", "orvane_fit: more than one design given: a.json and b.json"},
        {"--shell --list-parts", "orvane_fit: --list-parts cannot be combined with another mode"},
    };
    for (const CASE& c : cases) {
        RUN r = run_fit(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.args;
        EXPECT_NE(r.out.find("usage: orvane_fit"), std::string::npos) << c.args;
    }
}

TEST(OrvaneFit, HelpPrintsTheUsage)
{
    RUN r = run_fit("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: orvane_fit", 0), 0u);
}

TEST(OrvaneFit, TclScriptRunsWithItsArgumentsAndReturnsItsStatus)
{
    std::string ok = temp_file("ok.tcl", "puts \"args=$argc [lindex $argv 1]\"\n");
    RUN r = run_fit("--tcl " + ok + " one two");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("args=2 two"), std::string::npos) << r.out;

    std::string bad = temp_file("bad.tcl", "puts before\nerror \"broken on purpose\"\n");
    r = run_fit("--tcl " + bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("before"), std::string::npos);
    EXPECT_NE(r.out.find("broken on purpose"), std::string::npos) << r.out;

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
    EXPECT_NE(r.out.find("broken.ini:1"), std::string::npos) << r.out;
}

TEST(OrvaneFit, TclExitStillWritesTheJournal)
{
    std::string script = temp_file("exit.tcl", "exit 4\n");
    std::string journal = ::testing::TempDir() + "exit_journal.txt";
    std::remove(journal.c_str());
    RUN r = run_fit("--journal " + journal + " --tcl " + script);
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(std::ifstream(journal).good()) << "journal not written";
}

// The libraries' packages as a script sees them: loading one package loads
// the siblings its library declared static, also when the host loaded the
// libraries dynamically (the packages are then found by their init
// functions), and the exit under the Qt interface is clean.
TEST(OrvaneFit, LoadPackageBringsEachLibrarysSiblingPackages)
{
    const std::string script = temp_file("packages.tcl",
                                         "load_package korva\n"
                                         "puts \"flow [package present ::orvane::korva] [package present ::orvane::eco_fitter]"
                                         " [llength [info commands ::orvane::korva::*]] [llength [info commands ::orvane::eco_fitter::*]]\"\n"
                                         "catch {port_translation} message\n"
                                         "puts \"call $message\"\n"
                                         "load_package eco_advanced\n"
                                         "puts \"eco [package present ::orvane::eco] [package present ::orvane::fitter_utilities]\"\n"
                                         "puts \"unknown [catch {no_such_command} message] $message\"\n");
    const std::string want = "flow 1.0 1.0 2 20\n"
                             "call port_translation: not available in this build\n"
                             "eco 1.0 1.0\n"
                             "unknown 1 invalid command name \"no_such_command\"\n";
    for (const char* flags : {"", "--set host_fail_ops=ktcl_is_dynamically_loading ", "--set host_fail_ops=gen_get_is_qt "}) {
        SCOPED_TRACE(flags);
        RUN r = run_fit(std::string(flags) + "--tcl " + script);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, want);
    }
}
