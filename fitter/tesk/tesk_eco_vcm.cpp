// The dispatcher of `eco` sub-commands (h/tesk_eco_vcm.h): the state of the
// language (automatic legalisation, batch mode, the two timing switches,
// the last implement result), the three groups of words, undo, the timing
// modes, `legalize` and the help pages.
//
// A call: help is answered without the wrapper; control words act at once;
// queries pass their handler's answer through; every other word pushes the
// engine's checkpoint, runs its handler and, with automatic legalisation on
// and a successful edit, legalises and takes the edit back when that fails.
#include <tcl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cfg.h"
#include "fdi_timing_model.h"
#include "gen_profile_bins.h"
#include "h/tesk_eco_tcl.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vcm_connect.h"
#include "h/tesk_eco_vcm_timing.h"
#include "h/tesk_tcl_args_auto.h"
#include "ktcl.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "pti_delay_annotator.h"

namespace {

// Being defined above l_last_result, this object is constructed before it when the library's
// statics are initialised.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Off until `set_auto_legalize on` or set_legalize_immediately(true). process_command reads it
// once per call, before the handler runs.
bool l_legalize_immediately = false;
// While set, the four idat and ista words change nothing, though they still answer 1. It also
// decides whether a failed legalisation gets the caller's interpreter (see complete_edit).
bool l_batch_mode = false;
bool l_run_idat = true;
// 0 means timing analysis is off; do_enable_ista stores 1 to 4. The value is kept next to the
// engine's own option, so code that changes one must change the other.
uint8_t l_ista_mode = 3;
// Released with the library.
VCM_RESULT l_last_result;

// ---- one call --------------------------------------------------------------

struct CALL {
    // command and args are references into the frame of process_command, so a CALL must not be
    // kept after that call returns.
    const std::string& command;
    Tcl_Interp* interp;
    KTCL_ARGS& args;
    // A copy of the first positional argument. It is empty when the argument is absent, so
    // handlers test empty() and need no null check.
    std::string arg1;
};

using HANDLER = int (*)(CALL&);

// Sets the Tcl result, which is separate from the int a handler returns: `checkpoint`, for
// example, returns 1 but leaves the depth as its result. A null interpreter is accepted and
// nothing is stored.
void set_int_result(Tcl_Interp* interp, int value)
{
    if (interp) Tcl_SetObjResult(interp, Tcl_NewIntObj(value));
}

// A word whose handler has not landed in this build: said so, answered 0.
int not_available(CALL& c)
{
    TESK_ECO_TRANSLATOR::post_error("eco %s: not available in this build", c.command.c_str());
    // Needed for query words, because dispatch returns their answer as it is. For a modification
    // word, complete_edit writes the 0 again.
    set_int_result(c.interp, 0);
    return 0;
}

// ---- control group -------------------------------------------------------------

int undo_top(TESK_ECO_VCM_IMPL* impl)
{
    // With nothing left to undo the answer is 0 and the translator is left alone.
    if (impl->m_checkpoints.empty()) return 0;
    // The stack stores ids handed out by the engine. The numbers a user sees are positions in this
    // stack, not these ids.
    const uint64_t top = impl->m_checkpoints.back();
    const uint64_t now = impl->get_checkpoint_id();
    msg_vdebug_impl(MSG_D_LEVEL_2, "Restoring VCM checkpoint to %llu from %llu", static_cast<unsigned long long>(top),
                    static_cast<unsigned long long>(now));
    // Restored before the entry is popped: if the restore throws, the entry is still on the stack
    // and the undo can be tried again.
    impl->restore_checkpoint(top);
    impl->m_checkpoints.pop_back();
    // The translator is torn down and set up again only after the restore, so that its init runs
    // against the netlist as it now stands.
    TESK_ECO_TRANSLATOR::destroy();
    TESK_ECO_TRANSLATOR::init();
    return 1;
}

// Without an argument this takes back one entry. With a number n, as reported by `eco checkpoint`,
// it returns to the state in which the stack held n entries. Answers 1 on success and 0 for an
// empty stack, unreadable text or a number above the current depth.
int do_undo(CALL& c)
{
    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    if (c.arg1.empty()) {
        const int r = undo_top(impl);
        set_int_result(c.interp, r);
        return r;
    }
    unsigned long n = 0;
    try {
        // std::stoul throws on text without leading digits and on values out of range, and both
        // end in the catch. It stops at the first non-digit, so "3x" reads as 3. "-1" wraps to the
        // largest unsigned long and is refused by the depth comparison below.
        n = std::stoul(c.arg1, nullptr, 10);
    } catch (const std::exception&) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Invalid undo checkpoint %s", c.arg1.c_str());
        set_int_result(c.interp, 0);
        return 0;
    }
    const size_t depth = impl->m_checkpoints.size();
    // Being at the requested depth already counts as success, even at depth 0, whereas a plain
    // `undo` on an empty stack answers 0.
    if (n == depth) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Already at checkpoint %lu, nothing to do", n);
        set_int_result(c.interp, 1);
        return 1;
    }
    // This test also guards the resize below: with n < depth, n + 1 is at most depth, so the
    // resize can only shorten the stack and never adds made-up zero ids.
    if (n > depth) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Invalid undo checkpoint %lu", n);
        set_int_result(c.interp, 0);
        return 0;
    }
    // Entries above position n go unrestored; restoring entry n takes the
    // netlist back past all of them.
    impl->m_checkpoints.resize(n + 1);
    // Example: with 5 entries, `undo 2` keeps entries 0 to 2, restores entry 2 and pops it. The
    // depth is then 2, the number that was asked for.
    const int r = undo_top(impl);
    set_int_result(c.interp, r);
    return r;
}

