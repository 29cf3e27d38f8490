// The ECO name translator's init on picorv32 (two walks over the atoms,
// maps keyed by the identity of the instance names), against a baseline
// that fills a std::unordered_map from each atom's full name text in one
// flattened walk. The figure is the time per atom of each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "h/tesk_eco_translator.h"

namespace {

// picorv32 loaded as the current design with a fitter environment on the
// default part, made once.
struct PICORV32 {
    std::string error;
    std::unique_ptr<CMP_FACADE> cmp;
    FITCC_ENV* env = nullptr;
    size_t atoms = 0;

    PICORV32()
    {
        const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            error = "shared designs folder is absent";
            return;
        }
        if (!HOST::load_design(path, error)) return;
        const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
        if (!DMGR_UTILITY::create_device(part)) {
            error = "no device";
            return;
        }
        cmp.reset(new CMP_FACADE(part));
        env = new FITCC_ENV(cmp.get(), 0, fsac_device_factory_fn);
        for (CDB_ATOM_NODE* a : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
            (void)a;
            ++atoms;
        }
    }
};

PICORV32& design()
{
    static PICORV32 d;
    return d;
}

void per_atom(benchmark::State& state, size_t atoms)
{
    state.counters["atoms"] = double(atoms);
    state.counters["ns_per_atom"] = benchmark::Counter(double(atoms) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TranslatorInitPicorv32(benchmark::State& state)
{
    PICORV32& d = design();
    if (!d.env) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    for (auto _ : state) {
        TESK_ECO_TRANSLATOR::init();
        benchmark::DoNotOptimize(TESK_ECO_TRANSLATOR::node_name_count());
    }
    state.counters["names"] = double(TESK_ECO_TRANSLATOR::node_name_count());
    per_atom(state, d.atoms);
}
BENCHMARK(BM_TranslatorInitPicorv32)->Unit(benchmark::kMicrosecond);

void BM_BaselineNameTextMapPicorv32(benchmark::State& state)
{
    PICORV32& d = design();
    if (!d.env) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    CDB_ATOM_NETLIST* netlist = d.env->get_atom_netlist();
    for (auto _ : state) {
        std::unordered_map<std::string, unsigned> names;
        for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) names.emplace(a->get_string_hpath(), a->get_id());
        benchmark::DoNotOptimize(names.size());
    }
    per_atom(state, d.atoms);
}
BENCHMARK(BM_BaselineNameTextMapPicorv32)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
