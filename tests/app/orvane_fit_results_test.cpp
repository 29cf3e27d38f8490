// What a fit leaves behind when things go wrong around it: a run killed
// while it writes, outputs that cannot be written, timing that is not met.
// Each runs orvane_fit on the bundled counter example, as a user would.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"

namespace {

namespace fs = std::filesystem;

const std::string k_counter = std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json";

std::string out_dir(const std::string& tag)
{
    const std::string dir = ::testing::TempDir() + "orvane_results_" + tag;
    fs::remove_all(dir);
    return dir;
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files a write aside leaves while it is under way ("NAME.tmp-PID-N").
std::vector<std::string> temporaries(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) out.push_back(e.path().filename().string());
    return out;
}

TEST(FitResults, AKilledWriteKeepsTheLastGoodFittedDesignAndTheNextRunCleansUp)
{
    const std::string out = out_dir("killed");
    const std::string fitted = out + "/counter.fit.json";
    ASSERT_EQ(TEST::run_fit(k_counter + " --out " + out).status, 0);
    const std::string good = read(fitted);
    ASSERT_FALSE(good.empty());

    // Killed half way through writing the new fitted design: the old one is
    // whole, and only the killed run's temporary file lies beside it.
    const TEST::RUN killed = TEST::run_fit(k_counter + " --out " + out + " --set host_fail_ops=write_file_aside:kill:counter.fit.json");
    EXPECT_EQ(killed.status, 128 + SIGKILL) << "the shell's status of a program killed by SIGKILL\n" << killed.out;
    EXPECT_EQ(read(fitted), good);
    EXPECT_EQ(temporaries(out).size(), 1u);

    // The next run removes the leftover and writes its own results.
    const TEST::RUN next = TEST::run_fit(k_counter + " --out " + out);
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(temporaries(out), std::vector<std::string>{});
    EXPECT_EQ(read(fitted), good) << "the same design fits the same way";
}

TEST(FitResults, AFailedWriteFailsTheFitAndLeavesNoFittedDesign)
{
    struct CASE {
        const char* fault;
        const char* error;
        bool report; // the report is written, and says why the fit failed
    };
    const CASE cases[] = {
        {"write_file_aside:rename:counter.fit.rpt", "Error (23003): Cannot write the fit report: ", false},
        {"write_file_aside:open:counter.fit.json", "Error (23003): Cannot write the fitted design: ", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string out = out_dir("write_failed");
        ASSERT_EQ(TEST::run_fit(k_counter + " --out " + out).status, 0);
        const TEST::RUN r = TEST::run_fit(k_counter + " --out " + out + " --set host_fail_ops=" + c.fault);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
        EXPECT_EQ(r.out.rfind("Fit failed\n"), r.out.size() - 11) << r.out;
        EXPECT_FALSE(fs::exists(out + "/counter.fit.json")) << "no fitted design beside \"Fit failed\"";
        EXPECT_EQ(temporaries(out), std::vector<std::string>{});
        if (c.report) {
            const std::string report = read(out + "/counter.fit.rpt");
            EXPECT_NE(report.find("Fit failed: the fitted design could not be written"), std::string::npos);
        }
    }
}

TEST(FitResults, OutputsThatCannotBeWrittenStopTheProgramBeforeTheFit)
{
    {
        // A folder where the report goes: no user can write it there.
        const std::string out = out_dir("folder_in_place");
        fs::create_directories(out + "/counter.fit.rpt/keep");
        const TEST::RUN r = TEST::run_fit(k_counter + " --out " + out);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("cannot write " + out + "/counter.fit.rpt: it is a folder"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Stage:"), std::string::npos) << r.out;
    }
    {
        // The journal into a folder that does not exist.
        const std::string out = out_dir("journal");
        const TEST::RUN r = TEST::run_fit(k_counter + " --out " + out + " --journal " + out + "/no/such/journal.txt");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("journal.txt: " + out + "/no/such is not a folder"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Stage:"), std::string::npos) << r.out;
    }
    // A folder without write permission stops only a user the permission
    // binds; the superuser writes anyway, so the case says nothing then.
    if (::geteuid() != 0) {
        const std::string out = out_dir("read_only");
        fs::create_directories(out);
        ::chmod(out.c_str(), 0555);
        const TEST::RUN r = TEST::run_fit(k_counter + " --out " + out);
        ::chmod(out.c_str(), 0755);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("no file can be created in " + out), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Stage:"), std::string::npos) << r.out;
    }
}

TEST(FitResults, TimingNotMetIsAWarningAndTheReportListsTheWorstPath)
{
    // A 300 ps clock: the counter's carry chain from bit 0 to bit 15 is far
    // too slow for it.
    const std::string out = out_dir("timing");
    const TEST::RUN r = TEST::run_fit(k_counter + " --out " + out + " --set host_default_clock_period_ps=300");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fit succeeded"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("Warning \\(23010\\): Timing requirements not met: clock \"clk~ibuf\" has a "
                                             "worst setup slack of (-[0-9]+) ps")))
        << r.out;
    const std::string slack = m[1];
    EXPECT_NE(r.out.find("worst setup slack " + slack + " ps"), std::string::npos) << "the summary agrees\n" << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Messages: 0 errors, [1-9][0-9]* warnings"))) << r.out;

    const std::string report = read(out + "/counter.fit.rpt");
    const size_t at = report.find("Worst setup path of clock clk~ibuf (slack " + slack + " ps)");
    ASSERT_NE(at, std::string::npos) << report;
    std::istringstream lines(report.substr(at));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line, "  From: q_reg_0|clk");
    std::getline(lines, line);
    EXPECT_EQ(line, "  To:   q_reg_15|d");
    // Each row: arrival, increment, kind, point. Increments add up, cells
    // and routes alternate along the carry chain, and the last arrival is
    // the path's.
    long long first = -1, last = -1, sum = 0;
    int carries = 0;
    std::string previous_kind;
    const std::regex row("^ +([0-9]+) +([0-9]+)  (clock|cell|route) +(.+)$");
    while (std::getline(lines, line) && line.rfind("  Data arrival", 0) != 0) {
        if (!std::regex_match(line, m, row)) continue;
        const long long arrival = std::stoll(m[1]), incr = std::stoll(m[2]);
        const std::string kind = m[3], point = m[4];
        if (first < 0) {
            first = arrival;
            EXPECT_EQ(kind, "clock");
        } else {
            sum += incr;
            EXPECT_NE(kind, previous_kind) << line;
            EXPECT_EQ(arrival, last + incr) << line;
        }
        if (kind == "cell" && point.rfind("carry_", 0) == 0) ++carries;
        previous_kind = kind;
        last = arrival;
    }
    EXPECT_EQ(carries, 15);
    ASSERT_TRUE(std::regex_match(line, m, std::regex("  Data arrival ([0-9]+) ps, required (-?[0-9]+) ps, slack (-?[0-9]+) ps")))
        << line;
    EXPECT_EQ(std::stoll(m[1]), last);
    EXPECT_EQ(last - first, sum);
    EXPECT_EQ(std::stoll(m[2]) - std::stoll(m[1]), std::stoll(slack));
    EXPECT_EQ(m[3], slack);
}

} // namespace
