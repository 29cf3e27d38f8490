// The fit mode of the host program: the design onto the device, then the
// flow library's stages in the host's order, then the results into the
// output folder.
#include "app_fit.h"
#include "app_design_checks.h"
#include "app_outputs.h"
#include "app_progress.h"
#include "app_summary.h"

#include "cdb/cdb_design_file.h"
#include "cfg/cfg_host.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_progress.h"
#include "gen/gen_progress.h"
#include "gen/gen_write_aside.h"
#include "lblk_lab.h"
#include "msg/msg_host_msgs.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "cdb_chip_db_entry.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fsac_utilities.h"
#include "hdb_option.h"
#include "gen/host_journal.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "tdb/tdb_host.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <type_traits>
#include <filesystem>
#include <string>
#include <vector>

namespace APP {
namespace {


// A flow function of the loaded flow library, or null.
template <class FN> FN flow_function(const char* name)
{
    return reinterpret_cast<FN>(dlsym(RTLD_DEFAULT, name));
}

// The flow library's entry points the host calls, found by name.
struct FLOW {
    bool (*initialize)(CMP_FACADE*) = nullptr;
    void (*shutdown)() = nullptr;
    bool (*without_device)() = nullptr;
    bool (*load_constraints)(bool) = nullptr;
    bool (*post_plan)(bool) = nullptr;
    bool (*place)() = nullptr;
    bool (*route)() = nullptr;
    bool (*route_stage_ops)(bool) = nullptr;
    bool (*retime)() = nullptr;
    bool (*finalize)() = nullptr;
    void (*check_and_report)(bool, bool) = nullptr;
    bool (*write_intermediate_snapshot)(std::string*) = nullptr;
    // Partition preservation.
    bool (*bbic_initialize)(YHD_SNAPSHOT_ENUM, bool, bool, DEV_FAMILY_ENUM) = nullptr;
    void (*bbic_shutdown)() = nullptr;
    void (*bbic_restore_state)() = nullptr;
    void (*bbic_empty_state)() = nullptr;
    bool (*bbic_is_active)() = nullptr;
    void (*write_formal_verification)(YHD_SNAPSHOT_ENUM) = nullptr;

    bool resolve(std::string* missing)
    {
        bool ok = true;
        auto find = [&](auto& fn, const char* name) {
            fn = flow_function<std::remove_reference_t<decltype(fn)>>(name);
            if (!fn && ok) {
                *missing = name;
                ok = false;
            }
        };
        find(initialize, "korva_initialize_fitter");
        find(shutdown, "korva_shutdown_fitter");
        find(without_device, "korva_process_design_without_device");
        find(load_constraints, "korva_load_user_constraints");
        find(post_plan, "korva_post_plan_ops");
        find(place, "korva_place");
        find(route, "korva_route");
        // KORVA_POSTROUTE_OPS::run_route_stage_ops(bool), a C++ member.
        find(route_stage_ops, "_ZN19KORVA_POSTROUTE_OPS19run_route_stage_opsEb");
        find(retime, "korva_retime");
        find(finalize, "korva_finalize");
        find(check_and_report, "korva_check_and_report");
        find(write_intermediate_snapshot, "korva_write_intermediate_snapshot");
        find(bbic_initialize, "korva_bbic_initialize");
        find(bbic_shutdown, "korva_bbic_shutdown");
        find(bbic_restore_state, "korva_bbic_restore_state");
        find(bbic_empty_state, "korva_bbic_empty_state");
        find(bbic_is_active, "korva_bbic_is_active");
        find(write_formal_verification, "korva_write_formal_verification_flow");
        return ok;
    }
};

bool set_snapshot(const char* name)
{
    YHD_SNAPSHOT_ENUM snapshot;
    snapshot.set_from_str(name);
    return YHD_DATABASE_UTILS().set_current_snapshot(snapshot, false, false);
}

// A snapshot point whose netlist an outside equivalence checker may compare
// with the previous one: the flow writes the checker's script when the
// project and the settings ask for it.
bool set_compared_snapshot(const FLOW& flow, const char* name)
{
    if (!set_snapshot(name)) return false;
    flow.write_formal_verification(YHD_SNAPSHOT_ENUM(std::string(name)));
    return true;
}

// A project always names its device family; a design file that names none
// gets the family of the part it is fitted on.
bool assign_device_family(DEV_PART_ENUM part, std::string* error)
{
    if (HDB_OPTION::get_option(HOST::assignment_options(), DEVICE_FAMILY, true)) return true;
    return HOST::assignment_set_global(acf_get_variable_name(DEVICE_FAMILY),
                                       dstr_get_user_string(DEV_PART_MANAGER::get_family_of(part)), error);
}

// Whether a partition of the design was preserved from an earlier fit
// (its netlist may not change).
bool has_preserved_partition()
{
    const YHD_DESIGN* design = HOST::yhd_design();
    if (!design) return false;
    for (const YHD_PARTITION& p : design->partitions()) {
        const YHD_STATE* full = p.get_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
        if (full && full->has_atom_netlist() && !full->get_atom_netlist()->is_modifiable()) return true;
    }
    return false;
}

// The snapshots of a fit and partition preservation around them: a
// snapshot is written with the full contents of every black-boxed
// partition, and the fit goes on with the reduced ones; the final snapshot
// ends preservation. Without a preserved partition nothing of it runs.
class SNAPSHOTS {
public:
    SNAPSHOTS(const FLOW& flow, bool preserved) : m_flow(flow), m_preserved(preserved) {}

