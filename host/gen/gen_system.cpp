// Process facts of the host: time, the command line, the project folders,
// the build kind, the netlist-cookie log and stopwatches.
#include "gen_stopwatch.h"
#include "gen_sys.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

// The mutex guards every other member. An empty project_directory means none was set, and queries
// then fall back to the current folder as it is at the time of the call.
struct FACTS {
    std::mutex mutex;
    std::string command_line;
    std::string output_directory = ".";
    std::string project_directory;
    std::vector<std::pair<std::string, unsigned long long>> cookies;
};

// Never destroyed: libraries ask from their static destructors at exit.
FACTS& facts()
{
    static FACTS* f = new FACTS;
    return *f;
}

// The journal and the fault list are function statics of their own file.
// Building them when the host library loads puts their destruction after
// that of every library loaded later, whose static destructors still call
// host queries (gen_get_is_qt among them).
struct EARLY_JOURNAL {
    EARLY_JOURNAL()
    {
        // Both calls are made for their side effect: the first use builds the function static
        // behind each, and the results are dropped.
        HOST::journal_lines();
        HOST::injected(std::string());
    }
} s_early_journal;

std::string current_folder()
{
    char buf[4096];
    // getcwd fails when the path does not fit the buffer or the folder has been removed; "." still
    // names the current folder then.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Stops at one character so that the root folder stays "/": "/a/b//" becomes "/a/b", and "//"
// becomes "/".
std::string without_trailing_slashes(std::string p)
{
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two calls mean anything.
double now_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int64_t gen_get_current_time_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Hours are not wrapped into days: 3725 gives "01:02:05" and 360000 gives "100:00:00". Negative
// input counts as zero.
std::string gen_format_elapsed_time(int64_t seconds)
{
    if (seconds < 0) seconds = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

std::string gen_get_command_line()
{
    HOST::journal("gen_get_command_line");
    // The returned string is copied before the guard is released, so a setter on another thread
    // cannot change it halfway.
    std::lock_guard<std::mutex> g(facts().mutex);
    return facts().command_line;
}

std::string gen_get_project_output_directory()
{
    HOST::journal("gen_get_project_output_directory");
    std::lock_guard<std::mutex> g(facts().mutex);
    return facts().output_directory;
}

std::string gen_get_project_dir_path()
{
    HOST::journal("gen_get_project_dir_path");
    std::string d;
    {
        // The lock covers only the copy; the current folder is looked up after it is released.
        std::lock_guard<std::mutex> g(facts().mutex);
        d = facts().project_directory;
    }
    return d.empty() ? current_folder() : d;
}

// The comparison is purely textual: no symbolic link or ".." is resolved. With the project in
// "/a/b/", the path "/a/b/c.v" gives "c.v", "/a/b" gives ".", and "/a/bc" comes back unchanged.
std::string gen_get_relative_path_if_starts_with_project_dir(const std::string& path)
{
    HOST::journal("gen_get_relative_path_if_starts_with_project_dir", path);
    std::string project;
    {
        std::lock_guard<std::mutex> g(facts().mutex);
        project = facts().project_directory;
    }
    if (project.empty()) project = current_folder();
    project = without_trailing_slashes(project);
    if (path == project) return ".";
    // Only whole folder names match: "/a/bc" is not inside "/a/b".
    std::string prefix = project == "/" ? project : project + "/";
    // The size test leaves a path equal to the prefix, such as "/a/b/", unchanged instead of
    // answering with an empty string.
    if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size()) return path.substr(prefix.size());
    return path;
}

// Answers false unless a fault is injected under this name, which flips it to true.
bool gen_get_is_qt()
{
    HOST::journal("gen_get_is_qt");
    return HOST::answer("gen_get_is_qt", false);
}

bool gen_debug_is_customer_build()
{
    HOST::journal("gen_debug_is_customer_build");
    return HOST::answer("gen_debug_is_customer_build", false);
}

// Entries are kept in call order, repeats included, until logged_cookies_clear().
void gen_log_cookie(const char* title, unsigned long long cookie)
{
    HOST::journal("gen_log_cookie", title, cookie);
    std::lock_guard<std::mutex> g(facts().mutex);
    facts().cookies.emplace_back(title ? title : "", cookie);
}

// ---- stopwatch ---------------------------------------------------------

GEN_STOPWATCH::GEN_STOPWATCH(bool accumulate, int clock_kind) : m_accumulate(accumulate), m_clock_kind(clock_kind)
{
    (void)m_clock_kind;
}

// Starting a running stopwatch changes nothing, so the first start time stands. Without
// accumulation the old total is dropped here and not in stop(), which lets lap() read the last
// interval after a stop.
void GEN_STOPWATCH::start()
{
    if (m_running) return;
    if (!m_accumulate) m_total = 0.0;
    m_started_at = now_seconds();
    m_running = true;
}

// Adds the interval to the total; a second stop() in a row returns early, so no interval is
// counted twice.
void GEN_STOPWATCH::stop()
{
    if (!m_running) return;
    m_total += now_seconds() - m_started_at;
    m_running = false;
}

// Can be read while running: it adds the open interval to the total without ending it.
double GEN_STOPWATCH::lap() const { return m_running ? m_total + (now_seconds() - m_started_at) : m_total; }

// The number of decimals is held to 0 to 9; a lap of 1.234 with 2 decimals gives "1.23".
std::string GEN_STOPWATCH::lap_str(int decimals) const
{
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, lap());
    return buf;
}

// ---- host controls -----------------------------------------------------

namespace HOST {

// Arguments are joined by single blanks without quoting, so one that contains a blank cannot be
// told from two. A null argv gives an empty line, and a null entry ends the list early.
void gen_set_command_line(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
    std::lock_guard<std::mutex> g(facts().mutex);
    facts().command_line = line;
}

void gen_set_project_output_directory(const std::string& folder)
{
    std::lock_guard<std::mutex> g(facts().mutex);
    facts().output_directory = folder.empty() ? std::string(".") : folder;
}

// Stored as given; trailing slashes are dropped only when a relative path is worked out. An empty
// folder brings back the fallback to the current one.
void gen_set_project_directory(const std::string& folder)
{
    std::lock_guard<std::mutex> g(facts().mutex);
    facts().project_directory = folder;
}

std::vector<std::pair<std::string, unsigned long long>> logged_cookies()
{
    std::lock_guard<std::mutex> g(facts().mutex);
    return facts().cookies;
}

void logged_cookies_clear()
{
    std::lock_guard<std::mutex> g(facts().mutex);
    facts().cookies.clear();
}

} // namespace HOST

std::string ver_get_version_with_minor()
{
    HOST::journal("ver_get_version_with_minor");
    return std::to_string(ORVANE_VERSION_MAJOR) + "." + std::to_string(ORVANE_VERSION_MINOR);
}

std::string ver_get_build_number_string()
{
    HOST::journal("ver_get_build_number_string");
    return std::to_string(ORVANE_VERSION_PATCH);
}
