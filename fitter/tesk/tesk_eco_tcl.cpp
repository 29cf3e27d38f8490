// The Tcl handlers of ::orvane::eco (the user-level ECO commands) and of
// ::orvane::eco_advanced (the `eco` command, the one entry of ECO mode).
//
// Every handler parses its words first. `eco` runs the ECO-mode words itself
// (load, check, commit and unload a design, the ECO report file, settings,
// debug dumps, the tap and recompile flows) and hands every other word to
// the dispatcher once a design is loaded. The user commands of
// ::orvane::eco still answer "<command>: not available in this build".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#include "a2c_interface.h"
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_atom_dumper.h"
#include "cut_legality_check.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fio_path.h"
#include "fitcc_design.h"
#include "fitcc_design_hash_utility.h"
#include "fitcc_env.h"
#include "fitcc_post_fit_checks.h"
#include "fitcc_yhd_pr_utility.h"
#include "frpt_report.h"
#include "fsac_netlist_check_op.h"
#include "gen_profile_bins.h"
#include "gen_sys.h"
#include "fitcc_vell_recompile.h"
#include "h/tesk_eco_basic.h"
#include "h/tesk_eco_reports.h"
#include "h/tesk_eco_tcl.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vcm_connect.h"
#include "h/tesk_eco_vistrel.h"
#include "h/tesk_msgs.h"
#include "h/tesk_tcl_frame.h"
#include "ktcl.h"
#include "mem_manager.h"
#include "morwen_incremental_router_sys.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "place_db.h"
#include "rdb_report_sys.h"
#include "tdb_manager.h"
#include "tdc_accessories.h"
#include "tdc_incr.h"
#include "tdb_netlist_sys.h"
#include "tdb_timing_model.h"
#include "u2b2_port_map.h"
#include "u2b2_port_map_interface.h"
#include "u2b2_check_op.h"
#include "yhd_design_sys.h"
#include "ydb_state_sys.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The forwarding commands build their command object through the manager
// and run the host parser themselves (the two steps of a parse entry).
int parse_forwarded(TESK_AUTO_SLOT slot, const KTCL_CMD_DEFINITION& definition, KTCL_ARGS* args, bool* stop,
                    int objc, Tcl_Obj* const objv[])
{
    KTCL_CMD* cmd = TESK_AUTO_MANAGER::get_instance().register_command(slot, &definition);
    return args->process_tcl_command_arguments(cmd, stop, objc, objv);
}