// Reports the stack depth, which can later be handed to `undo`. A script saves it before a series
// of edits and passes it back to drop them all.
int do_checkpoint(CALL& c)
{
    const size_t depth = TESK_ECO_VCM_IMPL::get()->m_checkpoints.size();
    msg_vdebug_impl(MSG_D_LEVEL_2, "current checkpoint is %zu", depth);
    set_int_result(c.interp, static_cast<int>(depth));
    return 1;
}

int do_set_auto_legalize(CALL& c)
{
    // Only the exact word "on" switches it on; any other text, and no argument at all, switches it
    // off.
    l_legalize_immediately = c.arg1 == "on";
    msg_vdebug_impl(MSG_D_LEVEL_2, "set_auto_legalize: %d", l_legalize_immediately ? 1 : 0);
    set_int_result(c.interp, 1);
    return 1;
}

// The engine stays owned by the wrapper. The pointer is fetched anew for each use and not cached,
// since the wrapper can be replaced (restore_entry checks its serial for that reason).
VCM* engine() { return TESK_ECO_VCM_IMPL::get()->m_vcm.get(); }

void print_switches()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "run_idat=%d, run_sta=%d", l_run_idat ? 1 : 0, static_cast<int>(l_ista_mode));
}

// Switching the delay step off also marks timing analysis as off, so the trace then shows
// run_idat=0, run_sta=0.
int do_disable_idat(CALL& c)
{
    if (!l_batch_mode) {
        engine()->set_implement_skip_iu2b2(true);
        l_run_idat = false;
        l_ista_mode = 0;
    }
    print_switches();
    set_int_result(c.interp, 1);
    return 1;
}

// Leaves l_ista_mode as it is: after `disable_idat` and then `enable_idat` the trace shows
// run_idat=1, run_sta=0, until `enable_ista` sets a mode.
int do_enable_idat(CALL& c)
{
    if (!l_batch_mode) {
        engine()->set_implement_skip_iu2b2(false);
        l_run_idat = true;
    }
    print_switches();
    set_int_result(c.interp, 1);
    return 1;
}

// Unlike disable_idat, this leaves l_run_idat untouched, so delays can go on being updated without
// timing analysis.
int do_disable_ista(CALL& c)
{
    if (!l_batch_mode) {
        engine()->set_implement_sta_option(VCM_IMPLEMENT_STA_MODE::OFF);
        l_ista_mode = 0;
    }
    print_switches();
    set_int_result(c.interp, 1);
    return 1;
}

int do_enable_ista(CALL& c)
{
    if (!l_batch_mode) {
        // The mode used when no word is given. An unrecognised word keeps it too, so a misspelt
        // mode acts like PERFORM_ANALYSIS_ONLY and shows up only in the trace below.
        int mode = 3;
        if (!c.arg1.empty()) {
            if (c.arg1 == "INCR_ONLY")
                mode = 1;
            else if (c.arg1 == "PERFORM_ANALYSIS")
                mode = 2;
            else if (c.arg1 == "PERFORM_ANALYSIS_ONLY")
                mode = 3;
            else if (c.arg1 == "INCREMENTAL")
                mode = 4;
            msg_vdebug_impl(MSG_D_LEVEL_2, "STA_MODE: %d (%s)", mode, c.arg1.c_str());
        }
        // The number is cast straight to the engine's enum, so the values 1 to 4 above must stay
        // in step with VCM_IMPLEMENT_STA_MODE.
        engine()->set_implement_sta_option(static_cast<VCM_IMPLEMENT_STA_MODE>(mode));
        // Choosing any analysis mode also marks the delay step as on, even after an earlier
        // `disable_idat`.
        l_run_idat = true;
        l_ista_mode = static_cast<uint8_t>(mode);
    }
    print_switches();
    set_int_result(c.interp, 1);
    return 1;
}

// Enters batch mode without saving the current switch values. Calls are not counted either: a
// second `begin_batch_mode` changes nothing more, and the first `end_batch_mode` ends the mode.
int do_begin_batch_mode(CALL& c)
{
    engine()->set_implement_skip_iu2b2(true);
    l_batch_mode = true;
    l_run_idat = false;
    l_ista_mode = 0;
    set_int_result(c.interp, 1);
    return 1;
}