    // Black-boxes the preserved partitions that ask for it (false: refused
    // with an error).
    bool start_preservation()
    {
        if (!m_preserved) return true;
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DEV_FAMILY_ENUM family = device ? device->get_basic_info()->get_family_enum() : DEV_FAMILY_INVALID;
        const YHD_SNAPSHOT_ENUM snapshot(HOST::yhd_design()->get_snapshot_name());
        // The timing netlist is built again on the contents the fit works on.
        HOST::tdb_drop_netlist_in_memory();
        return m_flow.bbic_initialize(snapshot, false, false, family);
    }

    // Makes `name` the current snapshot; intermediate snapshots are
    // committed when the flow says so.
    bool set(const char* name)
    {
        if (!set_compared_snapshot(m_flow, name)) return false;
        if (!m_flow.write_intermediate_snapshot(nullptr)) return true;
        if (m_preserved) m_flow.bbic_restore_state();
        const bool ok = YHD_DATABASE_UTILS().commit_design(false);
        if (m_preserved) m_flow.bbic_empty_state();
        if (!ok) std::fprintf(stderr, "orvane_fit: cannot commit the %s snapshot: %s\n", name, HOST::yhd_last_error().c_str());
        return ok;
    }

    // The final snapshot: the full contents of every partition, for the
    // checks, the report and the fitted design.
    bool set_final()
    {
        if (!set_snapshot("final")) return false;
        if (m_preserved && m_flow.bbic_is_active()) {
            HOST::tdb_drop_netlist_in_memory();
            m_flow.bbic_restore_state();
        }
        if (!m_flow.write_intermediate_snapshot(nullptr)) return true;
        return YHD_DATABASE_UTILS().commit_design(false);
    }

