// ECO mode end to end: a design fitted by orvane_fit is loaded into ECO
// mode by a project script, checked and committed, and the committed
// design loads again with its placement and legal routing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "orvane_run_support.h"
#include "support/test_support.h"

namespace {

nlohmann::json read_json(const std::string& path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(OrvaneFitEco, AFittedDesignIsLoadedCheckedAndCommittedThroughEco)
{
    if (TEST::design_path("crc32.json").empty()) GTEST_SKIP() << TEST::designs_skip_reason("crc32.json");
    const std::string out = ::testing::TempDir() + "eco_project";
    std::filesystem::remove_all(out);
    TEST::RUN fit = TEST::run_fit(TEST::design_path("crc32.json") + " --part GS1M --out " + out);
    ASSERT_EQ(fit.status, 0) << fit.out;
    const std::string fitted = out + "/crc32.fit.json";
    nlohmann::json before = read_json(fitted);
    ASSERT_FALSE(before.is_discarded());

    // The routed snapshot of the fit, then ECO mode from it; an empty ECO
    // script under the legacy legalisation finds nothing to re-route.
    const std::string empty = TEST::temp_file("eco_empty.tcl", "\n");
    const std::string script = TEST::temp_file("eco_commit.tcl",
                                               "create_fitter_netlist -stage route\n"
                                               "commit_fitter_netlist -yhd\n"
                                               "delete_fitter_netlist\n"
                                               "load_package eco_advanced\n"
                                               "eco load_design routed\n"
                                               "puts \"loaded=[eco check_design_loaded]\"\n"
                                               "puts \"checked=[eco check_netlist_and_placement]\"\n"
                                               "eco set_ini_on eco_mimic_legacy_legalize\n"
                                               "puts \"script=[eco process_script {" + empty + "}]\"\n"
                                               "eco set_ini_off eco_mimic_legacy_legalize\n"
                                               "eco commit_design include_fit_rpt\n"
                                               "puts \"after=[catch {eco check_design_loaded} r] $r\"\n");
    std::filesystem::remove_all(out + "/snapshots");
    TEST::RUN r = TEST::run_fit("--tcl " + script + " --project " + out);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("loaded=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("checked=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("script=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after=1 0\n"), std::string::npos) << "the commit ends ECO mode: " << r.out;
    EXPECT_TRUE(std::filesystem::exists(out + "/snapshots/routed/database.json"));
    EXPECT_TRUE(std::filesystem::exists(out + "/crc32.fit.rpt")) << "include_fit_rpt writes the fitter report";

    // Nothing was edited: the committed netlist and placement are the fit's.
    nlohmann::json after = read_json(fitted);
    ASSERT_FALSE(after.is_discarded());
    before.erase("routing");
    after.erase("routing");
    EXPECT_EQ(after, before);
    // And it fits again as it stands, its routing passing the checks.
    TEST::RUN again = TEST::run_fit(fitted + " --part GS1M --out " + out + "/again");
    EXPECT_EQ(again.status, 0) << again.out;
}

} // namespace
