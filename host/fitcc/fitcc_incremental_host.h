#pragma once
// Host-side control of the netlist-reuse utility, which the libraries never
// call: the host program installs one for the compile it runs, and a test
// installs one to take the incremental path of the flow. The installer keeps ownership and clears the
// installation (null) before the utility or the environment goes.
class FITCC_ENV;
class FITCC_INCREMENTAL_UTILITY;

namespace HOST {

// `env`'s get_netlist_reuse_utility answers `utility` from now on (null
// clears it).
void install_netlist_reuse_utility(const FITCC_ENV* env, FITCC_INCREMENTAL_UTILITY* utility);

} // namespace HOST