// The definition argument is pasted into `tesk_auto_<definition>_cmd_def`, so it must be spelled
// exactly as in the command table: eco_adjust_pll gives tesk_auto_eco_adjust_pll_cmd_def. A parse
// that sets stop ends the handler with the parser's own status, even TCL_OK; only a parse that ran
// through reaches the "not available" answer.
#define TESK_FORWARDING_HANDLER(handler, definition, slot)                                         \
    int handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])                   \
    {                                                                                              \
        KTCL_ARGS args;                                                                            \
        bool stop = false;                                                                         \
        const int status = parse_forwarded(slot, tesk_auto_##definition##_cmd_def, &args, &stop, objc, objv); \
        if (status != TCL_OK || stop) return status;                                               \
        return tesk_not_available(interp, tesk_auto_##definition##_cmd_def);                       \
    }

// A design is initialised for ECO while this marker lives (design
// initialisation creates it, unload deletes it).
struct ECO_MARKER {};
// The marker has no content; only its presence counts. It says that ECO mode was initialised, not
// that the fitter environment still exists, so design_loaded() tests both. Use the raw pointer
// only to ask whether ECO mode was entered or left, as process_script does.
std::unique_ptr<ECO_MARKER> l_eco;
// An ECO script is running: failed dispatched words stop it.
bool l_script_mode = false;
// The error-suppression setting of the last script run.
bool l_eco_suppress_errors = false;
// The last vell_recompile_fitter_flow loaded the design itself.
bool tried_eco_recompile_flow = false;

constexpr const char* k_tag = "TESK";

// Both halves are needed. A Tcl command can take the environment away while the marker stays, and
// unload_design() drops the marker while its own lines leave the environment in place. In either
// case the ECO words must count the design as not loaded.
bool design_loaded() { return l_eco != nullptr && FITCC_ENV::s_env != nullptr; }

bool check_loaded()
{
    // This is the logging form of design_loaded(). It sets no Tcl result, so the caller chooses
    // between a bare TCL_ERROR and an integer from verdict().
    if (design_loaded()) return true;
    msg_vdebug_impl(MSG_D_LEVEL_2, "check_design_loaded: 0");
    return false;
}

void set_int_result(Tcl_Interp* interp, int value) { Tcl_SetObjResult(interp, Tcl_NewIntObj(value)); }

int verdict(Tcl_Interp* interp, bool ok)
{
    // The answer goes out twice: as the integer result and as the status. A false verdict is
    // therefore a Tcl error whose message is "0", which stops a script unless it catches the
    // error. Flows that must report a failure without stopping the caller use set_int_result with
    // TCL_OK instead.
    set_int_result(interp, ok ? 1 : 0);
    return ok ? TCL_OK : TCL_ERROR;
}

// Evaluates every line, also after a failed one; the last line's status
// stands, and a good one leaves an empty result.
int eval_lines(Tcl_Interp* interp, const std::vector<std::string>& lines, int status)
{
    // An empty list gives back the status passed in and leaves the interpreter result alone, so a
    // caller may chain calls and pass its running status through them.
    for (const std::string& line : lines) status = ktcl_tcl_eval(interp, line.c_str(), false);
    if (!lines.empty() && status == TCL_OK) Tcl_ResetResult(interp);
    return status;
}

// ---- time-borrowing steps of the flow library --------------------------------------

using TBFF_FN = void (*)(FITCC_ENV*);

// The flow library's function of that name in the process, or null.
TBFF_FN find_tbff_function(const char* name)
{
    // The lookup goes through the symbols already loaded in the process, so this module has no
    // link dependency on the flow library. The name must be the exported symbol name, and the cast
    // takes it on trust that the function has the type void(FITCC_ENV*); the compiler cannot check
    // that.
    return reinterpret_cast<TBFF_FN>(dlsym(RTLD_DEFAULT, name));
}

// Runs the named steps in order, or none of them (with one warning) when
// one is missing from the process.
void run_tbff_steps(std::initializer_list<const char*> names, FITCC_ENV* env)
{
    // Two passes, because the steps belong together. With korva_revert_tbff present and
    // korva_optimize_tbff missing, a single pass would revert the registers and then stop halfway.
    // Looking up every name first means the design is either taken through the whole sequence or
    // not touched.
    std::vector<TBFF_FN> steps;
    for (const char* name : names) {
        TBFF_FN fn = find_tbff_function(name);
        if (fn == nullptr) {
            TESK_ECO_TRANSLATOR::post_message(
                "warning", "ECO: the time-borrowing register step was skipped: %s is not loaded", name);
            return;
        }
        steps.push_back(fn);
    }
    for (TBFF_FN fn : steps) fn(env);
}

// ---- netlist and placement checks ---------------------------------------------------

bool check_netlist()
{
    // The tests run from the general to the special and stop at the first group that fails: atom
    // legality, unplaced core nodes, the FSAC netlist check, then LUTRAM legality. The skip
    // setting, or a missing environment, counts as a pass, so callers that need a loaded design
    // must test for that themselves.
    if (cfg_is_on("tesk_eco_skip_check_netlist", false)) return true;
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (env == nullptr) return true;
    CMP_FACADE* cmp = env->get_cmp();
    INTERNAL_CHECK(cmp != nullptr, "cmp", k_tag);
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    INTERNAL_CHECK(netlist != nullptr, "atom_netlist", k_tag);
    // The stand-in keeps no detail-message limit in its namespaces: no limit.
    if (!cut_legality_check_atom_netlist(env->get_base_family_code(), 0, netlist, nullptr, false, false))
        return false;
    bool unplaced = false;
    // The loop goes on after the first unplaced node so that one run names all of them. Only
    // flip-flops and combinational cells are looked at; another kind of atom without a location
    // does not fail here.
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        if (!atom->is_ff() && !atom->is_lcell_comb()) continue;
        if (atom->get_location_index() != VCM::UNPLACED) continue;
        TESK_ECO_TRANSLATOR::post_error("ECO: Node %s is not placed.", atom->get_string_hpath().c_str());
        unplaced = true;
    }
    // Stops before the two operations below, so they run only on a netlist whose flip-flops and
    // combinational cells all have a location.
    if (unplaced) return false;
    if (!FSAC_NETLIST_CHECK_OP(env).netlist_is_ok()) return false;
    return FITCC_CHECK_LUTRAM_LEGALITY_OP(env).check();
}

std::string short_path(const CDB_ATOM_NODE* atom)
{
    // An atom without an instance name gives an empty string, so callers can put the result
    // straight into a message without a null test.
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

bool check_placement()
{
    GEN_PROFILE_BIN_SCOPE bin(k_tag, "check_placement", "ECO");
    if (cfg_is_on("tesk_eco_skip_check_placement", false)) return true;
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    // Nothing is loaded: no logic element to test.
    if (design == nullptr) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "check_placement: no design");
        return true;
    }
    CDB_CHIP_DB_ENTRY* entry = design->get_state().get_chip_db_entry();
    // A missing entry is folded into a null netlist, so the one check below covers both. A design
    // that is open but has no netlist is a broken invariant here, unlike having no design at all,
    // which passed above.
    CDB_ATOM_NETLIST* netlist = entry ? entry->get_atom_netlist() : nullptr;
    INTERNAL_CHECK(netlist != nullptr, "netlist", k_tag);
    PLACE_DB* place_db = PLACE_DB::get();
    INTERNAL_CHECK(place_db != nullptr, "place_db", k_tag);
    // The change engine keeps a database it describes current; one of
    // another netlist (or none) is read from this one first.
    if (!place_db->describes(netlist)) place_db->update(false);
    // Only these families have the half-element legality engine.
    FITCC_ENV* env = FITCC_ENV::s_env;
    // Without an environment the family becomes 0, which is neither 28 nor 48, so the function
    // then passes without testing any element.
    const int family = env ? env->get_base_family_code() : 0;
    if (family != 28 && family != 48) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "check_placement: no logic-element test on family %d", family);
        return true;
    }

    // Holds location indexes, not atoms, so that each element is tested once, from the first of
    // its atoms the walk meets. If an element has atoms at locations 100 and 101, meeting the
    // first records both, and the atom at 101 is skipped later. Without this an illegal element
    // would be reported once for each of its atoms.
    std::unordered_set<uint32_t> visited;
    visited.reserve(61);
    uint32_t tested = 0, illegal = 0;
    std::unique_ptr<MSG_POST> failure;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const uint32_t gid = atom->get_location_index();
        // Unplaced atoms are passed over, not failed: they have no element to test, and
        // check_netlist() is the one that reports unplaced flip-flops and combinational cells.
        // Registers marked by is_tepi_marked_reg and LUTRAM atoms start no test of their own.
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom) || atom->is_lutram() || gid == VCM::UNPLACED ||
            visited.count(gid) != 0)
            continue;
        std::vector<CDB_ATOM_NODE*> ale = place_db->get_ale_atoms_of(gid);
        for (CDB_ATOM_NODE* a : ale) visited.insert(a->get_location_index());
        // The starting location is recorded as well, so it is not tested again even if the list
        // from the placement database leaves this atom out.
        visited.insert(gid);
        ++tested;
        if (TESK_ECO_VCM::check_ale(ale)) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, "FAILED due to an illegal ALE!");
        // One message is made at the first illegal element, and the atoms of every illegal element
        // are added beneath it. The user gets a single error with all nodes under it, and failure
        // stays null when nothing is wrong.
        if (!failure) failure.reset(MSG_TESK::E::CHECK_PLACEMENT_FOUND_ILLEGAL_ALE());
        for (CDB_ATOM_NODE* a : ale) {
            const std::string path = short_path(a);
            msg_vdebug_impl(MSG_D_LEVEL_2, "ATOM %d: %s", static_cast<int>(a->get_id()), path.c_str());
            failure->add_sub_message(MSG_TESK::I::ILLEGAL_ALE_NODE(path));
        }
        ++illegal;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Found %u illegal ALEs after checking %u ales", illegal, tested);
    // release() hands the message over to msg_post; the unique_ptr must not delete it after this.
    if (failure) msg_post(failure.release(), nullptr);
    return illegal == 0;
}

// ---- design load, commit and unload -----------------------------------------------

void init_design()
{
    // The old marker goes first, so a call without an environment leaves ECO mode off and does not
    // keep a stale marker. The new marker stays in a local until the translator is set up, and
    // design_loaded() cannot turn true on a half-finished initialisation.
    l_eco.reset();
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (env == nullptr) return;
    std::unique_ptr<ECO_MARKER> marker(new ECO_MARKER);
    CMP_FACADE* cmp = env->get_cmp();
    INTERNAL_CHECK(cmp != nullptr, "cmp", k_tag);
    const DEV_PART_ENUM minidev = dstr_get_dev_part_enum_by_string("KD_MINIDEV_45_PART1");
    // A lookup that yields DEV_PART_GENERIC is no match for the special part. Without the first
    // test, a compiler facade that itself reports the generic part would be taken for the small
    // device and have its delay manager switched off.
    if (minidev != DEV_PART_GENERIC && cmp->get_part() == minidev) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Detected MINIDEV device - disabling MORWEN delay manager...");
        cfg_set_on("morwen_ir_use_dumb_delay_manager");
    }
    TESK_ECO_TRANSLATOR::init();
    l_eco = std::move(marker);
}

