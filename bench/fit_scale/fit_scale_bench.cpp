// The main job at scale: N copies of picorv32 in one netlist (made by
// scripts/gen-scale-design.py into the build folder) fitted by orvane_fit
// on the largest part of each family, each fit a child process killed
// after 15 minutes; wall time, the placement and routing stage times from
// the fit summary and the peak resident memory (ru_maxrss from wait4).
// Also a 6000-LUT chain with and without one input every LUT reads, for
// the placer's cost of a high-fanout net. Runs only with
// ORVANE_BENCH_SCALE=1: a fit of the 32-copy design takes minutes.
// ORVANE_FIT_SCALE_SET="NAME=VALUE,NAME=VALUE" adds settings to every fit
// (host_route_max_iterations=3 makes a fit that does not route end soon).
// Each fit also prints one line of its figures, whether or not it routed.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int KILL_AFTER_S = 15 * 60;

struct RUN {
    bool finished = false;   // exited on its own
    bool timed_out = false;  // killed by the bound
    int signal = 0;          // the signal that ended it, if one did
    int status = -1;
    double wall_s = 0;
    double peak_mb = 0;
    std::map<std::string, double> stages;  // "placement" -> seconds
    std::vector<std::string> stage_order;  // as the summary lists them
    std::string log;
};

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs argv as a child with its output in `log_path`; kills it after the bound.
RUN run_child(const std::vector<std::string>& argv, const std::string& log_path)
{
    RUN r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* f = std::freopen(log_path.c_str(), "w", stdout);
        if (f) dup2(fileno(stdout), 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) return r;
    int st = 0;
    struct rusage ru {};
    for (;;) {
        const pid_t w = wait4(pid, &st, WNOHANG, &ru);
        if (w == pid) break;
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (t > KILL_AFTER_S) {
            kill(pid, SIGKILL);
            wait4(pid, &st, 0, &ru);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.finished = WIFEXITED(st);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    r.peak_mb = ru.ru_maxrss / 1024.0;
    r.log = read_all(log_path);
    const std::regex line("\\n    ([a-z -]+): ([0-9.]+) s");
    for (std::sregex_iterator it(r.log.begin(), r.log.end(), line), end; it != end; ++it)
    {
        if (!r.stages.count((*it)[1])) r.stage_order.push_back((*it)[1]);
        r.stages[(*it)[1]] = std::stod((*it)[2]);
    }
    return r;
}

bool enabled(benchmark::State& state)
{
    const char* v = std::getenv("ORVANE_BENCH_SCALE");
    if (!v || std::string(v) != "1") {
        state.SkipWithError("set ORVANE_BENCH_SCALE=1 to run the scale benchmark (fits take minutes)");
        return false;
    }
    if (!fs::exists(std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json")) {
        state.SkipWithError("../shared/designs is absent: no picorv32 to copy");
        return false;
    }
    return true;
}

// Makes the generated design once per run of the benchmark program.
std::string generated(const std::string& name, const std::string& args)
{
    const std::string dir = ORVANE_BENCH_DESIGNS_DIR;
    fs::create_directories(dir);
    const std::string path = dir + "/" + name + ".json";
    if (fs::exists(path)) return path;
    const std::string cmd = "python3 " + std::string(ORVANE_SOURCE_DIR) + "/scripts/gen-scale-design.py " + args + " " + path + " >/dev/null";
    if (std::system(cmd.c_str()) != 0 || !fs::exists(path)) return std::string();
    return path;
}

std::string copies(int n)
{
    return generated("picorv32_x" + std::to_string(n), "copies " + std::to_string(n) + " " + ORVANE_DESIGNS_DIR "/picorv32.json");
}

// The largest part of each family, from `orvane_fit --list-parts` (rows
// "PART FAMILY (CODE) SIZE GRID LAB ..."): the part with most LABs.
std::vector<std::pair<std::string, std::string>> largest_parts()
{
    const std::string log = (fs::temp_directory_path() / "orvane_bench_parts.txt").string();
    const RUN r = run_child({std::string(ORVANE_BIN_DIR) + "/orvane_fit", "--list-parts"}, log);
    std::map<std::string, std::pair<long, std::string>> best;
    std::istringstream in(r.log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string part, family, code, size, grid, labs;
        if (!(row >> part >> family >> code >> size >> grid >> labs) || code.front() != '(') continue;
        const long n = std::strtol(labs.c_str(), nullptr, 10);
        auto& b = best[family + " " + code];
        if (n > b.first) b = {n, part};
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& b : best) out.emplace_back(b.first, b.second.second);
    return out;
}

// Why a run has no figures, or an empty string when it finished.
std::string failure(const RUN& r)
{
    if (r.timed_out) return "killed after 15 minutes";
    if (!r.finished) return "ended by signal " + std::to_string(r.signal) + " (a crash or the kernel's out-of-memory killer)";
    if (r.status == 127) return "orvane_fit could not be started";
    return std::string();
}

// What became of a fit: "routed", "failed in <stage>" or why it ended.
std::string outcome(const RUN& r)
{
    const std::string why = failure(r);
    if (!why.empty()) return why;
    if (r.status == 0) return "routed";
    const std::regex failed("Stage failed: ([a-z -]+) \\(");
    std::smatch m;
    if (std::regex_search(r.log, m, failed)) return "failed in " + m[1].str();
    return "failed (status " + std::to_string(r.status) + ")";
}

std::vector<std::string> settings_from_environment()
{
    std::vector<std::string> out;
    const char* set = std::getenv("ORVANE_FIT_SCALE_SET");
    std::stringstream list(set ? set : "");
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) out.insert(out.end(), {"--set", item});
    return out;
}

// One line per fit: outcome, wall, peak memory, every timed stage and the
// time outside them.
void print_line(const std::string& tag, const std::string& part, const RUN& r)
{
    std::printf("fit %s on %s: %s; wall %.1f s, peak %.0f MB", tag.c_str(), part.c_str(), outcome(r).c_str(), r.wall_s, r.peak_mb);
    for (const std::string& st : r.stage_order)
        if (st != "total") std::printf(", %s %.2f s", st.c_str(), r.stages.at(st));
    if (r.stages.count("total")) std::printf(", outside stages %.1f s", r.wall_s - r.stages.at("total"));
    std::printf("\n");
    std::fflush(stdout);
}

RUN fit(const std::string& design, const std::string& part, const std::string& tag, const std::vector<std::string>& extra = {})
{
    const std::string out = (fs::temp_directory_path() / ("orvane_bench_scale_" + tag)).string();
    std::vector<std::string> argv{std::string(ORVANE_BIN_DIR) + "/orvane_fit", design, "--part", part, "--out", out,
                                  "--set", "host_threads=1"};
    const std::vector<std::string> env = settings_from_environment();
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), extra.begin(), extra.end());
    fs::create_directories(out);
    RUN r = run_child(argv, out + "/log.txt");
    print_line(tag, part, r);
    std::error_code ec;
    if (r.status == 0) fs::remove_all(out, ec);
    return r;
}

