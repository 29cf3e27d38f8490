// The change engine's connection edits. Every change goes through the atom
// mutators, so an active undo log records it like any other netlist edit.
#include "vcm_change_engine_sys.h"

#include <sstream>
#include <string>

#include "cdb_atom_mutator.h"
#include "gen/host_journal.h"

namespace {

std::string port_text(const CDB_ATOM_LOGICAL_PORT& p)
{
    std::ostringstream os;
    os << p.node << ':' << YSYM(p.type).name() << ':' << p.index;
    return os.str();
}

template <class TERM, class RANGE>
TERM* find_in(RANGE terms, const CDB_ATOM_LOGICAL_PORT& port)
{
    for (TERM* t : terms)
        if (CDB_ATOM_LOGICAL_PORT(t) == port) return t;
    return nullptr;
}

} // namespace

VCM::VCM(CDB_ATOM_NETLIST* netlist) : m_netlist(netlist) {}

VCM::~VCM() = default;

CDB_ATOM_ITERM* VCM::find_iterm(const CDB_ATOM_LOGICAL_PORT& port) const
{
    if (!m_netlist) return nullptr;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (atom->get_id() == port.node) return find_in<CDB_ATOM_ITERM>(atom->iterms(), port);
    return nullptr;
}

CDB_ATOM_OTERM* VCM::find_oterm(const CDB_ATOM_LOGICAL_PORT& port) const
{
    if (!m_netlist) return nullptr;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (atom->get_id() == port.node) return find_in<CDB_ATOM_OTERM>(atom->oterms(), port);
    return nullptr;
}

bool VCM::connect(const CDB_ATOM_LOGICAL_PORT& source, const CDB_ATOM_LOGICAL_PORT& sink, bool flag_1, bool flag_2)
{
    HOST::journal("VCM::connect", port_text(source), port_text(sink), flag_1, flag_2);
    CDB_ATOM_OTERM* from = find_oterm(source);
    CDB_ATOM_ITERM* to = find_iterm(sink);
    if (!HOST::verdict("VCM::connect", from != nullptr && to != nullptr && to->get_my_node()->is_modifiable()))
        return false;
    CDB_ATOM_MUTATOR::connect(from, to);
    return true;
}

bool VCM::connect_to_constant(const CDB_ATOM_LOGICAL_PORT& sink, bool vcc)
{
    HOST::journal("VCM::connect_to_constant", port_text(sink), vcc);
    CDB_ATOM_ITERM* to = find_iterm(sink);
    if (!HOST::verdict("VCM::connect_to_constant", to != nullptr && to->get_my_node()->is_modifiable())) return false;
    CDB_ATOM_MUTATOR::set_tie(to, vcc ? CDB_ATOM_ITERM::TIE_VCC : CDB_ATOM_ITERM::TIE_GND);
    return true;
}
