// A LUTRAM on family 48, fitted by orvane_fit: its data-in register, held
// by a location assignment on the pipeline-register site of one of the
// MLAB's own outputs, is placed there, drives the LUTRAM through that
// output, and the final LUTRAM check passes; held nowhere, it is
// depopulated and comes back onto such a site; held on a
// pipeline-register site of another kind, the check stops the fit with its
// message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "support/test_support.h"

namespace {

// The MLAB column of the small gorsel part, and a row inside it.
constexpr const char* k_part = "GS1S";
constexpr int k_mlab_x = 5, k_row = 3;

// a, clk, we, ad -> w (pipeline register) -> LUTRAM m (clocked by clk,
// written by we, addressed by ad) -> q. w and m are held in place by the
// design's location assignments.
// With `w_location` empty, w is an ordinary register and only m is held.
std::string write_design(const std::string& folder, const std::string& w_location)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* we = b.input("we");
    CDB_ATOM_NODE* ad = b.input("ad");
    CDB_ATOM_FF* w = b.reg("w", b.out(a), b.out(clk));
    if (!w_location.empty()) CDB_ATOM_MUTATOR::set_mode(w, DEV_PHYS_IMPL_TEPI);
    CDB_ATOM_NODE* m = b.atom("lutram", "m");
    b.connect(b.out(w), HOST::NETLIST_BUILDER::in(m, DB_IPORT_PORTADATAIN));
    b.connect(b.out(clk), HOST::NETLIST_BUILDER::in(m, DB_IPORT_CLK));
    b.connect(b.out(we), HOST::NETLIST_BUILDER::in(m, DB_IPORT_PORTAWE));
    b.connect(b.out(ad), HOST::NETLIST_BUILDER::in(m, DB_IPORT_PORTAADDR));
    b.connect(b.out(ad), HOST::NETLIST_BUILDER::in(m, DB_IPORT_PORTBADDR));
    b.output("q", b.out(m));

    HOST::DESIGN_DATA d;
    d.name = "lutram";
    d.names = b.release_names();
    d.netlist = b.release();
    d.clocks.push_back({"clk", 10000, "clk~ibuf"});
    const std::string mlab = "X" + std::to_string(k_mlab_x) + "_Y" + std::to_string(k_row);
    if (!w_location.empty()) d.assignments.push_back({"w", "NODE_LOCATION", w_location});
    d.assignments.push_back({"m", "NODE_LOCATION", "LUTRAM_" + mlab + "_N0"});
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/lutram.json";
    std::string error;
    EXPECT_TRUE(HOST::write_design_file(path, d, error)) << error;
    return path;
}

std::string folder(const std::string& tag)
{
    const std::string dir = ::testing::TempDir() + "orvane_fit_lutram_" + tag;
    std::filesystem::remove_all(dir);
    return dir;
}

const DYGR_DIE_INFO& die() { return *DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(k_part))->get_die_info(); }

uint32_t gid_of(const std::string& name)
{
    DEV_LOCATION loc;
    EXPECT_NE(die().parse_location(name, loc), DEV_ELEMENT_INVALID) << name;
    return die().get_gid(loc);
}

} // namespace

