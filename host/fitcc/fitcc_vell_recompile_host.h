#pragma once
// Host-side control of the fast recompile's kept routings, which the
// libraries never call: a test installs the routings a previous compile
// left, as a host in that flow would have them. The installer keeps
// ownership and clears the list before the routings go.
#include <cstdint>
#include <vector>

class CDB_RE_ROUTING;

namespace HOST {

void set_previous_routing_networks(std::vector<const CDB_RE_ROUTING*> routings);
// The atoms the router's hold fix-up is to report as changed.
void set_spar_modified_atom_ids(std::vector<uint32_t> ids);

} // namespace HOST
