/*
 * Keeps the call journal and the three kinds of injected fault: plain, counted and throwing. A
 * host call first asks journal_wanted(), which takes no lock, and formats its line only if that is
 * true; journal_line() then stores the line and raises the exception if the call's name is marked
 * for it. One mutex guards the containers, while two atomic flags carry the cheap early check.
 * Plain and counted faults act only when an operation asks for them through injected() or
 * consume_fault().
 */
#include "gen/host_journal.h"
#include "gen/gen_write_aside.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace HOST {
namespace {
std::mutex s_mutex; // host calls come from the main thread, but parallel jobs may journal too
std::vector<std::string>& lines()
{
    static std::vector<std::string> l;
    return l;
}
std::set<std::string>& faults()
{
    static std::set<std::string> f;
    return f;
}
std::set<std::string>& throwing()
{
    static std::set<std::string> t;
    return t;
}
// Set while `throwing` holds a name, so journaling stays cheap otherwise.
std::atomic<bool> s_any_throwing{false};
std::atomic<bool> s_keeping{true};
} // namespace

void journal_set_keeping(bool keep) { s_keeping.store(keep); }

// Relaxed loads are enough for this early hint, because journal_line() reads both flags again
// under the mutex.
bool journal_wanted() { return s_keeping.load(std::memory_order_relaxed) || s_any_throwing.load(std::memory_order_relaxed); }

void journal_line(std::string line)
{
    bool raise = false;
    std::string name;
    {
        std::lock_guard<std::mutex> g(s_mutex);
        if (s_any_throwing.load()) {
            // Taken before the line is moved into the journal: "f(1, 2)" gives "f", and a line
            // without a parenthesis is its own name.
            name = line.substr(0, line.find('('));
            raise = throwing().count(name) != 0;
        }
        if (s_keeping.load()) lines().push_back(std::move(line));
    }
    if (raise) throw INJECTED_EXCEPTION(name);
}

void fault_inject_throw(const std::string& name)
{
    std::lock_guard<std::mutex> g(s_mutex);
    throwing().insert(name);
    s_any_throwing.store(true);
}

// Hands out the live vector, not a copy, so later lines and journal_clear() show through the
// reference.
const std::vector<std::string>& journal_lines() { return lines(); }

void journal_clear()
{
    std::lock_guard<std::mutex> g(s_mutex);
    lines().clear();
}

std::vector<std::string> journal_filtered(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> g(s_mutex);
    std::vector<std::string> out;
    for (const std::string& l : lines()) {
        std::string call = l.substr(0, l.find('('));
        if (std::find(names.begin(), names.end(), call) != names.end()) out.push_back(l);
    }
    return out;
}

bool journal_write(const std::string& path)
{
    std::string text;
    {
        // The lock must end before write_file_aside(), which calls injected(); that takes the same
        // non-recursive mutex, and holding it here would deadlock.
        std::lock_guard<std::mutex> g(s_mutex);
        for (const std::string& l : lines()) text += l + '\n';
    }
    std::string error;
    return write_file_aside(path, text, error);
}

void fault_inject(const std::string& name)
{
    std::lock_guard<std::mutex> g(s_mutex);
    faults().insert(name);
}

namespace {
struct COUNTED_FAULT {
    int calls = 0;
    int status = 0;
};
std::map<std::string, COUNTED_FAULT>& counted_faults()
{
    static std::map<std::string, COUNTED_FAULT> m;
    return m;
}
} // namespace

void fault_remove(const std::string& name)
{
    std::lock_guard<std::mutex> g(s_mutex);
    faults().erase(name);
    counted_faults().erase(name);
    throwing().erase(name);
    // Other names may still be set to throw, so the flag follows what is left in the set.
    s_any_throwing.store(!throwing().empty());
}

void fault_clear()
{
    std::lock_guard<std::mutex> g(s_mutex);
    faults().clear();
    counted_faults().clear();
    throwing().clear();
    s_any_throwing.store(false);
}

// A new count replaces the old one instead of adding to it; zero or less removes the fault.
void fault_inject_counted(const std::string& name, int calls, int status)
{
    std::lock_guard<std::mutex> g(s_mutex);
    if (calls <= 0)
        counted_faults().erase(name);
    else
        counted_faults()[name] = COUNTED_FAULT{calls, status};
}

// With calls = 2 the first two questions answer true and the third false. `status` is left
// untouched when the answer is false.
bool consume_fault(const std::string& name, int& status)
{
    std::lock_guard<std::mutex> g(s_mutex);
    auto it = counted_faults().find(name);
    if (it == counted_faults().end()) return false;
    status = it->second.status;
    if (--it->second.calls == 0) counted_faults().erase(it);
    return true;
}

bool injected(const std::string& name)
{
    std::lock_guard<std::mutex> g(s_mutex);
    return !faults().empty() && faults().count(name) != 0;
}

// Blanks around names are trimmed and empty entries skipped: " a, b ,,c" adds a, b and c. The
// mutex is not held here because fault_inject() takes it for each name.
void fault_inject_list(const std::string& csv)
{
    size_t start = 0;
    while (start <= csv.size()) {
        size_t end = csv.find(',', start);
        if (end == std::string::npos) end = csv.size();
        std::string name = csv.substr(start, end - start);
        name.erase(0, name.find_first_not_of(" \t"));
        // For an entry already emptied above, npos + 1 wraps to 0, so the erase does nothing.
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty()) fault_inject(name);
        start = end + 1;
    }
}

} // namespace HOST
