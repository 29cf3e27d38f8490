#pragma once
// The scripted flow's entry points, one per command: they gather the
// current fitter environment, its netlist, the device and its die, and
// hand the work to the placer, the router or the node utilities.
//
// place_atom has six forms: the atom by hierarchical name or by id, the
// place as a location text, as a GID with an element kind, or as
// coordinates with an element kind (a routing-element index of 0 or more
// looks the GID up in the route graph, a negative one among the placement
// elements). Element kinds are matched by name in any letter case.
//
// A placement site is refused when it cannot hold the atom's kind, when
// another atom sits on it, or when its LAB, with the atom beside the atoms
// it holds, would break the host's LAB rule (input pins, output pins,
// control sets): false, the atom left where it was, `failure` saying why.
// Other refusals leave `failure` as it was. The atom may move within its
// own site or LAB.
#include <string>

namespace DRUX {

bool place_atom(std::string hpath, std::string location, std::string* failure = nullptr);
bool place_atom(unsigned int id, std::string location, std::string* failure = nullptr);
bool place_atom(unsigned int id, unsigned int gid, std::string element, std::string* failure = nullptr);
bool place_atom(std::string hpath, unsigned int gid, std::string element, std::string* failure = nullptr);
bool place_atom(std::string hpath, int x, int y, int z, int i, std::string element, std::string* failure = nullptr);
bool place_atom(unsigned int id, int x, int y, int z, int i, std::string element, std::string* failure = nullptr);

// Places the atoms that carry location assignments; false, with `failure`
// saying why, when one could not take its location (the others are placed).
bool place_constrained(std::string* failure = nullptr);
// Clusters and places every unplaced atom. False, with `failure` telling
// how many, when atoms are still unplaced afterwards. A pass that cannot
// place a cluster stops (DRUX::STOP).
bool place_unplaced_auto(std::string* failure = nullptr);
bool populate_a2c_carry_chains();
// Routes and commits every net. False, with `failure` saying why, when
// unplaced atoms left their nets out. A net without a route stops
// (DRUX::STOP) before anything is committed.
bool route_auto(std::string* failure = nullptr);
// Turns every port atom into a virtual IO.
bool insert_virtual_ios();

} // namespace DRUX