// The fitter stage a snapshot word of load_design starts from ("" for an
// unsupported word).
std::string stage_of_snapshot(const std::string& snapshot)
{
    // Only these four words, spelled exactly so, have a stage. An empty snapshot does not come
    // here from load_design(), which handles it first as the final snapshot of the finalize stage.
    static const char* const table[][2] = {
        {"retimed", "retime"}, {"routed", "route"}, {"placed", "place"}, {"planned", "plan"}};
    for (const auto& row : table)
        if (snapshot == row[0]) return row[1];
    return "";
}

void load_timing_netlist(FITCC_ENV* env)
{
    GEN_PROFILE_BIN_SCOPE bin(k_tag, "load_timing_from_disk");
    INTERNAL_CHECK(env != nullptr, "env", k_tag);
    const char* expand = "fitcc_tdc_util_expand_labs_for_retimer";
    // The default is true, so a setting nobody has touched counts as on and is turned on
    // explicitly afterwards. The expansion is off only while the timing utility is created; a user
    // who had it off finds it still off.
    const bool was_on = cfg_is_on(expand, true);
    cfg_set_off(expand);
    env->get_tdc_utility_or_create_if_necessary(2, 3, 5, false, false, true, true, nullptr, false, false);
    if (was_on) cfg_set_on(expand);
    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    // With no accessories or no current netlist there is nothing to enable, and the load goes on
    // without the all-corner step.
    if (TDB_NETLIST* current = accessories ? accessories->get_current_netlist() : nullptr)
        TDC_INCR::enable_timing_on_all_corners(current, env->get_cmp(), true);
}

void mark_imported_partitions_read_only()
{
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    if (design == nullptr) return;
    for (YHD_PARTITION& partition : design->partitions()) {
        YHD_STATE* state = partition.get_state(YHD_PARTITION::s_unspecified);
        if (state == nullptr) continue;
        YDB_STATE& ydb = state->get_ydb_state();
        std::string path;
        // The joined path is for the log only: the components a and b give "a/b". The decision
        // below rests on the imported flag alone.
        for (const std::string& c : ydb.get_path().components()) path += (path.empty() ? "" : "/") + c;
        const bool imported = ydb.get_imported();
        msg_vdebug_impl(MSG_D_LEVEL_2, "Partition \"%s\", imported=%d, path=%s", partition.get_name().c_str(),
                        imported ? 1 : 0, path.c_str());
        // Partitions that were not imported keep whatever read-only status they have; nothing is
        // reset to writable here.
        if (!imported) continue;
        msg_vdebug_impl(MSG_D_LEVEL_2, " -> set partition read_only: %s", partition.get_name().c_str());
        YHD_UTILS::set_read_only_status(ydb, true);
    }
}

int load_design(Tcl_Interp* interp, const std::string& snapshot)
{
    // The environment is built only when there is none. If one exists, the snapshot word is
    // ignored and ECO mode is simply set up on what is loaded. For a fresh load, "routed"
    // evaluates `create_fitter_netlist -stage route -snapshot routed -eco_internal_flow`.
    if (FITCC_ENV::s_env == nullptr) {
        frpt_create_split_fit_message_report("finalize");
        std::vector<std::string> lines;
        if (snapshot.empty()) {
            lines.push_back("create_fitter_netlist -stage finalize -snapshot final");
        } else {
            const std::string stage = stage_of_snapshot(snapshot);
            if (stage.empty())
                msg_vdebug_impl(MSG_D_LEVEL_2, "Unsupported snapshot %s", snapshot.c_str());
            else
                lines.push_back("create_fitter_netlist -stage " + stage + " -snapshot " + snapshot +
                                " -eco_internal_flow");
        }
        // The status is dropped on purpose of the flow: whether an environment came into being is
        // what counts, and check_loaded() below finds that out. An unsupported snapshot leaves the
        // list empty, no environment appears, and the word ends in TCL_ERROR.
        eval_lines(interp, lines, TCL_OK);
    }
    init_design();
    // Must follow init_design(), which creates the marker this test needs. The value is kept
    // because the old reports are adjusted before the function leaves, also after a failed load.
    const bool loaded = check_loaded();
    TESK_ECO_RPT::modify_old_reports();
    if (!loaded) return TCL_ERROR;

    FITCC_ENV* env = FITCC_ENV::s_env;
    // Timing is read from disk only when the process holds no timing netlist yet, so loading again
    // does not repeat the work.
    if (TDB_MANAGER::get().get_tdb_netlist() == nullptr && !cfg_is_on("vr_eco_skip_tdb_load_from_disk", false))
        load_timing_netlist(env);
    if (cfg_is_on("tesk_fixup_pr_read_only", true)) mark_imported_partitions_read_only();
    if (cfg_is_on("eco_clear_tbff_on_load", true)) run_tbff_steps({"korva_revert_tbff"}, env);
    INTERNAL_CHECK(env != nullptr, "env", k_tag);
    // The family only supplies the default: family 28 gets the full run unless the setting is off,
    // and another family gets it when the setting is on. The rebuild flag has to be set before
    // run_u2b2() is called.
    if (cfg_is_on("tesk_eco_load_design_km_full_u2b2", env->get_base_family_code() == 28)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: load design calling full U2B2 with routing, default for Selvane Crest.");
        env->m_full_rebuild_required = true;
        env->run_u2b2(nullptr);
    }
    return TCL_OK;
}

void unload_design()
{
    // A second unload does nothing. The marker is dropped first, then the state the change engine
    // and the connect commands keep about the edited design. The environment is not released here,
    // so a later load_design reuses it if it is still there.
    if (!l_eco) return;
    l_eco.reset();
    TESK_ECO_VCM::tear_down();
    TESK_ECO_CONNECT::forget_last_modified_iterm();
}

// Writes the ECO change folder of the fitter report as a report file of
// its own; nothing when the folder is missing or empty.
void write_report()
{
    // Needs the environment but not the marker, so the report can also be written outside ECO
    // mode. Without an environment or compiler facade it returns silently.
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (env == nullptr || env->get_cmp() == nullptr) return;
    const std::string revision = env->get_cmp()->get_revision_name();
    RDB_REPORT* report = RDB_REPORT::get_report(revision, RDB_REPORT_TYPE(8, 0));
    INTERNAL_CHECK(report != nullptr, "fit_report", k_tag);
    RDB_FOLDER_OBJECT* folder = rdb_get_folder_by_name(report->get_main_folder_r(), RDB_ECO_CHANGE_FOLDER_NAME, false);
    if (folder == nullptr || folder->size() == 0) return;
    char title[512];
    // For a revision called top the title reads "Fitter ECO Change Report for top". snprintf cuts
    // a longer text at 511 characters and still terminates it.
    std::snprintf(title, sizeof title, "%s %s Change Report for %s", "Fitter", "ECO", revision.c_str());
    RDB_REPORT_GEN gen(folder, title);
    gen.add_toc_entry(RDB_ECO_CHANGE_FOLDER_NAME);
    const char* ext_text = FIO_EXTENSION_TYPE_INFO::get_extension_string(122);
    char extension[512];
    // The extension is "fit.eco" followed directly by the text of the file type, which must bring
    // its own dot if it needs one. A null text leaves plain "fit.eco".
    std::snprintf(extension, sizeof extension, "%s.%s%s", "fit", "eco", ext_text ? ext_text : "");
    FIO_PATH path;
    path.cd(gen_get_project_output_directory()).base(revision).extension(extension, "");
    // A failed write is posted as an error but not returned, so commit_design() carries on with
    // the commit.
    if (!gen.write_report_files(path.fullpath(), false))
        TESK_ECO_TRANSLATOR::post_error("ECO: the ECO report file %s cannot be written", path.fullpath().c_str());
}

