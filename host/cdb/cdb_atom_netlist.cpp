// The atom netlist's out-of-line members: lookups, hierarchy crossing,
// black boxes, netlist copies, and the public edit members, which journal
// the call and hand the change to the mutators.
#include <algorithm>
#include <string>
#include <unordered_map>
#include "a2c_interface.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cdb_netlist_check.h"
#include "cfg.h"
#include "gen/host_journal.h"

// Answers questions about atoms, terms and boxes, follows nets through box boundaries, and copies
// or rearranges whole netlists. Many public edit members journal their arguments and then let
// CDB_ATOM_MUTATOR do the change, while whole-netlist operations work on the atom list and id map
// directly and stamp the cookies themselves. A box term and the boundary atom inside the child
// netlist stand for one port, and the two equivalence functions step between them. Flattened
// lookups build on that step. Cloning makes the atoms first, then the connections, and sets the
// final ids last.
const CDB_ATOM_DEFINITION* cdb_hier_port_definition();
const CDB_ATOM_DEFINITION* cdb_blackbox_definition();

namespace {
// Shared by all atoms, and read by reset_next_id before it moves the id counter.
bool s_id_ban = false;
} // namespace

// ---------------------------------------------------------------------------
// Terms

const char* CDB_ATOM_ITERM::get_wysiwyg_port_name() const
{
    // On a box term m_index is the box port number, so the name comes from the port list and not
    // from the definition.
    if (m_node->is_box()) return static_cast<CDB_ATOM_BLACKBOX*>(m_node)->get_port_by_index(m_index).cname();
    const CDB_ATOM_PORT_DEF* p = m_node->get_definition()->input_at(m_slot, nullptr);
    return p ? p->wys_name : "";
}

CDB_ATOM_OTERM* CDB_ATOM_ITERM::get_source(CDB_TRAVERSE mode) const
{
    CDB_ATOM_OTERM* src = m_source;
    if (mode == CDB_TRAVERSE::LOCAL) return src;
    // Each crossing goes to a different netlist level; a wire loop through a
    // box would not end, so the walk is bounded.
    for (int guard = 0; src && src->get_my_node()->is_hierarchical(); ++guard) {
        if (guard > (1 << 16)) INTERNAL_FAIL("hierarchy boundaries form a loop", "HOST");
        // Steps from an output of a box or boundary atom to the input on the other side that feeds
        // it, then on to that input's source. An undriven net beyond the boundary ends the walk
        // with null.
        CDB_ATOM_ITERM* far = cdb_hier_get_equivalent_iterm(src);
        // Without a counterpart the boundary output itself is the answer.
        if (!far) break;
        src = far->m_source;
    }
    return src;
}

void CDB_ATOM_ITERM::connect_to(CDB_ATOM_OTERM* source)
{
    HOST::journal("CDB_ATOM_ITERM::connect_to", m_node->get_id(), m_slot, source ? source->get_my_node()->get_id() : 0);
    // A null source means disconnect, which also clears a tie.
    if (!source) {
        CDB_ATOM_MUTATOR::disconnect(this);
        return;
    }
    CDB_ATOM_MUTATOR::connect(source, this);
}
void CDB_ATOM_ITERM::disconnect_from_source(int connect_state)
{
    HOST::journal("CDB_ATOM_ITERM::disconnect_from_source", m_node->get_id(), m_slot, connect_state);
    // This clears an existing tie as well, so the ground tie has to be set after it.
    CDB_ATOM_MUTATOR::disconnect(this);
    // State 2 leaves the input tied to ground; others leave it unconnected.
    if (connect_state == CDB_DISCONNECT_TO_GND) CDB_ATOM_MUTATOR::set_tie(this, TIE_GND);
}
void CDB_ATOM_ITERM::set_vcc()
{
    HOST::journal("CDB_ATOM_ITERM::set_vcc", m_node->get_id(), m_slot);
    CDB_ATOM_MUTATOR::set_tie(this, TIE_VCC);
}
void CDB_ATOM_ITERM::set_gnd()
{
    HOST::journal("CDB_ATOM_ITERM::set_gnd", m_node->get_id(), m_slot);
    CDB_ATOM_MUTATOR::set_tie(this, TIE_GND);
}
void CDB_ATOM_ITERM::clear_tie()
{
    HOST::journal("CDB_ATOM_ITERM::clear_tie", m_node->get_id(), m_slot);
    CDB_ATOM_MUTATOR::set_tie(this, TIE_NONE);
}
void CDB_ATOM_ITERM::set_inverted(bool inverted)
{
    HOST::journal("CDB_ATOM_ITERM::set_inverted", m_node->get_id(), m_slot, inverted);
    CDB_ATOM_MUTATOR::set_inverted(this, inverted);
}
void CDB_ATOM_ITERM::set_connection_kind(uint8_t kind)
{
    HOST::journal("CDB_ATOM_ITERM::set_connection_kind", m_node->get_id(), m_slot, static_cast<int>(kind));
    CDB_ATOM_MUTATOR::set_connection_kind(this, kind);
}
void CDB_ATOM_ITERM::set_usage_as(DB_INPUT_PORT_TYPE usage)
{
    HOST::journal("CDB_ATOM_ITERM::set_usage_as", m_node->get_id(), m_slot, static_cast<int>(usage));
    CDB_ATOM_MUTATOR::set_usage(this, usage);
}
void CDB_ATOM_ITERM::set_may_stay_unconnected(bool may) { CDB_ATOM_MUTATOR::set_may_stay_unconnected(this, may); }
void CDB_ATOM_ITERM::check_is_modifiable_or_die() const
{
    if (!m_node->is_modifiable()) INTERNAL_FAIL("iterm->get_my_node()->is_modifiable()", "HOST");
}

const char* CDB_ATOM_OTERM::get_wysiwyg_port_name() const
{
    if (m_node->is_box()) return static_cast<CDB_ATOM_BLACKBOX*>(m_node)->get_port_by_index(m_index).cname();
    const CDB_ATOM_PORT_DEF* p = m_node->get_definition()->output_at(m_slot, nullptr);
    return p ? p->wys_name : "";
}

