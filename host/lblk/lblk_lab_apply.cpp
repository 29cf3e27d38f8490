// The LAB legality question of a set of atoms: sites of one LAB of the
// current device by sub-location, fixed and free atoms on them, carry
// chains in consecutive LUT sites, and the pin and control-set limits
// through lab_fits(), the one statement of that part of the rule.
#include "lblk/lblk_host.h"

#include <algorithm>
#include <unordered_set>

#include "dev_device.h"
#include "gen/host_journal.h"

namespace {

// The sites of one plain LAB of a die, by sub-location (null where the LAB
// has no site); pipeline-register sites are not for these atoms.
struct LAB_LAYOUT {
    // The die that `sites` was read from. layout() compares it to tell whether the table is still
    // current.
    const DYGR_DIE_INFO* die = nullptr;
    std::vector<const DYGR_PLACE_BLOCK*> sites;
};

// One table shared by all LBLK_LAB objects. ANSWER keeps a reference to it, so it must not be read
// again while an ANSWER is in use.
LAB_LAYOUT s_layout;

bool read_layout(const DYGR_DIE_INFO* die)
{
    s_layout = LAB_LAYOUT();
    if (!die) return false;
    const DYGR_PLACE_INFO* place = die->get_place_info();
    for (uint32_t lab : place->get_gids_of_type(DEV_ELEMENT_LAB)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(lab);
        // Only LABs with ALE registers qualify, and the first one found stands for all of them,
        // hence the break below.
        if (!b || b->get_phys_impl_enum() != DEV_PHYS_IMPL_ALE_FF) continue;
        for (uint32_t child : place->get_children(lab)) {
            const DYGR_PLACE_BLOCK* site = place->get_place_block(child);
            if (!site || site->get_phys_impl_enum() == DEV_PHYS_IMPL_TEPI || site->get_z() < 0) continue;
            const std::size_t z = static_cast<std::size_t>(site->get_z());
            // Children may come in any order and with gaps, so the table grows to the highest
            // sub-location and unused entries stay null.
            if (s_layout.sites.size() <= z) s_layout.sites.resize(z + 1, nullptr);
            s_layout.sites[z] = site;
        }
        break;
    }
    // Set even if no site was found, so that layout() does not search the same die at every call.
    s_layout.die = die;
    return !s_layout.sites.empty();
}

const LAB_LAYOUT& layout()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    // With no current device both pointers end up null and the table is empty, which makes apply()
    // refuse.
    if (s_layout.die != die) read_layout(die);
    return s_layout;
}

bool is_chain_cell(const CDB_ATOM_NODE* a) { return a && a->get_basic_type() == CDB_BASIC_LCELL_COMB; }

// The chain cell whose carry output feeds this cell's carry input, or null.
CDB_ATOM_NODE* carry_predecessor(const CDB_ATOM_NODE* a)
{
    if (!is_chain_cell(a)) return nullptr;
    const CDB_ATOM_ITERM* cin = a->get_input_term_by_type(DB_IPORT_CIN);
    // Only a carry output of another LUT cell counts; a carry input driven by anything else starts
    // a chain.
    const CDB_ATOM_OTERM* s = cin ? cin->get_source() : nullptr;
    if (!s || s->get_port_type() != DB_OPORT_COUT || !is_chain_cell(s->get_my_node())) return nullptr;
    return s->get_my_node();
}

// Builds one trial assignment of atoms to sub-locations. take() is the only method that changes
// it, and it keeps the site table, the atom map and the order in step.
class ANSWER {
public:
    explicit ANSWER(const LAB_LAYOUT& l) : m_layout(l), m_taken(l.sites.size(), nullptr) {}