struct COMMIT_OPTIONS {
    // The one option that starts as true: a plain commit leaves the fitter reports out, and the
    // word include_fit_rpt asks for them. The other two words switch something off that a plain
    // commit does.
    bool skip_fit_rpts = true;
    bool skip_write = false;
    bool skip_tbff = false;
};

COMMIT_OPTIONS parse_commit_options(const std::string& text)
{
    // Splits at commas and compares whole words. "skip_write,skip_tbff" has its comma at position
    // 10, so the first word is characters 0 to 9 and the second starts at 11. Blanks are not
    // trimmed and unknown words are ignored without a message, so "skip_write, skip_tbff" sets
    // only skip_write.
    COMMIT_OPTIONS o;
    if (text.empty()) return o;
    size_t from = 0;
    // from may equal the size: after "skip_write," it is 11, substr gives an empty word that
    // matches nothing, and the missing comma ends the loop.
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        const std::string word = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (word == "include_fit_rpt") o.skip_fit_rpts = false;
        if (word == "skip_write") o.skip_write = true;
        if (word == "skip_tbff") o.skip_tbff = true;
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "eco_commit_design: skip_fit_rpts=%d", o.skip_fit_rpts ? 1 : 0);
    msg_vdebug_impl(MSG_D_LEVEL_2, "eco_commit_design: skip_write=%d", o.skip_write ? 1 : 0);
    msg_vdebug_impl(MSG_D_LEVEL_2, "eco_commit_design: skip_tbff=%d", o.skip_tbff ? 1 : 0);
    return o;
}

int current_snapshot()
{
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    // No design reads as snapshot 0, which is below the threshold of 8 in commit_design(), so the
    // modified-node test is then left out.
    return design ? YHD_DATABASE_UTILS(design).get_current_snapshot() : 0;
}

// Posts the unconnected and unplaced modified nodes; false when the
// commit (or a script) must stop for unplaced ones. Below snapshot 8 no
// node is exempt.
bool modified_nodes_may_commit(int snapshot)
{
    // Unconnected nodes are only posted; they do not influence the return value. Unplaced nodes
    // alone decide it.
    for (CDB_ATOM_NODE* atom : TESK_ECO_VCM::get_unconnected_atoms())
        TESK_ECO_TRANSLATOR::post_error(MSG_TESK::W::ECO_MODIFIED_NODE_UNCONNECTED(short_path(atom)));
    std::vector<CDB_ATOM_NODE*> unplaced = TESK_ECO_VCM::get_unplaced_atoms();
    // The exemption holds for snapshot 8 and no other. At 12 a marked register without a location
    // blocks the commit, and process_script() passes 0, so it blocks a batch script too.
    if (snapshot == 8)
        unplaced.erase(std::remove_if(unplaced.begin(), unplaced.end(),
                                      [](CDB_ATOM_NODE* a) { return CUT_ATOM_UTIL::is_tepi_marked_reg(a); }),
                       unplaced.end());
    if (unplaced.empty()) return true;
    TESK_ECO_TRANSLATOR::post_error(MSG_TESK::E::ECO_MODIFIED_NODES_UNPLACED());
    for (CDB_ATOM_NODE* atom : unplaced)
        TESK_ECO_TRANSLATOR::post_error(MSG_TESK::E::ECO_MODIFIED_NODE_UNPLACED(short_path(atom)));
    return false;
}

void post_fit_steps(FITCC_ENV* env, bool recompute_tbff)
{
    // Borrowing is undone before it is computed afresh, and both come before the checks and the
    // post-fit update, so these see the registers in their final state.
    if (recompute_tbff) run_tbff_steps({"korva_revert_tbff", "korva_optimize_tbff"}, env);
    U2B2_CHECK_OP check(DBCM_BUNDLE_SINGLETON::get_bundle());
    // The check does its work inside the condition. A failure here counts as a broken invariant,
    // not as a commit that is refused, since check_netlist() and check_placement() have already
    // passed.
    INTERNAL_CHECK(check.work(env->get_chip_db_entry()), "ok", k_tag);
    env->run_u2b2_postfit();
    // Asks only for an instance that already exists, so a design without partial reconfiguration
    // does not get one created here. The design hash is applied last, after boundaries, routing
    // and region information have been brought up to date.
    if (FITCC_YHD_PR_UTILITY* pr = FITCC_YHD_PR_UTILITY::get_existing_instance()) {
        pr->update_partition_boundaries_post_fit();
        pr->record_partition_routing_post_fit();
        pr->check_persona_compatibility_post_fit();
        pr->write_pr_region_info_post_fit();
        FITCC_DESIGN_HASH_UTILITY::apply_design_hash();
    }
    if (FITCC_DESIGN* design = env->get_design()) design->set_post_fit_atom_bit_info();
}

int commit_design(Tcl_Interp* interp, const std::string& options)
{
    // The commit passes through its tests before anything is written out: loaded design, placed
    // nodes, netlist and placement. Only after these are the reports filled, the change engine
    // torn down and the data stored. A refusal leaves the design loaded, so the user can correct
    // the edits and commit again.
    if (!check_loaded()) return TCL_ERROR;
    int status = TCL_OK;
    const int snapshot = current_snapshot();
    // Below snapshot 8 the modified nodes are not looked at, but check_netlist() further down
    // still refuses unplaced flip-flops and combinational cells.
    if (snapshot >= 8 && !modified_nodes_may_commit(snapshot)) return TCL_ERROR;
    const COMMIT_OPTIONS o = parse_commit_options(options);

    if (!check_netlist() || !check_placement()) {
        // The edits stay in the netlist, so their rows wait for the commit
        // that succeeds.
        write_report();
        return verdict(interp, false);
    }
    // The order matters: report_ecos() has to put its rows into the report before write_report()
    // turns the change folder into a file, and both come before the change engine that tracked the
    // edits is torn down.
    TESK_ECO_RPT::report_ecos(true);
    write_report();
    TESK_ECO_VCM::tear_down();

    FITCC_ENV* env = FITCC_ENV::s_env;
    // The option word only sets the default. If eco_recompute_tbff is configured, that value wins
    // over skip_tbff. At a snapshot other than 12 none of the post-fit steps run, whatever the
    // options say.
    if (snapshot == 12) post_fit_steps(env, cfg_is_on("eco_recompute_tbff", !o.skip_tbff));
    // Leaves before unload_design(), so with skip_write the design stays in ECO mode and in
    // memory. The ECO report file has been written by now all the same.
    if (o.skip_write) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping write to disk...");
        return TCL_OK;
    }
    if (!o.skip_fit_rpts) status = eval_lines(interp, {"write_fitter_report"}, status);
    env->write_out_tdb_netlist(false);
    // The status of this line replaces that of the report line, so the word answers for the commit
    // itself. ECO mode ends afterwards whether or not the commit succeeded.
    status = eval_lines(interp, {"commit_fitter_netlist -yhd"}, status);
    unload_design();
    return status;
}