// Every stage the summary timed, and the time outside them (loading the
// design, building the device, writing the results).
void report(benchmark::State& state, const RUN& r)
{
    state.counters["wall_s"] = r.wall_s;
    state.counters["peak_rss_MB"] = r.peak_mb;
    state.counters["placement_s"] = r.stages.count("placement") ? r.stages.at("placement") : -1;
    state.counters["routing_s"] = r.stages.count("routing") ? r.stages.at("routing") : -1;
    for (const auto& st : r.stages) {
        if (st.first == "placement" || st.first == "routing" || st.first == "total") continue;
        std::string name = st.first;
        for (char& c : name)
            if (c == ' ' || c == '-') c = '_';
        state.counters[name + "_s"] = st.second;
    }
    if (r.stages.count("total")) state.counters["outside_stages_s"] = r.wall_s - r.stages.at("total");
    state.counters["status"] = r.status;
    const std::string why = failure(r);
    if (!why.empty()) state.SkipWithError(why.c_str());
}

void BM_Scale32(benchmark::State& state)
{
    if (!enabled(state)) return;
    const std::string design = copies(32);
    if (design.empty()) {
        state.SkipWithError("the generator failed");
        return;
    }
    const auto parts = largest_parts();
    if (static_cast<size_t>(state.range(0)) >= parts.size()) {
        state.SkipWithError("no such family in the part list");
        return;
    }
    const std::string part = parts.at(static_cast<size_t>(state.range(0))).second;
    state.SetLabel("family " + parts[static_cast<size_t>(state.range(0))].first + ", part " + part);
    RUN r;
    for (auto _ : state) r = fit(design, part, "x32_" + part);
    report(state, r);
}

