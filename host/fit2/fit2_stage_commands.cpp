// The project that scripts work on and the three stage commands:
// create_fitter_netlist, commit_fitter_netlist and delete_fitter_netlist
// (host/fit2/fit2_host.h tells what each does).
//
// A loaded stage is the host's current design (read from the project's
// design or a committed snapshot) with a fitter environment of its own on
// the project's device. The stage commands own that environment; they
// never touch one that another fitter run made.
#include "fit2/fit2_host.h"
#include "fit2/fit2_internal.h"

#include "cdb/cdb_design_file.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "ktcl/ktcl_host.h"
#include "msg_internal_error.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

using HOST::FIT2_DETAIL::STAGE_INFO;

// Keeps one open project and at most one loaded stage, and binds the Tcl commands that load,
// commit, drop and report on that stage. Opening a project settles its design, output folder and
// committed snapshots; create then picks a starting design and builds a fitter environment on it,
// and commit writes the result and records the snapshot for later stages. The commands share
// state(), and compare its stage_env with FITCC_ENV::s_env to tell their own environment from
// another's. A stage must be dropped before its project is replaced, because its environment uses
// the project's cmp.
struct PROJECT {
    bool open = false;
    bool is_folder = false;
    std::string design;        // the design a stage starts from without a snapshot
    std::string fitted_design; // where commits write the fitted design
    DEV_PART_ENUM part = DEV_PART_GENERIC;
    std::unique_ptr<CMP_FACADE> cmp;
    // Snapshots a stage may start from without naming one: for a folder,
    // those committed into it before; for a design file, only this run's.
    std::set<std::string> committed;
};

struct STATE {
    PROJECT project;
    // Null when no stage is loaded. The pointer may go stale if someone else deletes the
    // environment, so compare it with FITCC_ENV::s_env before using it.
    FITCC_ENV* stage_env = nullptr; // the environment of the loaded stage
};

// Never destroyed: an interpreter deleted at exit may still drop a stage.
STATE& state()
{
    static STATE* s = new STATE;
    return *s;
}

void journal_words(const char* name, int objc, Tcl_Obj* const objv[])
{
    std::string line = std::string(name) + "(";
    // Starts at 1 because objv[0] is the command word itself, which the journal takes from name
    // instead.
    for (int i = 1; i < objc; ++i) line += (i > 1 ? ", " : "") + std::string(Tcl_GetString(objv[i]));
    HOST::journal_line(line + ")");
}

int fail(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    // Tcl_SetErrorCode takes a variable argument list, so the terminator is cast to a real char
    // pointer; a bare null constant might not be passed with pointer width.
    Tcl_SetErrorCode(interp, "FIT2", "STAGE", static_cast<char*>(nullptr));
    return TCL_ERROR;
}

bool is_stage_snapshot(const std::string& name)
{
    for (const STAGE_INFO& s : HOST::FIT2_DETAIL::stages())
        if (name == s.snapshot) return true;
    return false;
}

bool snapshot_on_disk(const std::string& name)
{
    std::error_code ec;
    // The error_code overload does not throw: a missing folder or an unreadable path simply counts
    // as no snapshot.
    return fs::is_regular_file(HOST::yhd_snapshot_folder(name) + "/database.json", ec);
}

// Drops the loaded stage: its environment, the design it read and the
// design database built on it. The stage environment's stage becomes none.
void drop_stage()
{
    STATE& s = state();
    if (!s.stage_env) return;
    // Deleting is right only while s_env still names this environment; otherwise the pointer would
    // be freed twice.
    if (FITCC_ENV::s_env == s.stage_env) {
        delete s.stage_env;
    }
    // Another owner deleted it already when s_env no longer names it.
    s.stage_env = nullptr;
    HOST::yhd_reset();
    HOST::clear_current_design();
    // The environment is null once the interpreter is gone, and then there is no current stage to
    // reset.
    if (FIT2_ENV* env = HOST::FIT2_DETAIL::env()) env->m_stage = FIT2_ENV::STAGE_NONE;
}

// The snapshot a stage starts from when none is named: the latest one an
// earlier stage committed, or none (the project's design).
std::string implicit_snapshot(FIT2_ENV::STAGE stage)
{
    const PROJECT& p = state().project;
    std::string found;
    // The last match wins. For route with planned and placed committed, found becomes planned,
    // then placed, and the loop stops at route. For place the loop stops before its own entry, so
    // an earlier placed commit is not picked up.
    for (const STAGE_INFO& s : HOST::FIT2_DETAIL::stages()) {
        if (s.stage >= stage) break;
        // Both tests are needed: the set says the snapshot belongs to this project, and the disk
        // test skips one whose folder has since been removed, falling back to an earlier stage.
        if (p.committed.count(s.snapshot) && snapshot_on_disk(s.snapshot)) found = s.snapshot;
    }
    return found;
}

