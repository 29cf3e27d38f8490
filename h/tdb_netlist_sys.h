#pragma once
// The host's timing netlist: nodes for atom ports, edges for cell arcs,
// register arcs and interconnect, with four delays per edge and corner.
//
// Start here: TDB_MANAGER (tdb_manager.h) owns the netlist; sta_analysis.h
// computes arrival and required times and slacks on it. A node stands for
// one atom input term (STA type 0) or output term (type 1). Nodes and
// edges live in pages of 256 slots; id p * 256 + i is slot i of page p,
// and a slot whose record starts with -1 is empty.
//
// Node flags: bit 14 a register clock pin, bit 15 a register input with
// setup and hold checks, bit 16 a register output (a launch point). The
// incoming list of a node with bit 15 or 16 holds its edges grouped by kind.
// Edge flags: bits 19..20 the kind (0 a clock edge: register arcs from a
// clock pin; 1 data; 2 asynchronous control), bit 16 a cell arc, bit 17 a
// register arc, bit 0 excluded from analysis, bit 29 part of a clock
// network. An interconnect edge has kind 1 or 2 and neither bit 16 nor 17.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "tdb_timing_model.h"

class TDB_NETLIST;
class TDB_EDGE;

inline constexpr int TDB_PAGE_SIZE = 256;
// Corners one netlist holds delays for at a time.
inline constexpr int TDB_MAX_CORNERS = 4;

// Slack values of an edge's slack field.
inline constexpr int32_t TDB_SLACK_UNCONSTRAINED = 2147483647;
inline constexpr int32_t TDB_SLACK_NONE = static_cast<int32_t>(0x80000001u);

enum : uint32_t {
    TDB_NODE_FLAG_CLOCK_PIN = 1u << 14,
    TDB_NODE_FLAG_REG_INPUT = 1u << 15,
    TDB_NODE_FLAG_REG_OUTPUT = 1u << 16,
    TDB_NODE_FLAG_SEQUENTIAL_MASK = 0x1C000u,
    TDB_NODE_FLAG_CLOCK_SOURCE = 1u << 20, // the output carrying a clock definition
};

enum : uint32_t {
    TDB_EDGE_FLAG_EXCLUDED = 1u << 0,
    TDB_EDGE_FLAG_CELL_ARC = 1u << 16,
    TDB_EDGE_FLAG_REGISTER_ARC = 1u << 17,
    TDB_EDGE_KIND_SHIFT = 19,
    TDB_EDGE_KIND_MASK = 3u << 19,
    TDB_EDGE_FLAG_CLOCK_NETWORK = 1u << 29,
    TDB_EDGE_FLAG_NOT_FOLLOWED_MASK = 0x20000001u,
};

enum TDB_EDGE_KIND : int { TDB_EDGE_KIND_CLOCK = 0, TDB_EDGE_KIND_DATA = 1, TDB_EDGE_KIND_ASYNC = 2, TDB_EDGE_KIND_ANY = 3 };

// Indexes of the four delays of an edge, in the order get_4_delays gives them.
enum TDB_DELAY_INDEX : int { TDB_MAX_RISE = 0, TDB_MAX_FALL = 1, TDB_MIN_RISE = 2, TDB_MIN_FALL = 3 };
// Transitions of get_delay: rise, fall, or the worse of both (2).
enum TDB_TRANSITION : int { TDB_RISE = 0, TDB_FALL = 1, TDB_WORST = 2 };

// Micro delays of a register node (TDB_NODE::get_micro_delay): its
// clock-to-output, setup and hold times, and the rise and fall borrow
// limits of a time-borrowing register (0: the stand-in's registers do not
// borrow).
enum TDB_REGISTER_MICRO_DELAY : int {
    TDB_MICRO_CLOCK_TO_OUT = 0,
    TDB_MICRO_SETUP = 1,
    TDB_MICRO_HOLD = 2,
    TDB_MICRO_RISE_BORROW_LIMIT = 3,
    TDB_MICRO_FALL_BORROW_LIMIT = 4
};

