#pragma once
// The host's atom netlist: netlists, atoms, their input and output terms,
// black boxes with child netlists, and the header code that walks them.
//
// Start here: CDB_ATOM_NETLIST::nodes(mode) visits atoms, including those
// inside black boxes in the FLATTEN modes; CDB_ATOM_OTERM::fanout(mode)
// visits the input terms a signal reaches; CDB_ATOM_NODE::iterms() and
// oterms() visit an atom's occupied term slots.
//
// Layout that the iterators read: a netlist keeps its atoms in a linked
// list (and a second list, the frozen view of a netlist that is not
// modifiable); an atom keeps its terms in ordered slot lists whose slots
// may be empty; an output term keeps its fanouts in a chain threaded
// through the input terms. Every change goes through the host's mutators
// (cdb_atom_mutator.h), which keep the chains consistent, bump the
// netlist cookie and record an inverse while an undo log is active.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>
#include <boost/range/iterator_range.hpp>
#include "cdb_atom_oterm_sys.h"
#include "cdb_atom_types.h"
#include "cfg.h"
#include "dsym_dev_element_enum_sys.h"
#include "hdb_instance_name.h"
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"

class CDB_ATOM_NODE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_BLACKBOX;
class CDB_ATOM_MUTATOR;
struct CDB_ATOM_NETLIST_CLONER;

// ---------------------------------------------------------------------------
// Port definitions of an atom kind: ordered port types, each with a width;
// the slots of an atom follow this order (a type of width w takes w slots).

struct CDB_ATOM_PORT_DEF {
    uint16_t type;
    uint16_t width;
    const char* wys_name; // WYSIWYG port name ("dataa", "clk", ...)
};

class HOST_API CDB_ATOM_DEFINITION {
public:
    // `illegal_bits`: the atom bits (bit k = bit k) an atom of this kind may
    // not carry.
    CDB_ATOM_DEFINITION(const char* name, CDB_ATOM_BASIC_TYPE basic, CDB_ATOM_TYPE type,
                        std::vector<CDB_ATOM_PORT_DEF> inputs, std::vector<CDB_ATOM_PORT_DEF> outputs,
                        uint64_t illegal_bits = 0);
    const char* get_name() const { return m_name; }
    bool allows_bit(uint32_t bit) const { return bit < 64 && ((m_illegal_bits >> bit) & 1u) == 0; }
    CDB_ATOM_BASIC_TYPE get_basic_type() const { return m_basic; }
    CDB_ATOM_TYPE get_atom_type() const { return m_type; }
    const std::vector<CDB_ATOM_PORT_DEF>& get_input_ports() const { return m_inputs; }
    const std::vector<CDB_ATOM_PORT_DEF>& get_output_ports() const { return m_outputs; }
    uint32_t num_input_slots() const { return m_num_in; }
    uint32_t num_output_slots() const { return m_num_out; }
    // First slot of a port type, or CDB_NO_PORT.
    uint16_t input_base(uint16_t type) const;
    uint16_t output_base(uint16_t type) const;
    uint16_t input_width(uint16_t type) const;
    uint16_t output_width(uint16_t type) const;
    // The port definition and index of a slot (null when out of range).
    const CDB_ATOM_PORT_DEF* input_at(uint32_t slot, uint16_t* index) const;
    const CDB_ATOM_PORT_DEF* output_at(uint32_t slot, uint16_t* index) const;
    // The input (output) port whose WYSIWYG name is `name`, or null.
    const CDB_ATOM_PORT_DEF* find_input_port(const char* name) const;
    const CDB_ATOM_PORT_DEF* find_output_port(const char* name) const;

private:
    const char* m_name;
    CDB_ATOM_BASIC_TYPE m_basic;
    CDB_ATOM_TYPE m_type;
    std::vector<CDB_ATOM_PORT_DEF> m_inputs, m_outputs;
    std::vector<uint16_t> m_in_base, m_out_base;
    uint32_t m_num_in = 0, m_num_out = 0;
    uint64_t m_illegal_bits = 0;
};

// The symbol of a port type in its namespace ("DB_IPORT_DATAA").
HOST_API const char* cdb_input_port_type_name(DB_INPUT_PORT_TYPE type);
HOST_API const char* cdb_output_port_type_name(DB_OUTPUT_PORT_TYPE type);
HOST_API YSYM dsym_enum_to_symbol(DB_INPUT_PORT_TYPE type);
HOST_API YSYM dsym_enum_to_symbol(DB_OUTPUT_PORT_TYPE type);
// The port type whose symbol is `symbol` (the inverse of
// dsym_enum_to_symbol); false for a symbol that names no output port type.
HOST_API bool cdb_output_port_type_of_symbol(YSYM symbol, DB_OUTPUT_PORT_TYPE* type);

// ---------------------------------------------------------------------------

class HOST_API CDB_ATOM_ITERM {
public:
    enum TIE : uint8_t { TIE_NONE = 0, TIE_VCC = 1, TIE_GND = 2 };

    CDB_ATOM_ITERM(const CDB_ATOM_ITERM&) = delete;
    CDB_ATOM_ITERM& operator=(const CDB_ATOM_ITERM&) = delete;

    CDB_ATOM_NODE* get_my_node() const { return m_node; }
    CDB_ATOM_NODE* get_node() const { return m_node; }
    DB_INPUT_PORT_TYPE get_port_type() const { return m_type; }
    uint16_t get_port_index() const { return m_index; }
    uint32_t get_slot() const { return m_slot; }
    const char* get_wysiwyg_port_name() const;

