// The checker of netlist modifications: don't-touch atoms and their input
// connections, recorded before the fit and compared afterwards.
#include "fitcc_atom_mod_drc.h"
#include <algorithm>
#include <sstream>
#include "cdb_atom_netlist_sys.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {

// What an atom's inputs are connected to, as one comparable text.
std::string input_signature(const CDB_ATOM_NODE* atom)
{
    // Each input adds its slot, its source and an optional inversion mark. An input in slot 0 fed
    // by slot 1 of node 7, then an inverted one in slot 2 with tie value 1, give "0:7.1;2:t1~;".
    // The "t" keeps a tie value from reading as a node id, and the order of citerms() is part of
    // the text.
    std::ostringstream os;
    for (const CDB_ATOM_ITERM* i : atom->citerms()) {
        os << i->get_slot() << ':';
        if (const CDB_ATOM_OTERM* src = i->get_source(CDB_TRAVERSE::LOCAL))
            os << src->get_my_node()->get_id() << '.' << src->get_slot();
        else
            os << "t" << static_cast<int>(i->get_tie());
        os << (i->is_inverted() ? "~" : "") << ';';
    }
    return os.str();
}

} // namespace

FITCC_ATOM_MOD_DRC* FITCC_ENV::get_atom_mod_drc()
{
    // Made at the first request and then kept by the environment, so the signatures recorded
    // before the fit are still there when the same checker compares them.
    if (!m_atom_mod_drc) m_atom_mod_drc = std::make_shared<FITCC_ATOM_MOD_DRC>(this);
    return m_atom_mod_drc.get();
}

// Notes which netlist state and timing utility the checker was last refreshed for. The don't-touch
// signatures are left alone, so a refresh in mid-fit does not move the baseline.
void FITCC_ATOM_MOD_DRC::refresh_if_necessary(FITCC_TDC_UTILITY* tdc)
{
    const CDB_ATOM_NETLIST* n = m_env ? m_env->get_atom_netlist() : nullptr;
    const uint64_t cookie = n ? n->get_cookie() : 0;
    // The first call counts as needed whatever the stored values are; without the m_refreshes
    // test, a missing netlist (cookie 0) and a null utility could pass for already seen.
    const bool needed = m_refreshes == 0 || cookie != m_cookie || tdc != m_tdc;
    HOST::journal("FITCC_ATOM_MOD_DRC::refresh_if_necessary", tdc ? "tdc_utility" : "null", needed);
    if (!needed) return;
    m_tdc = tdc;
    m_cookie = cookie;
    ++m_refreshes;
}

void FITCC_ATOM_MOD_DRC::build_dont_touch_verification_sets()
{
    // A second build starts a new baseline; entries left from the first would make the comparison
    // fail for atoms that have since gone.
    m_signatures.clear();
    const CDB_ATOM_NETLIST* n = m_env ? m_env->get_atom_netlist() : nullptr;
    if (n)
        for (const CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->test_bit(CDB_BIT_DONT_TOUCH)) m_signatures[a->get_id()] = input_signature(a);
    // Set even when no atom is marked, so an empty set still counts as built.
    m_built = true;
    HOST::journal("FITCC_ATOM_MOD_DRC::build_dont_touch_verification_sets", m_signatures.size());
}

// Takes the signatures again for the recorded ids and compares the two maps. Atoms are chosen by
// recorded id and not by their present mark, so clearing the don't-touch bit does not hide a
// change, and atoms marked after the build are not looked at.
bool FITCC_ATOM_MOD_DRC::verify_dont_touch_sets() const
{
    bool ok = true;
    const CDB_ATOM_NETLIST* n = m_env ? m_env->get_atom_netlist() : nullptr;
    std::map<uint32_t, std::string> now;
    if (n)
        for (const CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN))
            if (m_signatures.count(a->get_id())) now[a->get_id()] = input_signature(a);
    // Equal maps mean the same ids with the same texts. If 5 and 9 were recorded and 9 was
    // deleted, the new map holds just 5 and the check fails. An empty baseline passes.
    ok = now == m_signatures;
    ok = HOST::verdict("FITCC_ATOM_MOD_DRC::verify_dont_touch_sets", ok);
    HOST::journal("FITCC_ATOM_MOD_DRC::verify_dont_touch_sets", ok);
    return ok;
}

namespace {

std::string reason_text(uint32_t reason, const CDB_ATOM_NODE* atom, uint32_t atom_id, const char* operation_name)
{
    std::ostringstream os;
    if (operation_name) os << operation_name << ": ";
    // Stays empty without an atom. The one reason found in that case, NO_SUCH_ATOM, prints the id
    // instead, and the hint case may read the atom because its reason is set only when there is
    // one.
    const std::string node = atom ? "node '" + atom->get_string_hpath() + "'" : std::string();
    switch (reason) {
    case FITCC_ATOM_MOD_REASON_NO_SUCH_ATOM: os << "no atom has id " << atom_id; break;
    case FITCC_ATOM_MOD_REASON_FROZEN_NETLIST: os << node << " lies in a netlist that may not be changed"; break;
    case FITCC_ATOM_MOD_REASON_DONT_TOUCH: os << node << " is marked don't-touch"; break;
    case FITCC_ATOM_MOD_REASON_LOCKED_SITE:
        os << node << " is locked to an exact site by its location assignment, which a copy cannot share";
        break;
    case FITCC_ATOM_MOD_REASON_PLACEMENT_HINT:
        os << node << " has a prior-placement hint (" << atom->get_x() << ", " << atom->get_y()
           << ") that the change may leave stale";
        break;
    default: os << "reason " << reason; break;
    }
    return os.str();
}

} // namespace

