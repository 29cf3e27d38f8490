// The fit mode of the host program: the design onto the device, then the
// flow library's stages in the host's order, then the results into the
// output folder.
#include "app_fit.h"

#include "cdb/cdb_design_file.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_progress.h"
#include "fitcc/routing_check.h"
#include "lblk/lblk_lab.h"
#include "cdb_chip_db_entry.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "gen/host_journal.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace APP {
namespace {

const char* stage_name(int stage)
{
    switch (stage) {
    case 0: return "fitter preparation";
    case 1: return "placement and routing";
    case 2: return "post-route operations";
    default: return "fitter";
    }
}

// A flow function of the loaded flow library, or null.
template <class FN> FN flow_function(const char* name)
{
    return reinterpret_cast<FN>(dlsym(RTLD_DEFAULT, name));
}

struct FLOW {
    bool (*initialize)(CMP_FACADE*) = nullptr;
    void (*shutdown)() = nullptr;
    bool (*without_device)() = nullptr;
    bool (*load_constraints)(bool) = nullptr;
    bool (*post_plan)(bool) = nullptr;
    bool (*place)() = nullptr;
    bool (*route)() = nullptr;

    bool resolve(std::string* missing)
    {
        initialize = flow_function<decltype(initialize)>("korva_initialize_fitter");
        shutdown = flow_function<decltype(shutdown)>("korva_shutdown_fitter");
        without_device = flow_function<decltype(without_device)>("korva_process_design_without_device");
        load_constraints = flow_function<decltype(load_constraints)>("korva_load_user_constraints");
        post_plan = flow_function<decltype(post_plan)>("korva_post_plan_ops");
        place = flow_function<decltype(place)>("korva_place");
        route = flow_function<decltype(route)>("korva_route");
        const std::pair<const void*, const char*> all[] = {
            {reinterpret_cast<const void*>(initialize), "korva_initialize_fitter"},
            {reinterpret_cast<const void*>(shutdown), "korva_shutdown_fitter"},
            {reinterpret_cast<const void*>(without_device), "korva_process_design_without_device"},
            {reinterpret_cast<const void*>(load_constraints), "korva_load_user_constraints"},
            {reinterpret_cast<const void*>(post_plan), "korva_post_plan_ops"},
            {reinterpret_cast<const void*>(place), "korva_place"},
            {reinterpret_cast<const void*>(route), "korva_route"}};
        for (const auto& f : all)
            if (f.first == nullptr) {
                *missing = f.second;
                return false;
            }
        return true;
    }
};

bool set_snapshot(const char* name)
{
    YHD_SNAPSHOT_ENUM snapshot;
    snapshot.set_from_str(name);
    return YHD_DATABASE_UTILS().set_current_snapshot(snapshot, false, false);
}

// Runs one stage with its banner; false stops the fit.
bool stage(const char* title, bool (*fn)())
{
    std::printf("Stage: %s\n", title);
    std::fflush(stdout);
    const bool ok = fn();
    if (!ok) std::printf("Stage failed: %s\n", title);
    std::fflush(stdout);
    return ok;
}

void print_problems(const char* what, const std::vector<std::string>& problems)
{
    std::printf("%s check: %zu problem(s)\n", what, problems.size());
    for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
}

// The host's independent checks of the result, as a user would run them.
bool check_fit()
{
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    CDB_CHIP_DB_ENTRY* entry = env ? env->get_chip_db_entry() : nullptr;
    if (!entry || !device || !device->get_die_info() || !entry->get_atom_netlist() || !entry->get_routing()) {
        std::printf("Fit check: no placed and routed design to check\n");
        return false;
    }
    const CDB_ATOM_NETLIST& netlist = *entry->get_atom_netlist();
    const DYGR_DIE_INFO& die = *device->get_die_info();
    size_t atoms = 0, nets = 0;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        ++atoms;
        for (const CDB_ATOM_OTERM* o : a->coterms())
            if (o && o->has_fanout()) ++nets;
    }
    const std::vector<std::string> placement = HOST::check_placement(netlist, die);
    const std::vector<std::string> routing = HOST::check_routing(netlist, *entry->get_routing(), die);
    if (placement.empty())
        std::printf("Placement check: %zu atoms placed legally\n", atoms);
    else
        print_problems("Placement", placement);
    if (routing.empty())
        std::printf("Routing check: %zu nets routed, no routing element used twice\n", nets);
    else
        print_problems("Routing", routing);
    return placement.empty() && routing.empty();
}

} // namespace