    // The driving output term. LOCAL: the term in this netlist (possibly a
    // black box or boundary port). FLATTEN: followed across boundaries to
    // the real driver, or null when nothing drives the far side.
    CDB_ATOM_OTERM* get_source(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    // The next input term on the source's fanout chain (flat; the mode is
    // accepted for symmetry and must be LOCAL).
    CDB_ATOM_ITERM* get_next_fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const
    {
        (void)mode;
        return m_next_fanout;
    }
    CDB_ATOM_ITERM* get_prev_fanout() const { return m_prev_fanout; }

    bool has_source() const { return m_source != nullptr; }
    bool is_connected() const { return m_source != nullptr || m_tie != TIE_NONE; }
    bool is_tied() const { return m_tie != TIE_NONE; }
    bool is_tied_to_vcc() const { return m_tie == TIE_VCC; }
    bool is_tied_to_gnd() const { return m_tie == TIE_GND; }
    bool is_vcc_or_gnd() const { return m_tie != TIE_NONE; }
    // The logical value seen after the inversion is 0.
    bool is_logical_gnd() const { return (m_tie == TIE_GND && !m_inverted) || (m_tie == TIE_VCC && m_inverted); }
    TIE get_tie() const { return m_tie; }
    bool is_inverted() const { return m_inverted; }
    uint8_t get_connection_kind() const { return m_conn_kind; }
    bool is_global() const { return !cdb_is_ordinary_connection_kind(m_conn_kind); }
    DB_INPUT_PORT_TYPE get_usage() const { return m_usage; }
    bool is_used_as(DB_INPUT_PORT_TYPE type) const { return m_usage == type; }
    bool may_stay_unconnected() const { return m_may_stay_unconnected; }
    // Delay chains of the IO cell on the way to this input. Type 8 is the
    // pad-to-core path: an input fed by an IO input buffer reaches it
    // through the cell's pad-to-core chain. The stand-in's cells route
    // every such input through chain 0 of that path; the index is -1 when
    // the input is not connected to a chain of the type.
    bool is_connected_to_delay_chain(int type) const;
    int get_delay_chain_index(int type) const;

    // Edits (through the mutators).
    void connect_to(CDB_ATOM_OTERM* source);
    // Disconnects from the source or tie; connect state
    // CDB_DISCONNECT_TO_GND (2) then ties the input to ground.
    void disconnect_from_source(int connect_state = 0);
    void set_vcc();
    void set_gnd();
    void clear_tie();
    void set_inverted(bool inverted);
    void set_connection_kind(uint8_t kind);
    void set_usage_as(DB_INPUT_PORT_TYPE usage);
    void set_may_stay_unconnected(bool may);
    // Internal error unless the term's atom may be changed.
    void check_is_modifiable_or_die() const;
    // The same check, skipped when "cdb_skip_atom_is_modifiable_check_in_header"
    // is on (read once per process).
    void check_is_modifiable_or_die_header() const
    {
        static const bool skip = cfg_is_on("cdb_skip_atom_is_modifiable_check_in_header", false);
        if (!skip) check_is_modifiable_or_die();
    }

private:
    friend class CDB_ATOM_MUTATOR;
    friend class CDB_ATOM_NODE;
    friend class CDB_ATOM_NETLIST;
    CDB_ATOM_ITERM(CDB_ATOM_NODE* node, DB_INPUT_PORT_TYPE type, uint16_t index, uint32_t slot)
        : m_node(node), m_type(type), m_usage(type), m_index(index), m_slot(slot)
    {
    }

    CDB_ATOM_NODE* m_node;
    CDB_ATOM_OTERM* m_source = nullptr;
    CDB_ATOM_ITERM* m_next_fanout = nullptr;
    CDB_ATOM_ITERM* m_prev_fanout = nullptr;
    DB_INPUT_PORT_TYPE m_type;
    DB_INPUT_PORT_TYPE m_usage;
    uint16_t m_index;
    uint32_t m_slot;
    TIE m_tie = TIE_NONE;
    bool m_inverted = false;
    bool m_may_stay_unconnected = false;
    uint8_t m_conn_kind = 0;
};

class HOST_API CDB_ATOM_OTERM {
public:
    using fanout_range = boost::iterator_range<CDB_ATOM_FANOUT_ITERATOR<false>>;
    using const_fanout_range = boost::iterator_range<CDB_ATOM_FANOUT_ITERATOR<true>>;

    CDB_ATOM_OTERM(const CDB_ATOM_OTERM&) = delete;
    CDB_ATOM_OTERM& operator=(const CDB_ATOM_OTERM&) = delete;

    CDB_ATOM_NODE* get_my_node() const { return m_node; }
    CDB_ATOM_NODE* get_owner() const { return m_node; }
    DB_OUTPUT_PORT_TYPE get_port_type() const { return m_type; }
    uint16_t get_port_index() const { return m_index; }
    uint32_t get_slot() const { return m_slot; }
    const char* get_wysiwyg_port_name() const;
    DB_OUTPUT_PORT_TYPE get_any_usage_as() const { return m_usage; }
    bool is_used_as(DB_OUTPUT_PORT_TYPE type) const { return m_usage == type; }

