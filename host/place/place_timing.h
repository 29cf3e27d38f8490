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
    // `weight`: what a net on the worst path adds to its wire length, as a
    // multiple of it (a net with no critical connection weighs 1).
    // `requirement_ps` as STA_CRITICALITY::build takes it.
    void build(const CDB_ATOM_NETLIST& netlist, const PLACE_MODEL& model, double weight, int64_t requirement_ps = -1);
    // One weight per net of the model, at least 1; none when no
    // connection is critical enough to weigh.
    void net_weights(const PLACE_MODEL& model, std::vector<double>& out) const;

private:
    STA_CRITICALITY m_graph;
    double m_weight = 0;
    // By connection: the net it belongs to and the atoms at its ends (-1
    // where the placer does not place them).
    std::vector<int> m_net, m_from, m_to;
};

} // namespace HOST