// Register arcs carry: on a clock-pin-to-output edge the clock-to-output
// delay; on a clock-pin-to-input edge the setup time as its maximum
// delays and the hold time as its minimum delays.

class TDB_CORNER {
public:
    TDB_CORNER(const TDB_TIMING_MODEL& model, int slot) : m_model(model), m_slot(slot) {}
    const TDB_TIMING_MODEL& get_model() const { return m_model; }
    // The delay slot of the corner in each edge.
    int get_slot() const { return m_slot; }

private:
    TDB_TIMING_MODEL m_model;
    int m_slot;
};

// The corners of a timing netlist: which are loaded and which one the
// delay accessors read.
class HOST_API TDB_CORNER_MANAGER {
public:
    explicit TDB_CORNER_MANAGER(TDB_NETLIST* netlist) : m_netlist(netlist) {}
    TDB_CORNER_MANAGER(const TDB_CORNER_MANAGER&) = delete;
    TDB_CORNER_MANAGER& operator=(const TDB_CORNER_MANAGER&) = delete;

    // The current corner's model; a default model when none is loaded.
    TDB_TIMING_MODEL get_current_corner() const;
    TDB_CORNER* get_current_internal_corner() const { return m_current; }
    // Makes a loaded corner current; false (nothing changes) when the
    // model is not loaded.
    bool change_corner(const TDB_TIMING_MODEL& model);
    bool has_corner(const TDB_TIMING_MODEL& model) const { return get_internal_corner(model) != nullptr; }
    TDB_CORNER* get_internal_corner(const TDB_TIMING_MODEL& model) const;
    TDB_TIMING_MODEL get_model_for_corner(const TDB_CORNER* corner) const;
    void get_loaded_timing_models(std::vector<TDB_TIMING_MODEL>& out) const;
    const std::vector<std::unique_ptr<TDB_CORNER>>& get_corners() const { return m_corners; }
    // Host side: loads a corner into a free delay slot (null when every
    // slot is taken); an already loaded model answers its corner.
    TDB_CORNER* add_corner(const TDB_TIMING_MODEL& model);
    // Drops a corner and its delays; the current corner moves to the first
    // remaining one. False when the model is not loaded.
    bool erase_corner(const TDB_TIMING_MODEL& model);
    void clear();

private:
    TDB_NETLIST* m_netlist;
    std::vector<std::unique_ptr<TDB_CORNER>> m_corners;
    TDB_CORNER* m_current = nullptr;
};

// A clock of the analysis: its period and the node of the output that
// carries it. A clock made for a net without a definition is `derived`.
struct TDB_CLOCK {
    std::string name;
    int64_t period_ps = 0;
    int32_t source_node = -1;
    bool derived = false;
    // Taken off the setup and added to the hold requirement of every check
    // this clock captures.
    int64_t uncertainty_ps = 0;
};

// An input delay of a pin: its data leave the pin's pad node max (min)
// after the clock's edge. An output delay: the outside world's setup time
// (max) and its hold time negated (min) at the pin's pad input. Relative to
// a clock of the analysis by id.
struct TDB_IO_DELAY {
    int32_t node = -1;
    int clock = -1;
    bool output = false;
    int64_t max_ps = 0;
    int64_t min_ps = 0;
};

class TDB_NODE {
public:
    int32_t get_id() const { return m_id; }
    uint32_t get_flags() const { return m_flags; }
    int32_t get_first_incoming_edge() const { return m_first_in; }
    int32_t get_first_outgoing_edge() const { return m_first_out; }
    // 0 an atom input term, 1 an atom output term, 2 neither.
    bool is_sta_type(int type) const { return m_sta_type == type; }
    int get_sta_type() const { return m_sta_type; }
    bool is_clock_pin() const { return (m_flags & TDB_NODE_FLAG_CLOCK_PIN) != 0; }
    bool is_register_input() const { return (m_flags & TDB_NODE_FLAG_REG_INPUT) != 0; }
    bool is_register_output() const { return (m_flags & TDB_NODE_FLAG_REG_OUTPUT) != 0; }
    bool is_sequential() const { return (m_flags & TDB_NODE_FLAG_SEQUENTIAL_MASK) != 0; }

