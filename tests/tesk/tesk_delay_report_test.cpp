// fit_report_routing_delays on a small test device: the wire classes
// against an independent grouping of the route graph, the routing report,
// histograms and cell file against what the formats and the host's delay
// model give, the file paths and failures, and the environments it runs in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "dbcm_bundle.h"
#include "dev/dev_test_device.h"
#include "dygr_die_info.h"
#include "dygr_route_objects_sys.h"
#include "gen_sys.h"
#include "h/tesk_delay_report.h"
#include "tesk/tesk_dev_utils_fixture.h"
#include "ycu_framework.h"
#include "ytl_growth.h"

using namespace TESK_TEST;
using V = std::vector<std::string>;

namespace {

// A 12x8 die of LABs (too small for the long wires) with the fabric's four
// short and medium wire types, whose classes split by fanout count, and
// two types of its own: seven H2 wires of 2, 3 and 4 fanouts (2, 2 and 3
// wires; the one nearest the centre has 4) and three H6 wires of 2 fanouts,
// one class.
DEV_PART_ENUM small_device()
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_DELAY_REPORT";
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 12;
    s.ny = 8;
    s.columns = "LLLLLLLLLL";
    s.test_wires = {{DEV_ELEMENT_H2, 5, 4, 4}, {DEV_ELEMENT_H2, 1, 1, 2}, {DEV_ELEMENT_H2, 2, 2, 2}, {DEV_ELEMENT_H2, 1, 5, 3},
                    {DEV_ELEMENT_H2, 2, 6, 3}, {DEV_ELEMENT_H2, 3, 3, 4}, {DEV_ELEMENT_H2, 7, 6, 4},
                    {DEV_ELEMENT_H6, 1, 2, 2}, {DEV_ELEMENT_H6, 2, 4, 2}, {DEV_ELEMENT_H6, 3, 6, 2}};
    return HOST::dev_test_device(s);
}

std::string read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string num(float v)
{
    std::ostringstream o;
    o << static_cast<double>(v);
    return o.str();
}

const DYGR_ROUTE_INFO* route() { return DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }

// One wire class as the test groups the route graph.
struct CLASS {
    int wires = 0;
    float delay_ps = 0;   // report delay
};
using KEY = std::tuple<int, int, int, int>;   // element, length, fanouts, annotator class

// The classes straight from the host's route graph: the annotator class of
// a wire is its kind's class; the class's delay is the element delay to the
// slowest of the class's typical element's first sinks, or the multiplexer
// alone for a class without fanouts.
std::map<KEY, CLASS> expected_classes()
{
    const DYGR_ROUTE_INFO* r = route();
    std::map<KEY, CLASS> out;
    for (unsigned int gid : r->gids()) {
        const int pwc = r->get_wire_class(gid);
        if (pwc < 0) continue;
        const DYGR_ROUTE_ELEMENT* e = r->get_dygr_route_element(gid);
        const DEV_ELEMENT_ENUM kind = r->get_dev_element_from_gid(gid);
        CLASS& c = out[KEY(kind, e->get_length(), e->get_fanout_size(), pwc)];
        ++c.wires;
        // The slowest of the first `fanouts` sinks of the class's typical
        // element (by maximum rise), or the multiplexer alone.
        const uint32_t sample = r->get_wire_class_details(pwc).sample_gid;
        const std::vector<uint32_t> outs = r->get_fanout_gids(sample);
        DYGR_DELAY d = r->get_element_type_driver_delay(kind);
        bool any = false;
        for (std::size_t i = 0; i < outs.size() && i < static_cast<std::size_t>(e->get_fanout_size()); ++i) {
            const DYGR_DELAY to = r->get_element_delay_to(sample, outs[i]);
            if (!any || to.max_rise > d.max_rise) d = to;
            any = true;
        }
        c.delay_ps = (d.max_rise + d.max_fall) * 0.5f;
    }
    return out;
}