int do_end_batch_mode(CALL& c)
{
    // The switches go to fixed values, not to those from before the batch: a script that had
    // turned ista off finds mode 3 afterwards and must turn it off again.
    engine()->set_implement_sta_option(VCM_IMPLEMENT_STA_MODE::FULL);
    l_batch_mode = false;
    l_run_idat = true;
    l_ista_mode = 3;
    set_int_result(c.interp, 1);
    return 1;
}

// One word of the control or query group. Modification words use EDIT_ROW, which adds the
// legalisation rule.
struct ROW {
    const char* name;
    HANDLER handler; // null: not available in this build
};

// Every row here needs a handler: dispatch calls it without the null check it makes for the query
// group.
const ROW k_control[] = {
    {"undo", &do_undo},
    {"checkpoint", &do_checkpoint},
    {"set_auto_legalize", &do_set_auto_legalize},
    {"disable_idat", &do_disable_idat},
    {"enable_idat", &do_enable_idat},
    {"disable_ista", &do_disable_ista},
    {"enable_ista", &do_enable_ista},
    {"begin_batch_mode", &do_begin_batch_mode},
    {"end_batch_mode", &do_end_batch_mode},
};

// ---- query group ---------------------------------------------------------------

int do_check_netlist_structure(CALL& c)
{
    // Performs no check of its own; the answer is 1 for any arguments.
    set_int_result(c.interp, 1);
    return 1;
}

// These wrappers fit the timing functions to the HANDLER signature. Their int goes back to the
// caller unchanged, and dispatch adds no Tcl result to it.
int do_set_delay_budget(CALL& c) { return TESK_ECO_TIMING::parse_set_delay_budget(c.args); }
int do_get_delay_budget(CALL& c) { return TESK_ECO_TIMING::parse_get_delay_budget(c.interp, c.args); }
int do_set_single_db(CALL& c) { return TESK_ECO_TIMING::parse_set_single_db(c.args); }
int do_get_single_db(CALL& c) { return TESK_ECO_TIMING::parse_get_single_db(c.interp, c.args); }
int do_check_placement_legality(CALL& c) { return TESK_ECO_TIMING::parse_check_placement_legality(c.interp, c.arg1); }
int do_set_corner(CALL& c) { return TESK_ECO_TIMING::parse_set_corner(c.interp, c.args); }
// Both corner queries share one function; the flag is false for `get_corner` and true for
// `get_available_corners`.
int do_get_corner(CALL& c) { return TESK_ECO_TIMING::parse_get_corner(c.interp, false); }
int do_get_available_corners(CALL& c) { return TESK_ECO_TIMING::parse_get_corner(c.interp, true); }

// Words in this table push no undo entry, the `set_` words included, so `undo` does not count them
// as steps. A word moved from here to k_edits would start to change the depth that `checkpoint`
// reports.
const ROW k_query[] = {
    {"get_info", nullptr},
    {"check_netlist_structure", &do_check_netlist_structure},
    {"set_delay_budget", &do_set_delay_budget},
    {"get_delay_budget", &do_get_delay_budget},
    {"set_single_db", &do_set_single_db},
    {"get_single_db", &do_get_single_db},
    {"check_placement_legality", &do_check_placement_legality},
    {"check_pl", &do_check_placement_legality},
    {"check_lab", &do_check_placement_legality},
    {"set_corner", &do_set_corner},
    {"get_corner", &do_get_corner},
    {"get_available_corners", &do_get_available_corners},
    {"report_legal_locations", nullptr},
    {"report_unplaced_nodes", nullptr},
};

// ---- modification group --------------------------------------------------------

// The `legalize` options: both flags cleared, then set by the words of
// arg1 (split at commas; other words ignored). The legalisation itself is
// the completion's.
int do_legalize(CALL& c)
{
    VCM_IMPLEMENT_ARGS& a = TESK_ECO_VCM_IMPL::get()->m_implement_args;
    // The flags live in the wrapper and outlast the call, so both are cleared first; otherwise an
    // option from an earlier `legalize` would carry over into this one.
    a.aggressive_routability = false;
    a.report_no_routes = false;
    size_t start = 0;
    // The empty test leaves both flags off for a bare `legalize`. The `<=` lets a trailing comma
    // yield one last empty word, which matches nothing; substr at exactly size() is still valid.
    while (!c.arg1.empty() && start <= c.arg1.size()) {
        size_t end = c.arg1.find(',', start);
        // Example: "report_no_routes,x" has 18 characters. The first word ends at 16 and start
        // becomes 17; the second finds no comma, so end is 18 and start becomes 19, which ends the
        // loop.
        if (end == std::string::npos) end = c.arg1.size();
        const std::string word = c.arg1.substr(start, end - start);
        if (word == "report_no_routes") a.report_no_routes = true;
        if (word == "aggressive_routability") a.aggressive_routability = true;
        start = end + 1;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "VCM_ARGS: report_no_routes=%d", a.report_no_routes ? 1 : 0);
    msg_vdebug_impl(MSG_D_LEVEL_2, "VCM_ARGS: aggressive_routability=%d", a.aggressive_routability ? 1 : 0);
    // Always nonzero, so that complete_edit goes on to the legalisation.
    return 1;
}

