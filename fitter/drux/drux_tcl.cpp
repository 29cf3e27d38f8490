// The commands of ::orvane::drux: each parses its words, reads its options
// and runs one operation of the scripted flow, whose outcome becomes the
// Tcl status. A design-caused stop of an operation (DRUX::STOP) ends the
// command with TCL_ERROR and its text as the result; what the operation
// wrote before the stop stays.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "cfg.h"
#include "fitcc_env.h"
#include "gen_profile_bins.h"
#include "h/drux.h"
#include "h/drux_hdb_util.h"
#include "h/drux_router.h"
#include "h/drux_stage_util.h"
#include "h/drux_tcl_frame.h"
#include "h/drux_util.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

// Connects Tcl command calls to the operations of the scripted flow. Each command hands run() its
// parse function, an optional profile bin and a lambda with the work; run() parses, calls the
// lambda and turns a DRUX::STOP into an error result. The lambdas read options through text_of and
// the KTCL_ARGS getters, and report by status, with a text where the operation supplies one. The
// commands share the fitter environment, which loading a stage prepares for the others.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

const char* const CATEGORY = "Fitter - Other";

// Returns TCL_ERROR so that callers can set the text and leave in one return statement. A null
// interpreter just loses the text.
int error(Tcl_Interp* interp, const std::string& text)
{
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    return TCL_ERROR;
}

// The text of an option; "" when it was not given.
std::string text_of(const KTCL_ARGS& args, int id)
{
    // The null test is needed because a std::string must not be built from a null pointer.
    const char* t = args.get_one_arg_option(id);
    return t ? t : "";
}

// The environment must exist, but the netlist is passed on unchecked; the searches and
// check_ip_available test it themselves.
CDB_ATOM_NETLIST* current_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    return env->get_atom_netlist();
}

// The common frame: parse, then (unless the parse ended the call) the work
// inside the command's profile bin when it has one. A stop of the work
// becomes TCL_ERROR with its text.
template <typename WORK>
int run(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
        int (*parse)(KTCL_ARGS*, bool*, int, Tcl_Obj* const*), const char* bin, WORK work)
{
    KTCL_ARGS args;
    bool stop = false;
    const int status = parse(&args, &stop, objc, objv);
    // A parse can succeed and still end the call; stop is then true and TCL_OK goes back without
    // the work being run.
    if (status != TCL_OK || stop) return status;
    try {
        if (!bin) return work(args);
        // The scope lasts until the work returns or throws, so on a DRUX::STOP the bin is closed
        // before the handler below sets the result.
        GEN_PROFILE_BIN_SCOPE scope(FITTER_MODULE_TAG, bin, CATEGORY, 2147483647);
        return work(args);
    } catch (const DRUX::STOP& s) {
        return error(interp, s.what());
    }
}

int status_of(bool ok) { return ok ? TCL_OK : TCL_ERROR; }

// The -src_re_gid and -dst_re_gids form: an unsigned decimal number at the
// start of the text (white space and a sign before it allowed), of which
// the low 32 bits count. False for a text without one or out of range.
bool read_gid_text(const std::string& text, unsigned& gid)
{
    // strtoul sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // end stays at the start when no digits were read. Text after the number is not looked at, so
    // "12abc" reads as 12.
    if (end == text.c_str() || errno == ERANGE) return false;
    // Where unsigned long has 64 bits, 4294967301 is 2^32 + 5 and gives 5; where it has 32 bits,
    // the same text already failed with ERANGE.
    gid = static_cast<unsigned>(v & 0xFFFFFFFFul);
    return true;
}

} // namespace

int drux_load_stage(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    // Opened here rather than through run(), so the bin covers the parse as well; run() therefore
    // gets no bin name.
    GEN_PROFILE_BIN_SCOPE scope(FITTER_MODULE_TAG, "drux_load_stage", CATEGORY, 2147483647);
    return run(interp, objc, objv, &drux_init_load_stage, nullptr, [&](KTCL_ARGS& args) {
        // Only a call that will load a stage switches the flow on: help or
        // a bad call leaves the next fitter start-up as it was.
        cfg_set_on("use_drux_flow");
        // On failure the host command's own message stays as the result, because the loader resets
        // the result only after TCL_OK. The setup that follows needs the fitter environment and is
        // skipped in that case.
        const int status = DRUX::STAGE_UTIL::create_stage(interp, text_of(args, DRUX_AUTO_ARGUMENT_STAGE), args);
        if (status != TCL_OK) return status;
        return status_of(DRUX::STAGE_UTIL::setup_stage_for_drux());
    });
}

int drux_commit_stage(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_commit_stage, "drux_commit_stage", [&](KTCL_ARGS& args) {
        // Commits each stage from the current one up to the requested one. With place loaded and
        // finalize asked for, place is committed as it stands, then route and finalize are each
        // loaded and committed.
        return DRUX::STAGE_UTIL::commit_to_stage(interp, text_of(args, DRUX_AUTO_ARGUMENT_STAGE), args);
    });
}

