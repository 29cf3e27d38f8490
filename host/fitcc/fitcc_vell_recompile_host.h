#pragma once
// Host-side control of the fast recompile's kept routings, which the
// libraries never call: a test installs the routings a previous compile
// left, as a host in that flow would have them. The installer keeps
// ownership and clears the list before the routings go.
#include <vector>

class CDB_RE_ROUTING;

namespace HOST {

void set_previous_routing_networks(std::vector<const CDB_RE_ROUTING*> routings);

} // namespace HOST