// ---- timing update ------------------------------------------------------------------

// Whether every driven input the placement maps onto block pins is reached
// by the routing. The host's port maps name every pin a route may end on,
// not the one it took, so an input counts as unrouted when the routing
// reaches it nowhere. Every one is logged; only one on a node that may sit
// in the core fails the test.
bool design_is_fully_routed(FITCC_ENV* env)
{
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    INTERNAL_CHECK(entry != nullptr, "chip_db_entry", k_tag);
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "bundle != NULL", k_tag);
    U2B2_PORT_MAP_DB* db = bundle->get_port_map_db();
    INTERNAL_CHECK(db != nullptr, "m_port_map_db != NULL", k_tag);
    const U2B2_PORT_MAP_INTERFACE* maps = U2B2_PORT_MAP_INTERFACE::get_instance(db, nullptr);
    const CDB_RE_ROUTING* routing = entry->get_routing();
    CDB_ATOM_NETLIST* netlist = entry->get_atom_netlist();
    INTERNAL_CHECK(routing != nullptr && netlist != nullptr, "routing", k_tag);
    bool routed = true;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        for (CDB_ATOM_ITERM* iterm : atom->iterms()) {
            // An input without a driver needs no route, so it is neither logged nor counted.
            if (iterm->get_source(CDB_TRAVERSE::FLATTEN) == nullptr) continue;
            // The count of pins only tells whether a route is expected at all. With three possible
            // pins and one reached, the input is routed; with three and none reached, it is not.
            // If no port maps are available every count is 0, each input is skipped, and the test
            // passes.
            const size_t pins = maps ? maps->get_port_ids(iterm).size() : 0;
            if (pins == 0) continue;
            const size_t reached = routing->get_iterm_mappings(iterm).size();
            if (reached != 0) continue;
            msg_vdebug_impl(MSG_D_LEVEL_2, "TLP_CHECK: routing=%u != u2b2=%u for iterm %s",
                            static_cast<unsigned>(reached), static_cast<unsigned>(pins),
                            TESK_ECO_TRANSLATOR::get_iterm_descriptor(iterm).c_str());
            if (!CUT_ATOM_UTIL::must_be_in_periphery(atom)) routed = false;
        }
    }
    // Closes the get_instance() call above; maps must not be used after this. The loop has no
    // early return, so the instance is given back on every ordinary way through.
    U2B2_PORT_MAP_INTERFACE::destroy_instance();
    return routed;
}

void update_timing(bool full, bool precheck)
{
    GEN_PROFILE_BIN_SCOPE bin(k_tag, "update_timing", "ECO");
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", k_tag);
    // Three things must agree before the test can stop an update: the caller asks for it, the
    // setting is on, and is_idat_enabled() is true. The return lies ahead of tear_down(), so a
    // refused update changes no state.
    if (precheck && cfg_is_on("eco_update_timing_pre_check", true)) {
        GEN_PROFILE_BIN_SCOPE check_bin(k_tag, "update_timing_pre_check", "ECO");
        if (TESK_ECO_VCM::is_idat_enabled() && !design_is_fully_routed(env)) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Design is not fully routed - cannot perform full timing update!");
            TESK_ECO_TRANSLATOR::post_message("warning", "%s",
                                              "ECO: design is not fully routed; timing was not updated.");
            return;
        }
    }
    TESK_ECO_VCM::tear_down();
    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    // Without full, and with a timing netlist in the process, the rebuild is skipped and only the
    // corner and the reports below are dealt with. If there is no timing netlist, even a partial
    // update has to build one.
    if (full || TDB_MANAGER::get().get_tdb_netlist() == nullptr) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: UPDATE_TIMING: indicate_that_atom_netlist_is_modified full rebuild");
        // The environment must know that the netlist changed before the utility is requested,
        // because that call creates one only if necessary.
        env->m_full_rebuild_required = true;
        env->indicate_that_atom_netlist_is_modified();
        TDB_NETLIST* current = accessories ? accessories->get_current_netlist() : nullptr;
        if (current == nullptr) {
            env->get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, true, true, nullptr, false, false);
        } else {
            // The timing models loaded now are passed on to the rebuild, so that the new netlist
            // covers the same corners. The branch above has no netlist to take them from and uses
            // the fixed arguments instead.
            std::vector<TDB_TIMING_MODEL> models;
            current->get_corner_manager()->get_loaded_timing_models(models);
            env->get_tdc_utility_or_create_if_necessary(0, 3, models, false, false, true, true, nullptr, false,
                                                        false);
        }
    }
    // Fetched only now, since a rebuild may have put another netlist in place of the one tested
    // above.
    TDB_NETLIST* netlist = TDB_MANAGER::get().get_tdb_netlist();
    INTERNAL_CHECK(netlist != nullptr, "tdb_netlist", k_tag);
    const TDB_TIMING_MODEL model = TDB_TIMING_MODEL::create_default_timing_model(env->get_cmp(), 0);
    TDB_CORNER_MANAGER* corners = netlist->get_corner_manager();
    // Reports are made at the default corner. The comparison avoids a corner change when the
    // netlist is already there.
    if (!(corners->get_current_corner() == model)) corners->change_corner(model);
    if (cfg_is_on("eco_update_timing_fmax_summary", true)) {
        // Missing accessories were tolerated during the rebuild, but the two reports cannot do
        // without them, so each checks for itself. Turning both settings off lets the update
        // finish without accessories.
        INTERNAL_CHECK(accessories != nullptr, "tdc_accessories", k_tag);
        accessories->report_fmax_summary("ECO update_timing", true);
    }
    if (cfg_is_on("eco_update_timing_do_tdc_style_analysis", false)) {
        INTERNAL_CHECK(accessories != nullptr, "tdc_accessories", k_tag);
        const TDC_ANALYSIS_PARAMS params = accessories->get_analysis_params();
        accessories->run_analysis(0, params, true);
    }
}

int report_timing_bracket(Tcl_Interp*, bool begin)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", k_tag);
    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    INTERNAL_CHECK(accessories != nullptr, "tdc_accessories", k_tag);
    // The two calls form a bracket around the user's report commands. Nothing here remembers an
    // open bracket, so the script must pair begin_report_timing with end_report_timing itself.
    if (begin)
        accessories->begin_tcl_reporting(env->get_cmp());
    else
        accessories->end_tcl_reporting(env->get_cmp());
    return TCL_OK;
}

// ---- ECO scripts ---------------------------------------------------------------------