// Gathers every reason that applies before deciding, so the caller sees them all at once. A soft
// reason is reported but does not refuse the operation; one reason that is not soft is enough to
// refuse it.
bool FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation(uint32_t atom_id, int operation, const char* operation_name,
                                                        FITCC_ATOM_MOD_REASONS* reasons,
                                                        FITCC_ATOM_MOD_MSG_LIST* messages, bool flag)
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    const CDB_ATOM_NODE* atom = design ? design->find_atom(atom_id) : nullptr;
    FITCC_ATOM_MOD_REASONS found;
    if (!atom) {
        found.set(FITCC_ATOM_MOD_REASON_NO_SUCH_ATOM);
    } else {
        const CDB_ATOM_NETLIST* netlist = atom->get_parent_netlist();
        // An atom without a parent netlist is treated as frozen, since nothing says it may be
        // changed.
        if (!netlist || !netlist->is_modifiable()) found.set(FITCC_ATOM_MOD_REASON_FROZEN_NETLIST);
        if (atom->test_bit(CDB_BIT_DONT_TOUCH)) found.set(FITCC_ATOM_MOD_REASON_DONT_TOUCH);
        // The stand-in's location constraints all name one exact site: a
        // copy given the atom's constraint would be locked onto it too.
        if (operation == AMM_ATOM_MOD_OP_DUPLICATE && design->has_location_constraint(atom_id))
            found.set(FITCC_ATOM_MOD_REASON_LOCKED_SITE);
        // A hint is absent only when both coordinates are exactly -1; an atom at (3, -1) still
        // counts as having one.
        if (atom->get_x() != -1.0f || atom->get_y() != -1.0f) found.set(FITCC_ATOM_MOD_REASON_PLACEMENT_HINT);
    }
    bool allowed = true;
    // Walks the reasons in number order, which is also the order of the messages.
    for (uint32_t r = 0; r < FITCC_ATOM_MOD_NUM_REASONS; ++r) {
        if (!found.test(r)) continue;
        if (!is_soft_reason(r)) allowed = false;
        if (messages) messages->push_back(std::make_unique<FITCC_ATOM_MOD_MSG>(r, reason_text(r, atom, atom_id, operation_name)));
    }
    // The caller's reason set is replaced, while messages are appended to whatever its list
    // already holds.
    if (reasons) *reasons = found;
    // Comes after the reasons and messages are filled, so they keep the checker's own findings
    // even when the verdict returned differs from them.
    allowed = HOST::verdict("FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation", allowed);
    // Asked for every register of a pass: the line is built without a
    // stream, in the journal's form, and only when the journal wants it.
    if (!HOST::journal_wanted()) return allowed;
    std::string line;
    line.reserve(96);
    line += "FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation(";
    line += std::to_string(atom_id);
    line += ", ";
    line += std::to_string(operation);
    line += ", ";
    line += operation_name ? operation_name : "null";
    line += ", ";
    // The reason set goes out as one number with bit r standing for reason r: reasons 1 and 3
    // together print as 10.
    line += std::to_string(found.to_ullong());
    line += flag ? ", true, " : ", false, ";
    line += allowed ? "true)" : "false)";
    HOST::journal_line(std::move(line));
    return allowed;
}

// Finds the first obstacle to merging the listed atoms into one. The rest of the list is still
// walked after an obstacle, because the journal line names all the ids.
bool FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge(const std::vector<CDB_ATOM_NODE*>* atoms, std::string* reason)
{
    std::string why;
    std::string ids;
    // Set by the first atom that passes and then required of the later ones. It is still null for
    // that first atom, which therefore has nothing to be compared with.
    const CDB_ATOM_NETLIST* netlist = nullptr;
    // A null list and an empty one are both refused; a list of one modifiable, unmarked atom
    // passes.
    if (!atoms || atoms->empty()) why = "no atoms";
    if (atoms)
        for (const CDB_ATOM_NODE* a : *atoms) {
            ids += (ids.empty() ? "" : " ") + (a ? std::to_string(a->get_id()) : std::string("null"));
            // Keeps the first reason; a later atom must not overwrite it.
            if (!why.empty()) continue;
            if (!a)
                why = "a null atom";
            else if (!a->get_parent_netlist() || !a->get_parent_netlist()->is_modifiable())
                why = a->get_string_hpath() + " lies in a netlist that may not change";
            else if (a->test_bit(CDB_BIT_DONT_TOUCH))
                why = a->get_string_hpath() + " is marked don't-touch";
            else if (netlist && a->get_parent_netlist() != netlist)
                why = a->get_string_hpath() + " lies in another netlist";
            else if (std::count(atoms->begin(), atoms->end(), a) > 1)
                // Merging an atom into itself would delete its only copy.
                why = a->get_string_hpath() + " is listed twice";
            else
                netlist = a->get_parent_netlist();
        }
    const bool ok = HOST::verdict("FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge", why.empty());
    HOST::journal("FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge", ids, ok);
    // Cleared on success, so a text from an earlier call does not linger. The plain "refused"
    // covers a verdict that turns down a list in which the checks found nothing.
    if (reason) *reason = ok ? std::string() : (why.empty() ? "refused" : why);
    return ok;
}
