// The whole orvane_fit of picorv32 on the medium part, run as a user runs
// it on one thread: wall time, the time of each stage from the fit
// summary, and the peak memory of the process; and the quality: LABs used
// against the lower bound max(LUTs / LUT sites of a LAB, registers /
// register sites of a LAB, control sets / control sets of a LAB), the
// routed wire length (tiles of the fabric wires used) and the worst setup
// slack.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "lblk/lblk_host.h"

namespace {

// The fewest LABs that can hold the design's LUTs, registers and control
// sets on the part; 0 when the design or the part cannot be read.
int lab_lower_bound(const std::string& design_path, const char* part)
{
    HOST::DESIGN_DATA design;
    std::string error;
    DEV_DEVICE* device = DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(part));
    if (!device || !HOST::read_design_file(design_path, design, error)) return 0;
    const DYGR_PLACE_INFO& place = *device->get_die_info()->get_place_info();
    uint32_t first_lab = DEV_ILLEGAL_GLOBAL_ID;
    int lut_sites = 0, reg_sites = 0;
    for (uint32_t gid = 1; gid <= place.get_num_elements(); ++gid) {
        const DYGR_PLACE_BLOCK* b = place.get_place_block(gid);
        const uint32_t lab = b ? LBLK_LAB::lab_of(place, gid) : DEV_ILLEGAL_GLOBAL_ID;
        if (lab == DEV_ILLEGAL_GLOBAL_ID) continue;
        if (first_lab == DEV_ILLEGAL_GLOBAL_ID) first_lab = lab;
        if (lab != first_lab) continue;
        lut_sites += LBLK_LAB::accepts(LBLK_SITE_CLASS::LUT, *b);
        reg_sites += LBLK_LAB::accepts(LBLK_SITE_CLASS::FF, *b);
    }
    if (lut_sites == 0 || reg_sites == 0) return 0;
    int luts = 0, regs = 0;
    std::set<LBLK_CONTROL_SET> sets;
    for (const CDB_ATOM_NODE* a : design.netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const LBLK_SITE_CLASS c = LBLK_LAB::site_class(a);
        luts += c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM;
        if (c != LBLK_SITE_CLASS::FF) continue;
        ++regs;
        sets.insert(LBLK_LAB::control_set(a));
    }
    const int by_sets = (static_cast<int>(sets.size()) + LBLK_LAB::max_control_sets - 1) / LBLK_LAB::max_control_sets;
    return std::max({(luts + lut_sites - 1) / lut_sites, (regs + reg_sites - 1) / reg_sites, by_sets});
}

// The number after the last `label` in the text (the fit summary's), or NaN.
double number_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.rfind(label);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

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
        const std::string cmd = std::string(ORVANE_BIN_DIR) + "/orvane_fit " + design + " --part VN1M --out " + out +
                                " --set host_threads=1 2>&1";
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
    const int bound = lab_lower_bound(design, "VN1M");
    const double used = number_after(text, "LAB blocks used: ");
    state.counters["labs_used"] = used;
    state.counters["labs_lower_bound"] = bound;
    if (bound > 0) state.counters["labs_over_bound"] = used / bound;
    state.counters["routed_wire_length"] = number_after(text, "wires, wire length ");
    state.counters["worst_setup_slack_ps"] = number_after(text, "): worst setup slack ");
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}

BENCHMARK(BM_FitPicorv32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
