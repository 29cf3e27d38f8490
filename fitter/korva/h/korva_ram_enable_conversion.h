#pragma once
// The RAM enable-conversion utility the flow installs in the host; the
// host deletes it at shutdown.
#include "fsac_utilities.h"

class KORVA_RAM_ENABLE_CONVERSION_UTIL : public FSAC_RAM_ENABLE_CONVERSION_UTIL {
public:
    // Creates the utility and installs it in the host.
    static void create_utility();

private:
    KORVA_RAM_ENABLE_CONVERSION_UTIL();
};