// Routes, incrementally, every driven input the placement maps onto block
// pins but the routing does not reach, as the old flow did instead of a
// timing update. False (with the error posted) when they cannot all be
// routed; the routing then stays as it was.
bool legacy_routing_after_script()
{
    // Works in three stages: collect the open connections in the router, route them together, then
    // commit the result. The routing object is handed over for changes only in the commit, which
    // is why a failure before that leaves it as it was.
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", k_tag);
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    INTERNAL_CHECK(netlist != nullptr, "netlist", k_tag);
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    INTERNAL_CHECK(entry != nullptr, "chip_db_entry", k_tag);
    CDB_RE_ROUTING* routing = entry->get_routing();
    INTERNAL_CHECK(routing != nullptr, "routing", k_tag);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", k_tag);
    const DYGR_ROUTE_INFO* route_info = device->get_die_info() ? device->get_die_info()->get_route_info() : nullptr;
    INTERNAL_CHECK(route_info != nullptr, "route_info", k_tag);

    MORWEN::INCREMENTAL_ROUTER router(routing, route_info->get_route_graph());
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "bundle", k_tag);
    U2B2_PORT_MAP_DB* port_map_db = bundle->get_port_map_db();
    INTERNAL_CHECK(port_map_db != nullptr, "port_map_db", k_tag);
    const U2B2_PORT_MAP_INTERFACE* port_map = U2B2_PORT_MAP_INTERFACE::get_instance(port_map_db, nullptr);
    INTERNAL_CHECK(port_map != nullptr, "port_map_interface", k_tag);

    unsigned count = 0;
    bool refused = false; // a request the router did not take stays unrouted
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        // Marked registers, pads and input buffers are left out as sinks. Their inputs are not
        // queued even when the routing does not reach them.
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom) || atom->is_io_pad() || atom->is_io_ibuf()) continue;
        for (CDB_ATOM_ITERM* iterm : atom->iterms()) {
            const CDB_ATOM_OTERM* source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
            if (source == nullptr) continue;
            // The same idea of an open input as in design_is_fully_routed(): the port maps name at
            // least one pin and the routing reaches none. Inputs that already have a route are not
            // torn up or routed again.
            if (port_map->get_port_ids(iterm).empty() || !routing->get_iterm_mappings(iterm).empty()) continue;
            // A zero return means that the router did not take the request. Routing the rest could
            // then still succeed, so the refusal is remembered and blocks the commit. With ten
            // requests and one refused, nothing is committed and the error speaks of ten
            // connections.
            if (router.add_connection(source, iterm) == 0) refused = true;
            if (msg_vdebug_is_enabled(MSG_D_LEVEL_2)) {
                const HDB_INSTANCE_NAME* from = source->get_instance_name();
                msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: add_connection(%s -> %s)",
                                from ? from->get_short_hpath(HDB_HPATH_SHORT).c_str() : "",
                                short_path(atom).c_str());
            }
            ++count;
        }
    }
    U2B2_PORT_MAP_INTERFACE::destroy_instance();
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO will re-route %u connections", count);

    const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    INTERNAL_CHECK(result != nullptr, "eco_ok", k_tag);
    // An unroutable connection is the design's condition, not a broken
    // invariant: the user hears of it and the routing stays as it was.
    bool ok = result->routing_succeeded() && !refused;
    // The result is committed only if each request was taken and the routing succeeded. A failed
    // commit joins the same error path, so the user sees one message whichever stage went wrong.
    if (!ok) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: route_all_new_connections did not succeed.");
    } else if (!router.commit(result, routing)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: Invalid IR_RESULT or CDB_RE_ROUTING.\n");
        ok = false;
    }
    if (!ok) {
        TESK_ECO_TRANSLATOR::post_error("ECO: re-routing of %u connections failed.", count);
        return false;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: Successfully committed routing.\n");
    // The new routes make the derived data out of date, so both marks are set before the post-fit
    // run that rebuilds it.
    env->indicate_that_atom_netlist_is_modified();
    env->m_full_rebuild_required = true;
    env->run_u2b2_postfit();
    return true;
}

int process_script(Tcl_Interp* interp, KTCL_ARGS& args)
{
    if (!cfg_is_on("eco_mimic_legacy_legalize", false)) {
        ktcl_tcl_eval(interp, "load_package eco", false);
        // Read before the script starts and then held, so a script that changes either setting
        // affects the next run and not itself. With legacy legalisation on, the value of the
        // earlier run stays.
        l_eco_suppress_errors =
            cfg_is_on("vell_eco_suppress_errors", false) || cfg_is_on("tesk_eco_suppress_errors", false);
    }
    const char* arg1 = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG1);
    const std::string file = arg1 ? arg1 : "";
    // For a script fix.tcl the argument text is "final -eco fix.tcl". It is parsed before the
    // script is run.
    VELL_RECOMPILE_OP::parse_recompile_argument(("final -eco " + file).c_str());
    // The sense is reversed: with eco_batch_mode_incr_updates off, which is the default, the
    // script runs as one batch and its timing is updated once at the end.
    const bool batch = !cfg_is_on("eco_batch_mode_incr_updates", false);
    if (batch) ktcl_tcl_eval(interp, "eco begin_batch_mode", false);
    // A nested script gives the outer one its mode back, so the outer one
    // still stops at its failing lines.
    const bool outer_script_mode = l_script_mode;
    // Needed to tell "the script ended ECO mode" from "there was no ECO mode to begin with".
    // Without it, a script started with an environment but no marker would be reported as having
    // unloaded the design.
    const bool was_loaded = l_eco != nullptr;
    l_script_mode = true;
    const bool ok = TESK_ECO_BASIC::process_script(interp, args);
    l_script_mode = outer_script_mode;

    // `eco unload_design` in the script leaves the environment but ends
    // ECO mode: that, too, is an unloaded design.
    if (FITCC_ENV::s_env == nullptr || (was_loaded && l_eco == nullptr)) {
        TESK_ECO_TRANSLATOR::post_error("ECO: Design is unloaded during ECO processing. Remove commands that "
                                        "unload the project, and try again.");
        return TCL_ERROR;
    }
    if (batch) {
        const bool placed = modified_nodes_may_commit(0);
        // Batch mode ends also when unplaced nodes stop the script, so later
        // edits are not left without their timing updates.
        ktcl_tcl_eval(interp, "eco end_batch_mode", false);
        if (!placed) return TCL_ERROR;
    }
    // Stands after the batch has been closed, so a failing script also leaves batch mode. Neither
    // the legacy routing nor the timing update runs on its partial edits.
    if (!ok) return verdict(interp, false);
    // A script may have changed the setting.
    if (cfg_is_on("eco_mimic_legacy_legalize", false)) return verdict(interp, legacy_routing_after_script());
    // A full rebuild without the routing precheck: the script's edits are taken into timing even
    // if some connections are still open.
    update_timing(true, false);
    return verdict(interp, true);
}

// ---- debug dumps --------------------------------------------------------------------

