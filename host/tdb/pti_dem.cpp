// The delay-estimation model of the stand-in: the pre-routing distance
// model on the current device, slow corner.
#include "pti_dem.h"

#include <algorithm>
#include <cstdlib>

#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "tdb_delay_model.h"
#include "tdb_timing_model.h"

namespace {

// The gap between two integer intervals (0 when they overlap).
int gap(int a1, int a2, int b1, int b2)
{
    // The ends may come in either order. For 2..5 and 8..9 the gap is 3, for the neighbours 5 and
    // 6 it is 1, and intervals sharing an end give 0.
    if (a1 > a2) std::swap(a1, a2);
    if (b1 > b2) std::swap(b1, b2);
    if (a2 < b1) return b1 - a2;
    if (b2 < a1) return a1 - b2;
    return 0;
}

} // namespace

// Every call returns the same object, whatever the facade or kind, so the mode, device and
// connection list are shared by all callers.
PTI_DEM* PTI_DEM::get_instance(CMP_FACADE*, int kind)
{
    HOST::journal("PTI_DEM::get_instance", kind);
    static PTI_DEM s_model;
    return &s_model;
}

bool PTI_DEM::set_mode(int* previous, int mode, bool flag)
{
    HOST::journal("PTI_DEM::set_mode", mode, flag);
    // The old mode is reported before the new one is checked, so the caller gets it even when an
    // unknown mode is refused and nothing changes.
    if (previous) *previous = m_p2p ? 1 : 0;
    if (mode == MODE_P2P_ON) m_p2p = true;
    else if (mode == MODE_P2P_OFF) m_p2p = false;
    else return false;
    return true;
}

bool PTI_DEM::is_out_of_date() const { return m_device == nullptr || m_device != DMGR_UTILITY::get_current_device(); }

// Without a device or die information the grid becomes 0 by 0, and the location test then refuses
// every point. The connection list is emptied, so `set_connection_list` has to be called after
// this.
void PTI_DEM::refresh()
{
    HOST::journal("PTI_DEM::refresh");
    m_device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = m_device ? m_device->get_die_info() : nullptr;
    m_nx = die ? die->get_place_info()->get_nx() : 0;
    m_ny = die ? die->get_place_info()->get_ny() : 0;
    m_connections.clear();
}

void PTI_DEM::set_connection_list(const std::vector<CDB_ATOM_ITERM*>& iterms, bool flag)
{
    HOST::journal("PTI_DEM::set_connection_list", iterms.size(), flag);
    m_connections = iterms;
}

// Needs `refresh` for the current device and then a connection list holding this iterm. When it
// returns false, `delay` is left unchanged.
bool PTI_DEM::get_ic_delay(IC_DELAY& delay, CDB_ATOM_ITERM* iterm, int, int sx1, int sy1, int sx2, int sy2, int,
                           int dx1, int dy1, int dx2, int dy2, int, int, bool debug) const
{
    if (!HOST::verdict("PTI_DEM::get_ic_delay", true)) return false;
    if (!iterm || is_out_of_date()) return false;
    if (std::find(m_connections.begin(), m_connections.end(), iterm) == m_connections.end()) return false;
    auto on_grid = [&](int x, int y) { return x >= 0 && y >= 0 && x < m_nx && y < m_ny; };
    if (!on_grid(sx1, sy1) || !on_grid(sx2, sy2) || !on_grid(dx1, dy1) || !on_grid(dx2, dy2)) return false;
    // The distance runs between two rectangles, horizontal plus vertical gap. A source at x 2..5,
    // y 1..3 and a destination at x 8..9, y 3..4 give 3 + 0 = 3.
    const int distance = gap(sx1, sx2, dx1, dx2) + gap(sy1, sy2, dy1, dy2);
    int32_t ps[4];
    tdb_estimate_interconnect_delay(distance, TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0), ps);
    // The estimates are in picoseconds and the result in seconds, so 250 becomes 2.5e-10. Their
    // order is max rise, max fall, min rise, min fall.
    delay.max_rise = static_cast<float>(ps[0]) * 1.0e-12f;
    delay.max_fall = static_cast<float>(ps[1]) * 1.0e-12f;
    delay.min_rise = static_cast<float>(ps[2]) * 1.0e-12f;
    delay.min_fall = static_cast<float>(ps[3]) * 1.0e-12f;
    if (debug) HOST::journal("PTI_DEM::get_ic_delay", distance, ps[0]);
    return true;
}

// This form uses neither the stored grid nor the connection list: the locations come from the
// callbacks and the grid from the current device, so it works without `refresh`.
bool PTI_DEM::get_ic_delay(IC_DELAY& delay, CDB_ATOM_ITERM* iterm, CONNECTION_CALLBACKS* callbacks, int index) const
{
    if (!HOST::verdict("PTI_DEM::get_ic_delay", true)) return false;
    if (!callbacks) return false;
    short sx = 0, sy = 0, dx = 0, dy = 0;
    if (!callbacks->get_pin_locations(&sx, &sy, &dx, &dy, iterm, index)) return false;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const int nx = die ? die->get_place_info()->get_nx() : 0;
    const int ny = die ? die->get_place_info()->get_ny() : 0;
    auto on_grid = [&](int x, int y) { return x >= 0 && y >= 0 && x < nx && y < ny; };
    if (!on_grid(sx, sy) || !on_grid(dx, dy)) return false;
    // Starts as false so that a callback that does not set it leaves the normal distance in force.
    bool dedicated = false;
    callbacks->get_dedicated(&dedicated, iterm, index);
    // A dedicated connection counts as distance 0 wherever its ends lie, though both must still be
    // on the grid.
    const int distance = dedicated ? 0 : std::abs(sx - dx) + std::abs(sy - dy);
    int32_t ps[4];
    tdb_estimate_interconnect_delay(distance, TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0), ps);
    delay.max_rise = static_cast<float>(ps[0]) * 1.0e-12f;
    delay.max_fall = static_cast<float>(ps[1]) * 1.0e-12f;
    delay.min_rise = static_cast<float>(ps[2]) * 1.0e-12f;
    delay.min_fall = static_cast<float>(ps[3]) * 1.0e-12f;
    return true;
}

void PTI_DEM::shutdown() { HOST::journal("PTI_DEM::shutdown"); }
