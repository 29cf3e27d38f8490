// The fast recompile's argument: a snapshot name and options. The
// stand-in keeps the mode the last accepted argument named; it runs no
// recompile of its own, so nothing else reads it yet. "-eco FILE" names an
// ECO script and ends the argument: the rest of the text is the file, which
// may hold spaces.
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
    std::string options = text;
    std::string eco_file;
    bool has_eco = false;
    for (std::size_t at = options.find("-eco"); at != std::string::npos; at = options.find("-eco", at + 1)) {
        const bool word_start = at == 0 || options[at - 1] == ' ' || options[at - 1] == '\t';
        const std::size_t end = at + 4;
        const bool word_end = end == options.size() || options[end] == ' ' || options[end] == '\t';
        if (!word_start || !word_end) continue;
        has_eco = true;
        const std::size_t first = options.find_first_not_of(" \t", end);
        const std::size_t last = options.find_last_not_of(" \t");
        if (first != std::string::npos) eco_file = options.substr(first, last - first + 1);
        options.erase(at);
        break;
    }
    std::istringstream in(options);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    bool ok = !words.empty() && known_snapshot(words[0]) && (!has_eco || !eco_file.empty());
    for (std::size_t i = 1; ok && i < words.size(); ++i) ok = known_option(words[i]);
    return HOST::verdict("VELL_RECOMPILE_OP::parse_recompile_argument", ok);
}