// The routing of the loaded chip, or null (with the reason as the Tcl
// result) when no design is loaded.
CDB_RE_ROUTING* loaded_routing(Tcl_Interp* interp, const std::string& word)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    // Tests the environment and not the marker, so the dump words also work before init_design and
    // after unload_design. For the word dump_routing the result reads "eco dump_routing: no design
    // is loaded".
    if (env == nullptr) {
        const std::string text = "eco " + word + ": no design is loaded";
        Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
        return nullptr;
    }
    INTERNAL_CHECK(env->get_atom_netlist() != nullptr, "atom_netlist", k_tag);
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    INTERNAL_CHECK(entry != nullptr, "chip_db_entry", k_tag);
    CDB_RE_ROUTING* routing = entry->get_routing();
    INTERNAL_CHECK(routing != nullptr, "routing", k_tag);
    return routing;
}

// The routing as stored (pipeline-register sites not skipped), into a file
// made anew.
void write_routing_dump(const CDB_RE_ROUTING& routing, const std::string& file)
{
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    routing.debug_dump(out);
}

int dump_routing(Tcl_Interp* interp, const std::string& file)
{
    CDB_RE_ROUTING* routing = loaded_routing(interp, "dump_routing");
    if (routing == nullptr) return TCL_ERROR;
    write_routing_dump(*routing, file);
    set_int_result(interp, 1);
    return TCL_OK;
}

int debug_dump(Tcl_Interp* interp, const std::string& base)
{
    CDB_RE_ROUTING* routing = loaded_routing(interp, "debug_dump");
    if (routing == nullptr) return TCL_ERROR;
    FITCC_ENV* env = FITCC_ENV::s_env;
    // The base name is extended, not replaced: a base of x gives x.netlist, x.rt and, if an A2C
    // interface exists, x.directives.
    CUT_ATOM_DUMPER(env->get_chip_db_entry()).dump_current_atom_netlist(FIO_PATH(base + ".netlist"), true);
    write_routing_dump(*routing, base + ".rt");
    if (const A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance())
        a2c->debug_dump(*env->get_atom_netlist(), base + ".directives");
    set_int_result(interp, 1);
    return TCL_OK;
}

// ---- the tap and recompile flows --------------------------------------------------

// The post-fit tap flow of the finalize stage. Its verdict is the integer
// result; the status is always TCL_OK.
int vistrel_fitter_flow(Tcl_Interp* interp)
{
    // A flow that is not needed answers 1, the same as one that was carried out, so the caller
    // reads 1 as "nothing left to do" and 0 as failure.
    if (!TESK_ECO_VISTREL::is_vsr_needed()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "TESK_ECO_VISTREL says not needed!");
        set_int_result(interp, 1);
        return TCL_OK;
    }
    bool initialised_here = false;
    if (!check_loaded()) {
        ktcl_tcl_eval(interp, "eco init_design", false);
        // Remembered so that the flow unloads only what it set up. A design that was already in
        // ECO mode stays there for its user.
        initialised_here = true;
    }
    const int tcl_res = ktcl_tcl_eval(interp, "eco process_vsr", false);
    // A failed evaluation (inside a script a failed word answers
    // TCL_ERROR) is a failed flow.
    if (tcl_res != TCL_OK) {
        TESK_ECO_TRANSLATOR::post_error("ECO: the post-fit tap flow failed: %s", Tcl_GetStringResult(interp));
        set_int_result(interp, 0);
        return TCL_OK;
    }
    int made = 0;
    // The result of process_vsr must be a nonzero integer. Passing a null interpreter keeps a
    // failed conversion from writing its own error text over the result; a text that is no number
    // simply counts as failure.
    if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &made) != TCL_OK || made == 0) {
        set_int_result(interp, 0);
        return TCL_OK;
    }
    ktcl_tcl_eval(interp, "eco report_vsr", false);
    if (initialised_here) ktcl_tcl_eval(interp, "eco unload_design;", false);
    // Has to come last, since the two evaluations above leave their own results in the
    // interpreter.
    set_int_result(interp, 1);
    return TCL_OK;
}

// The device family of the open project's assignments (0 for none).
int project_family()
{
    ACF_MANAGER* manager = ACF_MANAGER::get_acf_manager();
    // The lock is the last condition, so it is requested only when a project is open, and a failed
    // request leaves nothing to release. From here on there must be no return before
    // read_unlock().
    if (manager == nullptr || !manager->is_project_open() || !ACF_REVISION_MANAGER::read_lock(true)) return 0;
    ACF_MGR_INPUT_PARAMETERS question;
    question.set_variable_type(ACF_VARIABLE_TYPE_ENUM::DEVICE_FAMILY);
    const std::string value = manager->get_value(question);
    const int family = value.empty() ? 0 : static_cast<int>(dstr_get_dev_family_enum_by_string(value.c_str()));
    ACF_REVISION_MANAGER::read_unlock();
    return family;
}

int dispatch(const std::string& command, Tcl_Interp* interp, KTCL_ARGS& args);

int vell_recompile_fitter_flow(const std::string& command, Tcl_Interp* interp, KTCL_ARGS& args)
{
    // Cleared before any exit, so the word tried_vell_recompile_fitter_flow speaks about the
    // latest run and not an earlier one.
    tried_eco_recompile_flow = false;
    if (!cfg_is_on("fit_try_micro_vr_flow", true)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO VR disabled by INI - running legacy VR flow...");
        set_int_result(interp, 0);
        return TCL_OK;
    }
    // A design that is already loaded goes straight to the dispatcher, and the flag stays false
    // because this flow did not have to load anything.
    if (design_loaded()) return dispatch(command, interp, args);
    msg_vdebug_impl(MSG_D_LEVEL_2, "check_design_loaded: 0");
    const int family = project_family();
    // Family 0 also stands for "no project open" or "no family assigned", so these cases take the
    // legacy path as well. The integer 0 with TCL_OK tells the caller to do so without raising an
    // error.
    if (family == 0 || family == 15 || family == 50) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO VR not supported for family %d - running legacy VR flow...", family);
        set_int_result(interp, 0);
        return TCL_OK;
    }
    frpt_create_split_fit_message_report("plan");
    // Creating the netlist first gives load_design an existing environment, so it goes directly to
    // the ECO setup. Both statuses are ignored; design_loaded() below decides.
    ktcl_tcl_eval(interp, "create_fitter_netlist -stage finalize -snapshot final", false);
    ktcl_tcl_eval(interp, "eco load_design", false);
    // Set before the outcome is known: it records the attempt, so it reads 1 also when the load
    // failed.
    tried_eco_recompile_flow = true;
    if (design_loaded()) return dispatch(command, interp, args);
    msg_vdebug_impl(MSG_D_LEVEL_2, "check_design_loaded: 0");
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: Failed to load design for %s", command.c_str());
    set_int_result(interp, 0);
    return TCL_OK;
}