    void shutdown()
    {
        if (m_preserved) m_flow.bbic_shutdown();
    }

private:
    const FLOW& m_flow;
    bool m_preserved;
};

// The progress bar of the stage being run.
PROGRESS_BAR& progress_bar()
{
    static PROGRESS_BAR s_bar;
    return s_bar;
}

void print_line(const std::string& line)
{
    if (line.empty()) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void print_fitter_progress(int percent, int /*the flow library's stage kind*/)
{
    print_line(progress_bar().fitter(percent));
}

// The host placer's and router's reports as they go: the first and the
// last of each engine, between them at most one a second of each kind, so
// a long stage shows it is moving without flooding the terminal.
void print_engine_progress(const char* task, int percent, const std::string& detail)
{
    print_line(progress_bar().engine(task, percent, detail, std::chrono::steady_clock::now()));
}

// Runs the stages in order, timing each; the first failure stops the rest.
class STAGES {
public:
    bool run(const char* name, const std::function<bool()>& fn)
    {
        if (!m_ok) return false;
        progress_bar().start_stage(name);
        std::printf("Stage: %s\n", name);
        std::fflush(stdout);
        const auto t0 = std::chrono::steady_clock::now();
        m_ok = fn();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m_times.push_back({name, seconds, m_ok});
        if (m_ok) m_done.push_back(name);
        if (m_ok) print_line(progress_bar().done());
        std::printf(m_ok ? "Stage done: %s (%.2f s)\n" : "Stage failed: %s (after %.2f s)\n", name, seconds);
        std::fflush(stdout);
        return m_ok;
    }
    bool ok() const { return m_ok; }
    bool done(const char* name) const { return std::find(m_done.begin(), m_done.end(), name) != m_done.end(); }
    const std::vector<STAGE_TIME>& times() const { return m_times; }

private:
    bool m_ok = true;
    std::vector<STAGE_TIME> m_times;
    std::vector<std::string> m_done;
};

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

// The fit report: the fitter's report, the timing analyser's panels, the
// summary, the worst paths of clocks that fail timing and the outcome.
std::string report_text(const std::string& revision, const FIT_SUMMARY& summary, const std::string& outcome)
{
    std::string text;
    if (RDB_REPORT* fitter = RDB_REPORT::get_report(revision, RDB_REPORT_TYPE())) text += HOST::rdb_render_report(*fitter);
    for (int snapshot : {0, static_cast<int>(RDB_SNAPSHOT_NONE)})
        if (RDB_REPORT* sta = RDB_REPORT::find_report(revision, RDB_REPORT_TYPE(RDB_REPORT_LABEL_TIMING_ANALYZER, snapshot)))
            text += "\n" + HOST::rdb_render_report(*sta);
    text += "\n" + summary.text;
    if (!summary.paths.empty()) text += "\n" + summary.paths;
    text += "\n" + outcome + "\n";
    return text;
}

// Atoms the design placed where they cannot stand are placed anew by the
// host placer; the user hears which.
void check_design_locations(const DEV_DEVICE& device)
{
    const HOST::DESIGN_DATA* d = HOST::current_design();
    const DYGR_DIE_INFO* die = device.get_die_info();
    if (!d || !d->netlist || !die || !die->get_place_info()) return;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    std::vector<std::pair<std::string, std::string>> refused;
    for (const CDB_ATOM_NODE* a : d->netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_placed()) continue;
        const LBLK_SITE_CLASS c = LBLK_LAB::site_class(a);
        if (c == LBLK_SITE_CLASS::NONE) continue;
        const uint32_t gid = a->get_location_index();
        const DYGR_PLACE_BLOCK* site = dev_is_placement_gid(gid) ? place.get_place_block(gid) : nullptr;
        std::string name = a->get_string_hpath();
        if (name.empty()) name = "atom " + std::to_string(a->get_id());
        if (!site)
            refused.emplace_back(name, "location " + std::to_string(gid) + " is no site of the part");
        else if (!LBLK_LAB::accepts(c, *site))
            refused.emplace_back(name, std::string("site ") + site->get_name() + " holds no " + LBLK_LAB::class_name(c));
    }
    const size_t listed = 10;
    for (size_t k = 0; k < refused.size() && k < listed; ++k) {
        const size_t more = k + 1 == listed ? refused.size() - listed : 0;
        msg_post(MSG_HOST::W::PLACED_LOCATION_REFUSED(
                     refused[k].first, refused[k].second,
                     more ? "; " + std::to_string(more) + " more atoms placed where they cannot stand not listed" : ""),
                 nullptr);
    }
}

// Writes the results of a finished fit. The fitted design goes first, aside
// and renamed over the old one; then the report, which says how the fit
// ended. A fit that failed, or whose report cannot be written, leaves no
// fitted design (neither a new one nor one of an earlier run).
bool write_results(bool fitted, const FIT_OUTPUTS& out, const std::string& revision, const FIT_SUMMARY& summary)
{
    std::string error;
    bool ok = fitted;
    std::string outcome = fitted ? "Fit succeeded" : "Fit failed";
    if (fitted && !HOST::yhd_save_fitted_design(out.fitted, error)) {
        msg_post(MSG_HOST::E::OUTPUT_NOT_WRITTEN("fitted design", error), nullptr);
        ok = false;
        outcome = "Fit failed: the fitted design could not be written";
    }
    if (!HOST::write_file_aside(out.report, report_text(revision, summary, outcome), error)) {
        msg_post(MSG_HOST::E::OUTPUT_NOT_WRITTEN("fit report", error), nullptr);
        ok = false;
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(out.fitted, ec);
    }
    return ok;
}

} // namespace

int run_fit(const OPTIONS& o)
{
    std::string error;
    DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
    if (!o.part.empty()) {
        part = dstr_get_dev_part_enum_by_string(o.part.c_str());
        if (!dstr_is_valid_dev_part_enum(part)) {
            if (HOST::dev_is_test_device_name(o.part.c_str()))
                std::fprintf(stderr,
                             "orvane_fit: '%s' names a test device, which exists only in the test process that registers it "
                             "(see --list-parts)\n",
                             o.part.c_str());
            else
                std::fprintf(stderr, "orvane_fit: unknown part '%s' (see --list-parts)\n", o.part.c_str());
            return 2;
        }
    }
    if (!HOST::load_design(o.design, error)) {
        std::fprintf(stderr, "orvane_fit: %s\n", error.c_str());
        return 2;
    }
    auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "orvane_fit: %s\n", why.c_str());
        HOST::clear_current_design();
        return 2;
    };
    // Post-fit tap assignments need the ECO tap flow, which this build
    // does not have: refuse them before anything is fitted.
    for (const HOST::DESIGN_ASSIGNMENT& a : HOST::current_design()->assignments)
        if (strcasecmp(a.name.c_str(), "VSR_FILE") == 0 && !a.value.empty())
            return refuse(o.design + ": post-fit tap assignments (VSR_FILE) are not supported by this build");
    if (!assign_device_family(part, &error)) return refuse(error);
    if (!check_design(o.design, &error)) return refuse(error);
    // Every output must be possible before minutes go into the fit.
    const FIT_OUTPUTS outputs = fit_outputs(o.design, o.out_dir, o.journal);
    if (!prepare_outputs(outputs, &error)) return refuse(error);
    FLOW flow;
    std::string missing;
    if (!flow.resolve(&missing)) return refuse("the flow library lacks " + missing);
    if (!DMGR_UTILITY::create_device(part)) return refuse(std::string("cannot create the device of part ") + dstr_get_user_string(part));
    if (const DEV_DEVICE* device = DMGR_UTILITY::get_current_device()) check_design_locations(*device);

    std::printf("Fitting %s on %s\n", o.design.c_str(), dstr_get_user_string(part));
    HOST::set_fitter_status_listener(print_fitter_progress);
    HOST::set_engine_progress_listener(print_engine_progress);

    CMP_FACADE cmp(part);
    STAGES stages;
    stages.run("start-up", [&] { return flow.initialize(&cmp); });
    // A compile keeps its netlist-reuse state for the whole fit; the
    // environment the flow created lives until shutdown.
    FITCC_INCREMENTAL_UTILITY reuse;
    const FITCC_ENV* env = FITCC_ENV::s_env;
    if (env) HOST::install_netlist_reuse_utility(env, &reuse);
    // Retiming runs on devices with pipeline-register sites in the routing:
    // the device says so, as it does to the flow library.
    const bool tepi = CUT_DEV_TEPI_UTIL::is_tepi_device(&cmp, 0);
    stages.run("design processing without a device", flow.without_device);
    stages.run("constraints", [&] { return flow.load_constraints(true); });
    // The host's RAM enable conversion, with the gates of the utility the
    // flow installed at start-up, where the family's RAMs need it.
    FSAC_RAM_ENABLE_CONVERSION_UTIL* ram_enable = FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility();
    if (stages.ok() && ram_enable && ram_enable->do_any_block_rams_need_netlist_updates(FITCC_ENV::s_env))
        stages.run("RAM enable conversion",
                   [&] { return ram_enable->perform_ram_enable_conversion(FITCC_ENV::s_env, nullptr); });
    stages.run("post-plan operations", [&] { return flow.post_plan(false); });
    SNAPSHOTS snapshots(flow, has_preserved_partition());
    if (has_preserved_partition()) stages.run("partition preservation", [&] { return snapshots.start_preservation(); });
    stages.run("placement", [&] { return snapshots.set("planned") && flow.place(); });
    stages.run("routing", [&] { return snapshots.set("placed") && flow.route(); });
    stages.run("route-stage operations", [&] { return snapshots.set("routed") && flow.route_stage_ops(false); });
    if (tepi) stages.run("retiming", flow.retime);
    stages.run("finalize", [&] { return snapshots.set("retimed") && flow.finalize(); });
    stages.run("checks and report", [&] {
        if (!snapshots.set_final()) return false;
        flow.check_and_report(true, true);
        return check_fit();
    });
    const bool ok = stages.ok();
    HOST::set_engine_progress_listener(nullptr);
    FIT_REACHED reached;
    reached.placed = stages.done("placement");
    reached.routed = stages.done("routing");
    reached.fitted = ok;
    const FIT_SUMMARY summary = env ? fit_summary(part, stages.times(), reached) : FIT_SUMMARY();
    std::fputs(summary.text.c_str(), stdout);
    if (env) HOST::install_netlist_reuse_utility(env, nullptr);
    progress_bar().start_stage("shutdown");
    snapshots.shutdown();
    flow.shutdown();
    HOST::set_fitter_status_listener(nullptr);

    const bool written = write_results(ok, outputs, cmp.get_revision_name(), summary);
    HOST::clear_current_design();
    // A fit whose results could not be written has not succeeded.
    std::printf("%s\n", ok && written ? "Fit succeeded" : "Fit failed");
    return ok && written ? 0 : 1;
}

} // namespace APP