class DelayReport : public INSPECTION_TEST {
protected:
    void SetUp() override
    {
        INSPECTION_TEST::SetUp();
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("orvane_dlyrpt_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "out");
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
        INSPECTION_TEST::TearDown();
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir))
            if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), m_dir).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path m_old, m_dir;
};

} // namespace

TEST(DelayReportRules, PercentileIndexesAndCellFileNames)
{
    struct CASE {
        std::size_t count;
        float p;
        std::size_t index;
    };
    const CASE cases[] = {{7, 25, 1}, {7, 50, 3}, {7, 75, 5}, {1, 25, 0}, {1, 75, 0}, {4, 100, 3}, {10, 0, 0}, {200, 75, 150}};
    for (const CASE& c : cases)
        EXPECT_EQ(TESK_DELAY_REPORTER::percentile_index(c.count, c.p), c.index) << c.count << " at " << c.p;
    EXPECT_EQ(TESK_DELAY_REPORTER::cell_file_name("r.csv"), "cell_r.csv");
    EXPECT_EQ(TESK_DELAY_REPORTER::cell_file_name("out/r.csv"), "out/cell_r.csv");
    EXPECT_EQ(TESK_DELAY_REPORTER::cell_file_name("/a/b/r"), "/a/b/cell_r");
}

TEST_F(DelayReport, ClassesEqualAnIndependentGroupingOfTheRouteGraph)
{
    open_project(small_device());
    TESK_DELAY_REPORTER reporter("6");
    ASSERT_TRUE(reporter.is_loaded());
    reporter.process_routing_elements((m_dir / "r.csv").c_str());
    const std::map<KEY, CLASS> want = expected_classes();
    ASSERT_EQ(reporter.get_wireclasses().size(), want.size());
    std::set<int> fwcs;
    std::map<int, std::set<int>> fanouts_by_kind;
    for (const auto& entry : reporter.get_wireclasses()) {
        const auto& c = entry.first;
        const KEY k(c.element, c.length, c.fanouts, c.pwc);
        SCOPED_TRACE(dstr_get_debug_string(c.element) + std::string(" fanouts ") + std::to_string(c.fanouts));
        ASSERT_TRUE(want.count(k));
        EXPECT_EQ(c.wire_count, want.at(k).wires);
        EXPECT_NEAR(TESK_DELAY_REPORTER::report_delay(c.total_delay), want.at(k).delay_ps, 1e-3);
        fwcs.insert(entry.second);
        fanouts_by_kind[c.element].insert(c.fanouts);
    }
    // Class numbers are 0 .. n-1, each once.
    EXPECT_EQ(fwcs.size(), want.size());
    EXPECT_EQ(*fwcs.rbegin(), static_cast<int>(want.size()) - 1);
    // The fabric's wire types split by fanout count; the seven H2 wires
    // form three classes, the three H6 wires one.
    for (DEV_ELEMENT_ENUM k : {DEV_ELEMENT_H1, DEV_ELEMENT_H4, DEV_ELEMENT_V1, DEV_ELEMENT_V4})
        EXPECT_GT(fanouts_by_kind[k].size(), 1u) << dstr_get_debug_string(k);
    EXPECT_EQ(fanouts_by_kind[DEV_ELEMENT_H2], (std::set<int>{2, 3, 4}));
    EXPECT_EQ(fanouts_by_kind[DEV_ELEMENT_H6], (std::set<int>{2}));
    EXPECT_EQ(reporter.get_element_wire_count(DEV_ELEMENT_H2), 7);
    EXPECT_EQ(reporter.get_element_wire_count(DEV_ELEMENT_H6), 3);
}

