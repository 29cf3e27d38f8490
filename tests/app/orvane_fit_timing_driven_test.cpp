// Timing-driven placement and routing as a user sees them: a register path
// whose ends are held far apart on one row, through a LUT that also reads
// five pins held on the top edge, fits with a better worst setup slack when
// placement and routing weigh criticality than on wire length alone (which
// pulls the LUT up to its pins and the path with it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "support/test_support.h"

namespace {

constexpr const char* k_part = "VN1M";
constexpr int k_pins = 5;
// Rows of registers between the held ends and the pins' edge.
constexpr int k_rows_below_pins = 10;

const DYGR_PLACE_INFO& place() { return *DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(k_part))->get_die_info()->get_place_info(); }

// Blocks of a kind sorted by (y, x): the bottom row first.
std::vector<const DYGR_PLACE_BLOCK*> blocks(DEV_ELEMENT_ENUM kind)
{
    std::vector<const DYGR_PLACE_BLOCK*> out;
    for (uint32_t g : place().get_gids_of_type(kind)) out.push_back(place().get_place_block(g));
    std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) {
        return a->get_y() != b->get_y() ? a->get_y() < b->get_y() : a->get_x() < b->get_x();
    });
    return out;
}

// src -> l0 -> dst, src and dst on register sites at the two ends of a row
// some way below the top edge; l0 also reads pins p0..p4, held on pads of
// the top edge.
std::string write_design(const std::string& folder)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* clk = b.input("clk");
    // src toggles, so that no register sits next to a pin (the register
    // packer would take it into the pin's block).
    CDB_ATOM_FF* src = b.reg("src", nullptr, b.out(clk));
    b.connect(b.out(b.lut("toggle", CDB_LUTMASK::from_table(0x1, 1), {b.out(src)})), HOST::NETLIST_BUILDER::in(src, DB_IPORT_D));
    std::vector<CDB_ATOM_OTERM*> in{b.out(src)};
    for (int k = 0; k < k_pins; ++k) in.push_back(b.out(b.input("p" + std::to_string(k))));
    CDB_ATOM_NODE* l0 = b.lut("l0", CDB_LUTMASK::from_table(0x6996966996696996ull, 6), in);
    CDB_ATOM_FF* dst = b.reg("dst", b.out(l0), b.out(clk));
    b.output("q", b.out(b.lut("o", CDB_LUTMASK::from_table(0x6, 2), {b.out(dst), b.out(src)})));

    HOST::DESIGN_DATA data;
    data.name = "long_path";
    data.names = b.release_names();
    data.netlist = b.release();
    // A clock the held path can hardly meet: its criticality counts in full.
    data.clocks.push_back({"clk", 3000, "clk~ibuf"});
    const auto ffs = blocks(DEV_ELEMENT_FF);
    std::vector<const DYGR_PLACE_BLOCK*> row;
    for (const auto* f : ffs)
        if (f->get_y() == ffs.back()->get_y() - k_rows_below_pins) row.push_back(f);
    data.assignments.push_back({"src", "NODE_LOCATION", row.front()->get_name()});
    data.assignments.push_back({"dst", "NODE_LOCATION", row.back()->get_name()});
    const auto pads = blocks(DEV_ELEMENT_IO_PAD);
    std::vector<const DYGR_PLACE_BLOCK*> top;
    for (const auto* p : pads)
        if (p->get_y() == pads.back()->get_y()) top.push_back(p);
    const size_t pins = k_pins;
    EXPECT_GE(top.size(), pins);
    for (size_t k = 0; k < pins && top.size() >= pins; ++k)
        data.assignments.push_back({"p" + std::to_string(k), "NODE_LOCATION", top[top.size() * (2 * k + 1) / (2 * pins)]->get_name()});
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/long_path.json";
    std::string error;
    EXPECT_TRUE(HOST::write_design_file(path, data, error)) << error;
    return path;
}

} // namespace

TEST(FitTimingDriven, ALongHeldPathMeetsABetterSlackThanOnWireLengthAlone)
{
    const std::string dir = ::testing::TempDir() + "orvane_fit_timing_driven";
    std::filesystem::remove_all(dir);
    const std::string design = write_design(dir);
    // On the whole die: the compact region would hold the LUT in the LABs
    // of the held registers, where wire length and timing agree.
    int slack[2] = {0, 0};
    for (int on = 0; on < 2; ++on) {
        const TEST::RUN r = TEST::run_fit(design + " --part " + k_part + " --out " + dir + "/out" + std::to_string(on) +
                                          " --set host_place_region=0 --set host_timing_driven=" + std::to_string(on));
        ASSERT_EQ(r.status, 0) << r.out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("worst setup slack (-?[0-9]+) ps \\(slow corner\\)"))) << r.out;
        slack[on] = std::stoi(m[1]);
    }
    EXPECT_GT(slack[1], slack[0]) << "wire length alone " << slack[0] << " ps, timing-driven " << slack[1] << " ps";
}