// Answers 0 for both create words. It leaves the Tcl result alone because complete_edit sets it to
// 0.
int do_create_term(CALL&) { return 0; }

int do_connect(CALL& c) { return TESK_ECO_CONNECT::parse_connect_iterm(c.args); }
// One handler serves `disconnect` and `disconnect_tlp`; the command word itself tells them apart.
// A rename in k_edits must therefore be made here as well.
int do_disconnect(CALL& c) { return TESK_ECO_CONNECT::parse_disconnect_iterm(c.args, c.command == "disconnect_tlp"); }
int do_reroute(CALL& c) { return TESK_ECO_CONNECT::parse_reroute_iterm(c.arg1); }

// When to legalise after a row of the modification group.
enum class AFTER { NO, YES, ALWAYS };

// A row with a null handler is answered by not_available, whose 0 keeps complete_edit from
// legalising, whatever `after` says.
struct EDIT_ROW {
    const char* name;
    HANDLER handler; // null: not available in this build
    AFTER after;
};

// Searched from the top, first match wins. `after` is YES for words that follow the automatic
// switch, NO for words that never legalise here, and ALWAYS for `legalize`, which does so even
// with the switch off.
const EDIT_ROW k_edits[] = {
    {"legalize", &do_legalize, AFTER::ALWAYS},
    // Waits for the fast recompile's driver: an early call must never reach
    // the failure path, which unloads the design.
    {"vell_recompile_fitter_flow", nullptr, AFTER::NO},
    {"move_to_tepi", nullptr, AFTER::YES},
    {"move_to_ale", nullptr, AFTER::YES},
    {"move_node", nullptr, AFTER::YES},
    {"remove_bypass_ff", nullptr, AFTER::YES},
    {"remove_all_bypass_ff", nullptr, AFTER::YES},
    {"remove_internal_bypass_ff", nullptr, AFTER::YES},
    {"remove_all_internal_bypass_ff", nullptr, AFTER::YES},
    {"reroute", &do_reroute, AFTER::YES},
    {"disconnect", &do_disconnect, AFTER::YES},
    {"disconnect_tlp", &do_disconnect, AFTER::YES},
    {"connect", &do_connect, AFTER::YES},
    {"add_node", nullptr, AFTER::YES},
    {"remove_node", nullptr, AFTER::YES},
    {"create_iterm", &do_create_term, AFTER::NO},
    {"create_oterm", &do_create_term, AFTER::NO},
    {"add_wirelut", nullptr, AFTER::YES},
    {"add_wirelut_tlp", nullptr, AFTER::YES},
    {"remove_wirelut", nullptr, AFTER::YES},
    {"place_node", nullptr, AFTER::YES},
    {"set_powers_up", nullptr, AFTER::YES},
    {"taint", nullptr, AFTER::YES},
    {"run", nullptr, AFTER::NO},
    {"route_clk_pulse", nullptr, AFTER::YES},
    {"insert_clk_pulse", nullptr, AFTER::YES},
    {"reduce", nullptr, AFTER::YES},
    {"clear_location_constraints", nullptr, AFTER::YES},
    {"clear_loc", nullptr, AFTER::YES},
    {"check_vsr", nullptr, AFTER::NO},
    {"process_vsr", nullptr, AFTER::NO},
    {"report_vsr", nullptr, AFTER::NO},
    {"__internal_test", nullptr, AFTER::YES},
    {"__internal_test_plc", nullptr, AFTER::YES},
    {"__internal_test_reroute_pins", nullptr, AFTER::YES},
    {"__internal_test_reroute_tepis", nullptr, AFTER::YES},
    {"__internal_test_periph_wireluts", nullptr, AFTER::YES},
};

// The "__legacy_" edits, legalised like the rows above.
const EDIT_ROW k_legacy = {"__legacy_", nullptr, AFTER::YES};

// The result points into static tables, so it stays valid after the call. Null means the word is
// unknown.
const EDIT_ROW* find_edit(const std::string& command)
{
    for (const EDIT_ROW& r : k_edits)
        if (command == r.name) return &r;
    // 9 is the length of "__legacy_" and must change with it. A shorter command is compared with
    // the characters it has and does not match.
    if (command.compare(0, 9, "__legacy_") == 0) return &k_legacy;
    return nullptr;
}