    CDB_ATOM_ITERM* get_iterm() const { return m_iterm; }
    CDB_ATOM_OTERM* get_oterm() const { return m_oterm; }
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    uint32_t get_atom_id() const { return m_atom_id; }
    // The term's port type and index and its slot on the atom.
    uint16_t get_port_type() const { return m_port_type; }
    uint16_t get_port_index() const { return m_port_index; }
    uint32_t get_slot() const { return m_slot; }

    // A micro delay of the register this node belongs to, at a corner
    // (null: the current one), read from its register arcs: clock-to-out
    // from an output node, setup and hold from an input node. 0 when the
    // node has no such arc.
    HOST_API int32_t get_micro_delay(const TDB_NETLIST* netlist, int kind, const TDB_CORNER* corner) const;

    // "<atom hpath>|<port name>[<index>]"; format 1 adds "(node <id>)".
    HOST_API void get_string_name(const TDB_NETLIST* netlist, std::string& out, int format) const;

    // Host side: every field; only the timing netlist writes them.
    int32_t m_id = -1;
    uint32_t m_flags = 0;
    int32_t m_first_in = -1;
    int32_t m_first_out = -1;
    // The tail of the outgoing list: appending a sink to a net of many
    // thousand (a clock) must not walk the list.
    int32_t m_last_out = -1;
    uint8_t m_sta_type = 2;
    uint16_t m_port_type = 0;
    uint16_t m_port_index = 0;
    uint32_t m_slot = 0;
    uint32_t m_atom_id = 0;
    CDB_ATOM_NODE* m_atom = nullptr;
    CDB_ATOM_ITERM* m_iterm = nullptr;
    CDB_ATOM_OTERM* m_oterm = nullptr;
};

class TDB_EDGE {
public:
    int32_t get_id() const { return m_id; }
    uint32_t get_flags() const { return m_flags; }
    int get_kind() const { return static_cast<int>((m_flags & TDB_EDGE_KIND_MASK) >> TDB_EDGE_KIND_SHIFT); }
    int32_t get_src_node_id() const { return m_src; }
    int32_t get_dst_node_id() const { return m_dst; }
    int32_t get_next_outgoing_edge() const { return m_next_out; }
    int32_t get_next_incoming_edge() const { return m_next_in; }
    bool is_cell_arc() const { return (m_flags & TDB_EDGE_FLAG_CELL_ARC) != 0; }
    bool is_register_arc() const { return (m_flags & TDB_EDGE_FLAG_REGISTER_ARC) != 0; }
    bool is_interconnect() const
    {
        return (m_flags & TDB_EDGE_KIND_MASK) != 0 && (m_flags & (TDB_EDGE_FLAG_CELL_ARC | TDB_EDGE_FLAG_REGISTER_ARC)) == 0;
    }
    bool is_excluded() const { return (m_flags & TDB_EDGE_FLAG_EXCLUDED) != 0; }
    bool is_clock_network() const { return (m_flags & TDB_EDGE_FLAG_CLOCK_NETWORK) != 0; }
    // Interconnect edges are the ones the timing-driven compile changes.
    bool is_for_tdc() const { return is_interconnect(); }

    // The nodes at either end, or null when the id names no node.
    inline const TDB_NODE* get_dst_node(const TDB_NETLIST* netlist) const;
    inline const TDB_NODE* get_src_node(const TDB_NETLIST* netlist) const;
    // The atom input term the destination stands for (null when none).
    inline CDB_ATOM_ITERM* get_iterm(const TDB_NETLIST* netlist) const;

    // The slack field: written by the quick analyses.
    int32_t get_slack() const { return m_slack; }
    void set_slack(int32_t slack) { m_slack = slack; }

