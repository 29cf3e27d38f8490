// A block RAM whose write and read enables come from logic, fitted by
// orvane_fit on a vintrel part: the host's RAM enable conversion runs as a
// stage of its own, the gate the flow library makes is placed and routed
// and listed in the report, and the fitted design computes what the
// design did. On the selvanecrest family the stage does not run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "sim/sim.h"
#include "support/test_support.h"

namespace {

using B = HOST::NETLIST_BUILDER;

// RAM "mem" on clock clk, written when w1 & w2, read when r1 | r2, its
// clock enable ce; two data bits in and out, two address bits each way.
std::string write_design(const std::string& folder)
{
    B b;
    CDB_ATOM_NODE* ram = b.atom("ram", "mem");
    auto pin = [&b](const std::string& n) { return B::out(b.input(n)); };
    B::connect(pin("clk"), B::in(ram, DB_IPORT_CLK, 0));
    B::connect(B::out(b.lut("we", CDB_LUTMASK::from_table(0x8, 2), {pin("w1"), pin("w2")})),
               B::in(ram, DB_IPORT_PORTAWE));
    B::connect(B::out(b.lut("re", CDB_LUTMASK::from_table(0xE, 2), {pin("r1"), pin("r2")})),
               B::in(ram, DB_IPORT_PORTBRE));
    B::connect(pin("ce"), B::in(ram, DB_IPORT_ENA, 0));
    for (uint16_t k = 0; k < 2; ++k) {
        const std::string n = std::to_string(k);
        B::connect(pin("wd" + n), B::in(ram, DB_IPORT_PORTADATAIN, k));
        B::connect(pin("wa" + n), B::in(ram, DB_IPORT_PORTAADDR, k));
        B::connect(pin("ra" + n), B::in(ram, DB_IPORT_PORTBADDR, k));
        b.output("q" + n, ram->get_output_term_by_type(DB_OPORT_DATAOUT, k));
    }
    HOST::DESIGN_DATA d;
    d.name = "ram_enable";
    d.names = b.release_names();
    d.netlist = b.release();
    const std::string path = folder + "/ram_enable.json";
    std::string error;
    EXPECT_TRUE(HOST::write_design_file(path, d, error)) << error;
    return path;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string fresh_folder(const std::string& name)
{
    const std::string dir = ::testing::TempDir() + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(OrvaneFitRamEnable, VintrelGatesTheClockEnableAndKeepsTheFunction)
{
    const std::string dir = fresh_folder("orvane_fit_ram_enable_vn");
    const std::string design = write_design(dir);
    const TEST::RUN r = TEST::run_fit(design + " --part VN1M --out " + dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Stage done: RAM enable conversion"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no routing element used twice"), std::string::npos) << r.out;
    EXPECT_NE(read_all(dir + "/ram_enable.fit.rpt").find("mem~RAM_ENABLE_DUAL"), std::string::npos);

    HOST::DESIGN_DATA before, after;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(design, before, error)) << error;
    ASSERT_TRUE(HOST::read_design_file(dir + "/ram_enable.fit.json", after, error)) << error;
    bool gate = false;
    for (const CDB_ATOM_NODE* a : after.netlist->nodes(CDB_TRAVERSE::FLATTEN))
        gate = gate || a->get_string_hpath() == "mem~RAM_ENABLE_DUAL";
    EXPECT_TRUE(gate);
    const HOST::SIM_EQUIV_RESULT eq = HOST::sim_check_equivalence(*before.netlist, *after.netlist, {});
    EXPECT_TRUE(eq.equivalent) << eq.describe();
}

TEST(OrvaneFitRamEnable, SelvanecrestNeedsNoConversion)
{
    const std::string dir = fresh_folder("orvane_fit_ram_enable_sc");
    const TEST::RUN r = TEST::run_fit(write_design(dir) + " --part SC1M --out " + dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("RAM enable conversion"), std::string::npos) << r.out;
}

} // namespace
