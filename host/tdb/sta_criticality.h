#pragma once
// How critical each data connection of a netlist is, for the host's placer
// and router: a light timing graph with the cell arcs of the host's delay
// model (slow corner) and an interconnect delay per connection that the
// caller gives (estimated from placement, or summed over a routing).
//
// A path runs from a sequential atom's clock-to-output to a sequential
// atom's data input (its setup time included), as the timing analysis
// times register paths; paths from and to pins, clocks and asynchronous
// controls count for nothing here. A connection's criticality is
// (longest path through it / max(longest path of the design, requirement))
// ^ exponent, so connections on the worst path weigh most, slack makes them
// light fast, and a design that meets its clock with room weighs little.
// Combinational loops are cut where the ordering finds them.
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "cdb_atom_netlist_sys.h"

namespace HOST {

class STA_CRITICALITY {
public:
    struct CONNECTION {
        const CDB_ATOM_OTERM* driver = nullptr;
        const CDB_ATOM_ITERM* sink = nullptr;
    };

    // The connections and cell arcs of the netlist, in netlist order.
    // `requirement_ps`: the path length that counts as critical at least
    // (0: the longest path alone; negative: the tightest clock period, see
    // requirement()).
    void build(const CDB_ATOM_NETLIST& netlist, int64_t requirement_ps = -1);
    // The tightest period of the current design's clocks, else the setting
    // "host_default_clock_period_ps" the timing analysis gives clocks the
    // design does not define; 0 for none.
    static int64_t requirement();

    const std::vector<CONNECTION>& connections() const { return m_conns; }
    // The connection ending at `sink`, or -1.
    int connection_of(const CDB_ATOM_ITERM* sink) const;

    // The placer's and router's shared tuning: the exponent that lets a few
    // connections near the worst path weigh, and the criticality below
    // which a connection weighs nothing (a design meeting its clocks with
    // room places and routes on wire length and congestion alone).
    static constexpr double EXPONENT = 8.0;
    static constexpr float NEGLIGIBLE = 0.01f;

    // Criticalities by connection from interconnect delays by connection
    // (picoseconds), each in [0, 1]; all 0 when the design has no register
    // path. Answers the longest path in picoseconds.
    int64_t update(const std::vector<float>& delay_ps, double exponent, std::vector<float>& crit) const;

private:
    struct EDGE {
        int32_t to;
        int32_t conn;   // interconnect: its connection, else -1
        float delay;    // a cell arc's delay
    };
    int64_t m_requirement = 0;
    std::vector<CONNECTION> m_conns;
    std::unordered_map<const CDB_ATOM_ITERM*, int> m_conn_of;
    // Timing nodes are terms: output terms and input terms, in one numbering.
    std::vector<int32_t> m_order;                  // topological
    std::vector<uint32_t> m_start;                 // outgoing edges, by node (size + 1)
    std::vector<EDGE> m_edges;
    std::vector<float> m_launch;                   // clock-to-output of a launching node, else < 0
    std::vector<float> m_capture;                  // setup of a capturing node, else < 0
    std::vector<int32_t> m_conn_from, m_conn_to;   // nodes of each connection
};

} // namespace HOST