// Takes the wrapper back to the undo entry at `depth` and drops it with
// every entry above it (nested edits push above their caller's entry). A
// wrapper made anew meanwhile has nothing of this call to take back.
void restore_entry(uint64_t serial, size_t depth)
{
    // Tested before get() is called, so that cleaning up after a failure does not depend on a
    // wrapper still being there.
    if (!TESK_ECO_VCM_IMPL::exists()) return;
    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    // A stack no longer than `depth` means this call's entry is already gone, for instance through
    // a nested `undo`. Without the test, the index below would run past the end.
    if (impl->get_serial() != serial || impl->m_checkpoints.size() <= depth) return;
    // Example with depth 3: entry 3 belongs to this call and entry 4 to a nested edit. Restoring
    // entry 3 takes back both, and the resize leaves entries 0 to 2.
    impl->restore_checkpoint(impl->m_checkpoints[depth]);
    impl->m_checkpoints.resize(depth);
}

// The completion of a modification-group word whose handler answered r.
int complete_edit(CALL& c, const EDIT_ROW& row, int r, bool legalize_after, uint64_t serial, size_t depth)
{
    // legalize_after is the switch as it was when the call began, so a handler that changes the
    // setting does not affect its own completion.
    const bool legalise = row.after == AFTER::ALWAYS || (row.after == AFTER::YES && legalize_after);
    if (!legalise || r == 0) {
        set_int_result(c.interp, r != 0 ? 1 : 0);
        return r != 0 ? 1 : 0;
    }
    // Only in batch mode does legalize get the interpreter and with it the chance to leave its
    // failure text there. Otherwise it gets null, and the results are written below.
    Tcl_Interp* given = l_batch_mode ? c.interp : nullptr;
    const VCM_RESULT result = TESK_ECO_VCM_IMPL::get()->legalize(given);
    if (result.ok()) {
        set_int_result(c.interp, 1);
        return 1;
    }
    // Uses the serial and depth recorded before the handler ran, since the handler or the
    // legalisation may have pushed entries or replaced the wrapper. On success the entry stays, so
    // a later `undo` can take the edit back.
    restore_entry(serial, depth);
    // In batch mode the failure text is the result; otherwise say 0, not
    // whatever an earlier evaluation left there.
    if (!given) set_int_result(c.interp, 0);
    return 0;
}

// ---- help ------------------------------------------------------------------------

struct HELP_LINE {
    const char* command;
    const char* description;
};

const HELP_LINE k_help_general[] = {
    {"eco help command", "help on a specific command"},
    {"eco load_design", "load design from disk"},
    {"eco commit_design", "commit design to disk"},
    {"eco process_script", "source legacy eco script (timing updates disabled)"},
};
const HELP_LINE k_help_debug[] = {
    {"eco debug_dump", "dump *.netlist, *.directives and *.rt"},
    {"eco dump_routing", "dump rt to disk"},
    {"eco set_ini_on", "cfg_set_on"},
    {"eco set_ini_off", "cfg_set_off"},
    {"eco get_info", "query info"},
};
const HELP_LINE k_help_legalize[] = {
    {"eco legalize", "legalize pending changes"},
    {"eco set_auto_legalize", "immediately legalize after every modification"},
    {"eco disable_idat", "disable legalize delay and timing updates"},
    {"eco disable_ista", "disable legalize timing updates"},
    {"eco enable_idat", "enable legalize delay and timing updates"},
    {"eco enable_ista", "enable legalize timing updates"},
};
const HELP_LINE k_help_modification[] = {
    {"eco undo", "undo previous change"},
    {"eco checkpoint", "get current checkpoint # (can be passed as an argument to undo)"},
    {"eco move_node", "move a node"},
    {"eco clear_loc", "clear location constraints for a node"},
    {"eco check_lab", "check lab legality for a node"},
    {"eco move_to_tepi", "move ALE FF to TEPI location"},
    {"eco move_to_ale", "move TEPI FF to ALE location"},
    {"eco add_node", "create a node"},
    {"eco remove_node", "remove a node"},
    {"eco add_wirelut", "add a wirelut atom: <iterm> [wirelut_name] [gid]"},
    {"eco remove_wirelut", "remove a wirelut atom: <wirelut_name>"},
    {"eco remove_bypass_ff", "remove a bypass FF: <bypass_ff_name>"},
    {"eco reroute", "reroute a connection"},
    {"eco disconnect", "disconnect a port"},
    {"eco connect", "connect a port"},
    {"eco run alg1,alg2,...",
     "run specified algorithms: resynthesis, retiming, optimize_tepis, reroute, replace, bypass_removal"},
};
const HELP_LINE k_help_timing[] = {
    {"eco set_corner", "set active timing corner"},
    {"eco get_corner", "get active timing corner"},
    {"eco get_available_corners", "list available timing corners"},
    {"eco set_delay_budget",
     "set delay budget for a connection: <iterm> { (min_db, max_db) (min_db, max_db) ... }"},
    {"eco get_delay_budget", "get delay budget for a connection: <iterm>"},
    {"eco set_single_db", "set delay budget for a single connection: <iterm> min_db max_db"},
    {"eco get_single_db", "get delay budget for a single connection: <iterm>"},
    {"eco update_timing", "timing update"},
    {"eco full_update_timing", "full timing update"},
};
// Keys of `get_info`, written without the "eco" prefix because print_help puts a usage line above
// them.
const HELP_LINE k_help_get_info[] = {
    {"last_iterm", "return string representing the last modified iterm"},
    {"is_wirelut <node>", "return 1 if node is a wirelut, 0 otherwise"},
    {"is_timing_dt <node>", "return 1 if node is a timing do-not-touch, 0 otherwise"},
    {"xy <node>", "return XY location of node"},
    {"gid <node>", "return GID of node"},
    {"iterms <node>", "list iterms of node"},
    {"oterms <node>", "list oterms of node"},
    {"fanin <iterm>", "list the fanin oterm of an iterm, if it is connected"},
    {"fanout <oterm>", "list fanout iterms of an oterm"},
    {"node_ids", "list all node ids from the netlist"},
    {"node_name <node_id>", "return a node name, given a node id"},
    {"tlp_iterms <iterm>", "list of tlp end points for connections through iterm"},
    {"routing_id <terminal>", "return the 'routing id' of an iterm or oterm"},
    {"routing_fanin <id>", "return the fanin 'routing id' of another 'routing id'"},
    {"routing_fanout <id>", "list of fanout 'routing ids' of a 'routing id'"},
    {"routing_path <iterm>", "list the 'routing ids' of a route path terminating on an iterm"},
    {"describe_routing_id <id>",
     "return the iterm/oterm name or routing GID of a 'routing id' (add quiet to silence info message)"},
    {"routing_dests <id>", "return the destination 'routing ids' of a 'routing id' (leaves of the tree rooted at the id)"},
};

