#pragma once
// Host-side controls of the settings, the project assignments and the
// regression-test keys, which the libraries never call.
//
// Start reading at cfg_settings.cpp (ini layers), cfg_assignments.cpp (the
// assignment store) and cfg_acf_table.cpp (variable numbers and names).
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "acf.h"

class HDB_OPTION_INTERFACE;

namespace HOST {

// ---- ini settings -------------------------------------------------------
// Layers, lowest first. Within a layer a later write wins.
enum class CFG_LAYER { PROJECT_INI, INI_FILE, COMMAND_LINE, RUNTIME };

// The settings file looked for beside the design.
inline constexpr const char* CFG_PROJECT_INI_NAME = "orvane.ini";

// Forgets every setting of every layer.
void cfg_reset();
// Reads "name = value" lines ('#' or ';' starts a comment at the start of
// a line or after a blank; blank lines are skipped). On a malformed line
// or an unreadable file: false, `error` names the file (and the line), and
// nothing of the file is kept.
bool cfg_load_ini_file(const std::string& path, std::string* error, CFG_LAYER layer = CFG_LAYER::INI_FILE);
// The same from text; `label` names the source in messages.
bool cfg_load_ini_text(const std::string& text, const std::string& label, std::string* error,
                       CFG_LAYER layer = CFG_LAYER::INI_FILE);
// One "--set NAME=VALUE" text into the command-line layer.
bool cfg_set_from_text(const std::string& name_eq_value, std::string* error);

// Both check each value against the setting's kind and range (a bad one
// refuses the whole file or the --set, naming it); an unknown name is kept
// and noted for cfg_take_unknown_settings.
struct CFG_UNKNOWN_SETTING {
    std::string name;
    std::string source;  // "FILE:LINE" or "--set"
    std::string closest; // the known setting nearest in spelling
};
// The notes since the last call, in order; taking them clears them.
std::vector<CFG_UNKNOWN_SETTING> cfg_take_unknown_settings();
// A value a user gives: true when `name` takes it (or is unknown, which is
// noted with `source`); false with the reason in `error` ("'abc' is not a
// whole number", "'2000' is out of range (0 to 1000)").
bool cfg_check_user_value(const std::string& name, const std::string& value, const std::string& source,
                          std::string* error);
bool cfg_is_known_setting(const std::string& name);
std::string cfg_closest_known_setting(const std::string& name);
// The layer a setting's value comes from; false when it has none.
bool cfg_layer_of(const std::string& name, CFG_LAYER* layer);
// While on, the name of every setting read (cfg_is_on, cfg_get_*) is kept
// in read order, so a test sees which settings a step asked for. Turning it
// on forgets what was kept.
void cfg_record_reads(bool on);
std::vector<std::string> cfg_recorded_reads();

// Parsing shared with the assignment store. Each returns false on text that
// is not a value of its kind.
bool cfg_parse_on_off(const std::string& text, bool* value);
bool cfg_parse_int(const std::string& text, int* value);
bool cfg_parse_double(const std::string& text, double* value);
// A time with an optional unit (fs, ps, ns, us, ms, s; none means ps), in
// whole picoseconds.
bool cfg_parse_time_ps(const std::string& text, long long* picoseconds);

// ---- project assignments ----------------------------------------------
// Names are the assignment names of the variable table (case ignored); the
// value must be one of the variable's type. An instance is named by its
// short path ("top|sub|reg", HDB_INSTANCE_NAME::get_short_hpath), which is
// what lookups by instance name compare with. A bad name or value gives false
// and a reason in `error`, and stores nothing. A second write replaces.
bool assignment_set_global(const std::string& name, const std::string& value, std::string* error = nullptr);
bool assignment_set_instance(const std::string& instance, const std::string& name, const std::string& value,
                             std::string* error = nullptr);
// The legal values of an enumeration variable that has a fixed set of
// them ("216, 217 or 218" into `legal` when it is given); true for every
// value of another variable.
bool acf_enumeration_value_is_legal(ACF_VARIABLE_TYPE_ENUM variable, int value, std::string* legal = nullptr);
// Forgets every assignment; the project counts as closed until the next
// assignment is set or acf_set_project_open(true).
void assignment_reset();
// The project's option set, for the compiler facade to hand out.
HDB_OPTION_INTERFACE* assignment_options();
void acf_set_project_open(bool open);
// Read locks taken and not yet released (a test catches a leaked lock).
int acf_read_locks_held();

// ---- regression-test keys ---------------------------------------------
void tst_set_regtest_mode(bool on);
void tst_reset();
// Every key, by (section, key).
std::map<std::pair<std::string, std::string>, std::string> tst_keys();

} // namespace HOST
