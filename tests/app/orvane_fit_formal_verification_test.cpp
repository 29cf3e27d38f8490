// orvane_fit writes the equivalence checker's script after the snapshot
// points the project asks for, into the output folder, as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// crc32 with the project's formal-verification assignment and Verilog
// simulation netlists, in a folder of its own.
std::string crc32_for_formal_verification(const std::string& folder)
{
    const std::string source = TEST::design_path("crc32.json");
    if (source.empty()) return std::string();
    HOST::DESIGN_DATA d;
    std::string error;
    EXPECT_TRUE(HOST::read_design_file(source, d, error)) << error;
    d.assignments.push_back({"", "ENABLE_FORMAL_VERIFICATION", "ON"});
    d.assignments.push_back({"", "EDA_NETLIST_TYPE", "verilog"});
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = folder + "/crc32.json";
    EXPECT_TRUE(HOST::write_design_file(path, d, error)) << error;
    return path;
}

TEST(FitFormalVerification, WritesTheRoutedScriptIntoTheOutputFolderWhenAsked)
{
    const std::string root = ::testing::TempDir() + "orvane_fit_formal_verification";
    const std::string design = crc32_for_formal_verification(root + "/design");
    if (design.empty()) GTEST_SKIP() << "crc32.json is absent";
    // The project's family comes from the part, as the design names none.
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL);
    const std::string part_args = std::string(" --part ") + dstr_get_user_string(part);

    const std::string out = root + "/out";
    const TEST::RUN r =
        TEST::run_fit(design + part_args + " --out " + out + " --set fitter_write_onespin_for_routed=on");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> script = lines_of(out + "/verification/routed/onespin.tcl");
    ASSERT_EQ(script.size(), 24u) << r.out;
    EXPECT_EQ(script[1], "set device \"tamarok\"");
    EXPECT_EQ(script[4], "read_verilog -golden simulation/placed/*.vo");
    EXPECT_EQ(script[6], "read_verilog -revised simulation/routed/*.vo");
    // Only the stage that was asked for; the retimed point of the gorsel
    // part writes nothing more.
    std::vector<std::string> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(out + "/verification"))
        folders.push_back(e.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{"routed"});
    EXPECT_FALSE(fs::exists(root + "/design/verification"));

    // With the setting off nothing appears.
    const std::string quiet = root + "/out_off";
    const TEST::RUN off = TEST::run_fit(design + part_args + " --out " + quiet);
    ASSERT_EQ(off.status, 0) << off.out;
    EXPECT_TRUE(fs::exists(quiet + "/crc32.fit.rpt"));
    EXPECT_FALSE(fs::exists(quiet + "/verification"));
}

// The default output folder is relative to where the program runs; the
// script lands in it all the same, next to the report.
TEST(FitFormalVerification, ARelativeOutputFolderGetsTheScriptToo)
{
    const std::string root = ::testing::TempDir() + "orvane_fit_formal_verification_relative";
    const std::string design = crc32_for_formal_verification(root + "/design");
    if (design.empty()) GTEST_SKIP() << "crc32.json is absent";
    const std::string command = "cd " + root + " && " + ORVANE_BIN_DIR + "/orvane_fit " + design +
                                " --set fitter_write_onespin_for_placed=on >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> script = lines_of(root + "/out/verification/placed/onespin.tcl");
    ASSERT_EQ(script.size(), 24u);
    EXPECT_EQ(script[4], "read_verilog -golden simulation/planned/*.vo");
    EXPECT_EQ(script[6], "read_verilog -revised simulation/placed/*.vo");
    EXPECT_TRUE(fs::exists(root + "/out/crc32.fit.rpt"));
}

} // namespace
