// The shared steps of the inspection commands' frame: the open-project
// check, the current die, GID and number options, report lines and
// results.
#include "h/tesk_tcl_frame.h"

#include <cstdio>
#include <exception>
#include <string>

#include "dev_device.h"
#include "dygr_die_info.h"
#include "ktcl.h"
#include "yhd_design_sys.h"

namespace {

// Leaves returning false to the caller; the text replaces whatever result the interpreter held.
void set_error(Tcl_Interp* interp, const std::string& text)
{
    tesk_set_result(interp, text);
}

} // namespace

// On false the error has already been reported on interp.
bool tesk_project_is_open(Tcl_Interp* interp)
{
    if (YHD_ROOT::get()->is_project_open()) return true;
    ktcl_error_msg_impl(interp, TESK_AUTO_FITTER_UTILITIES_ERROR_NO_OPEN_PROJECT);
    return false;
}

// Clears out before looking, so a failed call never leaves an earlier die in it. The device, its
// die info and the die itself may each be absent, and all three cases end in the same message,
// prefixed with the command's name.
bool tesk_current_die(Tcl_Interp* interp, const KTCL_CMD_DEFINITION& definition, TESK_DIE& out)
{
    out = TESK_DIE();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device && device->get_die_info() ? device->get_die_info()->get_dygr_die_info() : nullptr;
    if (!die) {
        set_error(interp, std::string(definition.command) + ": no device is loaded");
        return false;
    }
    out.die = die;
    out.place = die->get_place_info();
    out.route = die->get_route_info();
    return true;
}

// Null text becomes an empty string, which std::stoul rejects by throwing, so it takes the same
// error path as a word without digits. gid is written only on success. The fixed base 10 makes
// "010" read as 10, not as octal 8.
bool tesk_read_gid(Tcl_Interp* interp, const char* text, uint32_t& gid)
{
    const std::string s = text ? text : "";
    try {
        gid = static_cast<uint32_t>(std::stoul(s, nullptr, 10));
        return true;
    } catch (const std::exception&) {
        // No digits, or more than the conversion holds.
        set_error(interp, "invalid GID '" + s + "'");
        return false;
    }
}

namespace {

// Expects an option the user gave, since it quotes the option's raw text. It always returns false
// so that callers can return its answer directly.
bool bad_number(Tcl_Interp* interp, const KTCL_ARGS& args, TESK_AUTO_ARGUMENT_ENUM option)
{
    const char* name = tesk_auto_get_string_by_argument_enum(option);
    set_error(interp, std::string("invalid value '") + args.get_one_arg_option(option) + "' for -" + (name ? name : "?"));
    return false;
}

} // namespace

// An absent option is not an error: the answer is true with value 0. The given flag tells that
// apart from an explicit 0, and it is set even when the text is no number and the call fails.
bool tesk_read_uint_option(Tcl_Interp* interp, const KTCL_ARGS& args, TESK_AUTO_ARGUMENT_ENUM option, uint32_t& value,
                           bool* given)
{
    bool number = false;
    value = args.get_uint_arg_option(option, &number);
    const bool present = args.is_option_specified_by_user(option);
    if (given) *given = present;
    if (present && !number) return bad_number(interp, args, option);
    if (!present) value = 0;
    return true;
}

bool tesk_read_int_option(Tcl_Interp* interp, const KTCL_ARGS& args, TESK_AUTO_ARGUMENT_ENUM option, int32_t& value,
                          bool* given)
{
    bool number = false;
    value = args.get_int_arg_option(option, &number);
    const bool present = args.is_option_specified_by_user(option);
    if (given) *given = present;
    if (present && !number) return bad_number(interp, args, option);
    if (!present) value = 0;
    return true;
}

// Writes by length, so a percent sign in the line is plain text. The flush puts the line out
// before the command goes on.
void tesk_print_line(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A null interp falls back to the host's interpreter; when there is none either, the text is
// dropped and no Tcl object is created.
void tesk_set_result(Tcl_Interp* interp, const std::string& text)
{
    if (!interp) interp = ktcl_get_interpreter();
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}
