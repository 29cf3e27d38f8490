#pragma once
// Wire-LUT insertion on its own, as the post-plan sequence
// (korva_post_plan_ops in korva_main.h) runs it inline.

// The boundary wire LUTs and the completion of dangling ports, without
// constraining them.
bool korva_insert_wireluts();
// The wire LUTs of ports connected to pipeline-register LUTRAMs (gorsel
// only); true on every other family.
bool korva_insert_tepi_lutram_wireluts();
