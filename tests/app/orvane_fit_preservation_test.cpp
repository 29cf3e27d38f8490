// Partition preservation end to end: a design fitted once, then fitted
// again with its top and one partition preserved from that fit and the
// other partition recompiled, as a user runs the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"

namespace {

using json = nlohmann::json;

std::string folder(const std::string& name)
{
    const std::string f = ::testing::TempDir() + "orvane_preserve_" + name;
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f);
    return f;
}

json read_json(const std::string& path)
{
    std::ifstream in(path);
    return json::parse(in);
}

void write_json(const std::string& path, const json& j) { std::ofstream(path) << j.dump(1); }

// Pins a, b and clk; partition "p1" registers a LUT of a and b; partition
// "p2" inverts what p1 gives; q shows it.
void two_partitions(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* bb = b.input("b");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* t = b.lut("t", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i", "j", "c"}, {"o"});
    b.connect(b.out(t), HOST::NETLIST_BUILDER::box_in(p1, "i"));
    b.connect(b.out(bb), HOST::NETLIST_BUILDER::box_in(p1, "j"));
    b.connect(b.out(clk), HOST::NETLIST_BUILDER::box_in(p1, "c"));
    {
        HOST::NETLIST_BUILDER in = b.child(p1);
        CDB_ATOM_LCELL_COMB* x = in.lut("x", CDB_LUTMASK(0x8), {in.box_input("i"), in.box_input("j")});
        CDB_ATOM_FF* r = in.reg("r", in.out(x), in.box_input("c"));
        in.connect(in.out(r), in.box_output("o"));
    }
    CDB_ATOM_BLACKBOX* p2 = b.box("p2", {"i"}, {"o"});
    b.connect(HOST::NETLIST_BUILDER::box_out(p1, "o"), HOST::NETLIST_BUILDER::box_in(p2, "i"));
    {
        HOST::NETLIST_BUILDER in = b.child(p2);
        in.connect(in.out(in.lut("n", CDB_LUTMASK(0x1), {in.box_input("i")})), in.box_output("o"));
    }
    b.output("q", HOST::NETLIST_BUILDER::box_out(p2, "o"));
}

std::string write_design(const std::string& path)
{
    HOST::NETLIST_BUILDER b;
    two_partitions(b);
    HOST::DESIGN_DATA d;
    d.name = "two";
    d.names = b.release_names();
    d.netlist = b.release();
    std::string error;
    EXPECT_TRUE(HOST::write_design_file(path, d, error)) << error;
    return path;
}

// Every placed atom of a netlist (and its children) by name: its location.
void locations(const json& netlist, std::map<std::string, json>& out)
{
    for (const json& a : netlist.at("atoms")) {
        if (a.contains("location") && a.contains("name")) out[a.at("name").get<std::string>()] = a.at("location");
        if (a.contains("child")) locations(a.at("child"), out);
    }
}

const json* box_named(const json& netlist, const std::string& name)
{
    for (const json& a : netlist.at("atoms"))
        if (a.value("kind", "") == "blackbox" && a.value("name", "") == name) return &a;
    return nullptr;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<std::string> journal_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Whether lines start with each prefix in turn (other lines between).
::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes)
{
    std::size_t at = 0;
    for (const std::string& p : prefixes) {
        while (at < lines.size() && lines[at].rfind(p, 0) != 0) ++at;
        if (at == lines.size()) return ::testing::AssertionFailure() << "missing or out of order: " << p;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The design of the first fit, with its top preserved (frozen at its
// placement), "p1" preserved from the first fit and "p2" recompiled;
// `fast` asks for preservation of p1.
std::string second_design(const std::string& dir, const std::string& first_fit, bool fast)
{
    json j = read_json(first_fit);
    j["name"] = "again";
    j.erase("routing");
    j["netlist"]["modifiable"] = false;
    for (json& a : j["netlist"]["atoms"])
        if (a.value("name", "") == "p1") {
            a.erase("child");
            a["preserved_from"] = first_fit;
        }
    if (fast) j["assignments"] = json::array({{{"instance", "p1"}, {"name", "FAST_PRESERVE"}, {"value", "AUTO"}}});
    const std::string path = dir + "/again.json";
    write_json(path, j);
    return path;
}

} // namespace

// The second fit black-boxes p1 for the fit, announces it, takes the
// flow's black-box branches and restores p1 at the final snapshot; the
// preserved logic stays where the first fit put it, and the fitted design
// has every partition's full contents.
TEST(OrvaneFitPreservation, APartitionFromAnEarlierFitIsBlackBoxedAndKeepsItsPlacement)
{
    const std::string dir = folder("fast");
    const TEST::RUN first = TEST::run_fit(write_design(dir + "/two.json") + " --part GS1M --out " + dir + "/first");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string first_fit = dir + "/first/two.fit.json";

    const std::string again = second_design(dir, first_fit, true);
    const std::string journal = dir + "/again.journal";
    const TEST::RUN r = TEST::run_fit(again + " --part GS1M --out " + dir + "/second --journal " + journal +
                                      " --set host_debug_messages=on");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Stage: partition preservation\n"), std::string::npos);
    EXPECT_EQ(count(r.out, "Info (19492): Fast Preservation is enabled for the following partitions.\n"), 1) << r.out;
    EXPECT_EQ(count(r.out, "Info (19493): Partition: p1\n"), 1) << r.out;
    EXPECT_EQ(count(r.out, "Partition: "), 1) << r.out;
    // The flow's black-box branches.
    for (const char* line : {"BBIC activated - buckle up!", "Skipped KF prefit netlist check because BBIC is active",
                             "BBIC: Done - restored all original partition contents!"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("Placement check: "), std::string::npos);
    EXPECT_NE(r.out.find("Routing check: "), std::string::npos);
    EXPECT_NE(r.out.find("Fit succeeded"), std::string::npos);

    // The host's calls in order: black-boxing after the post-plan
    // operations and before placement; at the final snapshot, before the
    // checks, the full contents with the host's global data rebuilt (the
    // placement database among them) and the preserved top made writable
    // for the recompiled p2; shutdown before the flow's.
    EXPECT_TRUE(in_order(journal_lines(journal),
                         {"GEN_PROFILE_BINS::open_with_tag(KORVA, bbic_initialize, ",
                          "GEN_PROFILE_BINS::close(bbic_initialize)", "TRZ_FACADE::place()",
                          "YHD_DATABASE_UTILS::set_current_snapshot(final, ",
                          "GEN_PROFILE_BINS::open_with_tag(KORVA, korva_bbic_restore_state, ", "PLACE_DB::is_initted(true)",
                          "PLACE_DB::reset()", "YHD_DESIGN::link_partitions_to_boxes(again)", "FITCC_ENV::run_u2b2(",
                          "PLACE_DB::update(true, ", "YHD_UTILS::set_read_only_status(orvane/again/|/default/",
                          "GEN_PROFILE_BINS::open_with_tag(KORVA, check_and_report, ",
                          "GEN_PROFILE_BINS::open_with_tag(KORVA, bbic_shutdown, ", "FITCC_ENV::~FITCC_ENV()"}));

    // The preserved logic kept the first fit's locations; the fitted
    // design holds p1's full contents, still frozen.
    const json fit1 = read_json(first_fit);
    const json fit2 = read_json(dir + "/second/again.fit.json");
    std::map<std::string, json> before, after;
    locations(fit1.at("netlist"), before);
    locations(fit2.at("netlist"), after);
    for (const char* name : {"t", "p1|x", "p1|r"}) {
        ASSERT_TRUE(before.count(name)) << name;
        EXPECT_EQ(after[name], before[name]) << name;
    }
    const json* p1 = box_named(fit2.at("netlist"), "p1");
    ASSERT_NE(p1, nullptr);
    EXPECT_FALSE(p1->at("child").value("modifiable", true));
    EXPECT_EQ(p1->at("child").at("atoms").size(), box_named(fit1.at("netlist"), "p1")->at("child").at("atoms").size());
}

// Without FAST_PRESERVE the preserved partition is fitted as it is, and
// nothing is black-boxed.
TEST(OrvaneFitPreservation, WithoutTheAssignmentNothingIsBlackBoxed)
{
    const std::string dir = folder("plain");
    const TEST::RUN first = TEST::run_fit(write_design(dir + "/two.json") + " --part GS1M --out " + dir + "/first");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string again = second_design(dir, dir + "/first/two.fit.json", false);
    const TEST::RUN r = TEST::run_fit(again + " --part GS1M --out " + dir + "/second --set host_debug_messages=on");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Stage: partition preservation\n"), std::string::npos);
    EXPECT_NE(r.out.find("Nothing to BBIC!"), std::string::npos);
    EXPECT_EQ(r.out.find("Info (19492)"), std::string::npos);
    EXPECT_EQ(r.out.find("BBIC activated"), std::string::npos);
    EXPECT_NE(r.out.find("Fit succeeded"), std::string::npos);
}

// With intermediate snapshots committed, each stage's snapshot is written
// with the full contents and the fit goes on with the reduced ones; with
// the split-fit setting off, preservation refuses the fit with an error.
TEST(OrvaneFitPreservation, CommittedSnapshotsAreWrittenWithTheFullContents)
{
    const std::string dir = folder("snapshots");
    const TEST::RUN first = TEST::run_fit(write_design(dir + "/two.json") + " --part GS1M --out " + dir + "/first");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string again = second_design(dir, dir + "/first/two.fit.json", true);
    json j = read_json(again);
    j["assignments"].push_back({{"name", "ENABLE_INTERMEDIATE_SNAPSHOTS"}, {"value", "ON"}});
    write_json(again, j);

    const std::string journal = dir + "/again.journal";
    const TEST::RUN r = TEST::run_fit(again + " --part GS1M --out " + dir + "/second --journal " + journal);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Info (19493): Partition: p1"), std::string::npos);
    for (const char* snapshot : {"planned", "placed", "routed", "final"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/second/snapshots/" + snapshot + "/design.json")) << snapshot;
    EXPECT_TRUE(in_order(journal_lines(journal),
                         {"YHD_DATABASE_UTILS::set_current_snapshot(planned, ",
                          "GEN_PROFILE_BINS::open_with_tag(KORVA, korva_bbic_restore_state, ",
                          "YHD_DATABASE_UTILS::commit_design(planned, false)",
                          "GEN_PROFILE_BINS::open_with_tag(KORVA, set_active_state_for_all_bbic_partitions, ",
                          "TRZ_FACADE::place()", "YHD_DATABASE_UTILS::commit_design(placed, false)",
                          "YHD_DATABASE_UTILS::set_current_snapshot(final, ", "PLACE_DB::reset()",
                          "YHD_DATABASE_UTILS::commit_design(final, false)"}));

    const TEST::RUN refused = TEST::run_fit(again + " --part GS1M --out " + dir + "/refused --set yhd_bbic_allow_splitfit=off");
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("Info (19492): Fast Preservation is enabled for the following partitions."), std::string::npos);
    EXPECT_NE(refused.out.find("Error (20572): Fast Preservation cannot be enabled if intermediate Fitter snapshots are "
                               "being committed. Intermediate snapshots were committed because "
                               "ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is enabled during compilation."),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("Stage failed: partition preservation"), std::string::npos);
    EXPECT_NE(refused.out.find("Fit failed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/refused/again.fit.json"));
}