uint32_t CDB_ATOM_OTERM::get_number_of_fanouts(CDB_TRAVERSE mode) const
{
    // The local count is maintained by link and unlink, so it needs no walk; the flattened one
    // counts the sinks one by one.
    if (mode == CDB_TRAVERSE::LOCAL) return m_num_fanouts;
    uint32_t n = 0;
    for (const CDB_ATOM_ITERM* t : cfanout(mode)) {
        (void)t;
        ++n;
    }
    return n;
}
// The bounded counts stop once the answer is known: a high-fanout net
// costs no more than the bound.
namespace {
uint32_t count_fanouts_up_to(const CDB_ATOM_OTERM* o, uint32_t limit, CDB_TRAVERSE mode)
{
    // The stored local count is clipped to the limit, so both modes return at most limit.
    if (mode == CDB_TRAVERSE::LOCAL) return std::min(o->get_number_of_local_fanouts(), limit);
    uint32_t n = 0;
    for (auto it = o->cfanout(mode).begin(), end = o->cfanout(mode).end(); it != end && n < limit; ++it) ++n;
    return n;
}
} // namespace
bool CDB_ATOM_OTERM::has_fanout_exactly(uint32_t n, CDB_TRAVERSE mode) const
{
    // One more than n must be counted, or n could not be told from a larger fanout. With n = 2 and
    // five sinks the count stops at 3, so the answer is false.
    return count_fanouts_up_to(this, n + 1, mode) == n;
}
bool CDB_ATOM_OTERM::has_fanout_less_than(uint32_t n, CDB_TRAVERSE mode) const
{
    // Stopping at n is enough: reaching it already proves the fanout is not less. For n = 0 the
    // result is false.
    return count_fanouts_up_to(this, n, mode) < n;
}
bool CDB_ATOM_OTERM::has_fanout_greater_than(uint32_t n, CDB_TRAVERSE mode) const
{
    // n + 1 would wrap to 0 at the largest value, which no 32-bit count can exceed anyway.
    return n == UINT32_MAX ? false : count_fanouts_up_to(this, n + 1, mode) > n;
}
CDB_ATOM_ITERM* CDB_ATOM_OTERM::get_only_fanout_or_die() const
{
    // Only the local chain counts here; a single sink that is a box term passes, whatever the net
    // feeds inside the box.
    if (m_num_fanouts != 1) INTERNAL_FAIL("oterm->get_number_of_local_fanouts() == 1", "HOST");
    return m_first_fanout;
}
// An output without a name of its own goes by the name of its atom.
HDB_INSTANCE_NAME* CDB_ATOM_OTERM::get_instance_name() const { return m_name ? m_name : m_node->get_instance_name(); }
std::string CDB_ATOM_OTERM::get_string_hpath() const
{
    HDB_INSTANCE_NAME* n = get_instance_name();
    return n ? n->get_string_hpath() : std::string();
}
void CDB_ATOM_OTERM::insert_fanout(CDB_ATOM_ITERM* sink)
{
    // The sink must not be null, since the journal call reads its atom's id before the mutator can
    // check it.
    HOST::journal("CDB_ATOM_OTERM::insert_fanout", m_node->get_id(), m_slot, sink->get_my_node()->get_id());
    CDB_ATOM_MUTATOR::connect(this, sink);
}
void CDB_ATOM_OTERM::set_usage_as(DB_OUTPUT_PORT_TYPE usage) { CDB_ATOM_MUTATOR::set_usage(this, usage); }
void CDB_ATOM_OTERM::set_instance_name(HDB_INSTANCE_NAME* name) { CDB_ATOM_MUTATOR::set_oterm_name(this, name); }
void CDB_ATOM_OTERM::check_is_modifiable_or_die() const
{
    if (!m_node->is_modifiable()) INTERNAL_FAIL("oterm->get_my_node()->is_modifiable()", "HOST");
}

// ---------------------------------------------------------------------------
// Hierarchy crossing

CDB_ATOM_OTERM* cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM* iterm)
{
    if (!iterm) return nullptr;
    CDB_ATOM_NODE* node = iterm->get_my_node();
    if (node->is_box()) {
        auto* box = static_cast<CDB_ATOM_BLACKBOX*>(node);
        // Translates the term's slot into a port number. Foreign terms give CDB_NO_PORT and so a
        // null result.
        uint32_t port = box->get_index(iterm);
        if (port == CDB_NO_PORT) return nullptr;
        CDB_ATOM_HIER_PORT* inner = box->get_port(port).inner;
        return inner ? inner->get_output_term_by_type(DB_OPORT_HIER_OUT) : nullptr;
    }
    if (node->is_hier_port()) {
        auto* hp = static_cast<CDB_ATOM_HIER_PORT*>(node);
        // Only the boundary atom of a box output has an input that leads outward. One that is
        // bound to no box leads nowhere.
        if (hp->is_box_input() || !hp->get_box()) return nullptr;
        // A box looks its terms up by port number, not by slot, so the boundary atom's port index
        // is passed on.
        return hp->get_box()->get_output_term_by_type(DB_OPORT_BOX_OUT, static_cast<uint16_t>(hp->get_box_port_index()));
    }
    return nullptr;
}