int drux_apply_atom_settings(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_apply_atom_settings, "drux_apply_atom_settings",
               [&](KTCL_ARGS&) { return status_of(DRUX::HDB_UTIL::apply_atom_settings(current_netlist())); });
}

int drux_check_ip_available(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_check_ip_available, "drux_check_ip_available", [&](KTCL_ARGS&) {
        // The answer is the Tcl result, 1 or 0; the status is TCL_OK either way, so scripts must
        // read the result.
        const bool available = DRUX::NODE_UTIL::check_ip_available(current_netlist());
        Tcl_Obj* result = Tcl_GetObjResult(interp);
        // Tcl forbids changing a shared object in place and panics on it, so a shared result is
        // replaced by a new object.
        if (Tcl_IsShared(result)) {
            Tcl_SetObjResult(interp, Tcl_NewIntObj(available ? 1 : 0));
        } else {
            Tcl_SetIntObj(result, available ? 1 : 0);
        }
        return TCL_OK;
    });
}

int drux_run_u2b(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_run_u2b, "drux_run_u2b", [&](KTCL_ARGS& args) {
        // A mode that run_u2b does not know, or none at all, runs nothing and gives TCL_ERROR
        // without a text of its own.
        return status_of(DRUX::U2B_UTIL::run_u2b(text_of(args, DRUX_AUTO_ARGUMENT_MODE)));
    });
}

int drux_place_constrained(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_place_constrained, "drux_place_constrained", [&](KTCL_ARGS&) {
        std::string failure;
        if (DRUX::place_constrained(&failure)) return TCL_OK;
        return error(interp, failure);
    });
}

// Places one atom, named by -atom_id or else by its path, at a spot given in one of three forms.
// Coordinates win over -gid, and -gid wins over the location text, so a less preferred form is
// ignored when several are given.
int drux_place_atom(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_place_atom, "drux_place_atom", [&](KTCL_ARGS& args) {
        const std::string name = text_of(args, DRUX_AUTO_ARGUMENT_ATOM);
        bool id_read = false;
        const unsigned id = args.get_uint_arg_option(DRUX_AUTO_ARGUMENT_ATOM_ID, &id_read);
        // An id that was given but cannot be read is refused here; otherwise the command would
        // fall back to the name and might place a different atom.
        if (args.is_option_specified_by_user(DRUX_AUTO_ARGUMENT_ATOM_ID) && !id_read)
            return error(interp, "-atom_id " + text_of(args, DRUX_AUTO_ARGUMENT_ATOM_ID) + " is not an atom id");
        auto given = [&](int id) { return args.is_option_specified_by_user(id); };
        // A refusal with a reason leaves it as the result; the others leave none.
        std::string failure;
        auto placed = [&](bool ok) { return ok ? TCL_OK : failure.empty() ? TCL_ERROR : error(interp, failure); };
        // Reads one integer option into out. On failure it has already set the error text, so the
        // caller only needs to return TCL_ERROR.
        auto number = [&](int option, const char* word, int& out) {
            bool ok = false;
            out = args.get_int_arg_option(option, &ok);
            if (!ok) error(interp, std::string(word) + " " + text_of(args, option) + " is not an integer");
            return ok;
        };
        // Any one of the four options selects the coordinate form. -i alone thus ends in
        // TCL_ERROR, since -x, -y and -z are all required while -i is optional.
        if (given(DRUX_AUTO_ARGUMENT_X) || given(DRUX_AUTO_ARGUMENT_Y) || given(DRUX_AUTO_ARGUMENT_Z) ||
            given(DRUX_AUTO_ARGUMENT_I)) {
            const std::string element = text_of(args, DRUX_AUTO_ARGUMENT_DEV_ELEMENT);
            if (!given(DRUX_AUTO_ARGUMENT_X) || !given(DRUX_AUTO_ARGUMENT_Y) || !given(DRUX_AUTO_ARGUMENT_Z))
                return TCL_ERROR;
            // i keeps -1 when -i is not given, and that value is passed on to place_atom.
            int x = 0, y = 0, z = 0, i = -1;
            if (!number(DRUX_AUTO_ARGUMENT_X, "-x", x) || !number(DRUX_AUTO_ARGUMENT_Y, "-y", y) ||
                !number(DRUX_AUTO_ARGUMENT_Z, "-z", z))
                return TCL_ERROR;
            if (given(DRUX_AUTO_ARGUMENT_I) && !number(DRUX_AUTO_ARGUMENT_I, "-i", i)) return TCL_ERROR;
            return placed(id_read ? DRUX::place_atom(id, x, y, z, i, element, &failure)
                                  : DRUX::place_atom(name, x, y, z, i, element, &failure));
        }
        if (given(DRUX_AUTO_ARGUMENT_GID)) {
            const std::string element = text_of(args, DRUX_AUTO_ARGUMENT_DEV_ELEMENT);
            bool gid_read = false;
            const unsigned gid = args.get_uint_arg_option(DRUX_AUTO_ARGUMENT_GID, &gid_read);
            if (!gid_read) return error(interp, "-gid " + text_of(args, DRUX_AUTO_ARGUMENT_GID) + " is not a GID");
            return placed(id_read ? DRUX::place_atom(id, gid, element, &failure)
                                  : DRUX::place_atom(name, gid, element, &failure));
        }
        const std::string location = text_of(args, DRUX_AUTO_ARGUMENT_LOCATION);
        return placed(id_read ? DRUX::place_atom(id, location, &failure) : DRUX::place_atom(name, location, &failure));
    });
}

