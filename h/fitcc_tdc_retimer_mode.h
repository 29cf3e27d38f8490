#pragma once
// While one of these lives, the environment's timing-utility requests
// leave the timing netlist in retimer mode: a request of type 2 keeps a
// retimer-mode netlist of the environment's atoms that is already in
// memory (read from disk, say), every other request builds a new one.
// The mode flag is kept when the netlist is written to disk and read back.
//
// Journal: "FITCC_TDC_RETIMER_MODE::begin()" and "FITCC_TDC_RETIMER_MODE::end()".
#include "host_api.h"

class HOST_API FITCC_TDC_RETIMER_MODE {
public:
    FITCC_TDC_RETIMER_MODE();
    ~FITCC_TDC_RETIMER_MODE();
    FITCC_TDC_RETIMER_MODE(const FITCC_TDC_RETIMER_MODE&) = delete;
    FITCC_TDC_RETIMER_MODE& operator=(const FITCC_TDC_RETIMER_MODE&) = delete;

    // Whether such an object lives now.
    static bool is_active();
};