// Placement plus routing of 14 copies over that of one copy, both on the
// largest part of the first family.
void BM_Growth(benchmark::State& state)
{
    if (!enabled(state)) return;
    const auto parts = largest_parts();
    if (parts.empty()) {
        state.SkipWithError("no part list");
        return;
    }
    const std::string part = parts.front().second;
    const std::string one = copies(1), many = copies(14);
    if (one.empty() || many.empty()) {
        state.SkipWithError("the generator failed");
        return;
    }
    RUN a, b;
    for (auto _ : state) {
        a = fit(one, part, "x1");
        b = fit(many, part, "x14");
    }
    auto pr = [](const RUN& r) {
        return (r.stages.count("placement") ? r.stages.at("placement") : 0) + (r.stages.count("routing") ? r.stages.at("routing") : 0);
    };
    state.SetLabel("part " + part);
    state.counters["x1_place_route_s"] = pr(a);
    state.counters["x14_place_route_s"] = pr(b);
    state.counters["x1_peak_rss_MB"] = a.peak_mb;
    state.counters["x14_peak_rss_MB"] = b.peak_mb;
    // A growth figure needs both fits to have placed and routed.
    const bool both = a.status == 0 && b.status == 0;
    state.counters["growth"] = both && pr(a) > 0 ? pr(b) / pr(a) : -1;
    if (!both) {
        std::string text = "no growth figure:";
        if (a.status != 0) text += " 1 copy " + outcome(a) + " (its log is kept);";
        if (b.status != 0) text += " 14 copies " + outcome(b) + " (its log is kept);";
        text.pop_back();
        std::printf("%s\n", text.c_str());
        state.SkipWithError(text.c_str());
    } else {
        std::printf("growth (placement + routing, 14 copies over 1) on %s: %.2f / %.2f s = %.1f\n", part.c_str(), pr(b), pr(a), pr(b) / pr(a));
    }
}

// The 6000-LUT chain, alone and with one input every LUT reads.
void BM_HighFanout(benchmark::State& state)
{
    if (!enabled(state)) return;
    const std::string plain = generated("chain6000", "chain 6000"), shared = generated("chain6000_shared1", "chain 6000 --shared 1");
    if (plain.empty() || shared.empty()) {
        state.SkipWithError("the generator failed");
        return;
    }
    RUN a, b;
    for (auto _ : state) {
        a = fit(plain, "VN1M", "chain");
        b = fit(shared, "VN1M", "chain_shared");
    }
    const double pa = a.stages.count("placement") ? a.stages.at("placement") : -1;
    const double pb = b.stages.count("placement") ? b.stages.at("placement") : -1;
    state.counters["plain_placement_s"] = pa;
    state.counters["shared_placement_s"] = pb;
    state.counters["ratio"] = pa > 0 && pb > 0 ? pb / pa : -1;
    const RUN& bad = a.status != 0 ? a : b;
    if (bad.status != 0) {
        const std::string text = std::string(&bad == &a ? "the plain chain: " : "the shared chain: ") +
                                 (failure(bad).empty() ? "the fit failed (its log is kept)" : failure(bad));
        state.SkipWithError(text.c_str());
    }
}

BENCHMARK(BM_Scale32)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Growth)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HighFanout)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