    // Delays in picoseconds at the netlist's current corner.
    inline void get_4_delays(const TDB_NETLIST* netlist, int32_t out[4]) const;
    // Sets them back at the current corner (TDB_NETLIST::set_4_delays).
    inline bool set_4_delays(TDB_NETLIST* netlist, const int32_t delays[4]) const;
    // Host side: the delays of a corner slot.
    const std::array<int32_t, 4>& get_slot_delays(int slot) const { return m_delays[slot]; }
    // A delay: max (true) or min, a transition (TDB_TRANSITION), a corner
    // (null: the current one). TDB_WORST is the larger max or smaller min.
    inline int32_t get_delay(const TDB_NETLIST* netlist, bool max, int transition, const TDB_CORNER* corner) const;

    int32_t m_id = -1;
    uint32_t m_flags = 0;
    int32_t m_src = -1;
    int32_t m_dst = -1;
    int32_t m_next_out = -1;
    int32_t m_next_in = -1;
    int32_t m_slack = TDB_SLACK_NONE;
    std::array<std::array<int32_t, 4>, TDB_MAX_CORNERS> m_delays{};
};

// A walk over one edge list of a node: the incoming list (true) or the
// outgoing list. Kind TDB_EDGE_KIND_ANY lets every edge pass; another
// kind ends an incoming walk at the first edge of a different kind.
class TDB_EDGE_ITER {
public:
    TDB_EDGE_ITER() = default;
    TDB_EDGE_ITER(const TDB_NETLIST* netlist, int32_t edge, int kind, bool incoming)
        : m_netlist(netlist), m_edge(edge), m_kind(kind), m_incoming(incoming)
    {
    }
    inline TDB_EDGE_ITER& operator++();
    inline const TDB_EDGE* operator*() const;
    int32_t get_edge_id() const { return m_edge; }
    bool at_end() const { return m_edge == -1; }
    bool operator==(const TDB_EDGE_ITER& o) const { return m_edge == o.m_edge; }
    bool operator!=(const TDB_EDGE_ITER& o) const { return m_edge != o.m_edge; }

private:
    const TDB_NETLIST* m_netlist = nullptr;
    int32_t m_edge = -1;
    int m_kind = TDB_EDGE_KIND_ANY;
    bool m_incoming = false;
};

class HOST_API TDB_NETLIST {
public:
    using NODE_PAGE = std::array<TDB_NODE, TDB_PAGE_SIZE>;
    using EDGE_PAGE = std::array<TDB_EDGE, TDB_PAGE_SIZE>;

    TDB_NETLIST();
    ~TDB_NETLIST();
    TDB_NETLIST(const TDB_NETLIST&) = delete;
    TDB_NETLIST& operator=(const TDB_NETLIST&) = delete;

    // Ids run below these counts; deleted ids leave empty slots.
    int32_t get_node_count() const { return m_node_count; }
    int32_t get_edge_count() const { return m_edge_count; }
    int32_t get_num_live_nodes() const { return m_live_nodes; }
    int32_t get_num_live_edges() const { return m_live_edges; }

    // Null for an id that names no node (or edge).
    const TDB_NODE* get_node(int32_t id) const
    {
        if (id < 0 || id >= m_node_count) return nullptr;
        const size_t page = static_cast<size_t>(id) / TDB_PAGE_SIZE;
        if (page >= m_node_pages.size() || !m_node_pages[page]) return nullptr;
        const TDB_NODE& n = (*m_node_pages[page])[static_cast<size_t>(id) % TDB_PAGE_SIZE];
        return n.m_id == -1 ? nullptr : &n;
    }
    const TDB_EDGE* get_edge(int32_t id) const
    {
        if (id < 0 || id >= m_edge_count) return nullptr;
        const size_t page = static_cast<size_t>(id) / TDB_PAGE_SIZE;
        if (page >= m_edge_pages.size() || !m_edge_pages[page]) return nullptr;
        const TDB_EDGE& e = (*m_edge_pages[page])[static_cast<size_t>(id) % TDB_PAGE_SIZE];
        return e.m_id == -1 ? nullptr : &e;
    }
    TDB_NODE* get_node(int32_t id) { return const_cast<TDB_NODE*>(static_cast<const TDB_NETLIST*>(this)->get_node(id)); }
    TDB_EDGE* get_edge(int32_t id) { return const_cast<TDB_EDGE*>(static_cast<const TDB_NETLIST*>(this)->get_edge(id)); }

