// The checker of netlist modifications: don't-touch atoms and their input
// connections, recorded before the fit and compared afterwards.
#include "fitcc_atom_mod_drc.h"
#include <sstream>
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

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
