// The netlist cookie and the atom-netlist dump through Tcl: without a
// running compile, on a loaded design, after an edit, the order and place
// of the two dump files, and a dump that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "tesk/tesk_dev_utils_fixture.h"

namespace {

namespace fs = std::filesystem;
using TESK_TEST::CALL;
using TESK_TEST::run;
using V = std::vector<std::string>;

class NetlistUtils : public TESK_TEST::INSPECTION_TEST {
protected:
    // Opening is left to each test and is not part of a set-up step, because the first test needs
    // the state without a project.
    void open() { open_project(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL)); }
    static std::string read(const fs::path& p)
    {
        // A file that cannot be opened gives an empty string, which then fails the text checks of
        // the caller.
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every file below a folder, by its path relative to it.
    static std::vector<std::string> files_below(const fs::path& dir)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
        // Directory iteration has no fixed order, so the names are sorted to make the list
        // comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(NetlistUtils, WithoutARunningCompileTheCookieIsZeroAndNothingIsDumped)
{
    CALL r = run({"fit_get_netlist_cookie"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "0");
    r = run({"fit_dump_atom_netlist", "-name", "n"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");
    // Each of the two commands asks for the facade once and stops there. The cookie and dump
    // functions are in the filter too, so a call to one of them would appear in the list and fail
    // the comparison.
    EXPECT_EQ(HOST::journal_filtered({"YCU_FRAMEWORK::get_facade", "fitcc_get_atom_netlist_cookie",
                                      "fitcc_dump_atom_netlist_to_txt_file", "fitcc_dump_atom_netlist_to_atm_file"}),
              (V{"YCU_FRAMEWORK::get_facade()", "YCU_FRAMEWORK::get_facade()"}));
}

TEST_F(NetlistUtils, TheCookieIsTheNetlistsAndChangesWithAnEdit)
{
    open();
    CDB_ATOM_NETLIST* netlist = HOST::current_design()->netlist.get();
    const CALL before = run({"fit_get_netlist_cookie"});
    EXPECT_EQ(before.status, TCL_OK);
    // The cookie is read from the netlist itself, so no fixed number is built into the test.
    EXPECT_EQ(before.result, std::to_string(netlist->get_cookie()));
    // Asking again without an edit gives the same cookie.
    EXPECT_EQ(run({"fit_get_netlist_cookie"}).result, before.result);

    // Inverting the clock input of one atom is enough of an edit to change the cookie.
    HOST::FITCC_TEST_ENV::atom("r")->get_input_term_by_type(DB_IPORT_CLK)->set_inverted(true);
    const CALL after = run({"fit_get_netlist_cookie"});
    EXPECT_EQ(after.status, TCL_OK);
    EXPECT_NE(after.result, before.result);
    EXPECT_EQ(after.result, std::to_string(netlist->get_cookie()));
}

TEST_F(NetlistUtils, TheDumpWritesTheTextDumpThenTheDesignFileInsideTheOutputFolder)
{
    open();
    const fs::path out = fs::path(project().folder()) / "out";
    // The name comes from the user: "../x" must not leave the folder.
    HOST::journal_clear();
    const CALL r = run({"fit_dump_atom_netlist", "-name", "../x"});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(r.result, "");
    // The project name and a dot are put in front, and the slash becomes an underscore while the
    // dots stay: "../x" turns into ".._x", which gives "fitcc_test..._x". Without a slash the name
    // cannot lead to another folder.
    const std::string base = "fitcc_test..._x";
    EXPECT_EQ(HOST::journal_filtered({"fitcc_dump_atom_netlist_to_txt_file", "fitcc_dump_atom_netlist_to_atm_file"}),
              (V{"fitcc_dump_atom_netlist_to_txt_file(" + base + ".atom_netlist, true)",
                 "fitcc_dump_atom_netlist_to_atm_file(" + base + ".atm, true)"}));
    // The whole folder is listed, so a stray third file would fail the test as well.
    EXPECT_EQ(files_below(out), (std::vector<std::string>{base + ".atm", base + ".atom_netlist"}));
    EXPECT_FALSE(fs::exists(fs::path(project().folder()) / "x.atom_netlist"));
    // The text dump names every atom; the design file loads again.
    const std::string text = read(out / (base + ".atom_netlist"));
    for (const char* atom : {"a", "clk", "l", "r", "q"}) EXPECT_NE(text.find(atom), std::string::npos) << atom;
    HOST::DESIGN_DATA again;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file((out / (base + ".atm")).string(), again, error)) << error;
    // Counts atoms across the flattened hierarchy and skips null entries. Equal counts for the
    // reloaded and the current netlist show that the design file lost no atom.
    auto count = [](const CDB_ATOM_NETLIST& n) {
        std::size_t k = 0;
        for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN)) k += a ? 1 : 0;
        return k;
    };
    EXPECT_EQ(count(*again.netlist), count(*HOST::current_design()->netlist));
}

TEST_F(NetlistUtils, ADumpThatCannotBeWrittenFailsTheCommandAfterTheOtherIsWritten)
{
    open();
    // The injected fault hits the second dump, so the text file is already written when the
    // command fails. The command does not remove it, and the error names the file that is missing.
    HOST::fault_inject("fitcc_dump_atom_netlist_to_atm_file");
    const CALL r = run({"fit_dump_atom_netlist", "-name", "n"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "fit_dump_atom_netlist: cannot write fitcc_test.n.atm (no netlist is loaded, or the file cannot be written)");
    EXPECT_TRUE(fs::exists(fs::path(project().folder()) / "out" / "fitcc_test.n.atom_netlist"));
    EXPECT_FALSE(fs::exists(fs::path(project().folder()) / "out" / "fitcc_test.n.atm"));
}

} // namespace