    // Walks: begin_fanin walks the data edges into a node (kinds 1 and 2
    // of a sequential node; every edge of another), begin_clock_edges the
    // clock edges into it, begin_fanout every edge out of it.
    TDB_EDGE_ITER begin_fanin(const TDB_NODE* node) const;
    TDB_EDGE_ITER begin_clock_edges(const TDB_NODE* node) const;
    TDB_EDGE_ITER begin_fanout(const TDB_NODE* node) const
    {
        return TDB_EDGE_ITER(this, node ? node->m_first_out : -1, TDB_EDGE_KIND_ANY, false);
    }
    TDB_EDGE_ITER end_edges() const { return TDB_EDGE_ITER(); }

    // The nodes of atom terms (null when the term has none).
    const TDB_NODE* get_tdb_node_from_iterm(const CDB_ATOM_ITERM* iterm) const;
    const TDB_NODE* get_tdb_node_from_oterm(const CDB_ATOM_OTERM* oterm) const;
    // The interconnect edge that reaches an input term, or null.
    const TDB_EDGE* get_ic_edge_to_iterm(const CDB_ATOM_ITERM* iterm) const;
    // The atom a node belongs to (null when none).
    CDB_ATOM_NODE* get_cell_from_tdb_node(const TDB_NODE* node) const { return node ? node->m_atom : nullptr; }

    TDB_CORNER_MANAGER* get_corner_manager() { return &m_corners; }
    const TDB_CORNER_MANAGER* get_corner_manager() const { return &m_corners; }
    int get_current_slot() const
    {
        const TDB_CORNER* c = m_corners.get_current_internal_corner();
        return c ? c->get_slot() : 0;
    }

    // The atom netlist the nodes point into.
    const CDB_ATOM_NETLIST* get_atom_netlist() const { return m_atom_netlist; }
    void set_atom_netlist(const CDB_ATOM_NETLIST* netlist) { m_atom_netlist = netlist; }

    // The retimer mode: while on, the retimer owns the netlist.
    bool is_retimer_mode() const { return m_retimer_mode; }
    void set_retimer_mode(bool on) { m_retimer_mode = on; }

    // The clocks of the analysis, by clock id (their position).
    const std::vector<TDB_CLOCK>& get_clocks() const { return m_clocks; }
    int add_clock(const TDB_CLOCK& clock)
    {
        m_clocks.push_back(clock);
        return static_cast<int>(m_clocks.size()) - 1;
    }
    void clear_clocks() { m_clocks.clear(); }
    void set_clock_uncertainty(int clock, int64_t ps) { m_clocks.at(static_cast<size_t>(clock)).uncertainty_ps = ps; }
    // The input and output delays of the analysis.
    const std::vector<TDB_IO_DELAY>& get_io_delays() const { return m_io_delays; }
    void add_io_delay(const TDB_IO_DELAY& delay) { m_io_delays.push_back(delay); }
    void clear_io_delays() { m_io_delays.clear(); }
    // What the build found questionable (unknown clock targets, loops).
    const std::vector<std::string>& get_build_warnings() const { return m_warnings; }
    void add_build_warning(const std::string& text) { m_warnings.push_back(text); }

    // Changes with every structural edit and delay change.
    uint64_t get_cookie() const { return m_cookie; }

    // Writes a readable dump (nodes, edges, delays of every corner); with
    // `with_slacks` also the edges' slack fields. False when the file
    // cannot be written.
    bool dump_to_file(const std::string& file_name, bool with_slacks) const;

    // ---- host side: construction and edits
    int32_t add_node(const TDB_NODE& prototype);
    // A new edge appended to the source's outgoing list and inserted into
    // the destination's incoming list with its kind's group; -1 when
    // either node is missing.
    int32_t add_edge(int32_t src, int32_t dst, uint32_t flags);
    // Removes an edge from both lists and empties its slot.
    bool delete_edge(int32_t id);
    // Removes a node with every edge at it.
    bool delete_node(int32_t id);
    // Sets the four delays of an edge at a corner slot (-1: current).
    bool set_4_delays(int32_t edge, const int32_t delays[4], int slot = -1);
    void clear();
    // The term lookups rebuilt after nodes were added or deleted.
    void index_terms();