    bool site_accepts(int sub, const CDB_ATOM_NODE* atom) const
    {
        // The bounds are tested before the index, which also protects m_taken in take(), as both
        // tables have the same length.
        if (sub < 0 || static_cast<std::size_t>(sub) >= m_layout.sites.size() || !m_layout.sites[sub]) return false;
        return LBLK_LAB::accepts(atom, *m_layout.sites[sub]);
    }
    bool is_lut_site(int sub) const
    {
        return sub >= 0 && static_cast<std::size_t>(sub) < m_layout.sites.size() && m_layout.sites[sub] &&
               LBLK_LAB::accepts(LBLK_SITE_CLASS::LUT, *m_layout.sites[sub]);
    }
    // The next (step 1) or previous (step -1) LUT site, or -1.
    int lut_step(int sub, int step) const
    {
        // Skips sites that hold no LUT. With LUT sites at 0, 3 and 6, a step of 1 from 0 gives 3,
        // and from 6 gives -1.
        for (int s = sub + step; s >= 0 && static_cast<std::size_t>(s) < m_layout.sites.size(); s += step)
            if (is_lut_site(s)) return s;
        return -1;
    }
    bool take(int sub, CDB_ATOM_NODE* atom)
    {
        // Inserting into m_seen has to stay last, since it alone has an effect: a refused call
        // leaves the trial as it was. It also refuses an atom offered twice.
        if (!atom || !site_accepts(sub, atom) || m_taken[sub] || !m_seen.insert(atom).second) return false;
        m_taken[sub] = atom;
        m_at[atom] = sub;
        m_order.push_back(atom);
        return true;
    }
    int at(const CDB_ATOM_NODE* atom) const
    {
        auto it = m_at.find(atom);
        return it == m_at.end() ? -1 : it->second;
    }
    // A free atom's site: beside a chain neighbour already in the LAB, else
    // the first free site that accepts it.
    int choose(const CDB_ATOM_NODE* atom) const
    {
        // A chain cell gets the site next to its neighbour or nothing. If that site is taken or
        // does not exist, take() refuses it and no other site is tried.
        if (const CDB_ATOM_NODE* p = carry_predecessor(atom); p && at(p) >= 0) return lut_step(at(p), 1);
        if (const CDB_ATOM_NODE* n = LBLK_LAB::carry_successor(atom); n && at(n) >= 0) return lut_step(at(n), -1);
        for (std::size_t s = 0; s < m_taken.size(); ++s)
            if (!m_taken[s] && site_accepts(static_cast<int>(s), atom)) return static_cast<int>(s);
        return -1;
    }
    bool chains_consecutive() const
    {
        for (const CDB_ATOM_NODE* a : m_order) {
            const CDB_ATOM_NODE* n = LBLK_LAB::carry_successor(a);
            // Tests only links with both ends in the set, each from its driving cell. With LUT
            // sites at 0, 3 and 6, a cell at 0 and its successor at 6 fail.
            if (n && at(n) >= 0 && at(n) != lut_step(at(a), 1)) return false;
        }
        return true;
    }
    const std::vector<CDB_ATOM_NODE*>& order() const { return m_order; }
    const std::unordered_map<const CDB_ATOM_NODE*, int>& locations() const { return m_at; }

private:
    const LAB_LAYOUT& m_layout;
    std::vector<CDB_ATOM_NODE*> m_taken;
    std::unordered_set<const CDB_ATOM_NODE*> m_seen;
    std::unordered_map<const CDB_ATOM_NODE*, int> m_at;
    std::vector<CDB_ATOM_NODE*> m_order;
};

} // namespace

CDB_ATOM_NODE* LBLK_LAB::carry_successor(const CDB_ATOM_NODE* a)
{
    if (!is_chain_cell(a)) return nullptr;
    const CDB_ATOM_OTERM* cout = a->get_output_term_by_type(DB_OPORT_COUT);
    if (!cout) return nullptr;
    // The first LUT cell on the carry output is taken as the successor.
    for (CDB_ATOM_ITERM* f = cout->get_first_fanout(); f; f = f->get_next_fanout())
        if (f->get_port_type() == DB_IPORT_CIN && is_chain_cell(f->get_my_node())) return f->get_my_node();
    return nullptr;
}

void LBLK_LAB::initialize_cache(CDB_ATOM_NETLIST* netlist)
{
    HOST::journal("LBLK_LAB::initialize_cache", netlist ? "CDB_ATOM_NETLIST" : "null");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Reads the table again even for an unchanged die, unlike layout(). The netlist is only noted
    // in the journal.
    read_layout(device ? device->get_die_info() : nullptr);
}

bool LBLK_LAB::apply(LBLK_TX_ON_ATOMS& tx, LBLK_OPTS)
{
    // Cleared first, so a refused call leaves no locations from an earlier one.
    m_atoms.clear();
    m_location.clear();
    const LAB_LAYOUT& l = layout();
    ANSWER answer(l);
    bool ok = !l.sites.empty();
    // Fixed atoms go first, so that the free ones see which sites are taken and which chain
    // neighbours are present.
    for (const auto& entry : tx.placed_atoms)
        if (ok && !answer.take(entry.first, entry.second)) ok = false;
    // Atoms are seated in the order given and no choice is revisited, so that order can decide the
    // outcome.
    for (CDB_ATOM_NODE* atom : tx.unplaced_atoms)
        if (ok && !answer.take(answer.choose(atom), atom)) ok = false;
    if (ok) ok = answer.chains_consecutive();
    if (ok) {
        const std::vector<const CDB_ATOM_NODE*> atoms(answer.order().begin(), answer.order().end());
        // The pin and control-set limits need the complete set of atoms, so they come last.
        ok = lab_fits(lab_use(atoms));
    }
    // The verdict replaces the computed answer, and the results below are stored only if it is
    // true.
    ok = HOST::verdict("LBLK_LAB::apply", ok);
    HOST::journal("LBLK_LAB::apply", tx.placed_atoms.size(), tx.unplaced_atoms.size(), ok);
    if (!ok) return false;
    m_atoms = answer.order();
    m_location.insert(answer.locations().begin(), answer.locations().end());
    return true;
}

// Answers from the last successful apply(); any other atom gives `none`.
int LBLK_LAB::get_atom_location(const CDB_ATOM_NODE* atom, int none) const
{
    auto it = m_location.find(atom);
    return it == m_location.end() ? none : it->second;
}
