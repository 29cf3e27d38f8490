#pragma once
// The YIC report of the compile. The stand-in's compile prepares no YIC
// data, so a flush writes nothing and records the call
// ("YTK_YIC_RPT::flush_yic_report").
#include "host_api.h"

class HOST_API YTK_YIC_RPT {
public:
    static void flush_yic_report();
};
