// The whole orvane_fit of picorv32 on the medium part, run as a user runs
// it: wall time, the time of each stage from the fit summary, and the peak
// memory of the process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace {

void BM_FitPicorv32(benchmark::State& state)
{
    const std::string design = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
    if (!std::filesystem::exists(design)) {
        state.SkipWithError("picorv32.json is absent");
        return;
    }
    const std::string out = (std::filesystem::temp_directory_path() / "orvane_bench_fit").string();
    std::string text;
    int status = -1;
    for (auto _ : state) {
        text.clear();
        const std::string cmd = std::string(ORVANE_BIN_DIR) + "/orvane_fit " + design + " --part VN1M --out " + out + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot run orvane_fit");
            return;
        }
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        const int st = pclose(p);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    if (status != 0) {
        state.SkipWithError("the fit failed");
        std::fputs(text.c_str(), stderr);
        return;
    }
    // "    placement: 14.20 s" lines of the summary.
    const std::regex line("\\n    ([a-z -]+): ([0-9.]+) s");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        std::string name = (*it)[1];
        for (char& c : name)
            if (c == ' ' || c == '-') c = '_';
        state.counters[name + "_s"] = std::stod((*it)[2]);
    }
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}

BENCHMARK(BM_FitPicorv32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
