// The host command post_message: a line of text posted as a message of a
// type, as scripts and the libraries post free text.
//
//   post_message [-type error|critical_warning|warning|info|extra_info] [--] TEXT
//
// TEXT is always the last word, so a text that begins with a minus sign is
// still the text. The command journals "post_message(TYPE, TEXT)", prints
// and records the text like a posted message (host/msg), and keeps what it
// received for tests.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "ktcl/ktcl_internal.h"
#include "msg/msg_host.h"

namespace {

std::mutex& posted_mutex()
{
    static std::mutex m;
    return m;
}

std::vector<HOST::KTCL_POSTED_MESSAGE>& posted()
{
    static std::vector<HOST::KTCL_POSTED_MESSAGE> p;
    return p;
}

const char* const k_usage = "usage: post_message ?-type error|critical_warning|warning|info|extra_info? ?--? text";

// The post type of a type word; false for an unknown word.
bool type_of(const std::string& word, MSG_POST_TYPE& type)
{
    if (word == "error") type = MSG_POST_TYPE_ERROR;
    else if (word == "critical_warning" || word == "warning") type = MSG_POST_TYPE_WARNING;
    else if (word == "info" || word == "extra_info") type = MSG_POST_TYPE_INFO;
    else return false;
    return true;
}

int post_message_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc < 2) {
        HOST::KTCL_DETAIL::set_error(interp, k_usage, "USAGE");
        return TCL_ERROR;
    }
    std::string type_word = "info";
    for (int i = 1; i < objc - 1; ++i) {
        const char* w = Tcl_GetString(objv[i]);
        if (std::strcmp(w, "--") == 0 && i == objc - 2) break;
        if (std::strcmp(w, "-type") == 0 && i + 1 < objc - 1) {
            type_word = Tcl_GetString(objv[++i]);
            continue;
        }
        HOST::KTCL_DETAIL::set_error(interp, std::string("post_message: unexpected word \"") + w + "\"; " + k_usage,
                                     "USAGE");
        return TCL_ERROR;
    }
    MSG_POST_TYPE type;
    if (!type_of(type_word, type)) {
        HOST::KTCL_DETAIL::set_error(interp, "post_message: unknown message type \"" + type_word + "\"; " + k_usage,
                                     "USAGE");
        return TCL_ERROR;
    }
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(objv[objc - 1], &length);
    const std::string text(bytes, static_cast<size_t>(length));
    HOST::journal("post_message", type_word, text);
    {
        std::lock_guard<std::mutex> g(posted_mutex());
        posted().push_back({type_word, text});
    }
    HOST::msg_post_text(type, text);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

} // namespace

namespace HOST {

void ktcl_add_message_commands() { ktcl_add_host_command("post_message", &post_message_cmd); }

std::vector<KTCL_POSTED_MESSAGE> ktcl_posted_messages()
{
    std::lock_guard<std::mutex> g(posted_mutex());
    return posted();
}

void ktcl_clear_posted_messages()
{
    std::lock_guard<std::mutex> g(posted_mutex());
    posted().clear();
}

} // namespace HOST