// Hands a word to the dispatcher. A failure answers TCL_OK outside a
// script (the integer result tells) and TCL_ERROR inside one.
int dispatch(const std::string& command, Tcl_Interp* interp, KTCL_ARGS& args)
{
    // A nonzero return means success here, the reverse of a Tcl status.
    if (TESK_ECO_VCM::process_command(command, interp, args) != 0) return TCL_OK;
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO command failed: %s", command.c_str());
    // compare() looks at the first nine characters, the length of the prefix, and simply finds a
    // shorter command unequal. Only words with this prefix get a warning of their own; for others
    // the failure shows in the log and in the answer.
    if (command.compare(0, 9, "__legacy_") == 0) {
        std::unique_ptr<MSG_POST> warning(MSG_TESK::W::ECO_COMMAND_FAILED(command));
        warning->set_report(nullptr);
        warning->post();
    }
    // The same failing word therefore stops a script run by process_script but lets a caller
    // outside one go on and read the result.
    return l_script_mode ? TCL_ERROR : TCL_OK;
}


} // namespace

// Gives other modules the value without letting them change it. It is false until a process_script
// run has read the settings.
bool tesk_eco_errors_suppressed() { return l_eco_suppress_errors; }

// ---- ::orvane::eco ----------------------------------------------------------

TESK_FORWARDING_HANDLER(tesk_eco_load_design, eco_load_design, TESK_AUTO_SLOT_ECO_LOAD_DESIGN)
TESK_FORWARDING_HANDLER(tesk_eco_commit_design, eco_commit_design, TESK_AUTO_SLOT_ECO_COMMIT_DESIGN)
TESK_UNAVAILABLE_HANDLER(tesk_eco_connect, eco_connect)
TESK_UNAVAILABLE_HANDLER(tesk_eco_disconnect, eco_disconnect)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_lutmask, eco_modify_lutmask)
TESK_FORWARDING_HANDLER(tesk_eco_adjust_pll, eco_adjust_pll, TESK_AUTO_SLOT_ECO_ADJUST_PLL)
TESK_FORWARDING_HANDLER(tesk_eco_modify_pll_mcnt, eco_modify_pll_mcnt, TESK_AUTO_SLOT_ECO_MODIFY_PLL_MCNT)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_io_slew_rate, eco_modify_io_slew_rate)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_io_current_strength, eco_modify_io_current_strength)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_io_delay_chain, eco_modify_io_delay_chain)
TESK_UNAVAILABLE_HANDLER(tesk_eco_create_node, eco_create_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_create_wirelut, eco_create_wirelut)
TESK_UNAVAILABLE_HANDLER(tesk_eco_place_node, eco_place_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_report_legal_locations, eco_report_legal_locations)
TESK_UNAVAILABLE_HANDLER(tesk_eco_update_mif_files, eco_update_mif_files)
TESK_UNAVAILABLE_HANDLER(tesk_eco_physical_synthesis, eco_physical_synthesis)
TESK_UNAVAILABLE_HANDLER(tesk_print_tappable_registers, print_tappable_registers)
TESK_UNAVAILABLE_HANDLER(tesk_print_tappable_iterms, print_tappable_iterms)
TESK_UNAVAILABLE_HANDLER(tesk_eco_report_ports, eco_report_ports)
TESK_UNAVAILABLE_HANDLER(tesk_eco_remove_node, eco_remove_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_unplace_node, eco_unplace_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_report_unplaced_nodes, eco_report_unplaced_nodes)

// ---- ::orvane::eco_advanced ---------------------------------------------------

int tesk_eco_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    GEN_PROFILE_BIN_SCOPE bin(k_tag, "eco_command", "ECO");
    KTCL_ARGS args;
    bool stop = false;
    int status = tesk_init_eco_command(&args, &stop, objc, objv);
    if (stop) return status;
    if (status != TCL_OK) return status;
    // The command word is used without a null test and relies on the parse above having supplied
    // it. The first argument is optional, so null becomes an empty string, which the words below
    // take as "not given".
    const std::string command = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_COMMAND);
    const char* arg1_text = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG1);
    const std::string arg1 = arg1_text ? arg1_text : "";
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO_COMMAND: %s", command.c_str());
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO_COMMAND_ARG: %s", arg1.c_str());

    if (command == "help") {
        // Stands ahead of the loaded test, so help works without a design, and its return value
        // does not affect the answer.
        TESK_ECO_VCM::process_command(command, interp, args);
        return TCL_OK;
    }
    if (command == "load_design") return load_design(interp, arg1);
    if (command == "check_design_loaded") return verdict(interp, check_loaded());
    if (command == "commit_design") return commit_design(interp, arg1);
    if (command == "unload_design") {
        unload_design();
        return TCL_OK;
    }
    if (command == "init_design") {
        init_design();
        // The answer is 1 even if there was no environment to initialise. A caller that needs to
        // know asks check_design_loaded afterwards.
        set_int_result(interp, 1);
        return TCL_OK;
    }
    if (command == "write_report") {
        write_report();
        return TCL_OK;
    }
    if (command == "dump_routing") return dump_routing(interp, arg1);
    if (command == "debug_dump") return debug_dump(interp, arg1);
    // The name in arg1 goes to the configuration as given. Since the settings are read when
    // needed, a script can use these words to steer what follows it, such as
    // eco_mimic_legacy_legalize, which process_script reads again once the script has ended.
    if (command == "set_ini_off" || command == "set_ini_on") {
        if (command == "set_ini_off")
            cfg_set_off(arg1.c_str());
        else
            cfg_set_on(arg1.c_str());
        set_int_result(interp, 1);
        return TCL_OK;
    }
    if (command == "check_netlist") return verdict(interp, check_netlist());
    if (command == "check_placement") return verdict(interp, check_placement());
    // The placement is tested only when the netlist passed, so after a netlist failure placement
    // errors show up in a later run.
    if (command == "check_netlist_and_placement") return verdict(interp, check_netlist() && check_placement());
    if (command == "process_script") return process_script(interp, args);
    if (command == "vistrel_fitter_flow") return vistrel_fitter_flow(interp);
    if (command == "vell_recompile_fitter_flow") return vell_recompile_fitter_flow(command, interp, args);
    if (command == "tried_vell_recompile_fitter_flow") {
        set_int_result(interp, tried_eco_recompile_flow ? 1 : 0);
        return TCL_OK;
    }

    // From here on every word needs a loaded design and fails with TCL_ERROR without one, inside
    // or outside a script. A new word that must work without a design belongs above this line.
    if (!check_loaded()) return TCL_ERROR;
    // The timing words answer TCL_OK whatever the update found.
    if (command == "full_update_timing") {
        update_timing(true, arg1 != "skip_precheck");
        return TCL_OK;
    }
    if (command == "update_timing") {
        // Only force_dat asks for a rebuild; any other argument gives the short update. The
        // precheck is on in both cases, whereas full_update_timing can turn it off with
        // skip_precheck.
        update_timing(arg1 == "force_dat", true);
        return TCL_OK;
    }
    if (command == "begin_report_timing" || command == "end_report_timing")
        return report_timing_bracket(interp, command == "begin_report_timing");
    // Everything not recognised above ends here, misspelt words included, so the change engine
    // decides whether a command exists.
    return dispatch(command, interp, args);
}
