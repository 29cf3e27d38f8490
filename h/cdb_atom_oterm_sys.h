#pragma once
// The fanout iterator of an output term: the input terms it drives, in
// fanout order. LOCAL walks the flat fanout list. FLATTEN follows the
// signal across hierarchy boundaries depth first: an input term with an
// equivalent output term on the other side (a black-box input, or a
// boundary port inside a child netlist) is never yielded; the fanouts of
// its continuation are. FLATTEN_WITH_BOXES yields each boundary term
// after the fanouts reached through it.
//
// Included by cdb_atom_netlist_sys.h; the term classes are defined there.
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>
#include "cdb_atom_types.h"
#include "module_tag.h"
#include "msg_internal_error.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;

// The output term on the other side of a hierarchy boundary that `iterm`
// stands at, or null when it is no boundary.
HOST_API CDB_ATOM_OTERM* cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM* iterm);
// The input term on the other side of a boundary that `oterm` stands at.
HOST_API CDB_ATOM_ITERM* cdb_hier_get_equivalent_iterm(const CDB_ATOM_OTERM* oterm);

template <bool IS_CONST>
class CDB_ATOM_FANOUT_ITERATOR {
public:
    using ITERM_T = std::conditional_t<IS_CONST, const CDB_ATOM_ITERM, CDB_ATOM_ITERM>;
    using OTERM_T = std::conditional_t<IS_CONST, const CDB_ATOM_OTERM, CDB_ATOM_OTERM>;

    using iterator_category = std::forward_iterator_tag;
    using value_type = ITERM_T*;
    using difference_type = std::ptrdiff_t;
    using pointer = ITERM_T* const*;
    using reference = ITERM_T*;

    struct RANGE {
        ITERM_T* it;
        OTERM_T* oterm;
    };

    // The end iterator.
    CDB_ATOM_FANOUT_ITERATOR() : m_current{nullptr, nullptr}, m_mode(CDB_TRAVERSE::LOCAL) {}
    CDB_ATOM_FANOUT_ITERATOR(OTERM_T* oterm, CDB_TRAVERSE mode)
        : m_current{oterm ? first_fanout(oterm) : nullptr, oterm}, m_mode(mode)
    {
        validate();
    }

    ITERM_T* operator*() const { return m_current.it; }
    CDB_ATOM_FANOUT_ITERATOR& operator++()
    {
        incr();
        return *this;
    }
    CDB_ATOM_FANOUT_ITERATOR operator++(int)
    {
        CDB_ATOM_FANOUT_ITERATOR old(*this);
        incr();
        return old;
    }
    bool operator==(const CDB_ATOM_FANOUT_ITERATOR& o) const
    {
        return m_current.it == o.m_current.it && m_stack.size() == o.m_stack.size();
    }
    bool operator!=(const CDB_ATOM_FANOUT_ITERATOR& o) const { return !(*this == o); }

    bool at_end() const { return m_current.it == nullptr && m_stack.empty(); }
    // The output term whose fanout list the current term belongs to, and
    // how many boundaries lie between it and the start.
    OTERM_T* get_current_oterm() const { return m_current.oterm; }
    std::size_t get_depth() const { return m_stack.size(); }
    CDB_TRAVERSE get_mode() const { return m_mode; }

    void incr()
    {
        m_current.it = next_fanout(m_current.it);
        validate();
    }

    // From a raw position (just built, or just moved to the next fanout):
    // pop or descend, then skip to the next term the mode yields.
    void validate()
    {
        pop_or_descend();
        for (;;) {
            if (m_current.it == nullptr) {
                if (m_stack.empty()) return;
                pop();
                continue;
            }
            if (m_mode != CDB_TRAVERSE::FLATTEN) return;
            if (cdb_hier_get_equivalent_oterm(m_current.it) == nullptr) return;
            m_current.it = next_fanout(m_current.it);
            pop_or_descend();
        }
    }

private:
    // A wire that leaves a black box and re-enters it loops forever; no real
    // hierarchy is this deep.
    static constexpr std::size_t MAX_DEPTH = 1u << 16;

    static ITERM_T* first_fanout(OTERM_T* o);
    static ITERM_T* next_fanout(ITERM_T* i);

    void pop_or_descend()
    {
        if (m_mode == CDB_TRAVERSE::LOCAL) return;
        if (m_current.it == nullptr) {
            if (!m_stack.empty()) pop();
        } else {
            descend();
        }
    }

    void descend()
    {
        for (;;) {
            OTERM_T* eq = cdb_hier_get_equivalent_oterm(m_current.it);
            if (eq == nullptr || first_fanout(eq) == nullptr) return;
            if (m_stack.size() >= MAX_DEPTH)
                INTERNAL_FAIL("hierarchy boundaries form a loop", FITTER_MODULE_TAG);
            m_stack.push_back(m_current);
            m_current = RANGE{first_fanout(eq), eq};
            INTERNAL_CHECK(m_current.it != m_current.oterm->end_raw_iterm_fanout(),
                           "m_current.it != m_current.oterm->end_raw_iterm_fanout()", FITTER_MODULE_TAG);
        }
    }

    void pop()
    {
        m_current = m_stack.back();
        m_stack.pop_back();
        INTERNAL_CHECK(m_current.it != m_current.oterm->end_raw_iterm_fanout(),
                       "m_current.it != m_current.oterm->end_raw_iterm_fanout()", FITTER_MODULE_TAG);
    }

    RANGE m_current;
    std::vector<RANGE> m_stack;
    CDB_TRAVERSE m_mode;
};