struct CREATE_REQUEST {
    const STAGE_INFO* stage = nullptr;
    std::string snapshot;
    bool snapshot_given = false;
    bool eco_internal_flow = false;
};

// Reads the words; "" on success, else the error sentence.
std::string parse_create(int objc, Tcl_Obj* const objv[], CREATE_REQUEST& r)
{
    const std::string cmd = "create_fitter_netlist: ";
    bool stage_given = false;
    for (int i = 1; i < objc; ++i) {
        const std::string w = Tcl_GetString(objv[i]);
        if (w == "-stage" || w == "-snapshot") {
            // Binds to the flag of whichever option was read, so the checks for a repeat and for a
            // missing value serve both.
            bool& given = w == "-stage" ? stage_given : r.snapshot_given;
            if (given) return cmd + w + " is given twice";
            if (i + 1 >= objc) return cmd + w + " needs a value";
            given = true;
            // The next word is taken as the value whatever it looks like: "-stage -snapshot" fails
            // with unknown stage "-snapshot".
            const std::string v = Tcl_GetString(objv[++i]);
            if (w == "-snapshot") {
                r.snapshot = v;
                continue;
            }
            r.stage = HOST::FIT2_DETAIL::find_stage(v);
            if (!r.stage) return cmd + "unknown stage \"" + v + "\"; the stages are " + HOST::FIT2_DETAIL::stage_words();
        } else if (w == "-eco_internal_flow") {
            r.eco_internal_flow = true;
        } else {
            return cmd + "unknown option \"" + w + "\"; the options are -stage, -snapshot and -eco_internal_flow";
        }
    }
    if (!stage_given) return cmd + "-stage is required";
    // Checked after the loop, so the options may come in any order. An empty name is refused too,
    // since no stage has an empty snapshot; later code can therefore read an empty snapshot as
    // "start from the project's design".
    if (r.snapshot_given && !is_stage_snapshot(r.snapshot)) {
        std::string names;
        std::set<std::string> seen;
        for (const STAGE_INFO& s : HOST::FIT2_DETAIL::stages())
            if (seen.insert(s.snapshot).second) names += (names.empty() ? "" : ", ") + std::string(s.snapshot);
        return cmd + "unknown snapshot \"" + r.snapshot + "\"; the snapshots are " + names;
    }
    return "";
}