// One information message through the host's post_message, the line as one
// literal word: nothing in it is substituted. The status is not read.
void post_info_line(const std::string& line)
{
    // Help goes to the host's interpreter, not to the one passed to process_command, so it works
    // when the caller has none.
    Tcl_Interp* interp = ktcl_get_interpreter();
    INTERNAL_CHECK(interp != nullptr, "tcl_interp", FITTER_MODULE_TAG);
    Tcl_Obj* words[4] = {Tcl_NewStringObj("post_message", -1), Tcl_NewStringObj("-type", -1),
                         Tcl_NewStringObj("info", -1),
                         Tcl_NewStringObj(line.data(), static_cast<int>(line.size()))};
    // New Tcl objects start with a count of zero. Holding a reference across the evaluation keeps
    // the words alive while the command uses them, and the matching decrement then frees them
    // unless Tcl kept one.
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp, 4, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
}

std::string padded(const char* text, size_t width)
{
    std::string s(text);
    // Text at or beyond the width is neither cut nor given a separating space, so the width must
    // exceed the longest entry of its section. Example: "eco undo" has 8 characters and gets 19
    // spaces at width 27.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The table size is deduced from the array, so a help line can be added without touching a count.
template <size_t N>
void post_section(const char* heading, const HELP_LINE (&lines)[N], size_t width)
{
    post_info_line(std::string("\t") + heading);
    for (const HELP_LINE& l : lines) post_info_line("\t\t" + padded(l.command, width) + l.description);
}

// An empty page prints every section, and "get_info" prints its keys. Any other text gets the
// one-line answer at the end. The widths differ because the later sections hold longer commands,
// such as "eco get_available_corners" with 25 characters.
void print_help(const std::string& page)
{
    if (page.empty()) {
        post_section("General", k_help_general, 24);
        post_info_line("\t");
        post_section("Debug", k_help_debug, 24);
        post_info_line("\t");
        post_info_line("\t");
        post_section("Legalize", k_help_legalize, 24);
        post_info_line("\t");
        post_info_line("\t");
        post_section("Modification", k_help_modification, 27);
        post_info_line("\t");
        post_section("Timing", k_help_timing, 27);
    } else if (page == "get_info") {
        post_info_line("\tUsage:");
        post_info_line("\t\teco get_info <key> [arg1] [arg2]");
        post_info_line("\t");
        post_info_line("\tSupported Keys:");
        for (const HELP_LINE& l : k_help_get_info) post_info_line("\t\t" + padded(l.command, 27) + l.description);
    } else {
        post_info_line("Unsupported command: " + page);
    }
}

// ---- fixed Tcl text ----------------------------------------------------------------

// Evaluated text whose status must be TCL_OK.
void eval_required(Tcl_Interp* interp, const char* text)
{
    const int status = ktcl_tcl_eval(interp, text, false);
    msg_vdebug_impl(MSG_D_LEVEL_2, "TCL: %d [%s]", status, text);
    INTERNAL_CHECK(status == TCL_OK, "tcl_result == TCL_OK", FITTER_MODULE_TAG);
}

// Evaluated text whose integer result is a verdict: true when it reads as
// a nonzero integer.
bool eval_read(Tcl_Interp* interp, const char* text)
{
    const int status = ktcl_tcl_eval(interp, text, false);
    INTERNAL_CHECK(status == TCL_OK, "tcl_result == TCL_OK", FITTER_MODULE_TAG);
    int value = 0;
    // The null interpreter keeps a failed conversion from writing an error message over the result
    // being read.
    const int converted = Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &value);
    // "1" gives true; "0", an empty result and text that is not an integer all give false. The
    // trace shows the conversion status, which tells a real 0 from unreadable text.
    const bool verdict = converted == TCL_OK && value != 0;
    msg_vdebug_impl(MSG_D_LEVEL_2, "TCL: %d (%d %d) [%s]", verdict ? 1 : 0, converted, value, text);
    return verdict;
}

