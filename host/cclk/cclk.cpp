// The clock legality data: the stand-in derives it from the current
// device's clock regions, so readying it is checking that they are there.
#include "cclk.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

bool CCLK::init_pr()
{
    HOST::journal("CCLK::init_pr");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const DYGR_CLOCK_REGION_INFO* regions = die ? die->get_place_info()->get_clock_region_info() : nullptr;
    const bool ready = regions && !regions->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_GLOBAL).empty();
    return HOST::verdict("CCLK::init_pr", ready);
}
