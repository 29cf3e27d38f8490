// The placement-trial loop of the change engine on picorv32 and the medium
// part with pipeline-register sites: take a checkpoint, move one register
// to a free site next to it, implement (routing the moved connections),
// read the new delays, restore. The baseline copies the whole design
// (netlist and routing) for each trial instead of restoring.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "lblk_lab.h"
#include "place/place.h"
#include "route/route.h"
#include "vcm_change_engine_sys.h"

namespace {

struct FITTED {
    HOST::DESIGN_DATA design;
    CDB_RE_ROUTING routing;
    const DYGR_DIE_INFO* die = nullptr;
    std::vector<CDB_ATOM_NODE*> registers;
    std::string error;
};

// Fitted once per process.
FITTED* fitted()
{
    static std::unique_ptr<FITTED> s;
    if (s) return s.get();
    s.reset(new FITTED);
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        s->error = "shared designs folder is absent";
        return s.get();
    }
    DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL));
    s->die = DMGR_UTILITY::get_current_device()->get_die_info();
    if (!HOST::read_design_file(path, s->design, s->error)) return s.get();
    const HOST::PLACER_RESULT placed = HOST::place_design(*s->design.netlist, *s->die);
    if (!placed.ok) {
        s->error = placed.error;
        return s.get();
    }
    const HOST::ROUTER_RESULT routed = HOST::route_design(*s->design.netlist, *s->die, s->routing);
    if (!routed.ok) {
        s->error = "routing failed";
        return s.get();
    }
    for (CDB_ATOM_NODE* a : s->design.netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (LBLK_LAB::site_class(a) == LBLK_SITE_CLASS::FF && a->get_location_index() != VCM::UNPLACED)
            s->registers.push_back(a);
    return s.get();
}

// One trial on `vcm`: move a register to a free site beside it and
// implement; answers whether the move routed.
bool trial(VCM& vcm, const DYGR_DIE_INFO& die, CDB_ATOM_NODE* reg)
{
    const DYGR_PLACE_BLOCK* at = die.get_place_info()->get_place_block(reg->get_location_index());
    for (int dx : {1, -1, 2, -2}) {
        const VCM_FIND_LOC_RESULT f = vcm.find_location_at_xy(reg, {at->get_x() + dx, at->get_y()}, nullptr);
        if (f.status.first != VCM_FIND_LOC_STATUS::SUCCESS) continue;
        vcm.set_location(reg->get_id(), f.gid);
        VCM_IMPLEMENT_ARGS args;
        args.trial = true;
        const VCM_RESULT r = vcm.implement(args);
        if (r.ok() && r.routing)
            for (const auto& c : r.routing->get_connections())
                benchmark::DoNotOptimize(r.routing->get_delay_estimate(c.source, c.sink));
        return r.ok();
    }
    return false;
}

void BM_TrialWithCheckpoint(benchmark::State& state)
{
    FITTED* f = fitted();
    if (!f->error.empty()) {
        state.SkipWithError(f->error.c_str());
        return;
    }
    VCM vcm(f->design.netlist.get(), &f->routing, f->die);
    size_t k = 0, routed = 0, trials = 0;
    for (auto _ : state) {
        const uint64_t id = vcm.get_checkpoint_id();
        routed += trial(vcm, *f->die, f->registers[k++ % f->registers.size()]) ? 1 : 0;
        ++trials;
        vcm.restore_checkpoint(id);
    }
    state.counters["routed_share"] = trials ? double(routed) / double(trials) : 0.0;
}
BENCHMARK(BM_TrialWithCheckpoint)->Unit(benchmark::kMillisecond);

// The baseline: each trial works on a fresh copy of the design.
void BM_TrialWithCopy(benchmark::State& state)
{
    FITTED* f = fitted();
    if (!f->error.empty()) {
        state.SkipWithError(f->error.c_str());
        return;
    }
    const std::string text = HOST::design_to_json(f->design).dump();
    const nlohmann::json trees = HOST::routing_to_json(f->routing);
    size_t k = 0;
    for (auto _ : state) {
        HOST::DESIGN_DATA copy;
        std::string error;
        if (!HOST::read_design_text(text, "copy", copy, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        CDB_RE_ROUTING routing;
        routing.attach_atom_netlist(copy.netlist.get());
        HOST::ROUTING_READER reader{routing, HOST::routing_atoms_by_id(*copy.netlist), {}};
        reader.read(trees);
        VCM vcm(copy.netlist.get(), &routing, f->die);
        CDB_ATOM_NODE* reg =
            copy.netlist->get_atom_by_id(f->registers[k++ % f->registers.size()]->get_id(), CDB_TRAVERSE::FLATTEN_WITH_BOXES);
        benchmark::DoNotOptimize(trial(vcm, *f->die, reg));
    }
}
BENCHMARK(BM_TrialWithCopy)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