// ---- dispatch ----------------------------------------------------------------------

const ROW* find_row(const ROW* rows, size_t n, const std::string& command)
{
    // Exact, case-sensitive comparison; the first matching row wins.
    for (size_t i = 0; i < n; ++i)
        if (command == rows[i].name) return &rows[i];
    return nullptr;
}

// Takes the row count from the table's type, so the count cannot drift from the table.
template <size_t N>
const ROW* find_row(const ROW (&rows)[N], const std::string& command)
{
    return find_row(rows, N, command);
}

// pushed, serial and depth are references so that process_command still has them when a handler
// throws, and can take back the edit begun here.
int dispatch(CALL& c, bool legalize_after, bool& pushed, uint64_t& serial, size_t& depth)
{
    // Control words come before the push below. If `undo` pushed an entry of its own, it would
    // restore that one, and `checkpoint` would report a depth one too high.
    if (const ROW* r = find_row(k_control, c.command)) return r->handler(c);
    if (const ROW* r = find_row(k_query, c.command)) return r->handler ? r->handler(c) : not_available(c);

    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    serial = impl->get_serial();
    // Taken before the push, so it is the index of the entry about to be added, which is what
    // restore_entry expects.
    depth = impl->m_checkpoints.size();
    impl->m_checkpoints.push_back(impl->get_checkpoint_id());
    // Set only after push_back has succeeded; if that throws, there is no entry to take back.
    pushed = true;

    const EDIT_ROW* row = find_edit(c.command);
    if (!row) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Unsupported command: %s %s", c.command.c_str(), c.arg1.c_str());
        set_int_result(c.interp, 0);
        return 0;
    }
    const int r = row->handler ? row->handler(c) : not_available(c);
    return complete_edit(c, *row, r, legalize_after, serial, depth);
}

} // namespace

// The texts are found by position alone, 0 to 11 with success last, so the order must not change.
// The size is fixed: a removed line would leave a null pointer at the end.
const char* const vcm_status_descriptions[12] = {
    "rowclock overuse or Plexa-register clock overuse or outside of clock region",
    "ALM legality failure",
    "LAB legality failure (likely due to control signal legality)",
    "the Incremental Router does not support this type of route",
    "no-route",
    "non-global Plexa-register clock not supported",
    "global source was not routed on the clock network",
    "failure to place Plexa-register on existing routing",
    "incremental timing don't touch on an affected node",
    "incremental timing don't touch on affected routing",
    "only connection changes are supported for periphery nodes",
    "success!",
};

// Same layout as the table above, with positions 0 to 9 and success last.
const char* const find_loc_descriptions[10] = {
    "node having dedicated wiring",
    "conflict with location or Perimark constraint",
    "clock legality failure",
    "unsupported node type",
    "non-LAB location for a LAB node",
    "mixing nodes in a LAB from different partitions",
    "no empty location found",
    "ALM legality failure",
    "illegal operation",
    "Success!",
};

