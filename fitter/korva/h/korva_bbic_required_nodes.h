#pragma once
// The atoms a preserved partition must keep for reasons only the whole
// design shows: the top's ports, periphery and memory-interface IP, atoms
// on global networks and the drivers of those networks in other
// partitions, DSP blocks on request, the ground driver, and the box of a
// child that keeps anything.
#include "h/korva_bbic.h"
#include "yhd_design_sys.h"

// Adds the required atoms to the keep sets of the selected partitions
// (indexed by partition id), once, after the seeds.
void add_required_nodes_to_keep_set(const KORVA_BBIC_PARTITION_SET& selected, KORVA_BBIC_KEEP_SETS& keep_sets);
// Whether the partition's clock routing is the design's: the top, or a
// partition whose own or an ancestor's clock-routing flag is set; false
// for every partition when "yhd_bbic_keep_reg" is on (read once).
bool partition_has_clock_routing(const YHD_PARTITION* partition);
