// The checker of netlist modifications: don't-touch atoms and their input
// connections, recorded before the fit and compared afterwards.
#include "fitcc_atom_mod_drc.h"
#include <sstream>
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "msg_base.h"

namespace {

// What an atom's inputs are connected to, as one comparable text.
std::string input_signature(const CDB_ATOM_NODE* atom)
{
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
    if (!m_atom_mod_drc) m_atom_mod_drc = std::make_shared<FITCC_ATOM_MOD_DRC>(this);
    return m_atom_mod_drc.get();
}

void FITCC_ATOM_MOD_DRC::refresh_if_necessary(FITCC_TDC_UTILITY* tdc)
{
    const CDB_ATOM_NETLIST* n = m_env ? m_env->get_atom_netlist() : nullptr;
    const uint64_t cookie = n ? n->get_cookie() : 0;
    const bool needed = m_refreshes == 0 || cookie != m_cookie || tdc != m_tdc;
    HOST::journal("FITCC_ATOM_MOD_DRC::refresh_if_necessary", tdc ? "tdc_utility" : "null", needed);
    if (!needed) return;
    m_tdc = tdc;
    m_cookie = cookie;
    ++m_refreshes;
}

void FITCC_ATOM_MOD_DRC::build_dont_touch_verification_sets()
{
    m_signatures.clear();
    const CDB_ATOM_NETLIST* n = m_env ? m_env->get_atom_netlist() : nullptr;
    if (n)
        for (const CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->test_bit(CDB_BIT_DONT_TOUCH)) m_signatures[a->get_id()] = input_signature(a);
    m_built = true;
    HOST::journal("FITCC_ATOM_MOD_DRC::build_dont_touch_verification_sets", m_signatures.size());
}

bool FITCC_ATOM_MOD_DRC::verify_dont_touch_sets() const
{
    bool ok = true;
    const CDB_ATOM_NETLIST* n = m_env ? m_env->get_atom_netlist() : nullptr;
    std::map<uint32_t, std::string> now;
    if (n)
        for (const CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN))
            if (m_signatures.count(a->get_id())) now[a->get_id()] = input_signature(a);
    ok = now == m_signatures;
    ok = HOST::verdict("FITCC_ATOM_MOD_DRC::verify_dont_touch_sets", ok);
    HOST::journal("FITCC_ATOM_MOD_DRC::verify_dont_touch_sets", ok);
    return ok;
}

namespace {

const CDB_ATOM_NODE* find_atom(const FITCC_ENV* env, uint32_t id)
{
    const CDB_ATOM_NETLIST* n = env ? env->get_atom_netlist() : nullptr;
    if (n)
        for (const CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->get_id() == id) return a;
    return nullptr;
}

} // namespace

bool FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation(uint32_t atom_id, int operation, const CDB_ATOM_NODE* other,
                                                        const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* oterm,
                                                        bool report)
{
    const CDB_ATOM_NODE* atom = find_atom(m_env, atom_id);
    std::string why;
    if (!atom)
        why = "no atom of this id in the netlist";
    else if (!atom->is_modifiable())
        why = atom->test_bit(CDB_BIT_DONT_TOUCH) ? "the atom is marked don't-touch" : "its netlist may not change";
    else if (other && !other->is_modifiable())
        why = "the other atom may not change";
    else if ((iterm && !iterm->get_my_node()->is_modifiable()) || (oterm && !oterm->get_my_node()->is_modifiable()))
        why = "a term's atom may not change";
    const bool ok = HOST::verdict("FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation", why.empty());
    HOST::journal("FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation", atom_id, operation, ok);
    if (!ok && report)
        msg_vdebug_impl(MSG_D_LEVEL_2, "Operation %d may not change atom %u: %s", operation, atom_id,
                        why.empty() ? "refused" : why.c_str());
    return ok;
}

bool FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge(const std::vector<CDB_ATOM_NODE*>* atoms, std::string* reason)
{
    std::string why;
    std::string ids;
    const CDB_ATOM_NETLIST* netlist = nullptr;
    if (!atoms || atoms->empty()) why = "no atoms";
    if (atoms)
        for (const CDB_ATOM_NODE* a : *atoms) {
            ids += (ids.empty() ? "" : " ") + (a ? std::to_string(a->get_id()) : std::string("null"));
            if (!why.empty()) continue;
            if (!a)
                why = "a null atom";
            else if (!a->get_parent_netlist() || !a->get_parent_netlist()->is_modifiable())
                why = a->get_string_hpath() + " lies in a netlist that may not change";
            else if (a->test_bit(CDB_BIT_DONT_TOUCH))
                why = a->get_string_hpath() + " is marked don't-touch";
            else if (netlist && a->get_parent_netlist() != netlist)
                why = a->get_string_hpath() + " lies in another netlist";
            else
                netlist = a->get_parent_netlist();
        }
    const bool ok = HOST::verdict("FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge", why.empty());
    HOST::journal("FITCC_ATOM_MOD_DRC::atoms_are_compatible_for_merge", ids, ok);
    if (reason) *reason = ok ? std::string() : (why.empty() ? "refused" : why);
    return ok;
}