TEST(FitLutram, DataInRegisterOnItsMlabsOutputSitePassesTheFinalCheck)
{
    ASSERT_EQ(DEV_PART_MANAGER::get_family_of(dstr_get_dev_part_enum_by_string(k_part)), DEV_FAMILY_GORSEL);
    // Output 0 of the MLAB: the lowest-numbered output that feeds the
    // inputs it reaches directly, so its site is the nearest upstream of both.
    const std::string site = "LAB_RE_X" + std::to_string(k_mlab_x) + "_Y" + std::to_string(k_row) + "_N160";
    const std::string dir = folder("pass");
    const std::string design = write_design(dir, site);
    const TEST::RUN r = TEST::run_fit(design + " --part " + k_part + " --out " + dir +
                                      "/out --set host_debug_messages=on --set lutram_tepi_debug_verbose=on");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("atoms placed legally"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no routing element used twice"), std::string::npos) << r.out;

    // The fitted design holds w on the site, as a register of kind 282.
    HOST::DESIGN_DATA fitted;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(dir + "/out/lutram.fit.json", fitted, error)) << error;
    const CDB_ATOM_NODE* w = HOST::cdb_find_atom_by_name(*fitted.netlist, "w");
    const CDB_ATOM_NODE* m = HOST::cdb_find_atom_by_name(*fitted.netlist, "m");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(m, nullptr);
    const uint32_t at = gid_of(site);
    EXPECT_EQ(w->get_location_index(), at);
    EXPECT_EQ(static_cast<int>(w->get_location_element()), 282);
    EXPECT_EQ(static_cast<int>(die().get_element_desc(at)->get_element_enum()), 282);
    // And the check said so, naming the site.
    const std::string verified = "Final check: verified data in tepi " + std::to_string(w->get_id()) + " of lutram " +
                                 std::to_string(m->get_id()) + " is placed in the closest leim tepi " + std::to_string(at);
    EXPECT_NE(r.out.find(verified), std::string::npos) << r.out;
}

// Not held anywhere, w stays out of a's IO block (it writes the LUTRAM),
// is depopulated after planning, rides through the routing on the output
// site that feeds m's data pin, and repopulation puts it there: the fit
// passes the final LUTRAM check.
TEST(FitLutram, DepopulatedDataInRegisterEndsOnTheSiteTheFinalCheckWants)
{
    const std::string dir = folder("depop");
    const std::string design = write_design(dir, "");
    const TEST::RUN r = TEST::run_fit(design + " --part " + k_part + " --out " + dir +
                                      "/out --set host_debug_messages=on --set lutram_tepi_debug_verbose=on");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("atoms placed legally"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no routing element used twice"), std::string::npos) << r.out;
    HOST::DESIGN_DATA fitted;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(dir + "/out/lutram.fit.json", fitted, error)) << error;
    const CDB_ATOM_NODE* w = HOST::cdb_find_atom_by_name(*fitted.netlist, "w");
    const CDB_ATOM_NODE* m = HOST::cdb_find_atom_by_name(*fitted.netlist, "m");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(w->get_mode(), DEV_PHYS_IMPL_TEPI);
    EXPECT_EQ(static_cast<int>(w->get_location_element()), 282);
    EXPECT_EQ(die().get_place_info()->get_top_level_block_gid(w->get_location_index()),
              die().get_place_info()->get_top_level_block_gid(m->get_location_index()));
    const std::string verified = "Final check: verified data in tepi " + std::to_string(w->get_id()) + " of lutram " +
                                 std::to_string(m->get_id()) + " is placed in the closest leim tepi " +
                                 std::to_string(w->get_location_index());
    EXPECT_NE(r.out.find(verified), std::string::npos) << r.out;
}

TEST(FitLutram, DataInRegisterOnAnotherKindOfSiteFailsTheFinalCheck)
{
    // A pipeline-register site of the LAB's secondary signals: element kind FF.
    const std::string site = "FF_X" + std::to_string(k_mlab_x) + "_Y" + std::to_string(k_row) + "_N60";
    const std::string dir = folder("fail");
    const std::string design = write_design(dir, site);
    HOST::DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(design, d, error)) << error;
    const CDB_ATOM_NODE* w = HOST::cdb_find_atom_by_name(*d.netlist, "w");
    const CDB_ATOM_NODE* m = HOST::cdb_find_atom_by_name(*d.netlist, "m");

    const TEST::RUN r = TEST::run_fit(design + " --part " + k_part + " --out " + dir + "/out");
    EXPECT_EQ(r.status, 3) << r.out;
    const std::string text = "Final check failed: data in ff " + std::to_string(w->get_id()) + " - w of lutram " +
                             std::to_string(m->get_id()) + " - m is placed on " + std::to_string(gid_of(site)) +
                             " which is not LEIM tepi";
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Internal Error: Sub-system: KORVA"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/lutram.fit.json"));
}