int create_fitter_netlist_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    journal_words("create_fitter_netlist", objc, objv);
    const std::string cmd = "create_fitter_netlist: ";
    CREATE_REQUEST r;
    const std::string bad = parse_create(objc, objv, r);
    if (!bad.empty()) return fail(interp, bad);
    STATE& s = state();
    if (!s.project.open)
        return fail(interp, cmd + "no project is open (run the script with orvane_fit --tcl SCRIPT --project "
                                  "DESIGN.json, or an earlier fit's output folder)");
    FIT2_ENV* env = HOST::FIT2_DETAIL::env();
    if (!env) return fail(interp, cmd + "there is no stage environment without the host's interpreter");
    // With no stage loaded, stage_env is null, so whatever environment exists belongs to someone
    // else and blocks the command.
    if (FITCC_ENV::s_env && FITCC_ENV::s_env != s.stage_env)
        return fail(interp, cmd + "another fitter run holds the fitter environment; no stage can be loaded beside it");
    if (!HOST::verdict("create_fitter_netlist", true))
        return fail(interp, cmd + "stage " + r.stage->word + " could not be loaded");

    // Where the stage starts from, checked before the loaded stage goes.
    const std::string snapshot = r.snapshot_given ? r.snapshot : implicit_snapshot(r.stage->stage);
    std::string design_file = s.project.design;
    if (!snapshot.empty()) {
        // Can fail only for a named snapshot in practice, since implicit_snapshot has already
        // looked on disk. A named one need not be in the committed set, so a design-file project
        // can start from a snapshot left in its output folder by an earlier run.
        if (!snapshot_on_disk(snapshot))
            return fail(interp, cmd + "the project has no committed snapshot \"" + snapshot + "\" (" +
                                    HOST::yhd_snapshot_folder(snapshot) + ")");
        design_file = HOST::yhd_snapshot_folder(snapshot) + "/design.json";
    }
    std::string error;
    {
        // A trial read into a throwaway object: a broken file is reported while the previous stage
        // is still loaded.
        HOST::DESIGN_DATA scratch;
        if (!HOST::read_design_file(design_file, scratch, error)) return fail(interp, cmd + error);
    }

    // The point of no return: a failure below this line leaves no stage loaded, not the previous
    // one.
    drop_stage();
    bool loaded = snapshot.empty() ? HOST::load_design(design_file, error) : HOST::yhd_load_snapshot(snapshot, error);
    if (!loaded) return fail(interp, cmd + error);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // A current device of the right part is kept; a new one is made only when there is none or its
    // part differs.
    if ((!device || device->get_basic_info()->get_part_enum() != s.project.part) &&
        !DMGR_UTILITY::create_device(s.project.part)) {
        HOST::clear_current_design();
        return fail(interp, cmd + "the device of part " + dstr_get_user_string(s.project.part) + " cannot be made");
    }
    // The design database names the snapshot the stage works towards (a
    // named snapshot keeps its own name).
    if (snapshot.empty() || !r.snapshot_given) {
        // For example, route started implicitly from placed is set to work towards routed, while
        // route with -snapshot placed stays on placed.
        YHD_SNAPSHOT_ENUM target;
        target.set_from_str(r.stage->snapshot);
        YHD_DATABASE_UTILS().set_current_snapshot(target, false, false);
    }
    // The environment gets a raw pointer to the project's cmp, which therefore has to outlive it.
    s.stage_env = new FITCC_ENV(s.project.cmp.get(), 0, fsac_device_factory_fn);
    env->m_stage = r.stage->stage;
    // Only a named snapshot is recorded as the origin; one chosen implicitly is stored as an empty
    // string.
    FIT2_ENV_ACCESS::set_origin(*env, r.snapshot_given ? snapshot : std::string(), r.eco_internal_flow);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int commit_fitter_netlist_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    journal_words("commit_fitter_netlist", objc, objv);
    const std::string cmd = "commit_fitter_netlist: ";
    bool yhd = false;
    for (int i = 1; i < objc; ++i) {
        const std::string w = Tcl_GetString(objv[i]);
        if (w != "-yhd") return fail(interp, cmd + "unknown option \"" + w + "\"; the option is -yhd");
        yhd = true;
    }
    if (!yhd) return fail(interp, cmd + "the stand-in commits to the design database only: give -yhd");
    STATE& s = state();
    FIT2_ENV* env = HOST::FIT2_DETAIL::env();
    // STAGE_NONE is not in the stage table, so the lookup yields null and the check below reports
    // that no stage is loaded.
    const STAGE_INFO* stage = env ? HOST::FIT2_DETAIL::find_stage(env->m_stage) : nullptr;
    if (!stage || !s.stage_env || FITCC_ENV::s_env != s.stage_env || !HOST::yhd_design())
        return fail(interp, cmd + "no stage is loaded (create_fitter_netlist -stage STAGE)");
    if (!HOST::verdict("commit_fitter_netlist", true))
        return fail(interp, cmd + "stage " + stage->word + " could not be committed");

    YHD_SNAPSHOT_ENUM target;
    target.set_from_str(stage->snapshot);
    YHD_DATABASE_UTILS db;
    // The snapshot name is set before the commit, and the commit is skipped if that fails; either
    // failure is reported through the database's last error.
    if (!db.set_current_snapshot(target, false, false) || !db.commit_design(false))
        return fail(interp, cmd + HOST::yhd_last_error());
    std::string error;
    if (!HOST::yhd_save_fitted_design(s.project.fitted_design, error)) return fail(interp, cmd + error);
    // Recorded only after both the snapshot and the fitted design are written, so a commit that
    // fails halfway does not add a new implicit starting point. Committing post_place after place
    // inserts placed again, which changes nothing.
    s.project.committed.insert(stage->snapshot);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int delete_fitter_netlist_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    journal_words("delete_fitter_netlist", objc, objv);
    // Refused before anything is dropped, so a mistyped command does not cost the loaded stage.
    if (objc > 1)
        return fail(interp, std::string("delete_fitter_netlist: unknown option \"") + Tcl_GetString(objv[1]) +
                                "\"; the command takes none");
    drop_stage();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Writes the fitter report of the loaded stage's revision as text beside
// the fitted design (<output folder>/DESIGN.fit.rpt).
int write_fitter_report_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    journal_words("write_fitter_report", objc, objv);
    const std::string cmd = "write_fitter_report: ";
    if (objc > 1)
        return fail(interp, cmd + "unknown option \"" + Tcl_GetString(objv[1]) + "\"; the command takes none");
    STATE& s = state();
    if (!s.stage_env || FITCC_ENV::s_env != s.stage_env || !s.stage_env->get_cmp())
        return fail(interp, cmd + "no stage is loaded (create_fitter_netlist -stage STAGE)");
    RDB_REPORT* report = RDB_REPORT::get_report(s.stage_env->get_cmp()->get_revision_name(), RDB_REPORT_TYPE());
    fs::path path(s.project.fitted_design);
    // Replaces just the last extension: top.fit.json becomes top.fit.rpt.
    path.replace_extension(".rpt");
    std::string error;
    // The tests run left to right and stop at the first failure. Only the writer receives error,
    // so an empty text means an earlier test failed and the general sentence is used.
    if (!report || !HOST::verdict("write_fitter_report", true) ||
        !HOST::rdb_write_report_text(*report, path.string(), error))
        return fail(interp, cmd + (error.empty() ? std::string("the report cannot be written") : error));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The one fitted design of an output folder, or "" with the reason.