int run_fit(const OPTIONS& o)
{
    std::string error;
    DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
    if (!o.part.empty()) {
        part = dstr_get_dev_part_enum_by_string(o.part.c_str());
        if (!dstr_is_valid_dev_part_enum(part)) {
            std::fprintf(stderr, "orvane_fit: unknown part '%s' (see --list-parts)\n", o.part.c_str());
            return 2;
        }
    }
    if (!HOST::load_design(o.design, error)) {
        std::fprintf(stderr, "orvane_fit: %s\n", error.c_str());
        return 2;
    }
    FLOW flow;
    std::string missing;
    if (!flow.resolve(&missing)) {
        std::fprintf(stderr, "orvane_fit: the flow library lacks %s\n", missing.c_str());
        return 2;
    }
    if (!DMGR_UTILITY::create_device(part)) {
        std::fprintf(stderr, "orvane_fit: cannot create the device of part %s\n", o.part.c_str());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.out_dir, ec);

    std::printf("Fitting %s on %s\n", o.design.c_str(), dstr_get_user_string(part));
    HOST::set_fitter_status_listener([](int percent, int stage) {
        std::printf("Progress: %s %d%%\n", stage_name(stage), percent);
        std::fflush(stdout);
    });

    CMP_FACADE cmp(part);
    bool ok = flow.initialize(&cmp);
    if (!ok) std::printf("Stage failed: start-up\n");
    // A compile keeps its netlist-reuse state for the whole fit; the
    // environment the flow created lives until shutdown.
    FITCC_INCREMENTAL_UTILITY reuse;
    const FITCC_ENV* env = FITCC_ENV::s_env;
    if (env) HOST::install_netlist_reuse_utility(env, &reuse);
    ok = ok && stage("design processing without a device", flow.without_device);
    if (ok) {
        std::printf("Stage: constraints\n");
        ok = flow.load_constraints(true);
        if (!ok) std::printf("Stage failed: constraints\n");
    }
    if (ok) {
        std::printf("Stage: post-plan operations\n");
        ok = flow.post_plan(false);
        if (!ok) std::printf("Stage failed: post-plan operations\n");
    }
    ok = ok && set_snapshot("planned") && stage("placement", flow.place);
    ok = ok && set_snapshot("placed") && stage("routing", flow.route);
    if (ok) set_snapshot("routed");
    if (ok) ok = check_fit();
    if (env) HOST::install_netlist_reuse_utility(env, nullptr);
    flow.shutdown();
    HOST::set_fitter_status_listener(nullptr);

    const std::string base = (std::filesystem::path(o.out_dir) /
                              std::filesystem::path(o.design).stem()).string();
    if (!HOST::yhd_save_fitted_design(base + ".fit.json", error))
        std::fprintf(stderr, "orvane_fit: cannot write the fitted design: %s\n", error.c_str());
    RDB_REPORT* report = RDB_REPORT::get_report(cmp.get_revision_name(), RDB_REPORT_TYPE());
    if (report && !HOST::rdb_write_report_text(*report, base + ".fit.rpt", error))
        std::fprintf(stderr, "orvane_fit: cannot write the fit report: %s\n", error.c_str());
    HOST::clear_current_design();
    std::printf("%s\n", ok ? "Fit succeeded" : "Fit failed");
    return ok ? 0 : 1;
}

} // namespace APP
