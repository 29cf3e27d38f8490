// The ECO script runner: evaluates a Tcl file of ECO commands in the host's
// interpreter and reports a failing line with Tcl's error trace.
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cut_atom_dumper.h"
#include "fio_path.h"
#include "gen_profile_bins.h"
#include "h/tesk_eco_basic.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_msgs.h"
#include "h/tesk_tcl_args_auto.h"
#include "ktcl.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "yhd_design_sys.h"

namespace {

constexpr const char* k_tag = "TESK";

CDB_CHIP_DB_ENTRY* root_chip_db_entry()
{
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    return design ? design->get_state().get_chip_db_entry() : nullptr;
}

// The netlist and routing of the entry, for comparing a design before and
// after a script. The names are fixed; nothing of the design enters them.
// Both go to the current folder, named in full, since the host would put a
// relative netlist dump in the project output folder instead.
void write_debug_dumps(CDB_CHIP_DB_ENTRY* entry, const std::string& prefix)
{
    if (entry == nullptr) return;
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    if (failed) return;
    if (CDB_ATOM_NETLIST* netlist = entry->get_atom_netlist())
        CUT_ATOM_DUMPER::dump_atom_netlist(FIO_PATH((here / (prefix + ".netlist.dump")).string()), netlist, true);
    if (CDB_RE_ROUTING* routing = entry->get_routing()) {
        std::ofstream out(here / (prefix + ".routing.dump"), std::ios::out | std::ios::trunc);
        routing->debug_dump(out);
    }
}

// Posts every line of the trace as an error of its own. Each line goes to
// post_message as one list word, so brackets and dollars arrive as written.
void post_error_trace(Tcl_Interp* interp, const std::string& trace)
{
    size_t from = 0;
    while (true) {
        const size_t newline = trace.find('\n', from);
        const std::string piece = trace.substr(from, newline == std::string::npos ? std::string::npos : newline - from);
        Tcl_Obj* line = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(line);
        for (const std::string& word : {std::string("post_message"), std::string("-type"), std::string("error"), piece})
            Tcl_ListObjAppendElement(nullptr, line, Tcl_NewStringObj(word.c_str(), static_cast<int>(word.size())));
        ktcl_tcl_eval(interp, Tcl_GetString(line), false);
        Tcl_DecrRefCount(line);
        if (newline == std::string::npos) break;
        from = newline + 1;
    }
}

} // namespace

bool TESK_ECO_BASIC::process_script(Tcl_Interp*, KTCL_ARGS& args)
{
    GEN_PROFILE_BIN_SCOPE bin(k_tag, "TESK_ECO_BASIC::process_script");
    const char* arg1 = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG1);
    const std::string file = arg1 ? arg1 : "";
    msg_vdebug_impl(MSG_D_LEVEL_2, "process_script(%s)", file.c_str());
    if (file.empty() || !FIO_FILE_SYSTEM::exists(FIO_PATH(file))) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "File %s doesn't exist", file.c_str());
        return false;
    }
    CDB_CHIP_DB_ENTRY* entry = root_chip_db_entry();
    const bool dumps = cfg_is_on("vell_eco_debug", false);
    if (dumps) write_debug_dumps(entry, "vr_pre_eco");

    Tcl_Interp* interp = ktcl_get_interpreter();
    INTERNAL_CHECK(interp != nullptr, "tcl_interp", k_tag);
    ktcl_tcl_eval(interp, "load_package ::orvane::eco", false);
    // return, break and continue at the top of the file end it normally.
    const bool ok = Tcl_EvalFile(interp, file.c_str()) != TCL_ERROR;
    if (!ok) {
        const int line = Tcl_GetErrorLine(interp);
        const std::string result = Tcl_GetString(Tcl_GetObjResult(interp));
        const char* info = Tcl_GetVar2(interp, "errorInfo", nullptr, TCL_GLOBAL_ONLY);
        const std::string trace = info ? info : "";
        msg_vdebug_impl(MSG_D_LEVEL_2, "Result: %s", result.c_str());
        msg_vdebug_impl(MSG_D_LEVEL_2, "ERROR in %s (line %d)", file.c_str(), line);
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s", trace.c_str());
        post_error_trace(interp, trace);
        TESK_ECO_TRANSLATOR::post_error(MSG_TESK::E::ECO_SCRIPT_FAIL(line, file));
    }
    // A script that unloaded the design leaves no entry to dump.
    if (dumps && root_chip_db_entry() == entry) write_debug_dumps(entry, "vr_post_eco");
    return ok;
}
