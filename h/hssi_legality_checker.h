#pragma once
// Legality of the high-speed serial interfaces after the fit. The
// stand-in's atom kinds have no transceivers, so every core-clock
// connection of one is valid. Journal and fault injection:
// "HSSI::hssi_legality_checker_are_coreclk_connections_valid(OK)".
#include "host_api.h"

class HOST_API HSSI {
public:
    static bool hssi_legality_checker_are_coreclk_connections_valid();
};
