#pragma once
// The rules a LUTRAM must meet to sit on the LUTRAM sites of the part's
// MLAB columns (host/fitcc/fsac_netlist_check_op.cpp): the prefit LUTRAM
// checks and the post-plan LUTRAM conversion both apply them.
#include <string>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class DEV_DEVICE;

namespace HOST {

// The part's LUTRAM sites (0 without a device).
unsigned lutram_site_count(const DEV_DEVICE* device);
// Whether the LUTRAM fits an MLAB's LUTRAM site: the part has such sites
// and its contents are no deeper than a site (32 words). When not, `why`
// says so.
bool lutram_fits_mlab_columns(const CDB_ATOM_NODE* lutram, const DEV_DEVICE* device, std::string* why = nullptr);

} // namespace HOST