TEST_F(DelayReport, RoutingReportHistogramsAndCellFile)
{
    const DEV_PART_ENUM part = small_device();
    open_project(part);
    const CALL r = run({"fit_report_routing_delays", "-output_file", "out/r.csv", "-speedgrade", "6"});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(r.result, "");

    // The expected rows: per wire type, the weighted average of its
    // classes, the percentiles of the per-wire list, in the element map's
    // bucket order (types that share no bucket: by element value modulo
    // the bucket count).
    const std::map<KEY, CLASS> classes = expected_classes();
    std::map<int, std::vector<std::pair<float, int>>> by_type;
    for (const auto& c : classes) by_type[std::get<0>(c.first)].push_back({c.second.delay_ps, c.second.wires});
    const uint32_t buckets = ytl_hash_lite_get_next_prime(60);
    std::vector<int> types;
    for (const auto& t : by_type) types.push_back(t.first);
    std::sort(types.begin(), types.end(), [&](int a, int b) { return a % buckets < b % buckets; });
    for (std::size_t i = 1; i < types.size(); ++i) ASSERT_NE(types[i - 1] % buckets, types[i] % buckets);
    ASSERT_EQ(types.size(), 6u);

    const std::string corner = std::string("TEST_DELAY_REPORT_6_slow_0c");
    // The version texts are the project's own.
    std::vector<std::string> want = {"Build, " + ver_get_version_with_minor() + " " + ver_get_build_number_string(),
                                     "Part, TEST_DELAY_REPORT", "Corner, " + corner,
                                     "Wire Type, MaxRise MaxFall MinRise MinFall, 25pctl, 50pctl, 75pctl"};
    // Each row starts with the type's name between asterisks.
    for (int t : types) want.push_back("*" + std::string(dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(t))) + "*,");
    const std::vector<std::string> got = lines_of(read((m_dir / "out/r.csv").string()));
    ASSERT_EQ(got.size(), want.size());
    // The test wires by hand. H2 (150 ps, fall 143, min 83 / 78, of which
    // the multiplexer is 40 / 38 / 22 / 21; +10 / 10 / 6 / 5 per further
    // sink): a class of f fanouts is 150 + 10 (f - 1) rise, 143 + 10 (f - 1)
    // fall, 83 + 6 (f - 1), 78 + 5 (f - 1); report delays 156.5, 166.5 and
    // 176.5 for 2, 3 and 4 fanouts. The average of 2, 2 and 3 wires:
    // 1200/7, 1151/7, 671/7, 621/7; the sorted seven at indexes 1, 3, 5.
    // H6 (370 / 352 / 204 / 192, 2 fanouts): one class, 380 / 362 / 210 /
    // 197, report delay 371.
    const std::vector<std::string> by_hand = {"*H2*,\"171.429 164.429 95.8571 88.7143\",156.5,166.5,176.5",
                                              "*H6*,\"380 362 210 197\",371,371,371"};
    for (const std::string& line : by_hand) EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
    // Rows by bucket (element value modulo 61): V1 4, H1 6, H2 27, H4 29, H6 30, V4 50.
    EXPECT_EQ(got[6], by_hand[0]);
    EXPECT_EQ(got[8], by_hand[1]);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]);
    for (std::size_t i = 0; i < types.size(); ++i) {
        const int t = types[i];
        const DEV_ELEMENT_ENUM kind = static_cast<DEV_ELEMENT_ENUM>(t);
        SCOPED_TRACE(dstr_get_debug_string(kind));
        const std::string& line = got[4 + i];
        ASSERT_EQ(line.compare(0, want[4 + i].size(), want[4 + i]), 0) << line;
        // The average: the weighted mean of the class delays (picoseconds).
        double sum = 0, count = 0;
        float lo = 0, hi = 0;
        bool first = true;
        std::vector<float> wires;
        for (const auto& c : by_type[t]) {
            sum += double(c.first) * c.second;
            count += c.second;
            wires.insert(wires.end(), c.second, c.first);
            lo = first ? c.first : std::min(lo, c.first);
            hi = first ? c.first : std::max(hi, c.first);
            first = false;
        }
        std::sort(wires.begin(), wires.end());
        const std::size_t q = line.find('"', want[4 + i].size() + 1);
        ASSERT_NE(q, std::string::npos);
        std::istringstream avg(line.substr(want[4 + i].size() + 1, q - want[4 + i].size() - 1));
        double max_rise = 0, max_fall = 0;
        avg >> max_rise >> max_fall;
        EXPECT_NEAR((max_rise + max_fall) * 0.5, sum / count, 1e-3 * sum / count);
        EXPECT_EQ(line.substr(q + 1), "," + num(wires[wires.size() * 25 / 100]) + "," + num(wires[wires.size() * 50 / 100]) +
                                          "," + num(wires[wires.size() * 75 / 100]));

        // Histogram: 8 bins from the lowest class delay, width
        // (highest x 1.05 - lowest) / 8, counts by wires.
        const std::string hist = read((m_dir / (std::string(dstr_get_debug_string(kind)) + "_" + corner + ".csv")).string());
        const float width = (hi * 1.05f - lo) / 8;
        std::vector<long> bins(8, 0);
        for (const auto& c : by_type[t]) bins[std::min(7L, long((c.first - lo) / width))] += c.second;
        std::string h = "Delay,Count\n";
        for (int b = 0; b < 8; ++b) h += num(float(b) * width + lo) + "," + std::to_string(bins[b]) + "\n";
        EXPECT_EQ(hist, h);
    }

    // The cell file: the host's LUT input delays (dataa 190 ps down to
    // dataf 140 ps at the slow corner), alike in every kind of logic block.
    std::string cell = "6 LUT mode delays to combout\t\t(RiseRise,RiseFall,FallRise,FallFall)\n"
                       "Cell Delay Type\tLab/Mlab\tDelay (High Power)\n";
    const char* letters = "ABCDEF";
    for (int i = 0; i < 6; ++i)
        for (const char* lab : {"ALL", "LAB", "MLAB"}) {
            const std::string d = std::to_string(190 - 10 * i);
            cell += std::string("6LUT") + letters[i] + "\t" + lab + "\t(" + d + "," + d + "," + d + "," + d + ")\n";
        }
    cell += "Fractured LUT mode delays to combout\t\t(RiseRise,RiseFall,FallRise,FallFall)\n"
            "Cell Delay Type\tLab/Mlab\tDelay (High Power)\n";
    for (int i = 0; i < 5; ++i)
        for (const char* lab : {"ALL", "LAB", "MLAB"}) {
            const std::string d = std::to_string(190 - 10 * i);
            cell += std::string("5LUT") + letters[i] + "\t" + lab + "\t(" + d + "," + d + "," + d + "," + d + ")\n";
        }
    const std::string got_cell = read((m_dir / "out/cell_r.csv").string());
    EXPECT_EQ(got_cell, cell);
    EXPECT_EQ(lines_of(got_cell).size(), 37u);

    // Histograms in the working folder, the cell file beside the report.
    std::vector<std::string> want_files = {"out/cell_r.csv", "out/r.csv"};
    for (int t : types) want_files.push_back(std::string(dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(t))) + "_" + corner + ".csv");
    std::sort(want_files.begin(), want_files.end());
    EXPECT_EQ(files(), want_files);
}

