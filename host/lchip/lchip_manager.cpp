// The chip manager's packing legality: the clock resources of block
// register sites (cclk_host.h), with a record of its own.
#include "lchip_manager.h"
#include "cclk/cclk_host.h"
#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"

// Answers whether a register may join a block by checking a record of clock usage, and updates
// that record when a packing is made. initialize_devices has to succeed first, since it empties
// the record and seeds it from the netlist. pack_atoms repeats no legality check, so the answer of
// can_pack_atoms is needed beforehand.
struct LCHIP_MANAGER::IMPL {
    bool initialized = false;
    HOST::CCLK_USAGE usage;
    std::vector<std::string> last_messages;
};

namespace {

std::string id_of(const CDB_ATOM_NODE* atom) { return atom ? atom->get_string_hpath() : std::string("null"); }

} // namespace

LCHIP_MANAGER::LCHIP_MANAGER() : m_impl(new IMPL) {}
LCHIP_MANAGER::~LCHIP_MANAGER() = default;

bool LCHIP_MANAGER::initialize_devices(CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING* /*routing*/, bool flag, int mode)
{
    const bool ok = HOST::verdict("LCHIP_MANAGER::initialize_devices", netlist != nullptr);
    HOST::journal("LCHIP_MANAGER::initialize_devices", flag, mode, ok);
    // A failed call also undoes an earlier success: the manager counts as uninitialised and its
    // usage is emptied.
    m_impl->initialized = ok;
    m_impl->usage.clear();
    if (ok) m_impl->usage.seed(netlist);
    return ok;
}

bool LCHIP_MANAGER::is_initialized() const { return m_impl->initialized; }

bool LCHIP_MANAGER::can_pack_atoms(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, int flags)
{
    m_impl->last_messages.clear();
    // The order of the tests keeps a null atom from reaching the usage lookup.
    bool ok = m_impl->initialized && reg && block &&
              m_impl->usage.can_use(reg, HOST::cclk_group_of_atom(block), &m_impl->last_messages);
    if (!m_impl->initialized) m_impl->last_messages.push_back("The chip manager was not initialised");
    // Asked only after a yes, so the verdict can turn an acceptance into a refusal but not the
    // reverse.
    if (ok && !HOST::verdict("LCHIP_MANAGER::can_pack_atoms", true)) {
        ok = false;
        m_impl->last_messages.push_back("Register " + id_of(reg) + " cannot be packed into " + id_of(block) +
                                        " (refused by request)");
    }
    if (!ok) HOST::cclk_note_refusal(reg, block, m_impl->last_messages);
    HOST::journal("LCHIP_MANAGER::can_pack_atoms", id_of(reg), id_of(block), flags, ok);
    return ok;
}

bool LCHIP_MANAGER::pack_atoms(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, int flags)
{
    HOST::journal("LCHIP_MANAGER::pack_atoms", id_of(reg), id_of(block), flags);
    if (!m_impl->initialized || !reg || !block) return false;
    m_impl->usage.use(reg, HOST::cclk_group_of_atom(block));
    return true;
}

// The reference shows the manager's own list, which the next can_pack_atoms clears.
const std::vector<std::string>& LCHIP_MANAGER::get_last_messages() const { return m_impl->last_messages; }
