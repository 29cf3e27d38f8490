#pragma once
// Arguments of a half-ALM (ALE) legality query for one logic block.
//
// LALE_ARGS is the host's base: the nodes of the query (virtual) and the
// annotation maps that tag terminals with symbols, which the host fills
// from the atom-to-cluster data (populate_from_a2c). LALE_KD_ARGS keeps
// the nodes in slots, three per ALE: slot 3a the LUT of ALE a, slots
// 3a + 1 and 3a + 2 its two registers; each slot holds at most two nodes.
// Register r lies in slot 3 * (r / 2) + r % 2 + 1, LUT l in slot 3 * l.
#include <cstddef>
#include <cstdint>
#include <utility>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_small_vector_sys.h"
#include "ytl_static_vector_sys.h"

class A2C_INTERFACE;

class HOST_API LALE_ARGS {
public:
    using NODE_LIST = YTL::STATIC_VECTOR<CDB_ATOM_NODE*, 12>;
    using NODE_SLOT_LIST = YTL::STATIC_VECTOR<std::pair<CDB_ATOM_NODE*, int>, 12>;
    using NODE_OUT = YTL::STATIC_VECTOR<CDB_ATOM_NODE*, 4>;
    using ITERM_SYMBOLS = YTL_HASH_LITE<const CDB_ATOM_ITERM*, YTL_TINY_VECTOR<YSYM>>;
    using OTERM_SYMBOLS = YTL_HASH_LITE<const CDB_ATOM_OTERM*, YTL_TINY_VECTOR<YSYM>>;
    using ITERM_SYMBOL_PAIRS = YTL_HASH_LITE<const CDB_ATOM_ITERM*, YTL_TINY_VECTOR<std::pair<YSYM, YSYM>>>;

    LALE_ARGS();
    virtual ~LALE_ARGS();
    LALE_ARGS(const LALE_ARGS&) = default;
    LALE_ARGS& operator=(const LALE_ARGS&) = default;

    // Tags every term of the query's nodes with the symbol the
    // atom-to-cluster data maps to it (terms without one stay untagged).
    // Null data leaves the maps empty.
    virtual void populate_from_a2c(const A2C_INTERFACE* a2c);

    virtual NODE_LIST get_nodes() const = 0;
    virtual NODE_SLOT_LIST get_nodes_with_sublocation() const = 0;
    virtual void add_ff_node(unsigned ff_number, CDB_ATOM_NODE* ff) = 0;
    virtual void add_lut_node(unsigned lut_number, CDB_ATOM_NODE* lut) = 0;
    virtual void get_ff_nodes_at(unsigned ff_number, NODE_OUT& out) const = 0;
    virtual void get_lut_nodes_at(unsigned lut_number, NODE_OUT& out) const = 0;
    virtual bool has_lut_node_at(unsigned lut_number) const = 0;
    virtual bool has_ff_node_at(unsigned ff_number) const = 0;
    virtual void swap_ff_nodes(unsigned ff_a, unsigned ff_b) = 0;

    const ITERM_SYMBOLS& get_iterm_symbols() const { return m_iterm_symbols; }
    const OTERM_SYMBOLS& get_oterm_symbols() const { return m_oterm_symbols; }
    const ITERM_SYMBOL_PAIRS& get_iterm_symbol_pairs() const { return m_iterm_symbol_pairs; }
    const ITERM_SYMBOLS& get_iterm_extra_symbols() const { return m_iterm_extra_symbols; }

protected:
    ITERM_SYMBOLS m_iterm_symbols;
    OTERM_SYMBOLS m_oterm_symbols;
    ITERM_SYMBOL_PAIRS m_iterm_symbol_pairs;
    ITERM_SYMBOLS m_iterm_extra_symbols;
};

class LALE_KD_ARGS : public LALE_ARGS {
public:
    static constexpr unsigned MAX_SLOTS = 6;
    static constexpr unsigned NODES_PER_SLOT = 2;
    using SLOT = YTL::STATIC_VECTOR<CDB_ATOM_NODE*, NODES_PER_SLOT>;

