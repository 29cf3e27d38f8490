// Profile bins: a stack of open bins per process. Opens and closes are
// journaled; a close that does not match, or a bin left open, is kept as
// an error the host check reports, so a test catches a missed close.
#include "gen_profile_bins.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"

#include <algorithm>
#include <mutex>

namespace {

// The two members serve the two ways to close: close() looks a bin up by name, close_recursively()
// by handle.
struct BIN {
    GEN_PROFILE_BIN_HANDLE handle;
    std::string name;
};

// The mutex guards all the other members. Handles start at 1 and count up across
// profile_bins_reset(), so a handle from before a reset does not match a bin opened after it.
struct BINS {
    std::mutex mutex;
    std::vector<BIN> open; // outermost first
    std::vector<std::string> errors;
    GEN_PROFILE_BIN_HANDLE next = 1;
};

BINS& bins()
{
    static BINS* b = new BINS;
    return *b;
}

// A null name is stored as an empty one; close() maps null the same way, so the two still pair up.
GEN_PROFILE_BIN_HANDLE push(const char* bin_name)
{
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    GEN_PROFILE_BIN_HANDLE h = b.next++;
    b.open.push_back({h, bin_name ? bin_name : ""});
    return h;
}

// Joins the names from index `first` inwards: with a, b, c open and first = 1 it gives "b, c".
std::string names_from(const std::vector<BIN>& open, size_t first)
{
    std::string s;
    for (size_t i = first; i < open.size(); ++i) s += (i > first ? ", " : "") + open[i].name;
    return s;
}

} // namespace

GEN_PROFILE_BIN_HANDLE GEN_PROFILE_BINS::open_with_tag(const char* module_tag, const char* bin_name, int level,
                                                       const char* category)
{
    HOST::journal("GEN_PROFILE_BINS::open_with_tag", module_tag, bin_name, level, category);
    return push(bin_name);
}

GEN_PROFILE_BIN_HANDLE GEN_PROFILE_BINS::open_with_user_tag(const char* module_tag, const char* bin_name, int level,
                                                            const char* category, const char* user_tag)
{
    HOST::journal("GEN_PROFILE_BINS::open_with_user_tag", module_tag, bin_name, level, category, user_tag);
    return push(bin_name);
}

void GEN_PROFILE_BINS::close(const char* bin_name)
{
    const std::string name = bin_name ? bin_name : "";
    HOST::journal("GEN_PROFILE_BINS::close", name);
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    // Searched from the innermost bin outwards, so when a name is open twice the latest opening is
    // closed first.
    auto it = std::find_if(b.open.rbegin(), b.open.rend(), [&](const BIN& x) { return x.name == name; });
    if (it == b.open.rend()) {
        b.errors.push_back("close of bin \"" + name + "\", which is not open");
        return;
    }
    // Turns the reverse iterator into an index: with three bins open, a match on the innermost is
    // 3 away from rend(), giving 2; a match on the outermost gives 0.
    size_t at = static_cast<size_t>(b.open.rend() - it) - 1;
    if (at + 1 != b.open.size())
        b.errors.push_back("bin \"" + name + "\" closed while bins opened inside it are open: " +
                           names_from(b.open, at + 1));
    // Only the named bin goes. Bins opened inside it stay open and can still be closed by their
    // own names without a further error.
    b.open.erase(b.open.begin() + static_cast<long>(at));
}

void GEN_PROFILE_BINS::close_recursively(GEN_PROFILE_BIN_HANDLE handle)
{
    HOST::journal("GEN_PROFILE_BINS::close_recursively", handle);
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    auto it = std::find_if(b.open.begin(), b.open.end(), [&](const BIN& x) { return x.handle == handle; });
    if (it == b.open.end()) {
        b.errors.push_back("recursive close of bin handle " + std::to_string(handle) + ", which is not open");
        return;
    }
    // Takes the bin and everything opened after it in one step; unlike close(), the inner bins are
    // no error here.
    b.open.erase(it, b.open.end());
}

namespace HOST {

bool profile_bins_balanced()
{
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    // A recorded error keeps this false even when every bin has since been closed, until
    // profile_bins_reset().
    return b.open.empty() && b.errors.empty();
}

std::vector<std::string> profile_bins_open()
{
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    std::vector<std::string> names;
    for (const BIN& x : b.open) names.push_back(x.name);
    return names;
}

std::vector<std::string> profile_bin_errors()
{
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    return b.errors;
}

void profile_bins_reset()
{
    BINS& b = bins();
    std::lock_guard<std::mutex> g(b.mutex);
    b.open.clear();
    b.errors.clear();
}

} // namespace HOST