int drux_route_auto(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_route_auto, "drux_route_auto", [&](KTCL_ARGS&) {
        std::string failure;
        return DRUX::route_auto(&failure) ? TCL_OK : error(interp, failure);
    });
}

int drux_print_route(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    // Complaints are collected rather than ending the command at the first one: each bad name or
    // GID is printed and sets TCL_ERROR, and the remaining destinations are still routed if the
    // source is good. The status can therefore be TCL_ERROR although a route was printed.
    return run(interp, objc, objv, &drux_init_print_route, nullptr, [&](KTCL_ARGS& args) {
        int status = TCL_OK;
        const std::string src_re = text_of(args, DRUX_AUTO_ARGUMENT_SRC_RE);
        unsigned src = DEV_ILLEGAL_GLOBAL_ID;
        std::string src_named;
        if (args.is_option_specified_by_user(DRUX_AUTO_ARGUMENT_SRC_RE_GID)) {
            src_named = "-src_re_gid " + text_of(args, DRUX_AUTO_ARGUMENT_SRC_RE_GID);
            if (!read_gid_text(text_of(args, DRUX_AUTO_ARGUMENT_SRC_RE_GID), src)) src = DEV_ILLEGAL_GLOBAL_ID;
        } else {
            src_named = "-src_re " + src_re;
            src = DRUX::RE_UTIL::get_re_gid(src_re);
        }
        if (src == DEV_ILLEGAL_GLOBAL_ID) {
            std::printf("%s is not a valid src RE\n", src_named.c_str());
            status = TCL_ERROR;
        }
        std::vector<unsigned> dsts;
        if (const std::vector<std::string>* names = args.get_mult_arg_option(DRUX_AUTO_ARGUMENT_DST_RES))
            for (const std::string& n : *names) {
                const unsigned gid = DRUX::RE_UTIL::get_re_gid(n);
                if (gid == DEV_ILLEGAL_GLOBAL_ID) {
                    std::printf("%s is not a valid dst RE\n", n.c_str());
                    status = TCL_ERROR;
                    continue;
                }
                dsts.push_back(gid);
            }
        if (const std::vector<std::string>* gids = args.get_mult_arg_option(DRUX_AUTO_ARGUMENT_DST_RE_GIDS))
            for (const std::string& g : *gids) {
                unsigned gid = 0;
                if (!read_gid_text(g, gid)) {
                    std::printf("%s is not a valid dst RE GID\n", g.c_str());
                    status = TCL_ERROR;
                    continue;
                }
                dsts.push_back(gid);
            }
        // Flushed before routing because a DRUX::STOP from the router leaves the lambda and skips
        // the flush at its end.
        std::fflush(stdout);
        if (src != DEV_ILLEGAL_GLOBAL_ID && !dsts.empty()) {
            // Created only when there is something to route, since the constructor also sets the
            // environment's m_full_rebuild_required.
            DRUX_ROUTER router;
            // With printing on, an unreachable destination returns no value and ends up as a
            // status here, while a GID outside the route graph still throws DRUX::STOP to run().
            if (!router.route(src, dsts, true)) status = TCL_ERROR;
        }
        std::fflush(stdout);
        return status;
    });
}

int drux_place_unplaced_auto(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    // The profile bin is called drux_place_unplaced_atoms, which differs from the command
    // function's name.
    return run(interp, objc, objv, &drux_init_place_unplaced_auto, "drux_place_unplaced_atoms", [&](KTCL_ARGS&) {
        std::string failure;
        return DRUX::place_unplaced_auto(&failure) ? TCL_OK : error(interp, failure);
    });
}

int drux_insert_virtual_ios(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_insert_virtual_ios, "drux_insert_virtual_ios",
               [&](KTCL_ARGS&) { return status_of(DRUX::insert_virtual_ios()); });
}

int drux_populate_a2c_carry_chains(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_populate_a2c_carry_chains, "drux_populate_a2c_carry_chains",
               [&](KTCL_ARGS&) { return status_of(DRUX::populate_a2c_carry_chains()); });
}

int drux_mark_as_tepi(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return run(interp, objc, objv, &drux_init_mark_as_tepi, nullptr, [&](KTCL_ARGS& args) {
        const DRUX::ATOM_SEARCH found =
            DRUX::NODE_UTIL::find_node_with_hpath(text_of(args, DRUX_AUTO_ARGUMENT_ATOM), current_netlist());
        // A path that matches no atom changes nothing, and the command still returns TCL_OK.
        if (found.first) DRUX::NODE_UTIL::mark_as_tepi(found.second);
        return TCL_OK;
    });
}
