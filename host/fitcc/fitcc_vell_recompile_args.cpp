// The fast recompile's argument: a snapshot name and options. The
// stand-in keeps the mode the last accepted argument named; it runs no
// recompile of its own, so nothing else reads it yet.
#include <sstream>
#include <string>
#include <vector>

#include "fitcc_vell_recompile.h"
#include "gen/host_journal.h"

namespace {

bool known_snapshot(const std::string& s)
{
    static const char* const k_names[] = {"synthesized", "planned", "placed", "routed", "retimed", "final"};
    for (const char* n : k_names)
        if (s == n) return true;
    return false;
}

bool known_option(const std::string& s)
{
    return s == "-hold_fixup" || s == "-place_fixup" || s == "-bsyn";
}

} // namespace

bool VELL_RECOMPILE_OP::parse_recompile_argument(const char* argument)
{
    const std::string text = argument ? argument : "";
    HOST::journal("VELL_RECOMPILE_OP::parse_recompile_argument", text);
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    bool ok = !words.empty() && known_snapshot(words[0]);
    for (std::size_t i = 1; ok && i < words.size(); ++i) ok = known_option(words[i]);
    return HOST::verdict("VELL_RECOMPILE_OP::parse_recompile_argument", ok);
}
