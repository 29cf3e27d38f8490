// The ini settings store.
//
// Each setting keeps one value per layer (project ini, --ini files, --set,
// writes through cfg_set_*); the highest layer that has one is the
// setting's value. Reads are frequent, so they are one hash lookup under a
// shared lock, with no allocation; writes recompute the one setting's
// value. An empty value reads as no value, so a scoped override that wrote
// back an empty text leaves the setting at its default.
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int LAYER_COUNT = 4;
const char* const FAIL_OPS_SETTING = "host_fail_ops";

struct ENTRY {
    std::string name;
    std::optional<std::string> layers[LAYER_COUNT];
    const std::string* value = nullptr; // the highest layer's text, or null
};

struct STORE {
    std::shared_mutex mutex;
    // Keys view the entry's own name, so a lookup needs no string.
    std::unordered_map<std::string_view, std::unique_ptr<ENTRY>> entries;
};

// Never destroyed: libraries read settings from their static destructors.
STORE& store()
{
    static STORE* s = new STORE;
    return *s;
}

void require_name(const char* name)
{
    if (!name) INTERNAL_FAIL("setting name != nullptr", "HOST");
}

// Writes one layer of one setting; the caller holds the lock.
void write_locked(STORE& s, const std::string& name, int layer, const std::string& value)
{
    auto it = s.entries.find(std::string_view(name));
    if (it == s.entries.end()) {
        auto e = std::make_unique<ENTRY>();
        e->name = name;
        std::string_view key(e->name);
        it = s.entries.emplace(key, std::move(e)).first;
    }
    ENTRY& e = *it->second;
    e.layers[layer] = value;
    e.value = nullptr;
    for (int l = LAYER_COUNT - 1; l >= 0; --l)
        if (e.layers[l]) {
            e.value = &*e.layers[l];
            break;
        }
}

void write(const std::string& name, HOST::CFG_LAYER layer, const std::string& value)
{
    {
        STORE& s = store();
        std::unique_lock<std::shared_mutex> g(s.mutex);
        write_locked(s, name, static_cast<int>(layer), value);
    }
    if (name == FAIL_OPS_SETTING) HOST::fault_inject_list(value);
}

// The read recorder of tests; one relaxed load per read while it is off.
struct READ_RECORDER {
    std::atomic<bool> on{false};
    std::mutex mutex;
    std::vector<std::string> names;
};

READ_RECORDER& read_recorder()
{
    static READ_RECORDER* r = new READ_RECORDER;
    return *r;
}

// The setting's text, or nothing; copied so the lock is not held by callers.
template <class F> auto read(const char* name, F&& use)
{
    READ_RECORDER& r = read_recorder();
    if (r.on.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> g(r.mutex);
        r.names.emplace_back(name);
    }
    STORE& s = store();
    std::shared_lock<std::shared_mutex> g(s.mutex);
    auto it = s.entries.find(std::string_view(name));
    const std::string* v = it == s.entries.end() ? nullptr : it->second->value;
    if (v && v->empty()) v = nullptr;
    return use(v);
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool valid_name(const std::string& n)
{
    if (n.empty()) return false;
    for (unsigned char c : n)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '-')) return false;
    return true;
}

// Cuts a comment: '#' or ';' at the start or after a blank.
std::string strip_comment(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if ((line[i] == '#' || line[i] == ';') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// "name = value" into its parts; false when it is not of that shape.
bool split_assignment(const std::string& text, std::string* name, std::string* value, std::string* why)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        *why = "expected 'name = value'";
        return false;
    }
    *name = trim(text.substr(0, eq));
    *value = trim(text.substr(eq + 1));
    if (name->empty()) {
        *why = "missing setting name before '='";
        return false;
    }
    if (!valid_name(*name)) {
        *why = "'" + *name + "' is not a setting name (letters, digits, '_', '.', '-')";
        return false;
    }
    return true;
}

bool iequals(const std::string& a, const char* b)
{
    size_t n = 0;
    for (; b[n]; ++n)
        if (n >= a.size() || std::tolower(static_cast<unsigned char>(a[n])) != b[n]) return false;
    return n == a.size();
}

} // namespace