std::string fitted_design_of(const std::string& folder, std::string& error)
{
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code forms keep a folder that cannot be read from throwing; the loop ends on the
    // first error and ec is examined after it.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The suffix has 9 characters, and the size must exceed that, so a file named just
        // ".fit.json" does not count. For top.fit.json, 12 characters long, the comparison starts
        // at position 3.
        if (it->is_regular_file(ec) && name.size() > 9 && name.compare(name.size() - 9, 9, ".fit.json") == 0)
            found.push_back(it->path().string());
    }
    if (ec) {
        error = folder + ": cannot be read (" + ec.message() + ")";
        return "";
    }
    // Directory order is unspecified; sorting makes the message about several designs list them in
    // a stable order.
    std::sort(found.begin(), found.end());
    if (found.size() == 1) return found[0];
    error = folder + ": an output folder holds one fitted design (DESIGN.fit.json); ";
    if (found.empty()) {
        error += "it has none";
    } else {
        error += "it has several:";
        for (const std::string& f : found) error += " " + fs::path(f).filename().string();
    }
    return "";
}

} // namespace

namespace HOST {

bool fit2_open_project(const std::string& path, DEV_PART_ENUM part, std::string& error)
{
    // Closing comes first, so each failure return below leaves no project open. The new one is
    // built in a local and moved into the state only when complete.
    fit2_close_project();
    if (!dstr_is_valid_dev_part_enum(part)) {
        error = "the project's part is not a part";
        return false;
    }
    PROJECT p;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        p.is_folder = true;
        p.design = fitted_design_of(path, error);
        if (p.design.empty()) return false;
        p.fitted_design = p.design;
    } else {
        p.design = path;
        // Only the file's stem is kept: designs/top.json commits to top.fit.json in the output
        // folder.
        p.fitted_design = (fs::path(gen_get_project_output_directory()) / fs::path(path).stem()).string() + ".fit.json";
    }
    // A design that does not load is refused now, not at the first stage.
    {
        DESIGN_DATA scratch;
        if (!read_design_file(p.design, scratch, error)) return false;
    }
    if (p.is_folder) {
        // Snapshots live under the output folder, so it is set before the loop looks for them.
        gen_set_project_output_directory(path);
        for (const STAGE_INFO& s : FIT2_DETAIL::stages())
            if (snapshot_on_disk(s.snapshot)) p.committed.insert(s.snapshot);
    } else {
        fs::create_directories(gen_get_project_output_directory(), ec);
        // This test decides, not the result of create_directories, so a folder that already exists
        // passes.
        if (!fs::is_directory(gen_get_project_output_directory(), ec)) {
            error = gen_get_project_output_directory() + ": the output folder cannot be made";
            return false;
        }
    }
    p.part = part;
    p.cmp.reset(new CMP_FACADE(part));
    p.open = true;
    state().project = std::move(p);
    return true;
}

void fit2_close_project()
{
    // Must precede the reset: assigning a new PROJECT destroys the cmp that a loaded stage's
    // environment still points to.
    drop_stage();
    state().project = PROJECT();
}

bool fit2_project_is_open() { return state().project.open; }
std::string fit2_project_design() { return state().project.design; }
std::string fit2_project_output_folder()
{
    // The output directory is a global setting that can hold a value without a project, hence the
    // check on open.
    return state().project.open ? gen_get_project_output_directory() : std::string();
}

std::vector<std::string> fit2_committed_snapshots()
{
    std::vector<std::string> out;
    // Walks the stage table because the set is sorted by name, not by stage; the find keeps placed
    // and final from appearing twice.
    for (const STAGE_INFO& s : FIT2_DETAIL::stages())
        if (state().project.committed.count(s.snapshot) &&
            std::find(out.begin(), out.end(), s.snapshot) == out.end())
            out.push_back(s.snapshot);
    return out;
}

void fit2_add_stage_commands()
{
    ktcl_add_host_command("create_fitter_netlist", &create_fitter_netlist_cmd);
    ktcl_add_host_command("commit_fitter_netlist", &commit_fitter_netlist_cmd);
    ktcl_add_host_command("delete_fitter_netlist", &delete_fitter_netlist_cmd);
    ktcl_add_host_command("write_fitter_report", &write_fitter_report_cmd);
}

void fit2_interpreter_deleted()
{
    // The stage goes before the environment that records it. The project stays open, so it is
    // still there for a later interpreter.
    drop_stage();
    FIT2_DETAIL::forget_env();
}

} // namespace HOST
