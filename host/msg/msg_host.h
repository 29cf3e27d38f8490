#pragma once
// Host-side controls of the message system that the libraries never call:
// the internal-error handler and flush hook the program installs, set-up,
// suppression of ids, the stdout echo, and the capture of everything
// posted, which tests read.
//
// Start of a process: ids are registered as the libraries load (their
// registrars run as static initialisers, before main), messages can be
// posted at once, but msg_initialized() is false until msg_initialize():
// until then no debug text is printed or formatted. The program calls
// msg_initialize() after it has read the settings; tests start
// uninitialised (every test runs in a fresh process) and call it when they
// test debug output.
//
// What the host journals: each post ("MSG_E::post(ID)", "MSG_I::post(ID)",
// "MSG_W::post(ID)", "MSG_I_NULL::post()", "MSG_W_NULL::post()",
// "MSG_D::post(MODULE)"), each registrar ("MSG_ID_REGISTRAR(COUNT)",
// "~MSG_ID_REGISTRAR(COUNT)"), msg_get_default_report() and the report's
// count query. Building and filling a message, the index query and debug
// lines are not journaled, nor are sub-messages and location objects: they
// are per-message plumbing, and the post line already names the id.
#include <cstdint>
#include <string>
#include <vector>
#include "msg_sys.h"

namespace HOST {

using INTERNAL_ERROR_HANDLER = void (*)(const char* text, const char* module_tag, const char* file, int line);

// Replaces the internal-error handler; returns the previous one. A handler
// must not return (tests throw, the program exits). Null restores the
// default, which prints, flushes and exits with status 3.
INTERNAL_ERROR_HANDLER set_internal_error_handler(INTERNAL_ERROR_HANDLER handler);

// Called by the default handler before it exits, so messages and the
// report written so far are not lost.
void set_internal_error_flush(void (*flush)());

// How many internal errors were reported in this process. Host layers that
// turn exceptions into errors use it to let an internal error pass as is.
unsigned long internal_error_count();

// Sets the message system up: msg_initialized() answers true from now on.
// Calling it again does nothing.
void msg_initialize();

// Back to the state at process start, keeping the registered ids and the
// echo setting: not initialised, nothing captured, no id suppressed, the
// default report's counts at zero.
void msg_reset();

// Suppression in the default message index. Information and warning
// constructors of a suppressed id build do-nothing messages; errors are
// built whatever the index says.
void msg_suppress_id(uint32_t id);
void msg_unsuppress_id(uint32_t id);

// Printing of messages and debug lines on standard output (default on);
// the capture is kept either way. Returns the previous setting.
bool msg_set_echo(bool on);

// Posts a text that no message table holds (the Tcl command post_message):
// printed "Error: text", "Warning: text" or "Info: text", counted in the
// default report and recorded with id 0.
void msg_post_text(MSG_POST_TYPE type, const std::string& text);

// Flushes what has been printed, then runs the hook (the program's report
// writer, say). The program's internal-error flush calls this.
void msg_flush();
void msg_set_flush_hook(void (*hook)());

// Registered ids. `type` receives the registered type when not null.
bool msg_is_registered(uint32_t id, MSG_POST_TYPE* type = nullptr);
// Every registered id with its type, by increasing id.
std::vector<std::pair<uint32_t, MSG_POST_TYPE>> msg_registered_ids();

// One location object of a message as it was printed (msg_location.h).
struct CAPTURED_LOCATION {
    enum KIND : int { NODE, CHIP_AREA, TEXT_POSITION };
    KIND kind = NODE;
    std::string text;     // the printed item: "Node a|b at LAB_X1_Y2_N0"
    std::string name;     // a node's hierarchical name; a file's name
    std::string location; // a node's device location ("" when not placed)
    uint32_t gid = 0;     // a node's location GID (DEV_ILLEGAL_GLOBAL_ID when not placed)
    int area[4] = {0, 0, 0, 0}; // a chip area: min x, min y, max x, max y
    int line = 0, column = 0;   // a text position
};

// A location list attached to a message, or one object attached by itself
// (then the title is empty and there is one item).
struct CAPTURED_LOCATION_LIST {
    std::string title;
    std::vector<CAPTURED_LOCATION> items;
};

// One posted message as the host recorded it.
struct CAPTURED_MESSAGE {
    uint32_t id = 0;
    MSG_POST_TYPE type = MSG_POST_TYPE_ERROR;
    int32_t severity_level = 0;
    std::string text;      // placeholders filled, key suffix off
    std::string line;      // the printed line, not indented: "Error (ID): text"
    std::string key;       // "KORVA_FAIL" (empty when the text had no suffix)
    std::string full_text; // placeholders filled, with the suffix "/EKORVA_FAIL"
    std::string report;    // name of the report it went to
    int depth = 0;         // 0 for a posted message, 1 for its sub-messages, ...
    std::vector<CAPTURED_LOCATION_LIST> locations;
    std::vector<CAPTURED_MESSAGE> sub_messages; // in order; do-nothing ones left out
};

// One debug line: its module, its level (-1 for the unchecked form) and
// its text without the final newline.
struct CAPTURED_DEBUG_LINE {
    std::string module;
    int level = 0;
    std::string text;
};

// Copies, so a test may read while posting goes on. msg_captured lists
// the posted messages; their sub-messages are inside them.
std::vector<CAPTURED_MESSAGE> msg_captured();
// Every line posted to the report (null: the default report), as printed:
// a message's location lists and sub-messages follow it, indented.
std::vector<std::string> msg_report_lines(const MSG_REPORT* report);
std::vector<CAPTURED_DEBUG_LINE> msg_debug_lines();

} // namespace HOST