    // Where add_edge puts an edge of a kind in a sequential node's
    // incoming list: data (1) first, then asynchronous (2), then clock (0).
    static int incoming_rank(int kind) { return kind == 1 ? 0 : kind == 2 ? 1 : 2; }

private:
    TDB_NODE* node_slot(int32_t id);
    TDB_EDGE* edge_slot(int32_t id);

    std::vector<std::unique_ptr<NODE_PAGE>> m_node_pages;
    std::vector<std::unique_ptr<EDGE_PAGE>> m_edge_pages;
    int32_t m_node_count = 0;
    int32_t m_edge_count = 0;
    int32_t m_live_nodes = 0;
    int32_t m_live_edges = 0;
    TDB_CORNER_MANAGER m_corners;
    const CDB_ATOM_NETLIST* m_atom_netlist = nullptr;
    bool m_retimer_mode = false;
    uint64_t m_cookie = 0;
    std::vector<TDB_CLOCK> m_clocks;
    std::vector<TDB_IO_DELAY> m_io_delays;
    std::vector<std::string> m_warnings;
    struct TERM_INDEX;
    std::unique_ptr<TERM_INDEX> m_terms;
};

// ---------------------------------------------------------------------------
// Inline parts.

inline const TDB_NODE* TDB_EDGE::get_dst_node(const TDB_NETLIST* netlist) const { return netlist->get_node(m_dst); }
inline const TDB_NODE* TDB_EDGE::get_src_node(const TDB_NETLIST* netlist) const { return netlist->get_node(m_src); }
inline CDB_ATOM_ITERM* TDB_EDGE::get_iterm(const TDB_NETLIST* netlist) const
{
    const TDB_NODE* n = get_dst_node(netlist);
    return n ? n->get_iterm() : nullptr;
}
inline void TDB_EDGE::get_4_delays(const TDB_NETLIST* netlist, int32_t out[4]) const
{
    const std::array<int32_t, 4>& d = m_delays[netlist->get_current_slot()];
    for (int i = 0; i < 4; ++i) out[i] = d[i];
}
inline bool TDB_EDGE::set_4_delays(TDB_NETLIST* netlist, const int32_t delays[4]) const
{
    return netlist->set_4_delays(m_id, delays, -1);
}
inline int32_t TDB_EDGE::get_delay(const TDB_NETLIST* netlist, bool max, int transition, const TDB_CORNER* corner) const
{
    const std::array<int32_t, 4>& d = m_delays[corner ? corner->get_slot() : netlist->get_current_slot()];
    const int32_t r = max ? d[TDB_MAX_RISE] : d[TDB_MIN_RISE];
    const int32_t f = max ? d[TDB_MAX_FALL] : d[TDB_MIN_FALL];
    if (transition == TDB_RISE) return r;
    if (transition == TDB_FALL) return f;
    return max ? (r > f ? r : f) : (r < f ? r : f);
}

inline TDB_EDGE_ITER& TDB_EDGE_ITER::operator++()
{
    if (m_edge == -1) return *this;
    const TDB_EDGE* e = m_netlist->get_edge(m_edge);
    if (!e) INTERNAL_FAIL("edge", FITTER_MODULE_TAG);
    if (!m_incoming) {
        m_edge = e->m_next_out;
        return *this;
    }
    m_edge = e->m_next_in;
    if (m_edge != -1 && m_kind != TDB_EDGE_KIND_ANY) {
        const TDB_EDGE* next = m_netlist->get_edge(m_edge);
        if (!next) INTERNAL_FAIL("next edge", FITTER_MODULE_TAG);
        if (next->get_kind() != m_kind) m_edge = -1;
    }
    return *this;
}
inline const TDB_EDGE* TDB_EDGE_ITER::operator*() const { return m_netlist ? m_netlist->get_edge(m_edge) : nullptr; }