TEST_F(DelayReport, HistogramsOfTheTestWires)
{
    open_project(small_device());
    ASSERT_EQ(run({"fit_report_routing_delays", "-output_file", "r.csv", "-speedgrade", "6"}).status, TCL_OK);
    auto edges = [](float lo, float hi, const std::vector<int>& counts) {
        const float width = (hi * 1.05f - lo) / 8;
        std::string h = "Delay,Count\n";
        for (int b = 0; b < 8; ++b) h += num(float(b) * width + lo) + "," + std::to_string(counts[b]) + "\n";
        return h;
    };
    // H2: 156.5 (2 wires) in bin 0, 166.5 (2) in bin 2 and 176.5 (3) in bin 5
    // of width (176.5 x 1.05 - 156.5) / 8 = 3.6.
    EXPECT_EQ(read((m_dir / "H2_TEST_DELAY_REPORT_6_slow_0c.csv").string()), edges(156.5f, 176.5f, {2, 0, 2, 0, 0, 3, 0, 0}));
    // H6: one class, all three wires in bin 0 of width 0.05 x 371 / 8.
    EXPECT_EQ(read((m_dir / "H6_TEST_DELAY_REPORT_6_slow_0c.csv").string()), edges(371.0f, 371.0f, {3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DelayReport, AReportThatCannotBeWrittenLeavesTheOtherFilesAndIsAnError)
{
    open_project(small_device());
    // A folder stands where the report should go.
    std::filesystem::create_directories(m_dir / "out/r.csv");
    const CALL r = run({"fit_report_routing_delays", "-output_file", "out/r.csv", "-speedgrade", "6"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_NE(r.result.find("1 file(s) not written"), std::string::npos) << r.result;
    EXPECT_NE(r.result.find("out/r.csv"), std::string::npos) << r.result;
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / "out/cell_r.csv"));
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / "H1_TEST_DELAY_REPORT_6_slow_0c.csv"));
}

TEST_F(DelayReport, WithoutADeviceNothingIsWritten)
{
    const CALL r = run({"fit_report_routing_delays", "-output_file", "r.csv", "-speedgrade", "6"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "Need to load a device");
    EXPECT_TRUE(files().empty());
}

TEST_F(DelayReport, WithoutACompileAStandAloneEnvironmentAndABundleAreMade)
{
    const DEV_PART_ENUM part = small_device();
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    ASSERT_EQ(YCU_FRAMEWORK::get_ycu_instance()->get_facade(), nullptr);
    // The host has not loaded the chip model.
    HOST::fault_inject("DBCM_BUNDLE_SINGLETON::get_bundle");
    HOST::journal_clear();
    const CALL r = run({"fit_report_routing_delays", "-output_file", "r.csv", "-speedgrade", "6"});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(HOST::journal_filtered({"ycu_create_fake_fitter_environment", "DBCM_DB_MANAGER::create_instance",
                                      "U2B2_DEVICE_LOADER::load_bcm_device", "DBCM_DB_MANAGER::create_chip",
                                      "DBCM_BUNDLE_SINGLETON::create_instance"}),
              (V{"ycu_create_fake_fitter_environment(TEST_DELAY_REPORT)", "DBCM_DB_MANAGER::create_instance(test_instance)",
                 "U2B2_DEVICE_LOADER::load_bcm_device(TEST_DELAY_REPORT)", "DBCM_DB_MANAGER::create_chip(TEST_DELAY_REPORT)",
                 "DBCM_BUNDLE_SINGLETON::create_instance()"}));
    // Both stay with the host.
    CMP_FACADE* facade = YCU_FRAMEWORK::get_ycu_instance()->get_facade();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->get_part(), part);
    EXPECT_NE(FITCC_ENV::s_env, nullptr);
    ASSERT_NE(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
    EXPECT_NE(DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip(), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / "r.csv"));
}

TEST_F(DelayReport, WithACompileItsFacadeIsUsedAndTheBundleKept)
{
    open_project(small_device());
    HOST::journal_clear();
    ASSERT_EQ(run({"fit_report_routing_delays", "-output_file", "r.csv", "-speedgrade", "6"}).status, TCL_OK);
    EXPECT_TRUE(HOST::journal_filtered({"ycu_create_fake_fitter_environment", "DBCM_DB_MANAGER::create_instance",
                                        "DBCM_BUNDLE_SINGLETON::create_instance"})
                    .empty());
    EXPECT_EQ(YCU_FRAMEWORK::get_ycu_instance()->get_facade(), project().cmp());
}