    // The first fanout: LOCAL the head of the chain, otherwise the first
    // term that the fanout iterator of the mode yields.
    CDB_ATOM_ITERM* get_first_fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    CDB_ATOM_ITERM* end_raw_iterm_fanout() const { return nullptr; }
    CDB_ATOM_ITERM* get_last_fanout() const { return m_last_fanout; }
    bool has_fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const { return get_first_fanout(mode) != nullptr; }
    uint32_t get_number_of_local_fanouts() const { return m_num_fanouts; }
    uint32_t get_number_of_fanouts(CDB_TRAVERSE mode) const;
    uint32_t count_flatten_fanouts() const { return get_number_of_fanouts(CDB_TRAVERSE::FLATTEN); }
    bool has_fanout_exactly(uint32_t n, CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    bool has_fanout_less_than(uint32_t n, CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    bool has_fanout_greater_than(uint32_t n, CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    // The single local fanout; an internal error when there is not exactly one.
    CDB_ATOM_ITERM* get_only_fanout_or_die() const;

    fanout_range fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL);
    const_fanout_range cfanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    const_fanout_range fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const { return cfanout(mode); }

    // The term's own name: the atom's name unless one was given.
    HDB_INSTANCE_NAME* get_instance_name() const;
    std::string get_string_hpath() const;

    // Edits (through the mutators).
    void insert_fanout(CDB_ATOM_ITERM* sink);
    void set_usage_as(DB_OUTPUT_PORT_TYPE usage);
    void set_instance_name(HDB_INSTANCE_NAME* name);
    void check_is_modifiable_or_die() const;

private:
    friend class CDB_ATOM_MUTATOR;
    friend class CDB_ATOM_NODE;
    friend class CDB_ATOM_NETLIST;
    friend struct CDB_ATOM_NETLIST_CLONER;
    CDB_ATOM_OTERM(CDB_ATOM_NODE* node, DB_OUTPUT_PORT_TYPE type, uint16_t index, uint32_t slot)
        : m_node(node), m_type(type), m_usage(type), m_index(index), m_slot(slot)
    {
    }

    CDB_ATOM_NODE* m_node;
    CDB_ATOM_ITERM* m_first_fanout = nullptr;
    CDB_ATOM_ITERM* m_last_fanout = nullptr;
    uint32_t m_num_fanouts = 0;
    DB_OUTPUT_PORT_TYPE m_type;
    DB_OUTPUT_PORT_TYPE m_usage;
    uint16_t m_index;
    uint32_t m_slot;
    HDB_INSTANCE_NAME* m_name = nullptr;
};

template <bool IS_CONST>
inline typename CDB_ATOM_FANOUT_ITERATOR<IS_CONST>::ITERM_T* CDB_ATOM_FANOUT_ITERATOR<IS_CONST>::first_fanout(OTERM_T* o)
{
    return o->get_first_fanout(CDB_TRAVERSE::LOCAL);
}
template <bool IS_CONST>
inline typename CDB_ATOM_FANOUT_ITERATOR<IS_CONST>::ITERM_T* CDB_ATOM_FANOUT_ITERATOR<IS_CONST>::next_fanout(ITERM_T* i)
{
    return i->get_next_fanout(CDB_TRAVERSE::LOCAL);
}

// ---------------------------------------------------------------------------
// Occupied term slots of one atom, in slot order.

class HOST_API CDB_ATOM_VALID_ITERM_ITER {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CDB_ATOM_ITERM*;
    using difference_type = std::ptrdiff_t;
    using pointer = CDB_ATOM_ITERM* const*;
    using reference = CDB_ATOM_ITERM*;

    CDB_ATOM_VALID_ITERM_ITER(CDB_ATOM_NODE& node, bool begin);
    CDB_ATOM_ITERM* operator*() const;
    CDB_ATOM_VALID_ITERM_ITER& operator++();
    CDB_ATOM_VALID_ITERM_ITER operator++(int)
    {
        CDB_ATOM_VALID_ITERM_ITER old(*this);
        ++*this;
        return old;
    }
    bool operator==(const CDB_ATOM_VALID_ITERM_ITER& o) const { return m_node == o.m_node && m_index == o.m_index; }
    bool operator!=(const CDB_ATOM_VALID_ITERM_ITER& o) const { return !(*this == o); }
    uint64_t get_index() const { return m_index; }

private:
    CDB_ATOM_NODE* m_node;
    uint64_t m_index;
};

class HOST_API CDB_ATOM_VALID_OTERM_ITER {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CDB_ATOM_OTERM*;
    using difference_type = std::ptrdiff_t;
    using pointer = CDB_ATOM_OTERM* const*;
    using reference = CDB_ATOM_OTERM*;

    CDB_ATOM_VALID_OTERM_ITER(CDB_ATOM_NODE& node, bool begin);
    CDB_ATOM_OTERM* operator*() const;
    CDB_ATOM_VALID_OTERM_ITER& operator++();
    CDB_ATOM_VALID_OTERM_ITER operator++(int)
    {
        CDB_ATOM_VALID_OTERM_ITER old(*this);
        ++*this;
        return old;
    }
    bool operator==(const CDB_ATOM_VALID_OTERM_ITER& o) const { return m_node == o.m_node && m_index == o.m_index; }
    bool operator!=(const CDB_ATOM_VALID_OTERM_ITER& o) const { return !(*this == o); }
    uint64_t get_index() const { return m_index; }

private:
    CDB_ATOM_NODE* m_node;
    uint64_t m_index;
};

// ---------------------------------------------------------------------------
// A stored atom parameter (see cga_interface.h).

struct CDB_ATOM_PARAM_VALUE {
    int64_t number = 0;
    std::string text;
    bool operator==(const CDB_ATOM_PARAM_VALUE& o) const { return number == o.number && text == o.text; }
};

class HOST_API CDB_ATOM_NODE {
public:
    using iterm_range = boost::iterator_range<CDB_ATOM_VALID_ITERM_ITER>;
    using oterm_range = boost::iterator_range<CDB_ATOM_VALID_OTERM_ITER>;
    using PARAM_KEY = std::pair<uint8_t, uint32_t>; // (CGA_PARAM_KIND, enum)

    CDB_ATOM_NODE(const CDB_ATOM_NODE&) = delete;
    CDB_ATOM_NODE& operator=(const CDB_ATOM_NODE&) = delete;
    virtual ~CDB_ATOM_NODE();

    uint32_t get_id() const { return m_id; }
    const CDB_ATOM_DEFINITION* get_definition() const { return m_def; }
    virtual CDB_ATOM_BASIC_TYPE get_basic_type() const { return m_def->get_basic_type(); }
    virtual CDB_ATOM_TYPE get_atom_type() const { return m_def->get_atom_type(); }
    // The primitive type the device's compatibility list is asked about.
    CDB_WYSIWYG_TYPE get_wysiwyg_type() const;
    DEV_PHYS_IMPL_ENUM get_mode() const { return m_mode; }
    // The atom mode the host's placement checks take: the stored physical
    // implementation, or the kind's default when it was left unset.
    virtual DEV_PHYS_IMPL_ENUM get_atom_mode() const { return m_mode; }

    // Kind predicates: false here; each host kind answers true for its own.
    virtual bool is_ff() const { return false; }
    virtual bool is_lcell_comb() const { return false; }
    virtual bool is_logic_module() const { return false; }
    virtual bool is_lutram() const { return false; }
    virtual bool is_ram() const { return false; }
    virtual bool is_mac() const { return false; }
    virtual bool is_fp_mac() const { return false; }
    virtual bool is_pin() const { return false; }
    virtual bool is_input() const { return false; }
    virtual bool is_output() const { return false; }
    virtual bool is_bidir() const { return false; }
    virtual bool is_port() const { return false; }
    virtual bool is_io_pad() const { return false; }
    virtual bool is_io_ibuf() const { return false; }
    virtual bool is_io_obuf() const { return false; }
    virtual bool is_io_12_lane() const { return false; }
    virtual bool is_ddio_in() const { return false; }
    virtual bool is_ddio_oe() const { return false; }
    virtual bool is_ddio_out() const { return false; }
    virtual bool is_delay_chain() const { return false; }
    virtual bool is_clkbuf() const { return false; }
    virtual bool is_clk_burst() const { return false; }
    virtual bool is_clk_divider() const { return false; }
    virtual bool is_clk_gate() const { return false; }
    virtual bool is_ufind4h_uib() const { return false; }
    virtual bool is_ufi_esram() const { return false; }
    virtual bool is_ufi_uib() const { return false; }
    virtual bool is_uibssm() const { return false; }
    virtual bool is_uib_io_phy() const { return false; }
    virtual bool is_uib_rdrc() const { return false; }
    virtual bool is_uib_wdrc() const { return false; }
    virtual bool is_jtag_ela() const { return false; }
    virtual bool is_prblock() const { return false; }
    virtual bool is_tile_ctrl() const { return false; }
    virtual bool is_pll() const { return false; }
    // Atoms of the device's periphery (pads, IO buffers, PLLs): they are
    // placed on periphery sites only.
    virtual bool is_peripheral() const { return false; }

    // The element an unplaced atom of this kind is placed on by default.
    virtual DEV_ELEMENT_ENUM get_default_dev_element() const;

    bool is_box() const { return get_basic_type() == CDB_BASIC_BLACKBOX; }
    bool is_hier_port() const { return get_basic_type() == CDB_BASIC_HIER_PORT; }
    bool is_hierarchical() const { return is_box() || is_hier_port(); }
    // The atom may be changed: its netlist is modifiable and it is not
    // marked don't-touch.
    bool is_modifiable() const;

    // Per-port lookups: the first slot of a port type, or CDB_NO_PORT.
    virtual uint16_t get_input_port_slot(DB_INPUT_PORT_TYPE type) const { return m_def->input_base(type); }
    virtual uint16_t get_output_port_slot(DB_OUTPUT_PORT_TYPE type) const { return m_def->output_base(type); }
    virtual uint16_t get_input_port_width(DB_INPUT_PORT_TYPE type) const { return m_def->input_width(type); }
    virtual uint16_t get_output_port_width(DB_OUTPUT_PORT_TYPE type) const { return m_def->output_width(type); }
    // The value an input of the port reads while nothing drives it: high
    // for enables (clock and output enables, RAM read enables), else low.
    bool get_input_port_default_value(DB_INPUT_PORT_TYPE type) const;
    bool implements(DB_INPUT_PORT_TYPE type) const { return get_input_port_slot(type) != CDB_NO_PORT; }
    bool implements(DB_OUTPUT_PORT_TYPE type) const { return get_output_port_slot(type) != CDB_NO_PORT; }

    // Slots (a slot may be empty).
    uint32_t get_number_of_iterm_slots() const { return static_cast<uint32_t>(m_iterms.size()); }
    uint32_t get_number_of_oterm_slots() const { return static_cast<uint32_t>(m_oterms.size()); }
    uint32_t get_ordered_input_count() const { return get_number_of_iterm_slots(); }
    CDB_ATOM_ITERM* get_iterm_slot(uint32_t slot) const { return slot < m_iterms.size() ? m_iterms[slot] : nullptr; }
    CDB_ATOM_OTERM* get_oterm_slot(uint32_t slot) const { return slot < m_oterms.size() ? m_oterms[slot] : nullptr; }
    CDB_ATOM_ITERM* get_input_term_by_type(DB_INPUT_PORT_TYPE type, uint16_t index = 0) const;
    CDB_ATOM_OTERM* get_output_term_by_type(DB_OUTPUT_PORT_TYPE type, uint16_t index = 0) const;
    // The same by the port type's symbol (the form a logical port holds);
    // null for a symbol of no output port type.
    CDB_ATOM_OTERM* get_output_term_by_symbol(YSYM_SCOPED_SYMBOL<DB_OUTPUT_PORT_TYPE_NAMESPACE> type,
                                              uint16_t index = 0) const;
    // The only occupied slot, or null when there are none or several.
    CDB_ATOM_ITERM* get_single_iterm() const;
    CDB_ATOM_OTERM* get_single_oterm() const;
    // The term of a port by its WYSIWYG name and index, or null.
    CDB_ATOM_ITERM* find_input_term(const char* wys_name, uint16_t index = 0) const;
    CDB_ATOM_OTERM* find_output_term(const char* wys_name, uint16_t index = 0) const;

    CDB_ATOM_VALID_ITERM_ITER begin_iterm() { return CDB_ATOM_VALID_ITERM_ITER(*this, true); }
    CDB_ATOM_VALID_ITERM_ITER end_iterm() { return CDB_ATOM_VALID_ITERM_ITER(*this, false); }
    CDB_ATOM_VALID_OTERM_ITER begin_oterm() { return CDB_ATOM_VALID_OTERM_ITER(*this, true); }
    CDB_ATOM_VALID_OTERM_ITER end_oterm() { return CDB_ATOM_VALID_OTERM_ITER(*this, false); }
    iterm_range iterms() { return iterm_range(begin_iterm(), end_iterm()); }
    oterm_range oterms() { return oterm_range(begin_oterm(), end_oterm()); }
    // Read-only walks; the terms convert to const pointers.
    iterm_range citerms() const { return const_cast<CDB_ATOM_NODE*>(this)->iterms(); }
    oterm_range coterms() const { return const_cast<CDB_ATOM_NODE*>(this)->oterms(); }

    bool has_fanin(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    bool has_fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    uint32_t get_number_of_fanout(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;

    CDB_ATOM_NETLIST* get_parent_netlist() const { return m_netlist; }
    HDB_INSTANCE_NAME* get_instance_name() const { return m_name; }
    uint32_t get_instance_name_id() const { return m_name ? m_name->get_id() : 0; }
    std::string get_string_hpath() const { return m_name ? m_name->get_string_hpath() : std::string(); }

    // Whether an atom of this kind may carry the bit.
    bool bit_is_legal(uint32_t bit) const { return bit < CDB_NUM_ATOM_BITS && m_def->allows_bit(bit); }
    bool test_bit(uint32_t bit) const { return bit_is_legal(bit) && ((m_bits >> bit) & 1u) != 0; }
    uint64_t get_bits() const { return m_bits; }

    // Placement: the GID of the location (all ones when unplaced) and its
    // element type (0 when unplaced); prior-placement coordinates (-1 none).
    uint32_t get_location_index() const { return m_location_gid; }
    uint16_t get_location_element() const { return m_location_element; }
    bool is_placed() const { return m_location_element != 0; }
    float get_x() const { return m_x; }
    float get_y() const { return m_y; }

    const std::map<PARAM_KEY, CDB_ATOM_PARAM_VALUE>& get_parameters() const { return m_params; }
    const std::map<YSYM, YSYM>& get_metadata() const { return m_metadata; }
    const std::map<uint32_t, YSYM>& get_term_mappings() const { return m_term_mappings; }

    // Edits (through the mutators). Term creation answers null when the
    // atom has no such port.
    CDB_ATOM_ITERM* create_input_term(DB_INPUT_PORT_TYPE type, uint16_t index = 0);
    CDB_ATOM_OTERM* create_output_term(DB_OUTPUT_PORT_TYPE type, uint16_t index = 0);
    void delete_input_term(CDB_ATOM_ITERM* term);
    void delete_output_term(CDB_ATOM_OTERM* term);
    void set_bit(uint32_t bit);
    void clear_bit(uint32_t bit);
    void set_mode(DEV_PHYS_IMPL_ENUM mode);
    void set_location(uint16_t element, uint32_t gid);
    void clear_location();
    void set_prior_xy(float x, float y);
    void set_instance_name(HDB_INSTANCE_NAME* name);
    // The removal flag that CDB_ATOM_NETLIST::remove_flagged_nodes acts on.
    void set_removal_flag(bool flag) { m_remove = flag; }
    bool has_removal_flag() const { return m_remove; }

    // Ids come from one process-wide counter.
    static uint32_t s_next_id;
    static void reset_next_id(uint32_t id);
    static bool is_id_manipulation_forbidden();
    // Follows the setting "forbid_atom_id_manipulation".
    static void forbid_id_manipulation();

protected:
    CDB_ATOM_NODE(const CDB_ATOM_DEFINITION* def);

private:
    friend class CDB_ATOM_MUTATOR;
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_VALID_ITERM_ITER;
    friend class CDB_ATOM_VALID_OTERM_ITER;
    friend class CDB_ATOM_BLACKBOX;
    friend struct CDB_ATOM_NETLIST_CLONER;

    const CDB_ATOM_DEFINITION* m_def;
    uint32_t m_id;
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    HDB_INSTANCE_NAME* m_name = nullptr;
    std::vector<CDB_ATOM_ITERM*> m_iterms; // owned; null for an empty slot
    std::vector<CDB_ATOM_OTERM*> m_oterms;
    uint64_t m_bits = 0;
    DEV_PHYS_IMPL_ENUM m_mode = DEV_PHYS_IMPL_DEFAULT;
    uint16_t m_location_element = 0;
    uint32_t m_location_gid = 0xFFFFFFFFu;
    float m_x = -1.0f, m_y = -1.0f;
    bool m_remove = false;
    std::map<PARAM_KEY, CDB_ATOM_PARAM_VALUE> m_params;
    std::map<YSYM, YSYM> m_metadata; // A2C_INTERFACE data, kept with the atom
    std::map<uint32_t, YSYM> m_term_mappings; // A2C term mappings by (is_output << 31 | slot)
    // Terms deleted while an undo log records: kept for the undo.
    std::vector<CDB_ATOM_ITERM*> m_parked_iterms;
    std::vector<CDB_ATOM_OTERM*> m_parked_oterms;
};

// ---------------------------------------------------------------------------
// Host kinds. Each answers its own predicates; the ports follow its
// definition (see cdb_atom_kinds.cpp in the host).

class HOST_API CDB_ATOM_LCELL_COMB : public CDB_ATOM_NODE {
public:
    explicit CDB_ATOM_LCELL_COMB(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_LCELL_COMB() override;
    bool is_lcell_comb() const override { return true; }
    CDB_LUTMASK get_lutmask() const { return m_mask; }
    void set_lutmask(CDB_LUTMASK mask);

private:
    friend class CDB_ATOM_MUTATOR;
    CDB_LUTMASK m_mask;
};

class HOST_API CDB_ATOM_FF : public CDB_ATOM_NODE {
public:
    explicit CDB_ATOM_FF(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_FF() override;
    bool is_ff() const override { return true; }
    // A register left at the default implementation is an ordinary core
    // (LAB) register, as the placement checks place it.
    DEV_PHYS_IMPL_ENUM get_atom_mode() const override
    {
        return get_mode() == DEV_PHYS_IMPL_DEFAULT ? DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_ALE_FF) : get_mode();
    }
};

// One logic module of a LAB (six sub-locations: two LUT sites and four
// register sites), standing beside the LUTs and registers placed in it. It
// carries the carry chain through the module; placed, its location is the
// module's first site (sub-location 6k of module k).
class HOST_API CDB_ATOM_LOGIC_MODULE : public CDB_ATOM_NODE {
public:
    explicit CDB_ATOM_LOGIC_MODULE(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_LOGIC_MODULE() override;
    bool is_logic_module() const override { return true; }
};

class HOST_API CDB_ATOM_MAC : public CDB_ATOM_NODE {
public:
    explicit CDB_ATOM_MAC(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_MAC() override;
    bool is_mac() const override { return true; }
    // A block in the floating-point mode (CDB_MAC_MODE_FLOATING_POINT).
    bool is_fp_mac() const override;
};

class HOST_API CDB_ATOM_RAM : public CDB_ATOM_NODE {
public:
    CDB_ATOM_RAM(const CDB_ATOM_DEFINITION* def, bool lutram);
    ~CDB_ATOM_RAM() override;
    bool is_ram() const override { return !m_lutram; }
    bool is_lutram() const override { return m_lutram; }
    // Memory contents, one word per address.
    const std::vector<uint64_t>& get_contents() const { return m_contents; }
    void set_contents(std::vector<uint64_t> words);

private:
    friend class CDB_ATOM_MUTATOR;
    bool m_lutram;
    std::vector<uint64_t> m_contents;
};

// Direction of a pin or a black-box port.
enum class CDB_PORT_DIRECTION : uint8_t { INPUT = 0, OUTPUT = 1, BIDIR = 2 };

class HOST_API CDB_ATOM_IO_PAD : public CDB_ATOM_NODE {
public:
    CDB_ATOM_IO_PAD(const CDB_ATOM_DEFINITION* def, CDB_PORT_DIRECTION dir);
    ~CDB_ATOM_IO_PAD() override;
    bool is_io_pad() const override { return true; }
    bool is_peripheral() const override { return true; }
    bool is_pin() const override { return true; }
    bool is_port() const override { return true; }
    bool is_input() const override { return m_dir == CDB_PORT_DIRECTION::INPUT; }
    bool is_output() const override { return m_dir == CDB_PORT_DIRECTION::OUTPUT; }
    bool is_bidir() const override { return m_dir == CDB_PORT_DIRECTION::BIDIR; }
    CDB_PORT_DIRECTION get_direction() const { return m_dir; }

private:
    CDB_PORT_DIRECTION m_dir;
};

class HOST_API CDB_ATOM_IO_BUF : public CDB_ATOM_NODE {
public:
    CDB_ATOM_IO_BUF(const CDB_ATOM_DEFINITION* def, bool output_buffer);
    ~CDB_ATOM_IO_BUF() override;
    bool is_io_ibuf() const override { return !m_obuf; }
    bool is_io_obuf() const override { return m_obuf; }
    bool is_peripheral() const override { return true; }

private:
    bool m_obuf;
};

class HOST_API CDB_ATOM_PLL : public CDB_ATOM_NODE {
public:
    explicit CDB_ATOM_PLL(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_PLL() override;
    bool is_pll() const override { return true; }
    bool is_peripheral() const override { return true; }
};

class HOST_API CDB_ATOM_CLOCK : public CDB_ATOM_NODE {
public:
    enum KIND : uint8_t { BUFFER = 0, GATE = 1, PULSE = 2 };
    CDB_ATOM_CLOCK(const CDB_ATOM_DEFINITION* def, KIND kind);
    ~CDB_ATOM_CLOCK() override;
    bool is_clkbuf() const override { return m_kind == BUFFER; }
    bool is_clk_gate() const override { return m_kind == GATE; }
    KIND get_clock_kind() const { return m_kind; }

private:
    KIND m_kind;
};

// A boundary port inside a child netlist (basic type 220). An input port of
// the box is an atom here whose output drives the inner logic; an output
// port is an atom whose input the inner logic drives.
class HOST_API CDB_ATOM_HIER_PORT : public CDB_ATOM_NODE {
public:
    explicit CDB_ATOM_HIER_PORT(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_HIER_PORT() override;
    bool is_port() const override { return true; }
    CDB_ATOM_BLACKBOX* get_box() const { return m_box; }
    uint32_t get_box_port_index() const { return m_port; }
    bool is_box_input() const { return m_is_input; }

private:
    friend class CDB_ATOM_BLACKBOX;
    friend class CDB_ATOM_MUTATOR;
    CDB_ATOM_BLACKBOX* m_box = nullptr;
    uint32_t m_port = 0;
    bool m_is_input = true;
};

// A hierarchical instance: a child netlist and boundary ports. Port i of
// the box has a term of type DB_IPORT_BOX_IN (input) or DB_OPORT_BOX_OUT
// (output) with index i, and a boundary atom in the child netlist.
class HOST_API CDB_ATOM_BLACKBOX : public CDB_ATOM_NODE {
public:
    struct PORT {
        YSYM name;
        bool is_input;
        uint32_t slot;
        CDB_ATOM_HIER_PORT* inner;
    };

    explicit CDB_ATOM_BLACKBOX(const CDB_ATOM_DEFINITION* def);
    ~CDB_ATOM_BLACKBOX() override;
    CDB_ATOM_BASIC_TYPE get_basic_type() const override { return CDB_BASIC_BLACKBOX; }
    CDB_ATOM_TYPE get_atom_type() const override { return CDB_ATOM_TYPE_BLACKBOX; }

    CDB_ATOM_NETLIST* get_child_netlist() { return m_child.get(); }
    const CDB_ATOM_NETLIST* get_child_netlist() const { return m_child.get(); }
    // Gives the box a child netlist (owned), replacing the old one, which is
    // returned; the boundary atoms move with the netlist they live in.
    std::unique_ptr<CDB_ATOM_NETLIST> set_child_netlist(std::unique_ptr<CDB_ATOM_NETLIST> child);

    uint32_t get_number_of_ports() const { return static_cast<uint32_t>(m_ports.size()); }
    const PORT& get_port(uint32_t i) const { return m_ports.at(i); }
    // The port index of one of the box's terms, or CDB_NO_PORT.
    uint32_t get_index(const CDB_ATOM_ITERM* term) const;
    uint32_t get_index(const CDB_ATOM_OTERM* term) const;
    // The port name of a port index (null symbol when out of range).
    YSYM get_port_by_index(uint32_t index) const;
    // The port index of a name, or CDB_NO_PORT.
    uint32_t find_port(YSYM name) const;
    // Adds a port with its term and its boundary atom in the child netlist
    // (made when missing); answers the port index, or CDB_NO_PORT when the
    // name is taken.
    uint32_t set_port_by_name(YSYM name, bool is_input);

    uint16_t get_input_port_slot(DB_INPUT_PORT_TYPE type) const override;
    uint16_t get_output_port_slot(DB_OUTPUT_PORT_TYPE type) const override;
    uint16_t get_input_port_width(DB_INPUT_PORT_TYPE type) const override;
    uint16_t get_output_port_width(DB_OUTPUT_PORT_TYPE type) const override;

private:
    friend class CDB_ATOM_MUTATOR;
    friend class CDB_ATOM_NODE;
    std::unique_ptr<CDB_ATOM_NETLIST> m_child;
    std::vector<PORT> m_ports;
    std::vector<uint32_t> m_in_slot_to_port, m_out_slot_to_port;
};

// ---------------------------------------------------------------------------

template <bool IS_CONST>
class CDB_ATOM_ITERATOR;

class HOST_API CDB_ATOM_NETLIST {
public:
    using ATOM_LIST = std::list<CDB_ATOM_NODE*>;
    using iterator = CDB_ATOM_ITERATOR<false>;
    using const_iterator = CDB_ATOM_ITERATOR<true>;
    using range = boost::iterator_range<iterator>;
    using const_range = boost::iterator_range<const_iterator>;

    CDB_ATOM_NETLIST();
    explicit CDB_ATOM_NETLIST(HDB_NAMESPACE* ns);
    CDB_ATOM_NETLIST(const CDB_ATOM_NETLIST&) = delete;
    CDB_ATOM_NETLIST& operator=(const CDB_ATOM_NETLIST&) = delete;
    // Deletes every atom it holds (and so every child netlist).
    ~CDB_ATOM_NETLIST();

    range nodes(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL);
    const_range nodes(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;

    // The first list (the atoms in the host's order) and the second (the
    // frozen view taken when the netlist was made unmodifiable).
    const ATOM_LIST& get_atom_list() const { return m_atoms; }
    const ATOM_LIST& get_view_list() const { return m_view; }
    ATOM_LIST& get_atom_list() { return m_atoms; }
    ATOM_LIST& get_view_list() { return m_view; }
    const ATOM_LIST& get_list_in_use(bool view) const { return (view && !is_modifiable()) ? m_view : m_atoms; }
    ATOM_LIST& get_list_in_use(bool view) { return (view && !is_modifiable()) ? m_view : m_atoms; }

    bool is_modifiable() const { return m_modifiable; }
    // Making a netlist unmodifiable freezes its current atom list as the view.
    void set_modifiable(bool modifiable);

    // Number of atoms: LOCAL this netlist's own; FLATTEN what nodes(FLATTEN)
    // yields; FLATTEN_WITH_BOXES likewise.
    size_t size(CDB_TRAVERSE mode = CDB_TRAVERSE::LOCAL) const;
    bool empty() const { return m_atoms.empty(); }
    // The atom of this netlist (not its children) with the id, or null.
    CDB_ATOM_NODE* get_atom_by_id(uint32_t id) const;
    // The same; the FLATTEN modes also look in the child netlists of the
    // black boxes below (ids are unique in a whole design), so an atom
    // inside a partition is found from the top netlist.
    CDB_ATOM_NODE* get_atom_by_id(uint32_t id, CDB_TRAVERSE mode) const;

    // The netlist's ground output: the output of its first constant-0 cell
    // (a combinational cell with no input connected and an all-zero mask),
    // or null when it has none.
    CDB_ATOM_OTERM* get_gnd_oterm() const;

    // The black box that instantiates this netlist (null at the top).
    CDB_ATOM_BLACKBOX* get_owner() const { return m_owner; }
    CDB_ATOM_NETLIST* get_top_netlist();
    HDB_NAMESPACE* get_namespace() const
    {
        INTERNAL_CHECK(m_namespace != nullptr, "m_namespace != nullptr", FITTER_MODULE_TAG);
        return m_namespace;
    }
    HDB_NAMESPACE* find_namespace() const { return m_namespace; }
    void set_namespace(HDB_NAMESPACE* ns) { m_namespace = ns; }

    // Changes with every edit of this netlist or of a netlist below it.
    uint64_t get_cookie() const { return m_cookie; }
    // Changes only when an atom joins or leaves this netlist or one below
    // it, or changes its id: an index of atoms by id stays valid while it
    // holds, however the atoms' connections and data are edited.
    uint64_t get_atom_set_cookie() const { return m_atom_set_cookie; }

    // Adds an atom made by the factory (the netlist owns it).
    void add_node(CDB_ATOM_NODE* atom, bool at_front = false);
    // Deletes an atom: disconnects every term first. While an undo log is
    // active the atom is detached and kept for the undo.
    void delete_node(CDB_ATOM_NODE* atom);
    // Disconnects and detaches every atom of this netlist whose removal flag
    // is set; the caller owns (and deletes) them afterwards. Not undoable:
    // an internal error while an undo log records. Answers how many.
    size_t remove_flagged_nodes();

    // A deep copy: same ids, names, connections, parameters, metadata and
    // placement; children copied; the copy shares the name space.
    std::unique_ptr<CDB_ATOM_NETLIST> clone() const;
    // Exchanges the contents of two top netlists (atoms, views, flags).
    void swap(CDB_ATOM_NETLIST& other);
    // Renumbers the atoms of this netlist (LOCAL order) from `first_id`,
    // calling `callback(atom, old_id)` for each.
    template <class F>
    void reindex_ids(uint32_t first_id, F callback)
    {
        std::vector<std::pair<CDB_ATOM_NODE*, uint32_t>> changed;
        renumber(first_id, changed);
        for (auto& c : changed) callback(c.first, c.second);
    }
    // Internal error when the netlist's links are broken (checks of
    // cdb_netlist_check); `level` 0 checks this netlist, 1 also children.
    void sanity_check(int level) const;

private:
    friend class CDB_ATOM_MUTATOR;
    friend class CDB_ATOM_BLACKBOX;
    friend struct CDB_ATOM_NETLIST_CLONER;
    void renumber(uint32_t first_id, std::vector<std::pair<CDB_ATOM_NODE*, uint32_t>>& changed);

    ATOM_LIST m_atoms;
    ATOM_LIST m_view;
    std::unordered_map<uint32_t, ATOM_LIST::iterator> m_by_id;
    bool m_modifiable = true;
    CDB_ATOM_BLACKBOX* m_owner = nullptr;
    HDB_NAMESPACE* m_namespace = nullptr;
    uint64_t m_cookie = 0;
    uint64_t m_atom_set_cookie = 0;
};

// Whether two input terms (of atoms a1 and a2; a null term is an
// unconnected one) read the same signal: the same driver (across
// hierarchy) or the same tie, and the same inversion.
HOST_API bool iterms_are_identical(const CDB_ATOM_NODE* a1, const CDB_ATOM_NODE* a2, const CDB_ATOM_ITERM* t1,
                                   const CDB_ATOM_ITERM* t2);
// Whether two input terms read the same output of two different registers
// that compute the same value (copies of one register, as duplication makes
// them: same kind, parameters and inputs), with the same inversion.
HOST_API bool iterms_are_from_different_but_equivalent_registers(const CDB_ATOM_NODE* a1, const CDB_ATOM_NODE* a2,
                                                                 const CDB_ATOM_ITERM* t1, const CDB_ATOM_ITERM* t2);
// Whether an output term drives anything in the walk of the mode.
HOST_API bool cdb_is_connected(const CDB_ATOM_OTERM* oterm, CDB_TRAVERSE mode);

// Black boxes and boundary atoms stand for hierarchy, not logic.
inline bool cdb_is_hierarchical(const CDB_ATOM_NODE* atom) { return atom && atom->is_hierarchical(); }

// End of the list in use of a netlist for an iterator with view flag `view`.
inline CDB_ATOM_NETLIST::ATOM_LIST::const_iterator get_atom_iterator_end(const CDB_ATOM_NETLIST* netlist, bool view)
{
    return netlist->get_list_in_use(view).end();
}

// ---------------------------------------------------------------------------
// The atom iterator. Each RANGE is one level of the walk; m_stack holds the
// positions of the black boxes the iterator is inside, outermost first.

template <bool IS_CONST>
class CDB_ATOM_ITERATOR {
public:
    using NODE_T = std::conditional_t<IS_CONST, const CDB_ATOM_NODE, CDB_ATOM_NODE>;
    using NETLIST_T = std::conditional_t<IS_CONST, const CDB_ATOM_NETLIST, CDB_ATOM_NETLIST>;
    using LIST_IT = CDB_ATOM_NETLIST::ATOM_LIST::const_iterator;

    using iterator_category = std::forward_iterator_tag;
    using value_type = NODE_T*;
    using difference_type = std::ptrdiff_t;
    using pointer = NODE_T* const*;
    using reference = NODE_T*;

    struct RANGE {
        LIST_IT it;
        NETLIST_T* netlist;
    };

    CDB_ATOM_ITERATOR() : m_current{LIST_IT(), nullptr}, m_mode(CDB_TRAVERSE::LOCAL), m_view(false) {}
    CDB_ATOM_ITERATOR(LIST_IT it, NETLIST_T* netlist, CDB_TRAVERSE mode, bool view)
        : m_current{it, netlist}, m_mode(mode), m_view(view)
    {
    }

    NODE_T* operator*() const { return *m_current.it; }
    CDB_ATOM_ITERATOR& operator++()
    {
        ++m_current.it;
        validate();
        return *this;
    }
    CDB_ATOM_ITERATOR operator++(int)
    {
        CDB_ATOM_ITERATOR old(*this);
        ++*this;
        return old;
    }
    bool operator==(const CDB_ATOM_ITERATOR& o) const
    {
        return m_current.it == o.m_current.it && m_stack.size() == o.m_stack.size();
    }
    bool operator!=(const CDB_ATOM_ITERATOR& o) const { return !(*this == o); }

    NETLIST_T* get_current_netlist() const { return m_current.netlist; }
    std::size_t get_depth() const { return m_stack.size(); }
    const std::vector<RANGE>& get_stack() const { return m_stack; }

    void validate();

private:
    // The end of the list in use of a netlist, for this iterator's view.
    LIST_IT get_atom_iterator_end(const CDB_ATOM_NETLIST* netlist) const
    {
        return ::get_atom_iterator_end(netlist, m_view);
    }
    static NETLIST_T* child_of(NODE_T* atom);
    static bool child_is_nonempty(NETLIST_T* child) { return child != nullptr && !child->get_atom_list().empty(); }
    void descend();
    void pop();

    RANGE m_current;
    std::vector<RANGE> m_stack;
    CDB_TRAVERSE m_mode;
    bool m_view;
};

template <bool IS_CONST>
inline typename CDB_ATOM_ITERATOR<IS_CONST>::NETLIST_T* CDB_ATOM_ITERATOR<IS_CONST>::child_of(NODE_T* atom)
{
    if (atom->get_basic_type() != CDB_BASIC_BLACKBOX) return nullptr;
    return static_cast<std::conditional_t<IS_CONST, const CDB_ATOM_BLACKBOX, CDB_ATOM_BLACKBOX>*>(atom)
        ->get_child_netlist();
}

template <bool IS_CONST>
inline void CDB_ATOM_ITERATOR<IS_CONST>::descend()
{
    for (;;) {
        NETLIST_T* child = child_of(*m_current.it);
        if (!child_is_nonempty(child) || child->get_list_in_use(m_view).empty()) return;
        m_stack.push_back(m_current);
        m_current = RANGE{child->get_list_in_use(m_view).begin(), child};
        if (!*m_current.it) INTERNAL_FAIL("atom", FITTER_MODULE_TAG);
    }
}

template <bool IS_CONST>
inline void CDB_ATOM_ITERATOR<IS_CONST>::pop()
{
    INTERNAL_CHECK(m_current.it == get_atom_iterator_end(m_current.netlist),
                   "m_current.it == get_atom_iterator_end(m_current.netlist)", FITTER_MODULE_TAG);
    INTERNAL_CHECK(!m_stack.empty(), "!m_stack.empty()", FITTER_MODULE_TAG);
    m_current = m_stack.back();
    m_stack.pop_back();
    INTERNAL_CHECK(m_current.it != get_atom_iterator_end(m_current.netlist),
                   "m_current.it != get_atom_iterator_end(m_current.netlist)", FITTER_MODULE_TAG);
}

// Mode 2 is the post-order walk: descend before yielding; after a child
// list ends the pop leaves the iterator on its black box. Mode 1 skips
// entered boxes and the boundary atoms inside children.
template <bool IS_CONST>
inline void CDB_ATOM_ITERATOR<IS_CONST>::validate()
{
    if (m_mode == CDB_TRAVERSE::LOCAL) return;
    if (m_current.it != get_atom_iterator_end(m_current.netlist)) {
        if (!*m_current.it) INTERNAL_FAIL("atom", FITTER_MODULE_TAG);
        descend();
    } else if (!m_stack.empty()) {
        pop();
    }
    if (m_mode != CDB_TRAVERSE::FLATTEN) return;
    for (;;) {
        if (m_stack.empty() && m_current.it == get_atom_iterator_end(m_current.netlist)) return;
        NODE_T* atom = *m_current.it;
        if (!atom) INTERNAL_FAIL("atom", FITTER_MODULE_TAG);
        bool skip;
        CDB_ATOM_BASIC_TYPE basic = atom->get_basic_type();
        if (basic == CDB_BASIC_BLACKBOX)
            skip = child_is_nonempty(child_of(atom));
        else if (basic == CDB_BASIC_HIER_PORT)
            skip = !m_stack.empty();
        else
            skip = false;
        if (!skip) return;
        ++m_current.it;
        if (m_current.it != get_atom_iterator_end(m_current.netlist)) {
            if (!*m_current.it) INTERNAL_FAIL("atom", FITTER_MODULE_TAG);
            descend();
        } else if (!m_stack.empty()) {
            pop();
        }
    }
}

inline CDB_ATOM_NETLIST::range CDB_ATOM_NETLIST::nodes(CDB_TRAVERSE mode)
{
    iterator b(m_atoms.cbegin(), this, mode, false);
    b.validate();
    iterator e(m_atoms.cend(), nullptr, mode, false);
    return range(b, e);
}

inline CDB_ATOM_NETLIST::const_range CDB_ATOM_NETLIST::nodes(CDB_TRAVERSE mode) const
{
    const_iterator b(m_atoms.cbegin(), this, mode, false);
    b.validate();
    const_iterator e(m_atoms.cend(), nullptr, mode, false);
    return const_range(b, e);
}

// ---------------------------------------------------------------------------
// Logical ports: (node id, port type symbol id, port index).

struct CDB_ATOM_LOGICAL_PORT {
    uint32_t node;
    uint32_t type;
    uint16_t index;

    CDB_ATOM_LOGICAL_PORT() : node(0), type(0), index(0) {}
    CDB_ATOM_LOGICAL_PORT(uint32_t n, uint32_t t, uint16_t i) : node(n), type(t), index(i) {}
    explicit CDB_ATOM_LOGICAL_PORT(const CDB_ATOM_ITERM* term)
        : node(term->get_my_node()->get_id()), type(dsym_enum_to_symbol(term->get_port_type()).get_id()),
          index(term->get_port_index())
    {
    }
    explicit CDB_ATOM_LOGICAL_PORT(const CDB_ATOM_OTERM* term)
        : node(term->get_my_node()->get_id()), type(dsym_enum_to_symbol(term->get_port_type()).get_id()),
          index(term->get_port_index())
    {
    }

    uint32_t node_id() const { return node; }
    uint32_t port_type_id() const { return type; }
    uint16_t port_index() const { return index; }

    bool operator<(const CDB_ATOM_LOGICAL_PORT& o) const
    {
        if (node != o.node) return node < o.node;
        if (type != o.type) return type < o.type;
        return index < o.index;
    }
    bool operator==(const CDB_ATOM_LOGICAL_PORT& o) const
    {
        return node == o.node && type == o.type && index == o.index;
    }
    bool operator!=(const CDB_ATOM_LOGICAL_PORT& o) const { return !(*this == o); }
};

// ---------------------------------------------------------------------------
// Inline parts of the valid-slot iterators.

inline CDB_ATOM_VALID_ITERM_ITER::CDB_ATOM_VALID_ITERM_ITER(CDB_ATOM_NODE& node, bool begin)
    : m_node(&node), m_index(begin ? 0 : node.m_iterms.size())
{
    if (begin && !node.m_iterms.empty() && node.m_iterms[0] == nullptr) ++*this;
}
inline CDB_ATOM_ITERM* CDB_ATOM_VALID_ITERM_ITER::operator*() const { return m_node->m_iterms[m_index]; }
inline CDB_ATOM_VALID_ITERM_ITER& CDB_ATOM_VALID_ITERM_ITER::operator++()
{
    ++m_index;
    while (m_index < m_node->m_iterms.size() && m_node->m_iterms[m_index] == nullptr) ++m_index;
    return *this;
}

inline CDB_ATOM_VALID_OTERM_ITER::CDB_ATOM_VALID_OTERM_ITER(CDB_ATOM_NODE& node, bool begin)
    : m_node(&node), m_index(begin ? 0 : node.m_oterms.size())
{
    if (begin && !node.m_oterms.empty() && node.m_oterms[0] == nullptr) ++*this;
}
inline CDB_ATOM_OTERM* CDB_ATOM_VALID_OTERM_ITER::operator*() const { return m_node->m_oterms[m_index]; }
inline CDB_ATOM_VALID_OTERM_ITER& CDB_ATOM_VALID_OTERM_ITER::operator++()
{
    ++m_index;
    while (m_index < m_node->m_oterms.size() && m_node->m_oterms[m_index] == nullptr) ++m_index;
    return *this;
}

inline CDB_ATOM_OTERM::fanout_range CDB_ATOM_OTERM::fanout(CDB_TRAVERSE mode)
{
    return fanout_range(CDB_ATOM_FANOUT_ITERATOR<false>(this, mode), CDB_ATOM_FANOUT_ITERATOR<false>());
}
inline CDB_ATOM_OTERM::const_fanout_range CDB_ATOM_OTERM::cfanout(CDB_TRAVERSE mode) const
{
    return const_fanout_range(CDB_ATOM_FANOUT_ITERATOR<true>(this, mode), CDB_ATOM_FANOUT_ITERATOR<true>());
}
inline CDB_ATOM_ITERM* CDB_ATOM_OTERM::get_first_fanout(CDB_TRAVERSE mode) const
{
    if (mode == CDB_TRAVERSE::LOCAL) return m_first_fanout;
    return const_cast<CDB_ATOM_ITERM*>(*CDB_ATOM_FANOUT_ITERATOR<true>(this, mode));
}
