// The stand-in's legality check of an atom netlist (h/cut_legality_check.h).
#include "cut_legality_check.h"

#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"
#include "msg/msg_host.h"

namespace {

// An unnamed atom is shown by its id, for example "atom 12", so that a message still points to
// something.
std::string name_of(const CDB_ATOM_NODE* atom)
{
    const std::string path = atom->get_string_hpath();
    return path.empty() ? "atom " + std::to_string(atom->get_id()) : path;
}

// Gathers every finding rather than stopping at the first, and one atom can add several: one for
// its clock and one for each bad input.
std::vector<std::string> findings_of(CDB_ATOM_NETLIST& netlist)
{
    std::vector<std::string> found;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        if (atom->is_ff()) {
            const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK);
            if (clk == nullptr || !clk->is_connected())
                found.push_back("register " + name_of(atom) + " has no clock");
        }
        for (const CDB_ATOM_ITERM* t : atom->iterms()) {
            // The partition test below depends on the local source. A traversal that goes through
            // ports could return an atom of another netlist for a connection that is properly
            // made.
            const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::LOCAL);
            // An input without a driving atom is not a finding here; only a register's clock must
            // be connected.
            if (source == nullptr) continue;
            const CDB_ATOM_NODE* driver = source->get_my_node();
            // A driver without a netlist is reported once; the continue keeps it from also being
            // reported as coming from another partition.
            if (driver == nullptr || driver->get_parent_netlist() == nullptr) {
                found.push_back("an input of " + name_of(atom) + " is driven by an atom that is not in the netlist");
                continue;
            }
            if (driver->get_parent_netlist() != atom->get_parent_netlist())
                found.push_back("an input of " + name_of(atom) + " is driven from another partition's netlist (" +
                                name_of(driver) + ") without a port");
        }
    }
    return found;
}

} // namespace

// The outcome is returned and, if result is not null, stored there too. A null netlist is itself a
// finding.
bool cut_legality_check_atom_netlist(int family, int message_limit, CDB_ATOM_NETLIST* netlist, bool* result,
                                     bool flag1, bool flag2)
{
    (void)flag1;
    (void)flag2;
    std::vector<std::string> found;
    if (netlist == nullptr)
        found.push_back("there is no atom netlist");
    else
        found = findings_of(*netlist);
    size_t posted = 0;
    for (const std::string& f : found) {
        // A limit of zero or less means no limit. With a limit of 2 and five findings, two are
        // posted, followed by one line saying that 3 more are not shown.
        if (message_limit > 0 && posted == static_cast<size_t>(message_limit)) break;
        HOST::msg_post_text(MSG_POST_TYPE_ERROR, "Netlist legality: " + f);
        ++posted;
    }
    if (posted < found.size())
        HOST::msg_post_text(MSG_POST_TYPE_ERROR, "Netlist legality: " + std::to_string(found.size() - posted) +
                                                     " more findings are not shown");
    // The verdict looks at all findings, not just the posted ones, so the message limit can't
    // change the outcome.
    const bool ok = HOST::verdict("cut_legality_check_atom_netlist", found.empty());
    HOST::journal("cut_legality_check_atom_netlist", family, message_limit, found.size(), ok);
    if (result) *result = ok;
    return ok;
}
