// Duplicate full names in the fitted netlist: two atoms, or the output
// ports of two atoms, that one name would find.
#include <map>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "cut_util.h"
#include "gen/host_journal.h"
#include "msg_base.h"

namespace {

// Shared ending of both checks: it lists each name, then judges by whether the list is empty. A
// null netlist gives an empty list and so counts as having no duplicates.
template <class NAMES>
bool report(const char* op, const NAMES& duplicates)
{
    for (const std::string& name : duplicates) msg_vdebug_impl(MSG_D_LEVEL_2, "Duplicate name: %s", name.c_str());
    const bool ok = HOST::verdict(op, duplicates.empty());
    HOST::journal(op, duplicates.size(), ok);
    return ok;
}

} // namespace

bool CUT_UTIL::check_duplicate_atom_names(const CDB_ATOM_NETLIST* netlist)
{
    std::map<std::string, int> seen;
    std::vector<std::string> duplicates;
    if (netlist)
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const std::string name = atom->get_string_hpath();
            // Without this skip, all unnamed atoms would count as duplicates of each other.
            if (name.empty()) continue;
            // Testing for exactly 2 lists a name once: three atoms of one name count 1, 2, 3 and
            // add a single entry.
            if (++seen[name] == 2) duplicates.push_back(name);
        }
    return report("CUT_UTIL::check_duplicate_atom_names", duplicates);
}

bool CUT_UTIL::check_duplicate_oterm_names(const CDB_ATOM_NETLIST* netlist)
{
    std::map<std::string, const CDB_ATOM_NODE*> owner;
    std::map<std::string, bool> reported;
    std::vector<std::string> duplicates;
    if (netlist)
        for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
            for (const CDB_ATOM_OTERM* o : atom->coterms()) {
                const std::string name = o->get_string_hpath();
                if (name.empty()) continue;
                // emplace leaves an existing entry alone, so the owner stays the first atom seen
                // with the name.
                auto it = owner.emplace(name, atom).first;
                // Ports of one atom may share a name; only a second atom makes a duplicate. The
                // reported map keeps a third atom from listing the name again.
                if (it->second != atom && !reported[name]) {
                    reported[name] = true;
                    duplicates.push_back(name);
                }
            }
    return report("CUT_UTIL::check_duplicate_oterm_names", duplicates);
}
