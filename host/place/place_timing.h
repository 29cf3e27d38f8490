#pragma once
// Timing-driven placement: each net's weight in the annealer's cost, from
// how critical its most critical connection is with the delays the host's
// delay model estimates from the current placement.
#include <vector>
#include "place/place_model.h"
#include "tdb/sta_criticality.h"

namespace HOST {

class PLACE_TIMING {
public:
    // A connection's delay before routing, from the device's wire and pin
    // delays: a fixed cost between LABs and one per tile of Manhattan
    // distance (the host's generic estimate where the device gives none,
    // within a LAB and for unplaced ends).
    struct INTERCONNECT {
        float hop_ps = 0, tile_ps = 0;
        static INTERCONNECT of(const DYGR_DIE_INFO& die);
        float delay_ps(int distance) const;
    };

    // `weight`: what a net on the worst path adds to its wire length, as a
    // multiple of it (a net with no critical connection weighs 1).
    // `requirement_ps` as STA_CRITICALITY::build takes it.
    void build(const CDB_ATOM_NETLIST& netlist, const PLACE_MODEL& model, double weight, int64_t requirement_ps = -1);
    // One weight per net of the model, at least 1; none when no
    // connection is critical enough to weigh.
    void net_weights(const PLACE_MODEL& model, std::vector<double>& out) const;
    // By atom: the criticality of its most critical connection (0 below
    // the negligible one).
    void atom_criticality(const PLACE_MODEL& model, std::vector<float>& out) const;

private:
    STA_CRITICALITY m_graph;
    INTERCONNECT m_interconnect;
    double m_weight = 0;
    // By connection: the net it belongs to and the atoms at its ends (-1
    // where the placer does not place them).
    std::vector<int> m_net, m_from, m_to;
    // By connection, from the model's current positions.
    void criticality(const PLACE_MODEL& model, std::vector<float>& crit) const;
};

} // namespace HOST