int TESK_ECO_VCM::process_command(const std::string& command, Tcl_Interp* interp, KTCL_ARGS& args)
{
    // Answered before the wrapper is fetched, so help is available without a loaded design.
    // Nothing here sets a Tcl result for it.
    if (command == "help") {
        const char* page = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG1);
        print_help(page ? page : "");
        return 1;
    }
    const char* arg1 = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG1);
    // The null test is required: a std::string must not be built from a null pointer.
    CALL c{command, interp, args, arg1 ? arg1 : ""};
    bool pushed = false;
    uint64_t serial = 0;
    size_t depth = 0;
    // Remembered so that the catch blocks can tell an internal error reported during this call
    // from an ordinary exception; the count is compared, not the exception type.
    const unsigned long reports = MSG_INTERNAL_ERROR::get_report_count();
    try {
        INTERNAL_CHECK(TESK_ECO_VCM_IMPL::get() != nullptr, "vcm", FITTER_MODULE_TAG);
        // Read once before dispatch, so the whole call follows one setting even if a nested
        // command changes it.
        const bool legalize_after = l_legalize_immediately;
        return dispatch(c, legalize_after, pushed, serial, depth);
    } catch (const std::exception& e) {
        // An internal error stays one (a test's handler throws it).
        if (MSG_INTERNAL_ERROR::get_report_count() != reports) throw;
        // Taken back before the error is posted. Control and query words leave pushed false, so
        // their exceptions restore nothing.
        if (pushed) restore_entry(serial, depth);
        TESK_ECO_TRANSLATOR::post_error("eco %s: %s", command.c_str(), e.what());
    } catch (...) {
        // Repeats the test for things not derived from std::exception, so that an internal error
        // of that kind is passed on as well.
        if (MSG_INTERNAL_ERROR::get_report_count() != reports) throw;
        if (pushed) restore_entry(serial, depth);
        TESK_ECO_TRANSLATOR::post_error("eco %s: failed with an unknown exception", command.c_str());
    }
    // Reached only from the two catch blocks, after an exception that was not rethrown: the caller
    // sees 0 both as return value and as Tcl result.
    set_int_result(interp, 0);
    return 0;
}

// Runs the driver, then the vsr step when it is called for, then the commit. It answers 1 only
// after the commit text has been evaluated. The interpreter must not be null here, because
// eval_read takes its result from it.
int TESK_ECO_VCM::run_fast_recompile_flow(Tcl_Interp* interp, KTCL_ARGS& args, RECOMPILE_DRIVER driver)
{
    GEN_PROFILE_BINS::open_with_tag(FITTER_MODULE_TAG, "vr_work", GEN_PROFILE_BINS::ALL_LEVELS, nullptr);
    const bool ok = driver(interp, args);
    // Closed before the answer is examined, so the bin is closed on both paths and the unloading
    // below is not counted in it.
    GEN_PROFILE_BINS::close("vr_work");
    if (!ok) {
        // Failure path: the delay and timing models are released first, and only then is the Tcl
        // text that unloads the design evaluated.
        PTI_DELAY_ANNOTATOR::force_unload_all_models(false);
        FDI_TIMING_MODEL::fdi_allow_timing_model_unload(0, 0xFFFFFFFFu, 0, false, false);
        eval_required(interp, TESK_ECO_UNLOAD_AND_DELETE);
        set_int_result(interp, 0);
        return 0;
    }
    // The query is evaluated every time; the configuration switch is consulted only when the query
    // says no. If both say no, the flow goes straight to the commit.
    if (eval_read(interp, "vr get_info ysyn_skipped") || cfg_is_on("vr_eco_always_run_klop", true)) {
        GEN_PROFILE_BINS::open_with_tag(FITTER_MODULE_TAG, "vr_vsr_work", GEN_PROFILE_BINS::ALL_LEVELS, nullptr);
        if (!eval_read(interp, "eco process_vsr")) {
            // This early return needs its own close to match the open above. It also ends the flow
            // before the commit, without the unloading done when the driver fails.
            GEN_PROFILE_BINS::close("vr_vsr_work");
            set_int_result(interp, 0);
            return 0;
        }
        eval_required(interp, "eco report_vsr");
        GEN_PROFILE_BINS::close("vr_vsr_work");
    }
    GEN_PROFILE_BINS::open_with_tag(FITTER_MODULE_TAG, "vr_commit", GEN_PROFILE_BINS::ALL_LEVELS, nullptr);
    // The switch only picks which commit text is evaluated; with either one, a status other than
    // TCL_OK fails the internal check.
    eval_required(interp, cfg_is_on("eco_vr_skip_tbff", true) ? TESK_ECO_COMMIT_WITH_REPORT_SKIP_TBFF
                                                              : TESK_ECO_COMMIT_WITH_REPORT);
    GEN_PROFILE_BINS::close("vr_commit");
    set_int_result(interp, 1);
    return 1;
}

// Points at the one static object, so a caller that needs a result for longer must copy it.
// complete_edit does not read it; it uses the value legalize returns.
VCM_RESULT* TESK_ECO_VCM::get_last_vcm_result() { return &l_last_result; }
bool TESK_ECO_VCM::is_idat_enabled() { return l_run_idat; }
// Any nonzero mode counts as enabled; get_ista_mode tells the modes apart.
bool TESK_ECO_VCM::is_ista_enabled() { return l_ista_mode != 0; }
bool TESK_ECO_VCM::is_batch_mode() { return l_batch_mode; }
uint8_t TESK_ECO_VCM::get_ista_mode() { return l_ista_mode; }
bool TESK_ECO_VCM::is_legalize_immediately() { return l_legalize_immediately; }
// Changes the same switch as the `set_auto_legalize` word, without a trace. A command already
// running keeps the value it started with.
void TESK_ECO_VCM::set_legalize_immediately(bool on) { l_legalize_immediately = on; }