    // A query over `num_slots` slots (three per ALE), all empty.
    explicit LALE_KD_ARGS(unsigned num_slots = MAX_SLOTS)
    {
        INTERNAL_CHECK(num_slots <= MAX_SLOTS, "num_slots <= MAX_SLOTS", FITTER_MODULE_TAG);
        m_nodes.resize(num_slots);
    }
    ~LALE_KD_ARGS() override = default;

    static unsigned ff_slot(unsigned ff_number) { return 3 * (ff_number / 2) + ff_number % 2 + 1; }
    static unsigned lut_slot(unsigned lut_number) { return 3 * lut_number; }

    NODE_LIST get_nodes() const override
    {
        NODE_LIST out;
        for (const SLOT& s : m_nodes) {
            if (s.empty()) out.push_back(nullptr);
            for (CDB_ATOM_NODE* n : s) out.push_back(n);
        }
        return out;
    }
    NODE_SLOT_LIST get_nodes_with_sublocation() const override
    {
        NODE_SLOT_LIST out;
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            for (CDB_ATOM_NODE* n : m_nodes[i]) out.push_back({n, static_cast<int>(i)});
        return out;
    }
    void add_ff_node(unsigned ff_number, CDB_ATOM_NODE* ff) override
    {
        INTERNAL_CHECK(ff->is_ff(), "ff->is_ff()", FITTER_MODULE_TAG);
        add_to_slot(ff_slot(ff_number), ff);
    }
    void add_lut_node(unsigned lut_number, CDB_ATOM_NODE* lut) override
    {
        INTERNAL_CHECK(lut->is_lcell_comb() || lut->is_logic_module(),
                       "lut->is_lcell_comb() || lut->is_logic_module()", FITTER_MODULE_TAG);
        add_to_slot(lut_slot(lut_number), lut);
    }
    void get_ff_nodes_at(unsigned ff_number, NODE_OUT& out) const override { append_slot(ff_slot(ff_number), out); }
    void get_lut_nodes_at(unsigned lut_number, NODE_OUT& out) const override { append_slot(lut_slot(lut_number), out); }
    bool has_lut_node_at(unsigned lut_number) const override { return slot_is_used(lut_slot(lut_number)); }
    bool has_ff_node_at(unsigned ff_number) const override { return slot_is_used(ff_slot(ff_number)); }
    void swap_ff_nodes(unsigned ff_a, unsigned ff_b) override
    {
        unsigned node_a_idx = ff_slot(ff_a), node_b_idx = ff_slot(ff_b);
        INTERNAL_CHECK(node_a_idx < m_nodes.size(), "node_a_idx < m_nodes.size()", FITTER_MODULE_TAG);
        INTERNAL_CHECK(node_b_idx < m_nodes.size(), "node_b_idx < m_nodes.size()", FITTER_MODULE_TAG);
        swap(m_nodes[node_a_idx], m_nodes[node_b_idx]);
    }

    const YTL::STATIC_VECTOR<SLOT, MAX_SLOTS>& get_slots() const { return m_nodes; }

private:
    void add_to_slot(unsigned node_idx, CDB_ATOM_NODE* node)
    {
        INTERNAL_CHECK(node_idx < m_nodes.size(), "node_idx < m_nodes.size()", FITTER_MODULE_TAG);
        // A third node would overrun the slot.
        INTERNAL_CHECK(m_nodes[node_idx].size() < NODES_PER_SLOT,
                       "m_nodes[node_idx].size() < NODES_PER_SLOT", FITTER_MODULE_TAG);
        m_nodes[node_idx].push_back(node);
    }
    void append_slot(unsigned node_idx, NODE_OUT& out) const
    {
        INTERNAL_CHECK(node_idx < m_nodes.size(), "node_idx < m_nodes.size()", FITTER_MODULE_TAG);
        for (CDB_ATOM_NODE* n : m_nodes[node_idx]) out.push_back(n);
    }
    bool slot_is_used(unsigned node_idx) const
    {
        INTERNAL_CHECK(node_idx < m_nodes.size(), "node_idx < m_nodes.size()", FITTER_MODULE_TAG);
        if (m_nodes[node_idx].empty()) return false;
        INTERNAL_CHECK(m_nodes[node_idx][0] != nullptr, "m_nodes[node_idx][0] != nullptr", FITTER_MODULE_TAG);
        return true;
    }

    YTL::STATIC_VECTOR<SLOT, MAX_SLOTS> m_nodes;
};
