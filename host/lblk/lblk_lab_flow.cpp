// What the fitter flow asks of the logic-block rule at start-up.
#include "lblk/lblk_host.h"
#include "dev_device.h"
#include "gen/host_journal.h"

bool LBLK_LAB::is_supported()
{
    // The rule is written against the die's placement blocks, so it holds
    // wherever there is a current device to read them from.
    const bool supported = HOST::answer("LBLK_LAB::is_supported", DMGR_UTILITY::get_current_device() != nullptr);
    HOST::journal("LBLK_LAB::is_supported", supported);
    return supported;
}

bool LBLK_LAB::initialize()
{
    HOST::journal("LBLK_LAB::initialize");
    return true;
}