CDB_ATOM_ITERM* cdb_hier_get_equivalent_iterm(const CDB_ATOM_OTERM* oterm)
{
    if (!oterm) return nullptr;
    CDB_ATOM_NODE* node = oterm->get_my_node();
    if (node->is_box()) {
        auto* box = static_cast<CDB_ATOM_BLACKBOX*>(node);
        uint32_t port = box->get_index(oterm);
        if (port == CDB_NO_PORT) return nullptr;
        // The inner atom is null for a port that set_child_netlist found no match for; the net
        // then ends at the box.
        CDB_ATOM_HIER_PORT* inner = box->get_port(port).inner;
        return inner ? inner->get_input_term_by_type(DB_IPORT_HIER_IN) : nullptr;
    }
    if (node->is_hier_port()) {
        auto* hp = static_cast<CDB_ATOM_HIER_PORT*>(node);
        // The mirror case: a box input enters the child through the boundary atom's output, so
        // only that direction leads back to the box.
        if (!hp->is_box_input() || !hp->get_box()) return nullptr;
        return hp->get_box()->get_input_term_by_type(DB_IPORT_BOX_IN, static_cast<uint16_t>(hp->get_box_port_index()));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Atoms

uint32_t CDB_ATOM_NODE::s_next_id = 1;

// Each construction uses up an id, and all term slots start out null with their number fixed by
// the definition. Terms point back to the atom by slot.
CDB_ATOM_NODE::CDB_ATOM_NODE(const CDB_ATOM_DEFINITION* def)
    : m_def(def), m_id(s_next_id++), m_iterms(def->num_input_slots(), nullptr), m_oterms(def->num_output_slots(), nullptr)
{
}

CDB_ATOM_NODE::~CDB_ATOM_NODE()
{
    // Terms are deleted without unlinking, so the connections must have been cut before, as
    // remove_atom and the netlist destructor do. Parked terms are owned here too.
    for (CDB_ATOM_ITERM* t : m_iterms) delete t;
    for (CDB_ATOM_OTERM* t : m_oterms) delete t;
    for (CDB_ATOM_ITERM* t : m_parked_iterms) delete t;
    for (CDB_ATOM_OTERM* t : m_parked_oterms) delete t;
}

void CDB_ATOM_NODE::reset_next_id(uint32_t id)
{
    if (s_id_ban) INTERNAL_FAIL("!CDB_ATOM_NODE::is_id_manipulation_forbidden()", "HOST");
    s_next_id = id;
}
bool CDB_ATOM_NODE::is_id_manipulation_forbidden() { return s_id_ban; }
// Reads the setting afresh, so a later call can also lift the ban.
void CDB_ATOM_NODE::forbid_id_manipulation() { s_id_ban = cfg_is_on("forbid_atom_id_manipulation", false); }

DEV_ELEMENT_ENUM CDB_ATOM_NODE::get_default_dev_element() const
{
    switch (get_basic_type()) {
    case CDB_BASIC_FF: return DEV_ELEMENT_FF;
    case CDB_BASIC_LCELL_COMB: return DEV_ELEMENT_LCELL_COMB;
    case CDB_BASIC_LUTRAM: return DEV_ELEMENT_LUTRAM;
    case CDB_BASIC_RAM: return DEV_ELEMENT_RAM;
    case CDB_BASIC_MAC: return DEV_ELEMENT_DSP;
    case CDB_BASIC_IO_PAD: return DEV_ELEMENT_IO_PAD;
    case CDB_BASIC_IO_IBUF: return DEV_ELEMENT_IO_IBUF;
    case CDB_BASIC_IO_OBUF: return DEV_ELEMENT_IO_OBUF;
    case CDB_BASIC_PLL: return DEV_ELEMENT_PLL;
    case CDB_BASIC_CLKBUF: return DEV_ELEMENT_CLKCTRL;
    case CDB_BASIC_CLK_GATE:
        // Two atom types share this basic type, so the atom type decides. Kinds without a case
        // give DEV_ELEMENT_INVALID.
        return get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE ? DEV_ELEMENT_SECTOR_CLKCTRL : DEV_ELEMENT_CLKCTRL;
    default: return DEV_ELEMENT_INVALID;
    }
}

CDB_WYSIWYG_TYPE CDB_ATOM_NODE::get_wysiwyg_type() const
{
    switch (get_basic_type()) {
    case CDB_BASIC_LCELL_COMB: return CDB_WYSIWYG_LCELL_COMB;
    case CDB_BASIC_FF: return CDB_WYSIWYG_FF;
    case CDB_BASIC_LUTRAM: return CDB_WYSIWYG_LUTRAM;
    case CDB_BASIC_RAM: return CDB_WYSIWYG_RAM;
    case CDB_BASIC_MAC: return CDB_WYSIWYG_MAC;
    case CDB_BASIC_IO_PAD: return CDB_WYSIWYG_IO_PAD;
    case CDB_BASIC_IO_IBUF: return CDB_WYSIWYG_IO_IBUF;
    case CDB_BASIC_IO_OBUF: return CDB_WYSIWYG_IO_OBUF;
    case CDB_BASIC_PLL: return CDB_WYSIWYG_PLL;
    case CDB_BASIC_CLKBUF: return CDB_WYSIWYG_CLKBUF;
    case CDB_BASIC_CLK_GATE:
        // Split by atom type in the same way as the device element.
        return get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE ? CDB_WYSIWYG_SECTOR_CLK_GATE : CDB_WYSIWYG_CLK_GATE;
    case CDB_BASIC_CLK_PULSE: return CDB_WYSIWYG_CLK_PULSE;
    default: return CDB_WYSIWYG_NONE;
    }
}

bool CDB_ATOM_NODE::is_modifiable() const
{
    // An atom in no netlist has no netlist state to obey, so only its own bit can forbid changes.
    return (!m_netlist || m_netlist->is_modifiable()) && !test_bit(CDB_BIT_DONT_TOUCH);
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::get_input_term_by_type(DB_INPUT_PORT_TYPE type, uint16_t index) const
{
    if (is_box()) {
        if (type != DB_IPORT_BOX_IN) return nullptr;
        auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(this);
        // For a box the index is the port number over both directions. With ports in a, out b, in
        // c, index 2 gives input slot 1 and index 1 gives null, because b is an output.
        if (index >= box->m_ports.size() || !box->m_ports[index].is_input) return nullptr;
        return m_iterms[box->m_ports[index].slot];
    }
    uint16_t base = get_input_port_slot(type);
    // Null can mean that the definition lacks the port, that the index is past its width, or that
    // the slot holds no term yet.
    if (base == CDB_NO_PORT || index >= get_input_port_width(type)) return nullptr;
    return get_iterm_slot(base + index);
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::get_output_term_by_type(DB_OUTPUT_PORT_TYPE type, uint16_t index) const
{
    if (is_box()) {
        if (type != DB_OPORT_BOX_OUT) return nullptr;
        auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(this);
        // The same numbering as for inputs, with the direction test reversed.
        if (index >= box->m_ports.size() || box->m_ports[index].is_input) return nullptr;
        return m_oterms[box->m_ports[index].slot];
    }
    uint16_t base = get_output_port_slot(type);
    if (base == CDB_NO_PORT || index >= get_output_port_width(type)) return nullptr;
    return get_oterm_slot(base + index);
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::get_output_term_by_symbol(YSYM_SCOPED_SYMBOL<DB_OUTPUT_PORT_TYPE_NAMESPACE> type,
                                                         uint16_t index) const
{
    DB_OUTPUT_PORT_TYPE t;
    // t is set only when the symbol converts, so it must not be read on the false path.
    return cdb_output_port_type_of_symbol(type.get_symbol(), &t) ? get_output_term_by_type(t, index) : nullptr;
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::get_single_iterm() const
{
    CDB_ATOM_ITERM* found = nullptr;
    for (CDB_ATOM_ITERM* t : m_iterms)
        if (t) {
            // A second term makes the answer null, the same as no term at all, so a null result
            // does not tell the two cases apart.
            if (found) return nullptr;
            found = t;
        }
    return found;
}
CDB_ATOM_OTERM* CDB_ATOM_NODE::get_single_oterm() const
{
    CDB_ATOM_OTERM* found = nullptr;
    for (CDB_ATOM_OTERM* t : m_oterms)
        if (t) {
            if (found) return nullptr;
            found = t;
        }
    return found;
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::find_input_term(const char* wys_name, uint16_t index) const
{
    if (is_box()) {
        auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(this);
        uint32_t p = box->find_port(YSYM::get(CDB_BLACKBOX_PORT_NAMESPACE, wys_name));
        // A box port is one bit wide, so only index 0 can match.
        return (p == CDB_NO_PORT || index != 0) ? nullptr : get_input_term_by_type(DB_IPORT_BOX_IN, static_cast<uint16_t>(p));
    }
    const CDB_ATOM_PORT_DEF* p = m_def->find_input_port(wys_name);
    return p ? get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(p->type), index) : nullptr;
}
CDB_ATOM_OTERM* CDB_ATOM_NODE::find_output_term(const char* wys_name, uint16_t index) const
{
    if (is_box()) {
        auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(this);
        uint32_t p = box->find_port(YSYM::get(CDB_BLACKBOX_PORT_NAMESPACE, wys_name));
        return (p == CDB_NO_PORT || index != 0) ? nullptr
                                                : get_output_term_by_type(DB_OPORT_BOX_OUT, static_cast<uint16_t>(p));
    }
    const CDB_ATOM_PORT_DEF* p = m_def->find_output_port(wys_name);
    return p ? get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(p->type), index) : nullptr;
}

bool CDB_ATOM_NODE::has_fanin(CDB_TRAVERSE mode) const
{
    for (const CDB_ATOM_ITERM* t : citerms())
        if (t->get_source(mode)) return true;
    return false;
}
bool CDB_ATOM_NODE::has_fanout(CDB_TRAVERSE mode) const
{
    for (const CDB_ATOM_OTERM* t : coterms())
        if (t->has_fanout(mode)) return true;
    return false;
}
uint32_t CDB_ATOM_NODE::get_number_of_fanout(CDB_TRAVERSE mode) const
{
    uint32_t n = 0;
    for (const CDB_ATOM_OTERM* t : coterms()) n += t->get_number_of_fanouts(mode);
    return n;
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::create_input_term(DB_INPUT_PORT_TYPE type, uint16_t index)
{
    HOST::journal("CDB_ATOM_NODE::create_input_term", m_id, static_cast<int>(type), index);
    // An existing term is returned as it is; null means the atom has no such port or index.
    return CDB_ATOM_MUTATOR::create_iterm(this, type, index);
}
CDB_ATOM_OTERM* CDB_ATOM_NODE::create_output_term(DB_OUTPUT_PORT_TYPE type, uint16_t index)
{
    HOST::journal("CDB_ATOM_NODE::create_output_term", m_id, static_cast<int>(type), index);
    return CDB_ATOM_MUTATOR::create_oterm(this, type, index);
}
// Refused for boxes and boundary atoms, whose terms belong to a port. The term pointer must not be
// used afterwards unless the change is undone.
void CDB_ATOM_NODE::delete_input_term(CDB_ATOM_ITERM* term) { CDB_ATOM_MUTATOR::delete_iterm(term); }
void CDB_ATOM_NODE::delete_output_term(CDB_ATOM_OTERM* term) { CDB_ATOM_MUTATOR::delete_oterm(term); }
void CDB_ATOM_NODE::set_bit(uint32_t bit)
{
    HOST::journal("CDB_ATOM_NODE::set_bit", m_id, bit);
    if (!bit_is_legal(bit)) INTERNAL_FAIL("CDB_ATOM_NODE::bit_is_legal(bit)", "HOST");
    CDB_ATOM_MUTATOR::set_bit(this, bit, true);
}
void CDB_ATOM_NODE::clear_bit(uint32_t bit)
{
    HOST::journal("CDB_ATOM_NODE::clear_bit", m_id, bit);
    if (!bit_is_legal(bit)) INTERNAL_FAIL("CDB_ATOM_NODE::bit_is_legal(bit)", "HOST");
    CDB_ATOM_MUTATOR::set_bit(this, bit, false);
}
void CDB_ATOM_NODE::set_mode(DEV_PHYS_IMPL_ENUM mode)
{
    HOST::journal("CDB_ATOM_NODE::set_mode", m_id, mode);
    CDB_ATOM_MUTATOR::set_mode(this, mode);
}
void CDB_ATOM_NODE::set_location(uint16_t element, uint32_t gid)
{
    HOST::journal("CDB_ATOM_NODE::set_location", m_id, element, gid);
    CDB_ATOM_MUTATOR::set_location(this, element, gid);
}
void CDB_ATOM_NODE::clear_location()
{
    HOST::journal("CDB_ATOM_NODE::clear_location", m_id);
    // Goes through the same mutator as placing, so with a log recording the atom is noted as
    // touched and the old location can come back.
    CDB_ATOM_MUTATOR::set_location(this, 0, 0xFFFFFFFFu);
}
void CDB_ATOM_NODE::set_prior_xy(float x, float y) { CDB_ATOM_MUTATOR::set_prior_xy(this, x, y); }
void CDB_ATOM_NODE::set_instance_name(HDB_INSTANCE_NAME* name) { CDB_ATOM_MUTATOR::set_name(this, name); }

// ---------------------------------------------------------------------------
// Black boxes

CDB_ATOM_BLACKBOX::CDB_ATOM_BLACKBOX(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def)
{
    // A new box starts with an empty child netlist. The owner pointer lets touch and
    // get_top_netlist climb from the child to the netlist around the box.
    m_child.reset(new CDB_ATOM_NETLIST());
    m_child->m_owner = this;
}

CDB_ATOM_BLACKBOX::~CDB_ATOM_BLACKBOX()
{
    // Boundary atoms point back at the box; the child goes first.
    m_child.reset();
}

std::unique_ptr<CDB_ATOM_NETLIST> CDB_ATOM_BLACKBOX::set_child_netlist(std::unique_ptr<CDB_ATOM_NETLIST> child)
{
    HOST::journal("CDB_ATOM_BLACKBOX::set_child_netlist", get_id());
    // Ownership of the previous child goes back to the caller, who may hold null if there was
    // none.
    std::unique_ptr<CDB_ATOM_NETLIST> old = std::move(m_child);
    // Cut off, so later changes in the old netlist no longer stamp the cookies of this box's
    // surroundings.
    if (old) old->m_owner = nullptr;
    m_child = std::move(child);
    if (m_child) {
        m_child->m_owner = this;
        if (!m_child->find_namespace() && get_parent_netlist()) m_child->set_namespace(get_parent_netlist()->find_namespace());
    }
    // The box's netlist now holds other atoms below it.
    CDB_ATOM_MUTATOR::touch_atoms(get_parent_netlist());
    // Re-bind the boundary atoms of the new child to this box's ports.
    for (PORT& p : m_ports) p.inner = nullptr;
    if (m_child)
        for (CDB_ATOM_NODE* a : m_child->get_atom_list())
            if (a && a->is_hier_port()) {
                auto* hp = static_cast<CDB_ATOM_HIER_PORT*>(a);
                // A boundary atom binds only when its port number exists here and its direction
                // agrees. On a box with three ports, one made for port 5 is passed over; ports
                // without a partner keep a null inner.
                if (hp->m_port < m_ports.size() && m_ports[hp->m_port].is_input == hp->m_is_input) {
                    hp->m_box = this;
                    m_ports[hp->m_port].inner = hp;
                }
            }
    if (get_parent_netlist()) CDB_ATOM_MUTATOR::touch(get_parent_netlist());
    return old;
}

uint32_t CDB_ATOM_BLACKBOX::get_index(const CDB_ATOM_ITERM* term) const
{
    // The owner test matters because slot numbers repeat on every atom: another atom's slot 0
    // would otherwise pass for this box's first input.
    if (!term || term->get_my_node() != this || term->get_slot() >= m_in_slot_to_port.size()) return CDB_NO_PORT;
    return m_in_slot_to_port[term->get_slot()];
}
uint32_t CDB_ATOM_BLACKBOX::get_index(const CDB_ATOM_OTERM* term) const
{
    if (!term || term->get_my_node() != this || term->get_slot() >= m_out_slot_to_port.size()) return CDB_NO_PORT;
    return m_out_slot_to_port[term->get_slot()];
}
YSYM CDB_ATOM_BLACKBOX::get_port_by_index(uint32_t index) const
{
    // An index past the end gives a null symbol rather than failing.
    return index < m_ports.size() ? m_ports[index].name : YSYM();
}
uint32_t CDB_ATOM_BLACKBOX::find_port(YSYM name) const
{
    if (name.is_null()) return CDB_NO_PORT;
    // A linear search is enough for a unique answer, since add_box_port refuses duplicate names.
    for (uint32_t i = 0; i < m_ports.size(); ++i)
        if (m_ports[i].name == name) return i;
    return CDB_NO_PORT;
}
uint32_t CDB_ATOM_BLACKBOX::set_port_by_name(YSYM name, bool is_input)
{
    HOST::journal("CDB_ATOM_BLACKBOX::set_port_by_name", get_id(), name.cname(), is_input);
    // Returns the new port's number, or CDB_NO_PORT for a null or already used name.
    return CDB_ATOM_MUTATOR::add_box_port(this, name, is_input);
}
uint16_t CDB_ATOM_BLACKBOX::get_input_port_slot(DB_INPUT_PORT_TYPE type) const
{
    // All inputs form a single run from slot 0; with no inputs the port type counts as absent.
    return (type == DB_IPORT_BOX_IN && !m_in_slot_to_port.empty()) ? 0 : CDB_NO_PORT;
}
uint16_t CDB_ATOM_BLACKBOX::get_output_port_slot(DB_OUTPUT_PORT_TYPE type) const
{
    return (type == DB_OPORT_BOX_OUT && !m_out_slot_to_port.empty()) ? 0 : CDB_NO_PORT;
}
uint16_t CDB_ATOM_BLACKBOX::get_input_port_width(DB_INPUT_PORT_TYPE type) const
{
    // Counts inputs alone, so the width can be smaller than the number of ports.
    return type == DB_IPORT_BOX_IN ? static_cast<uint16_t>(m_in_slot_to_port.size()) : 0;
}
uint16_t CDB_ATOM_BLACKBOX::get_output_port_width(DB_OUTPUT_PORT_TYPE type) const
{
    return type == DB_OPORT_BOX_OUT ? static_cast<uint16_t>(m_out_slot_to_port.size()) : 0;
}

// ---------------------------------------------------------------------------
// Netlists

CDB_ATOM_NETLIST::CDB_ATOM_NETLIST() = default;
CDB_ATOM_NETLIST::CDB_ATOM_NETLIST(HDB_NAMESPACE* ns) : m_namespace(ns) {}

CDB_ATOM_NETLIST::~CDB_ATOM_NETLIST()
{
    // The carry-chain clusters name atoms: none may name one of ours once
    // we are gone (a later netlist would read freed atoms).
    A2C_INTERFACE::forget_netlist(this);
    // Sever every connection first so no atom is freed while another
    // still points at it.
    for (CDB_ATOM_NODE* a : m_atoms) {
        // Clearing the terms of this list is enough, because connect refuses links to other
        // netlists. A child netlist does the same for its own atoms when it is destroyed.
        if (!a) continue;
        for (CDB_ATOM_ITERM* t : a->m_iterms)
            if (t) {
                t->m_source = nullptr;
                t->m_next_fanout = t->m_prev_fanout = nullptr;
            }
        for (CDB_ATOM_OTERM* t : a->m_oterms)
            if (t) {
                t->m_first_fanout = t->m_last_fanout = nullptr;
                t->m_num_fanouts = 0;
            }
    }
    // Deleting a box destroys its child netlist as well, so this works down the whole hierarchy.
    for (CDB_ATOM_NODE* a : m_atoms) delete a;
}

void CDB_ATOM_NETLIST::set_modifiable(bool modifiable)
{
    HOST::journal("CDB_ATOM_NETLIST::set_modifiable", modifiable);
    m_modifiable = modifiable;
    // Freezing takes a snapshot of the list. While it is held, remove_atom refuses the atoms in
    // it; making the netlist modifiable drops the snapshot.
    if (!modifiable)
        m_view = m_atoms;
    else
        m_view.clear();
    CDB_ATOM_MUTATOR::touch(this);
}

size_t CDB_ATOM_NETLIST::size(CDB_TRAVERSE mode) const
{
    if (mode == CDB_TRAVERSE::LOCAL) return m_atoms.size();
    size_t n = 0;
    // Flattened mode has no stored total and walks the nodes, so its cost grows with the design.
    for (const CDB_ATOM_NODE* a : nodes(mode)) {
        (void)a;
        ++n;
    }
    return n;
}

CDB_ATOM_OTERM* CDB_ATOM_NETLIST::get_gnd_oterm() const
{
    for (CDB_ATOM_NODE* a : m_atoms) {
        // Ground is a combinational cell whose mask is all zeros: its output is 0 for any input.
        if (!a->is_lcell_comb() || static_cast<const CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits != 0) continue;
        bool driven = false;
        for (const CDB_ATOM_ITERM* t : a->citerms()) driven = driven || t->is_connected();
        // A cell with a connected input is passed over, even though its mask is zero. The first
        // match in list order wins, and null means there is none; no cell is created.
        if (driven) continue;
        if (CDB_ATOM_OTERM* o = a->get_output_term_by_type(DB_OPORT_COMBOUT)) return o;
    }
    return nullptr;
}

CDB_ATOM_NODE* CDB_ATOM_NETLIST::get_atom_by_id(uint32_t id) const
{
    auto it = m_by_id.find(id);
    return it == m_by_id.end() ? nullptr : *it->second;
}

CDB_ATOM_NODE* CDB_ATOM_NETLIST::get_atom_by_id(uint32_t id, CDB_TRAVERSE mode) const
{
    // A hit in this netlist wins over the same id further down. Below that the search goes depth
    // first, box by box.
    if (CDB_ATOM_NODE* a = get_atom_by_id(id)) return a;
    if (mode == CDB_TRAVERSE::LOCAL) return nullptr;
    // A miss looks through the boxes; the stand-in keeps no design-wide id
    // index, and partitions are few.
    for (const CDB_ATOM_NODE* a : m_atoms) {
        if (!a->is_box()) continue;
        const CDB_ATOM_NETLIST* child = static_cast<const CDB_ATOM_BLACKBOX*>(a)->get_child_netlist();
        if (child)
            if (CDB_ATOM_NODE* found = child->get_atom_by_id(id, mode)) return found;
    }
    return nullptr;
}

CDB_ATOM_NETLIST* CDB_ATOM_NETLIST::get_top_netlist()
{
    // A box that sits in no netlist ends the climb, so its child then counts as the top.
    CDB_ATOM_NETLIST* n = this;
    while (n->m_owner && n->m_owner->get_parent_netlist()) n = n->m_owner->get_parent_netlist();
    return n;
}

void CDB_ATOM_NETLIST::add_node(CDB_ATOM_NODE* atom, bool at_front)
{
    HOST::journal("CDB_ATOM_NETLIST::add_node", atom ? atom->get_id() : 0, at_front);
    // On success the netlist owns the atom. A null atom is journaled as id 0 and then refused by
    // the mutator.
    CDB_ATOM_MUTATOR::add_atom(this, atom, at_front);
}

void CDB_ATOM_NETLIST::delete_node(CDB_ATOM_NODE* atom)
{
    HOST::journal("CDB_ATOM_NETLIST::delete_node", atom ? atom->get_id() : 0);
    // An atom of a child netlist is refused too; it must be deleted through the netlist that holds
    // it.
    if (!atom || atom->get_parent_netlist() != this) INTERNAL_FAIL("atom->get_parent_netlist() == this", "HOST");
    CDB_ATOM_MUTATOR::remove_atom(atom);
}

size_t CDB_ATOM_NETLIST::remove_flagged_nodes()
{
    HOST::journal("CDB_ATOM_NETLIST::remove_flagged_nodes");
    // The removal below goes around the mutators and leaves no inverse, so it must not run under a
    // recording log.
    if (CDB_UNDO_LOG::recording()) INTERNAL_FAIL("!CDB_UNDO_LOG::recording()", "HOST");
    // Gathered first because the list cannot be erased from while it is walked. This pass only
    // reads, so a flagged boundary atom stops the call before anything has changed.
    std::vector<CDB_ATOM_NODE*> flagged;
    for (CDB_ATOM_NODE* a : m_atoms)
        if (a->has_removal_flag()) {
            if (a->is_hier_port()) INTERNAL_FAIL("boundary ports go with their box port", "HOST");
            flagged.push_back(a);
        }
    for (CDB_ATOM_NODE* a : flagged) {
        // All links are cut while every flagged atom is still in the netlist, including links
        // between two flagged atoms.
        for (CDB_ATOM_ITERM* t : a->iterms()) CDB_ATOM_MUTATOR::disconnect(t);
        for (CDB_ATOM_OTERM* t : a->oterms())
            while (t->get_first_fanout()) CDB_ATOM_MUTATOR::disconnect(t->get_first_fanout());
    }
    for (CDB_ATOM_NODE* a : flagged) {
        auto it = m_by_id.find(a->get_id());
        m_atoms.erase(it->second);
        m_by_id.erase(it);
        // The atom leaves the netlist but is not deleted here.
        a->m_netlist = nullptr;
    }
    if (!flagged.empty() && !m_view.empty())
        for (CDB_ATOM_NODE* a : flagged) m_view.remove(a);
    // One stamp covers the whole batch, and it moves even when nothing was flagged.
    CDB_ATOM_MUTATOR::touch_atoms(this);
    return flagged.size();
}

void CDB_ATOM_NETLIST::renumber(uint32_t first_id, std::vector<std::pair<CDB_ATOM_NODE*, uint32_t>>& changed)
{
    // Emptied first, since an old id may equal a new one still to be given out.
    m_by_id.clear();
    uint32_t id = first_id;
    for (auto it = m_atoms.begin(); it != m_atoms.end(); ++it) {
        // The old id is saved before it is overwritten, and pairs are appended to what the caller
        // passed in. With first_id 10 and ids 7, 3, 9 in list order, the atoms become 10, 11, 12
        // and the pairs hold 7, 3, 9. Child netlists are left alone.
        changed.emplace_back(*it, (*it)->m_id);
        (*it)->m_id = id++;
        m_by_id[(*it)->m_id] = it;
    }
    CDB_ATOM_MUTATOR::touch_atoms(this);
}

void CDB_ATOM_NETLIST::swap(CDB_ATOM_NETLIST& other)
{
    HOST::journal("CDB_ATOM_NETLIST::swap");
    // Owned netlists are refused: their boundary atoms are tied to the ports of one particular
    // box.
    if (m_owner || other.m_owner) INTERNAL_FAIL("!m_owner && !other.m_owner", "HOST");
    m_atoms.swap(other.m_atoms);
    m_view.swap(other.m_view);
    // Swapping lists keeps iterators to elements valid, so each id map still fits the list that
    // moved with it.
    m_by_id.swap(other.m_by_id);
    std::swap(m_modifiable, other.m_modifiable);
    std::swap(m_namespace, other.m_namespace);
    // The atoms still name their former netlist, and recording, touching and the checks in connect
    // all go by that pointer.
    for (CDB_ATOM_NODE* a : m_atoms) a->m_netlist = this;
    for (CDB_ATOM_NODE* a : other.m_atoms) a->m_netlist = &other;
    CDB_ATOM_MUTATOR::touch_atoms(this);
    CDB_ATOM_MUTATOR::touch_atoms(&other);
}

void CDB_ATOM_NETLIST::sanity_check(int level) const
{
    std::string problems;
    // Level only switches between two depths: 0 is one, and any other value the other. Problems
    // found are passed on as the failure text.
    if (!HOST::cdb_check_netlist(*this, &problems, level != 0)) INTERNAL_FAIL(problems.c_str(), "HOST");
}

// Copies atoms, data and children; connections are made once every atom
// exists, chain by chain in the original's fanout order.
struct CDB_ATOM_NETLIST_CLONER {
    // These maps lead from an original to its copy and span all levels of the hierarchy, so
    // connect_all can work in one go after the recursion.
    std::unordered_map<const CDB_ATOM_NODE*, CDB_ATOM_NODE*> atoms;
    std::unordered_map<const CDB_ATOM_ITERM*, CDB_ATOM_ITERM*> iterms;
    std::unordered_map<const CDB_ATOM_OTERM*, CDB_ATOM_OTERM*> oterms;
    std::vector<CDB_ATOM_NETLIST*> netlists;

    static void copy_data(const CDB_ATOM_NODE* a, CDB_ATOM_NODE* c)
    {
        for (uint32_t b = 0; b < CDB_NUM_ATOM_BITS; ++b)
            if (a->test_bit(b)) CDB_ATOM_MUTATOR::set_bit(c, b, true);
        for (const auto& m : a->get_metadata()) CDB_ATOM_MUTATOR::set_metadata(c, m.first, m.second);
        for (const auto& m : a->m_term_mappings) CDB_ATOM_MUTATOR::set_term_mapping(c, m.first, m.second);
        // The key holds the kind as a small integer, so it is cast back for the mutator.
        for (const auto& p : a->get_parameters())
            CDB_ATOM_MUTATOR::set_parameter(c, static_cast<CGA_PARAM_KIND>(p.first.first), p.first.second, &p.second);
        CDB_ATOM_MUTATOR::set_name(c, a->get_instance_name());
        CDB_ATOM_MUTATOR::set_location(c, a->get_location_element(), a->get_location_index());
        CDB_ATOM_MUTATOR::set_prior_xy(c, a->get_x(), a->get_y());
    }

    // The copy has the same slots (made with its kind or its box ports).
    void map_terms(const CDB_ATOM_NODE* a, CDB_ATOM_NODE* c)
    {
        for (const CDB_ATOM_ITERM* t : a->citerms()) {
            CDB_ATOM_ITERM* ct = c->get_iterm_slot(t->get_slot());
            // Kind and slot must both agree; a mismatch would silently attach nets to the wrong
            // port later.
            if (!ct || ct->get_port_type() != t->get_port_type()) INTERNAL_FAIL("clone: input slot", "HOST");
            iterms.emplace(t, ct);
        }
        for (const CDB_ATOM_OTERM* t : a->coterms()) {
            CDB_ATOM_OTERM* ct = c->get_oterm_slot(t->get_slot());
            if (!ct || ct->get_port_type() != t->get_port_type()) INTERNAL_FAIL("clone: output slot", "HOST");
            oterms.emplace(t, ct);
            if (t->m_name) CDB_ATOM_MUTATOR::set_oterm_name(ct, t->m_name);
            CDB_ATOM_MUTATOR::set_usage(ct, t->get_any_usage_as());
        }
    }

    void copy_into(const CDB_ATOM_NETLIST& from, CDB_ATOM_NETLIST& to)
    {
        // Every netlist made is listed, so take_ids can rebuild the id maps of the children too.
        netlists.push_back(&to);
        std::vector<CDB_ATOM_NODE*> order;
        for (const CDB_ATOM_NODE* a : from.get_atom_list()) {
            CDB_ATOM_NODE* c;
            if (a->is_hier_port()) {
                // Made with the copied box's port.
                auto* hp = static_cast<const CDB_ATOM_HIER_PORT*>(a);
                CDB_ATOM_BLACKBOX* cbox = to.get_owner();
                // The copy at the top has no owner, so a netlist that itself holds boundary atoms
                // cannot be the starting point of a clone.
                if (!cbox || hp->get_box_port_index() >= cbox->get_number_of_ports())
                    INTERNAL_FAIL("clone: boundary port without its box", "HOST");
                c = cbox->get_port(hp->get_box_port_index()).inner;
            } else if (a->is_box()) {
                auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(a);
                auto* cbox = static_cast<CDB_ATOM_BLACKBOX*>(CDB_ATOM_FACTORY::create_node("blackbox", false));
                // Added under a fresh id, which take_ids replaces at the end.
                CDB_ATOM_MUTATOR::add_atom(&to, cbox);
                cbox->get_child_netlist()->set_namespace(box->get_child_netlist() ? box->get_child_netlist()->find_namespace()
                                                                                    : to.find_namespace());
                // The ports are made in the original's order, so port numbers and slots agree.
                // This has to precede map_terms and the copy of the child, which expects to find
                // its boundary atoms here.
                for (uint32_t i = 0; i < box->get_number_of_ports(); ++i)
                    CDB_ATOM_MUTATOR::add_box_port(cbox, box->get_port(i).name, box->get_port(i).is_input);
                c = cbox;
            } else {
                c = CDB_ATOM_FACTORY::copy_node(a);
                if (!c) INTERNAL_FAIL("clone: atom kind", "HOST");
                CDB_ATOM_MUTATOR::add_atom(&to, c);
            }
            atoms.emplace(a, c);
            order.push_back(c);
            copy_data(a, c);
            // Terms are paired for box and boundary atoms too, so nets that end at a boundary are
            // connected like the others.
            map_terms(a, c);
            if (a->is_box()) {
                auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(a);
                // The child is copied after the box's ports exist, with the same maps. An original
                // without a child leaves the copy with its empty one.
                if (box->get_child_netlist())
                    copy_into(*box->get_child_netlist(), *static_cast<CDB_ATOM_BLACKBOX*>(c)->get_child_netlist());
            }
        }
        // Keep the original's order (boundary atoms were appended by ports).
        to.m_atoms.assign(order.begin(), order.end());
        // Set last, after the atoms are in. A frozen original also has its view carried over, atom
        // by atom, in the view's own order.
        to.m_modifiable = from.m_modifiable;
        if (!to.m_modifiable) {
            to.m_view.clear();
            for (const CDB_ATOM_NODE* a : from.m_view) to.m_view.push_back(atoms.at(a));
        }
    }

    void connect_all()
    {
        for (auto& t : oterms)
            for (const CDB_ATOM_ITERM* f = t.first->get_first_fanout(); f; f = f->get_next_fanout())
                CDB_ATOM_MUTATOR::connect(t.second, iterms.at(f));
        for (auto& t : iterms) {
            const CDB_ATOM_ITERM* o = t.first;
            CDB_ATOM_ITERM* c = t.second;
            // Ties follow the connections. A tied original has no source, so setting its tie does
            // not displace a link just made.
            if (o->is_tied()) CDB_ATOM_MUTATOR::set_tie(c, o->get_tie());
            CDB_ATOM_MUTATOR::set_inverted(c, o->is_inverted());
            CDB_ATOM_MUTATOR::set_connection_kind(c, o->get_connection_kind());
            CDB_ATOM_MUTATOR::set_usage(c, o->get_usage());
            CDB_ATOM_MUTATOR::set_may_stay_unconnected(c, o->may_stay_unconnected());
        }
    }

    // The copy takes the original's ids; the id counter is left as it was.
    void take_ids()
    {
        // Written directly because set_id would refuse an id that another copy still holds for the
        // moment.
        for (auto& a : atoms) a.second->m_id = a.first->m_id;
        for (CDB_ATOM_NETLIST* n : netlists) {
            // The list was reassigned in copy_into, so the old iterators in this map can no longer
            // be used. No lookup by id may run on the copy before this point.
            n->m_by_id.clear();
            for (auto it = n->m_atoms.begin(); it != n->m_atoms.end(); ++it) n->m_by_id[(*it)->m_id] = it;
        }
    }
};

std::unique_ptr<CDB_ATOM_NETLIST> CDB_ATOM_NETLIST::clone() const
{
    HOST::journal("CDB_ATOM_NETLIST::clone");
    // A copy is a new object, not a change of this one: nothing to undo.
    CDB_UNDO_SCOPE no_undo(nullptr);
    // Saved before the first copied atom is constructed, because each construction advances the
    // counter.
    uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    std::unique_ptr<CDB_ATOM_NETLIST> copy(new CDB_ATOM_NETLIST(m_namespace));
    CDB_ATOM_NETLIST_CLONER cl;
    cl.copy_into(*this, *copy);
    // The order is fixed: the connections need the complete term maps, and the ids come last
    // because insertion relies on the fresh ones being unique.
    cl.connect_all();
    cl.take_ids();
    CDB_ATOM_NODE::s_next_id = next_id;
    // Assigned at the end, since the mutators stamped the copy while building it. Copy and
    // original read the same until one changes; child netlists keep the stamps from their
    // construction.
    copy->m_cookie = m_cookie;
    copy->m_atom_set_cookie = m_atom_set_cookie;
    return copy;
}

bool CDB_ATOM_NODE::get_input_port_default_value(DB_INPUT_PORT_TYPE type) const
{
    // Three port types default to true, and the others to false.
    return type == DB_IPORT_ENA || type == DB_IPORT_OE || type == DB_IPORT_PORTBRE;
}

bool iterms_are_identical(const CDB_ATOM_NODE* a1, const CDB_ATOM_NODE* a2, const CDB_ATOM_ITERM* t1,
                          const CDB_ATOM_ITERM* t2)
{
    (void)a1;
    (void)a2;
    // Sources are compared flattened, so two inputs at different levels are the same if one output
    // drives both through boundaries.
    const CDB_ATOM_OTERM* s1 = t1 ? t1->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    const CDB_ATOM_OTERM* s2 = t2 ? t2->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    if (s1 != s2) return false;
    // A missing term counts as unconnected, untied and not inverted. It therefore equals an
    // existing term in that state, but differs from one tied to ground.
    const CDB_ATOM_ITERM::TIE tie1 = t1 ? t1->get_tie() : CDB_ATOM_ITERM::TIE_NONE;
    const CDB_ATOM_ITERM::TIE tie2 = t2 ? t2->get_tie() : CDB_ATOM_ITERM::TIE_NONE;
    const bool inv1 = t1 && t1->is_inverted();
    const bool inv2 = t2 && t2->is_inverted();
    return tie1 == tie2 && inv1 == inv2;
}

// A null output counts as not connected.
bool cdb_is_connected(const CDB_ATOM_OTERM* oterm, CDB_TRAVERSE mode) { return oterm && oterm->has_fanout(mode); }

bool CDB_ATOM_ITERM::is_connected_to_delay_chain(int type) const
{
    // Other types are answered without following the net.
    if (type != 8) return false;
    // Flattened, so an input buffer outside the box is still found as the driver.
    const CDB_ATOM_OTERM* src = get_source(CDB_TRAVERSE::FLATTEN);
    return src && src->get_my_node()->is_io_ibuf();
}

// The only index given is 0; -1 means there is no such connection.
int CDB_ATOM_ITERM::get_delay_chain_index(int type) const { return is_connected_to_delay_chain(type) ? 0 : -1; }
