// orvane_fit on real synthesized designs, run as a user runs it: the fit
// goes through placement and routing, shows its progress, and the host's
// independent checks find every atom placed legally and every net routed
// with no routing element used twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <regex>
#include <string>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "support/clock_network_checker.h"
#include "support/test_support.h"

namespace {

std::string out_dir(const std::string& tag)
{
    const std::string dir = ::testing::TempDir() + "orvane_fit_" + tag;
    std::filesystem::remove_all(dir);
    return dir;
}

struct FIT_CASE {
    const char* design;
    DEV_PART_ENUM part;
};

std::string stem_of(const char* design) { return std::filesystem::path(design).stem().string(); }

class FitDesign : public ::testing::TestWithParam<FIT_CASE> {};

// The fitted design reads back with its placement and routing, and the
// independent checkers find them legal and complete on the part; answers
// its clock sinks.
TEST::CLOCK_SINKS check_fitted(const std::string& file, DEV_PART_ENUM part)
{
    HOST::DESIGN_DATA fitted;
    std::string error;
    EXPECT_TRUE(HOST::read_design_file(file, fitted, error)) << error;
    if (!fitted.netlist || fitted.routing.is_null()) {
        ADD_FAILURE() << file << " holds no routing";
        return {};
    }
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(part)->get_die_info();
    CDB_RE_ROUTING routing;
    routing.attach_atom_netlist(fitted.netlist.get());
    HOST::ROUTING_READER{routing, HOST::routing_atoms_by_id(*fitted.netlist), {}}.read(fitted.routing);
    const std::vector<std::string> placement = HOST::check_placement(*fitted.netlist, die);
    const std::vector<std::string> problems = HOST::check_routing(*fitted.netlist, routing, die);
    EXPECT_TRUE(placement.empty()) << placement.front();
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(HOST::routing_to_json(routing), fitted.routing) << "the routing reads back unchanged";
    return TEST::count_clock_sinks(routing, *die.get_route_info());
}

TEST_P(FitDesign, PlacesAndRoutesLegallyAndShowsProgress)
{
    const std::string path = TEST::design_path(GetParam().design);
    if (path.empty()) GTEST_SKIP() << TEST::designs_skip_reason(GetParam().design);
    const DEV_PART_ENUM part = GetParam().part;
    const std::string part_name = dstr_get_user_string(part);
    const std::string out = out_dir(stem_of(GetParam().design) + "_" + part_name);

    const TEST::RUN r = TEST::run_fit(path + " --part " + part_name + " --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Placement check: ([0-9]+) atoms placed legally"))) << r.out;
    EXPECT_GT(std::stoi(m[1]), 0);
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Routing check: ([0-9]+) nets routed, no routing element used twice")))
        << r.out;
    EXPECT_GT(std::stoi(m[1]), 0);
    // Progress in stage order, each line naming the stage it belongs to;
    // the placer and the router report while they run, and a stage's bar
    // reaches 100% only when the stage is done.
    const char* progress[] = {"  0% design processing without a device", "  5% constraints",
                              "% placement: annealing temperature 1, wire length ", "100% placement\n",
                              "Stage done: placement (", "% routing: pass 1: ",
                              "% routing: wire demand after pass 1: ", "100% routing\n", "Stage done: routing ("};
    size_t at = 0;
    for (const char* p : progress) {
        const size_t found = r.out.find(p, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << p << "\n" << r.out;
        at = found;
    }
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Progress \\[#+-+\\] +[0-9]{1,2}% placement: annealing"))) << r.out;
    EXPECT_EQ(r.out.find("100% placement", r.out.find("Stage: placement")), r.out.find("100% placement\nStage done"))
        << "the placement bar is full only at its end\n" << r.out;
    for (const char* line : {"Fit summary", "  Device: ", "  Routing: ", "  Messages: ", "  Time per stage:"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Clock [^ ]+ \\(period [0-9]+ ps\\): worst setup slack"))) << r.out;
    EXPECT_NE(r.out.find("Fit succeeded"), std::string::npos);
    const std::string stem = stem_of(GetParam().design);
    EXPECT_TRUE(std::filesystem::exists(out + "/" + stem + ".fit.rpt"));

    // Every clock input sits on a pad that drives a global clock, so every
    // clock sink takes the clock network.
    const TEST::CLOCK_SINKS clocks = check_fitted(out + "/" + stem + ".fit.json", part);
    EXPECT_GT(clocks.total, 0u);
    EXPECT_EQ(clocks.on_network, clocks.total);
}

// Every design on the default part of every family (the program's default
// part is one of them).
std::vector<FIT_CASE> fit_cases()
{
    std::vector<FIT_CASE> cases;
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_SELVANECREST, DEV_FAMILY_GORSEL})
        for (const char* design : {"crc32.json", "sddac.json", "mul2.json", "cic5.json", "picorv32.json"})
            cases.push_back({design, DEV_PART_MANAGER::get_default_part(family)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Designs, FitDesign, ::testing::ValuesIn(fit_cases()),
                         [](const ::testing::TestParamInfo<FIT_CASE>& i) {
                             return stem_of(i.param.design) + "_" + dstr_get_user_string(i.param.part);
                         });

// The summary signs setup off at the slow corner and hold at the fast one,
// each the figure of that corner's own line; a fit whose routing failed
// prints no slack at all.
TEST(FitSummary, SetupAtTheSlowCornerHoldAtTheFastAndNoSlackWithoutARouting)
{
    const std::string path = TEST::design_path("crc32.json");
    if (path.empty()) GTEST_SKIP() << "crc32.json is absent";
    const TEST::RUN r = TEST::run_fit(path + " --part VN1M --out " + out_dir("summary_corners"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("worst setup slack (-?[0-9]+) ps \\(slow corner\\), worst hold slack (-?[0-9]+) ps \\(fast corner\\)")))
        << r.out;
    const std::string setup = m[1], hold = m[2];
    std::smatch slow, fast;
    ASSERT_TRUE(std::regex_search(r.out, slow, std::regex("corner [0-9]+_slow_[^:]*: setup (-?[0-9]+) ps, hold (-?[0-9]+) ps"))) << r.out;
    ASSERT_TRUE(std::regex_search(r.out, fast, std::regex("corner MIN_fast_[^:]*: setup (-?[0-9]+) ps, hold (-?[0-9]+) ps"))) << r.out;
    EXPECT_EQ(setup, slow[1].str());
    EXPECT_EQ(hold, fast[2].str());

    const TEST::RUN failed = TEST::run_fit(path + " --part VN1M --out " + out_dir("summary_unrouted") + " --set host_fail_ops=HOST::route_design");
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find("Stage failed: routing"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("Timing: not available without a routing"), std::string::npos) << failed.out;
    EXPECT_EQ(failed.out.find("slack"), std::string::npos) << failed.out;
}

// The placer and router give the same fit whatever their thread count.
TEST(FitThreads, OneAndFourThreadsWriteTheSameFittedDesign)
{
    const std::string path = TEST::design_path("cic5.json");
    if (path.empty()) GTEST_SKIP() << "cic5.json is absent";
    std::string fitted[2];
    for (int k = 0; k < 2; ++k) {
        const std::string out = out_dir(std::string("threads_") + (k == 0 ? "1" : "4"));
        const TEST::RUN r = TEST::run_fit(path + " --part VN1M --out " + out + " --set host_threads=" + (k == 0 ? "1" : "4"));
        ASSERT_EQ(r.status, 0) << r.out;
        std::ifstream in(out + "/cic5.fit.json", std::ios::binary);
        fitted[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_FALSE(fitted[0].empty());
    EXPECT_TRUE(fitted[0] == fitted[1]) << "the fitted designs differ";
}

// crc32 with its clock split over a clock buffer, a clock gate behind it
// and a sector gate fits on every family's default part, each clock net on
// the clock network.
TEST(FitClocks, GatedClocksFitOnEveryFamilyWithEverySinkOnTheClockNetwork)
{
    const std::string path = TEST::design_path("crc32.json");
    if (path.empty()) GTEST_SKIP() << "crc32.json is absent";
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(path, design, error)) << error;
    HOST::NETLIST_BUILDER b(design.netlist.get(), design.names.get(), nullptr);
    CDB_ATOM_NODE* clk = nullptr;
    for (CDB_ATOM_NODE* a : design.netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->get_string_hpath() == "clk~ibuf") clk = a;
    ASSERT_NE(clk, nullptr);
    CDB_ATOM_NODE* buf = b.atom("clkbuf", "clk_buf");
    b.connect(b.out(clk), b.in(buf, DB_IPORT_CLK));
    CDB_ATOM_NODE* gate = b.atom("clk_gate", "clk_gate");
    b.connect(b.out(buf), b.in(gate, DB_IPORT_CLK));
    b.connect(b.out(b.input("clk_en")), b.in(gate, DB_IPORT_ENA));
    CDB_ATOM_NODE* sgate = b.atom("sector_clk_gate", "clk_sector_gate");
    b.connect(b.out(clk), b.in(sgate, DB_IPORT_CLK));
    std::vector<CDB_ATOM_ITERM*> clocks;
    for (CDB_ATOM_NODE* a : design.netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_ff()) clocks.push_back(b.in(a, DB_IPORT_CLK));
    ASSERT_GT(clocks.size(), 6u);
    for (size_t i = 0; i < clocks.size(); ++i) {
        CDB_ATOM_MUTATOR::disconnect(clocks[i]);
        b.connect(b.out(i % 3 == 0 ? buf : i % 3 == 1 ? gate : sgate), clocks[i]);
    }
    const std::string file = ::testing::TempDir() + "orvane_gated_crc32.json";
    ASSERT_TRUE(HOST::write_design_file(file, design, error)) << error;
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_SELVANECREST, DEV_FAMILY_GORSEL}) {
        const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part(family);
        SCOPED_TRACE(dstr_get_user_string(part));
        const std::string out = out_dir(std::string("gated_") + dstr_get_user_string(part));
        const TEST::RUN r = TEST::run_fit(file + " --part " + dstr_get_user_string(part) + " --out " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(std::regex_search(r.out, std::regex("Clock [^ ]+ \\(period [0-9]+ ps\\): worst setup slack -?[0-9]+ ps"))) << r.out;
        // The clock pad's sinks: the buffer and the sector gate; the buffer's
        // and the gates' sinks: the registers and the gate.
        const TEST::CLOCK_SINKS sinks = check_fitted(out + "/orvane_gated_crc32.fit.json", part);
        EXPECT_EQ(sinks.total, clocks.size() + 3);
        EXPECT_EQ(sinks.on_network, sinks.total);
    }
}

// On family 48 a LAB output at a net's source drives at most five wires
// (the flow checks this after routing and stops on a violation): a LUT
// held among eight sinks around it, whose cheapest tree branches six ways
// at its source, fits.
TEST(FitFanoutLimits, AHighFanoutNetFitsOnFamily48)
{
    HOST::DESIGN_DATA design;
    design.name = "star";
    design.names = std::make_unique<HDB_NAMESPACE>("");
    design.netlist = std::make_unique<CDB_ATOM_NETLIST>(design.names.get());
    HOST::NETLIST_BUILDER b(design.netlist.get(), design.names.get(), nullptr);
    CDB_ATOM_NODE* hub = b.lut("hub", CDB_LUTMASK::buffer(), {b.out(b.input("x"))});
    design.assignments.push_back({"hub", "NODE_LOCATION", "LCELL_COMB_X6_Y6_N0"});
    const int at[][2] = {{7, 6}, {5, 6}, {6, 7}, {6, 5}, {10, 6}, {2, 6}, {6, 10}, {6, 2}};
    for (const auto& xy : at) {
        const std::string name = "s_" + std::to_string(xy[0]) + "_" + std::to_string(xy[1]);
        b.output("q_" + name, b.out(b.lut(name, CDB_LUTMASK::buffer(), {b.out(hub)})));
        design.assignments.push_back({name, "NODE_LOCATION", std::string(xy[0] == 5 ? "LUTRAM" : "LCELL_COMB") + "_X" +
                                                                 std::to_string(xy[0]) + "_Y" + std::to_string(xy[1]) + "_N0"});
    }
    std::string error;
    const std::string file = ::testing::TempDir() + "orvane_star.json";
    ASSERT_TRUE(HOST::write_design_file(file, design, error)) << error;
    const std::string out = out_dir("star");
    const TEST::RUN r = TEST::run_fit(file + " --part GS1M --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    check_fitted(out + "/orvane_star.fit.json", DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL));
}

// A location assignment that names no site stops the fit at its
// constraints with an error naming the instance and the text, not a bare
// failed stage.
TEST(FitDesign, RefusedLocationAssignmentSaysWhy)
{
    const char* texts[] = {"LCELL_COMB_X99_Y99_N0", "not a location", "LAB_X6_Y6"};
    for (const char* text : texts) {
        HOST::DESIGN_DATA design;
        design.name = "badloc";
        design.names = std::make_unique<HDB_NAMESPACE>("");
        design.netlist = std::make_unique<CDB_ATOM_NETLIST>(design.names.get());
        HOST::NETLIST_BUILDER b(design.netlist.get(), design.names.get(), nullptr);
        b.output("q", b.out(b.lut("hub", CDB_LUTMASK::buffer(), {b.out(b.input("x"))})));
        design.assignments.push_back({"hub", "NODE_LOCATION", text});
        std::string error;
        const std::string file = ::testing::TempDir() + "orvane_badloc.json";
        ASSERT_TRUE(HOST::write_design_file(file, design, error)) << error;
        const TEST::RUN r = TEST::run_fit(file + " --part GS1M --out " + out_dir("badloc"));
        EXPECT_EQ(r.status, 1) << text << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("Location assignment refused: NODE_LOCATION of hub: '") + text +
                             "' names no placement site of the device"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Messages: 1 errors"), std::string::npos) << r.out;
    }
}

// With one DSP location allowed, the two multipliers of the shared design
// become one DSP block on the small part of each family, and the fit still
// places and routes it legally; with two allowed both stay.
struct DSP_CAP_CASE {
    DEV_FAMILY_ENUM family;
    int cap;
};

class FitDspCap : public ::testing::TestWithParam<DSP_CAP_CASE> {};

TEST_P(FitDspCap, MergesTheMultipliersOnlyWhenTheCapForcesIt)
{
    const std::string path = TEST::design_path("mul2.json");
    if (path.empty()) GTEST_SKIP() << "mul2.json is absent";
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get_parts_of(GetParam().family).front();
    const std::string part_name = dstr_get_user_string(part);
    const int cap = GetParam().cap;
    const std::string out = out_dir("mul2_dsp_cap" + std::to_string(cap) + "_" + part_name);
    const TEST::RUN r = TEST::run_fit(path + " --part " + part_name + " --out " + out +
                                      " --set korva_max_dsp_locations_to_use=" + std::to_string(cap));
    ASSERT_EQ(r.status, 0) << r.out;
    check_fitted(out + "/mul2.fit.json", part);
    // The DSP blocks of the fitted design, by their kind.
    std::ifstream in(out + "/mul2.fit.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex mac("\"kind\"\\s*:\\s*\"mac\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), mac), std::sregex_iterator()), cap);
}

std::vector<DSP_CAP_CASE> dsp_cap_cases()
{
    std::vector<DSP_CAP_CASE> cases;
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_SELVANECREST, DEV_FAMILY_GORSEL})
        for (int cap : {1, 2}) cases.push_back({family, cap});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Mul2, FitDspCap, ::testing::ValuesIn(dsp_cap_cases()),
                         [](const ::testing::TestParamInfo<DSP_CAP_CASE>& i) {
                             return std::string(dstr_get_user_string(DEV_PART_MANAGER::get_parts_of(i.param.family).front())) +
                                    "_cap" + std::to_string(i.param.cap);
                         });

// A design that does not fit the part fails with one clear line and exit
// status 1, and leaves no fitted design behind (not even an earlier one).
// Too many pins are found by the periphery pre-placement, before packing.
TEST(FitErrors, ADesignTooLargeForThePartFailsCleanly)
{
    const std::string path = TEST::design_path("picorv32.json");
    if (path.empty()) GTEST_SKIP() << TEST::designs_skip_reason("picorv32.json");
    const std::string out = out_dir("too_large");
    std::filesystem::create_directories(out);
    std::ofstream(out + "/picorv32.fit.json") << "{}";
    const TEST::RUN r = TEST::run_fit(path + " --part VN1S --out " + out);
    EXPECT_EQ(r.status, 1) << r.out;
    // The reason is an error message; the summary shows no placement,
    // routing or timing figures of a fit that did not happen.
    EXPECT_NE(r.out.find("Error: The design has 409 IO pins, more than the part's 208 IO pad sites"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Stage failed: post-plan operations"), std::string::npos) << r.out;
    for (const char* figure : {"blocks used", "  Routing: ", "  Clock ", "slack"})
        EXPECT_EQ(r.out.find(figure, r.out.find("Fit summary")), std::string::npos) << figure << "\n" << r.out;
    EXPECT_NE(r.out.find("Fit failed"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out + "/picorv32.fit.json"));
}

TEST(FitErrors, BadInputExitsWithStatus2AndOneClearLine)
{
    struct CASE {
        std::string args;
        const char* text;
    };
    const std::string good = TEST::design_path("crc32.json");
    const std::string taps = TEST::temp_file("orvane_taps.json", R"({"format": "orvane-design", "version": 1, "name": "t",
        "netlist": {"atoms": []}, "assignments": [{"name": "VSR_FILE", "value": "taps.vsr"}]})");
    // A pipeline register's delay chain outside its three settings.
    const std::string chain = TEST::temp_file("orvane_bad_chain.json", R"({"format": "orvane-design", "version": 1,
        "name": "t", "netlist": {"atoms": []}, "assignments": [{"instance": "top|r", "name":
        "PLEXA_REGISTER_DELAY_CHAIN", "value": "300"}]})");
    const CASE cases[] = {
        {"/no/such/design.json", "design.json"},
        {chain, "assignment PLEXA_REGISTER_DELAY_CHAIN on top|r: assignment PLEXA_REGISTER_DELAY_CHAIN: '300' is not "
                "216, 217 or 218"},
        {taps, "post-fit tap assignments (VSR_FILE) are not supported by this build"},
        {(good.empty() ? std::string("/no/such/design.json") : good) + " --part NO_SUCH_PART", "unknown part"},
    };
    const std::string not_a_folder = TEST::temp_file("orvane_not_a_folder", "");
    for (const CASE& c : cases) {
        if (c.args.find("--part") != std::string::npos && good.empty()) continue;
        const TEST::RUN r = TEST::run_fit(c.args + " --out " + out_dir("errors"));
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
    }
    if (!good.empty()) {
        // An output folder that cannot be made stops the program before it fits.
        const TEST::RUN r = TEST::run_fit(good + " --out " + not_a_folder + "/sub");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("cannot create the output folder"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Stage:"), std::string::npos) << r.out;
    }
}

} // namespace
