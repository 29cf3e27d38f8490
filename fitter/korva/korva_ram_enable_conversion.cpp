// The RAM enable conversion utility the host calls while it builds RAM
// enable logic. One per process, installed at start-up and deleted by the
// host at shutdown.
#include "h/korva_ram_enable_conversion.h"
#include "h/korva_util.h"

KORVA_RAM_ENABLE_CONVERSION_UTIL::KORVA_RAM_ENABLE_CONVERSION_UTIL()
    : FSAC_RAM_ENABLE_CONVERSION_UTIL("KORVA_RAM_ENABLE_CONVERSION_UTIL")
{
}

void KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility()
{
    INTERNAL_CHECK(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility() == nullptr, "s_utility == NULL", "KORVA");
    // The host keeps it in its registry slot (FMAIN_ENV::set_ram_enable_conversion_util).
    install_utility(new KORVA_RAM_ENABLE_CONVERSION_UTIL);
}