namespace HOST {

bool cfg_parse_on_off(const std::string& text, bool* value)
{
    for (const char* t : {"on", "true", "1"})
        if (iequals(text, t)) return *value = true, true;
    for (const char* f : {"off", "false", "0"})
        if (iequals(text, f)) return *value = false, true;
    return false;
}

bool cfg_parse_int(const std::string& text, int* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

bool cfg_parse_double(const std::string& text, double* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool cfg_parse_time_ps(const std::string& text, long long* picoseconds)
{
    std::string t = trim(text);
    size_t unit_at = t.size();
    while (unit_at > 0 && std::isalpha(static_cast<unsigned char>(t[unit_at - 1]))) --unit_at;
    std::string number = trim(t.substr(0, unit_at));
    std::string unit = t.substr(unit_at);
    double scale = 0;
    static const std::pair<const char*, double> units[] = {{"", 1.0},      {"fs", 1e-3}, {"ps", 1.0}, {"ns", 1e3},
                                                           {"us", 1e6},    {"ms", 1e9},  {"s", 1e12}};
    for (const auto& u : units)
        if (iequals(unit, u.first)) scale = u.second;
    double v = 0;
    if (scale == 0 || !cfg_parse_double(number, &v)) return false;
    double ps = std::round(v * scale);
    if (!(ps >= -9.2e18 && ps <= 9.2e18)) return false;
    *picoseconds = static_cast<long long>(ps);
    return true;
}

void cfg_reset()
{
    cfg_take_unknown_settings();
    STORE& s = store();
    std::unique_lock<std::shared_mutex> g(s.mutex);
    s.entries.clear();
}

bool cfg_load_ini_file(const std::string& path, std::string* error, CFG_LAYER layer)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read ini file '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "cannot read ini file '" + path + "'";
        return false;
    }
    return cfg_load_ini_text(text.str(), path, error, layer);
}

bool cfg_load_ini_text(const std::string& text, const std::string& label, std::string* error, CFG_LAYER layer)
{
    // Everything is parsed before anything is kept.
    std::vector<std::pair<std::string, std::string>> parsed;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        std::string body = trim(strip_comment(line));
        if (body.empty()) continue;
        std::string name, value, why;
        const std::string where = label + ":" + std::to_string(number);
        if (!split_assignment(body, &name, &value, &why)) {
            if (error) *error = where + ": " + why;
            return false;
        }
        if (!HOST::cfg_check_user_value(name, value, where, &why)) {
            if (error) *error = where + ": setting " + name + ": " + why;
            return false;
        }
        parsed.emplace_back(std::move(name), std::move(value));
    }
    for (const auto& nv : parsed) write(nv.first, layer, nv.second);
    return true;
}

bool cfg_set_from_text(const std::string& name_eq_value, std::string* error)
{
    std::string name, value, why;
    if (!split_assignment(name_eq_value, &name, &value, &why) || !cfg_check_user_value(name, value, "--set", &why)) {
        if (error) *error = "--set " + name_eq_value + ": " + why;
        return false;
    }
    write(name, CFG_LAYER::COMMAND_LINE, value);
    return true;
}

void cfg_record_reads(bool on)
{
    READ_RECORDER& r = read_recorder();
    std::lock_guard<std::mutex> g(r.mutex);
    if (on) r.names.clear();
    r.on.store(on, std::memory_order_relaxed);
}

std::vector<std::string> cfg_recorded_reads()
{
    READ_RECORDER& r = read_recorder();
    std::lock_guard<std::mutex> g(r.mutex);
    return r.names;
}

bool cfg_layer_of(const std::string& name, CFG_LAYER* layer)
{
    STORE& s = store();
    std::shared_lock<std::shared_mutex> g(s.mutex);
    auto it = s.entries.find(std::string_view(name));
    if (it == s.entries.end()) return false;
    for (int l = LAYER_COUNT - 1; l >= 0; --l)
        if (it->second->layers[l]) {
            *layer = static_cast<CFG_LAYER>(l);
            return true;
        }
    return false;
}

} // namespace HOST

bool cfg_is_on(const char* name, bool default_value)
{
    require_name(name);
    return read(name, [&](const std::string* v) {
        bool b = default_value;
        return v && HOST::cfg_parse_on_off(*v, &b) ? b : default_value;
    });
}

int cfg_get_int_value(const char* name, int default_value)
{
    require_name(name);
    return read(name, [&](const std::string* v) {
        int i = default_value;
        return v && HOST::cfg_parse_int(*v, &i) ? i : default_value;
    });
}

double cfg_get_double_value(const char* name, double default_value)
{
    require_name(name);
    return read(name, [&](const std::string* v) {
        double d = default_value;
        return v && HOST::cfg_parse_double(*v, &d) ? d : default_value;
    });
}

std::string cfg_get_value(const char* name, const std::string& default_value)
{
    require_name(name);
    return read(name, [&](const std::string* v) { return v ? *v : default_value; });
}

void cfg_set_on(const char* name)
{
    require_name(name);
    HOST::journal("cfg_set_on", name);
    write(name, HOST::CFG_LAYER::RUNTIME, "on");
}

void cfg_set_off(const char* name)
{
    require_name(name);
    HOST::journal("cfg_set_off", name);
    write(name, HOST::CFG_LAYER::RUNTIME, "off");
}

void cfg_set_value(const char* name, const std::string& value)
{
    require_name(name);
    HOST::journal("cfg_set_value", name, value);
    write(name, HOST::CFG_LAYER::RUNTIME, value);
}

void cfg_set_int_value(const char* name, int value)
{
    require_name(name);
    HOST::journal("cfg_set_int_value", name, value);
    write(name, HOST::CFG_LAYER::RUNTIME, std::to_string(value));
}
