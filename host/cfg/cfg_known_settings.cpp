// Checks of the settings a user gives: a value must be one the setting
// takes, within its range; an unknown name is kept (a library may read a
// name this program cannot see) but noted with the closest known name.
#include "cfg/cfg_host.h"
#include "cfg/cfg_known.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <climits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace HOST {
namespace {

struct HOST_SETTING {
    const char* name;
    unsigned kinds;
    long long lo, hi; // whole numbers only
};

// The host's own settings. A whole number out of its range is refused,
// never clamped.
const HOST_SETTING k_host_settings[] = {
    {"host_debug_messages", CFG_KIND_ON_OFF, 0, 0},
    {"host_debug_level", CFG_KIND_INT, 0, 9},
    {"host_place_effort", CFG_KIND_INT, 0, 1000},
    {"host_place_global", CFG_KIND_INT, 0, 1},
    {"host_place_region", CFG_KIND_INT, 0, 100000},
    {"host_place_lab_inputs", CFG_KIND_INT, 10, 100},
    // Packing: LAB fill in percent of the input pins, reaches in tiles, the
    // weights in percent; the switches are 0 or 1.
    {"host_place_fill", CFG_KIND_INT, 0, 100},
    {"host_place_fill_reach", CFG_KIND_INT, 1, 64},
    {"host_place_spread_reach", CFG_KIND_INT, 1, 64},
    {"host_place_pack_reach", CFG_KIND_INT, 0, 64},
    {"host_place_pack", CFG_KIND_INT, 0, 100000},
    {"host_place_cell_headroom", CFG_KIND_INT, 0, 100000},
    {"host_place_open_labs", CFG_KIND_INT, 0, 1},
    {"host_place_lab_swaps", CFG_KIND_INT, 0, 1},
    {"host_place_wire_spread", CFG_KIND_INT, 0, 1},
    {"host_threads", CFG_KIND_INT, 0, 4096},
    // A period that is not positive is the timing analysis' to report.
    {"host_default_clock_period_ps", CFG_KIND_INT, INT_MIN, INT_MAX},
    {"host_timing_driven", CFG_KIND_INT, 0, 1},
    {"host_place_timing_weight", CFG_KIND_INT, 0, 100000},
    {"host_fail_ops", CFG_KIND_TEXT, 0, 0},
    {"host_route_max_iterations", CFG_KIND_INT, 1, 100000},
    {"host_route_stall_passes", CFG_KIND_INT, 0, 100000},
    {"host_route_bbox_margin", CFG_KIND_INT, 0, 10000},
    {"host_route_present_start", CFG_KIND_INT, 0, 100000},
    {"host_route_present_growth", CFG_KIND_INT, 101, 100000},
    {"host_route_history_factor", CFG_KIND_INT, 0, 100000},
    {"host_route_astar_factor", CFG_KIND_INT, 0, 1000},
    // Read by the fitter library; a negative count has no meaning.
    {"korva_resyn_max_iterations", CFG_KIND_INT, 0, INT_MAX},
};

struct KNOWN {
    unsigned kinds = 0;
    bool ranged = false;
    long long lo = 0, hi = 0;
};

const std::unordered_map<std::string, KNOWN>& known()
{
    static const std::unordered_map<std::string, KNOWN> s_known = [] {
        std::unordered_map<std::string, KNOWN> m;
        for (std::size_t k = 0; k < k_cfg_read_settings_count; ++k)
            m[k_cfg_read_settings[k].name].kinds |= k_cfg_read_settings[k].kinds;
        for (const HOST_SETTING& h : k_host_settings) {
            KNOWN& e = m[h.name];
            e.kinds = h.kinds;
            e.ranged = h.kinds == CFG_KIND_INT;
            e.lo = h.lo;
            e.hi = h.hi;
        }
        return m;
    }();
    return s_known;
}

// Edit distance, case ignored.
std::size_t distance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::mutex s_notes_mutex;
std::vector<CFG_UNKNOWN_SETTING>& notes()
{
    static std::vector<CFG_UNKNOWN_SETTING> s_notes;
    return s_notes;
}

std::string kinds_text(unsigned kinds)
{
    std::vector<std::string> parts;
    if (kinds & CFG_KIND_ON_OFF) parts.push_back("on or off");
    if (kinds & CFG_KIND_INT) parts.push_back("a whole number");
    if (kinds & CFG_KIND_DOUBLE) parts.push_back("a number");
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? (k + 1 == parts.size() ? " or " : ", ") : "") + parts[k];
    return out;
}

} // namespace

std::string cfg_closest_known_setting(const std::string& name)
{
    std::string best;
    std::size_t best_d = SIZE_MAX;
    for (const auto& kv : known()) {
        const std::size_t d = distance(name, kv.first);
        if (d < best_d || (d == best_d && kv.first < best)) {
            best_d = d;
            best = kv.first;
        }
    }
    return best;
}

bool cfg_is_known_setting(const std::string& name) { return known().count(name) != 0; }

bool cfg_check_user_value(const std::string& name, const std::string& value, const std::string& source,
                          std::string* error)
{
    auto it = known().find(name);
    if (it == known().end()) {
        std::lock_guard<std::mutex> g(s_notes_mutex);
        notes().push_back(CFG_UNKNOWN_SETTING{name, source, cfg_closest_known_setting(name)});
        return true;
    }
    const KNOWN& k = it->second;
    if (value.empty() || (k.kinds & CFG_KIND_TEXT)) return true; // an empty value means the default
    bool b = false;
    int i = 0;
    double d = 0;
    if ((k.kinds & CFG_KIND_ON_OFF) && cfg_parse_on_off(value, &b)) return true;
    if ((k.kinds & CFG_KIND_INT) && cfg_parse_int(value, &i)) {
        if (!k.ranged || (i >= k.lo && i <= k.hi)) return true;
        if (error)
            *error = "'" + value + "' is out of range (" + std::to_string(k.lo) + " to " + std::to_string(k.hi) + ")";
        return false;
    }
    if ((k.kinds & CFG_KIND_DOUBLE) && cfg_parse_double(value, &d)) return true;
    if (error) *error = "'" + value + "' is not " + kinds_text(k.kinds);
    return false;
}

std::vector<CFG_UNKNOWN_SETTING> cfg_take_unknown_settings()
{
    std::lock_guard<std::mutex> g(s_notes_mutex);
    std::vector<CFG_UNKNOWN_SETTING> out;
    out.swap(notes());
    return out;
}

} // namespace HOST
