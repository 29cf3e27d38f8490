/*
 * Flushing the report journals the call's name and does nothing else.
 */
#include "ytk_yic_rpt.h"
#include "gen/host_journal.h"

void YTK_YIC_RPT::flush_yic_report() { HOST::journal("YTK_YIC_RPT::flush_yic_report"); }
