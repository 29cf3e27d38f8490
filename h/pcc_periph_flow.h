#pragma once
// The host's periphery placement flow: the steps the fitter flow runs
// around register packing. The stand-in places no periphery blocks of its
// own; each step checks what it can know (a live fitter environment with
// an atom netlist to work on) and answers that. The pre-placement steps
// (pre_regpack, post_plan_rerun_fpp) also check that every IO pin can
// have a legal pad site: an assignment names a pad site no other pin
// takes, and the unassigned pins fit in the sites left; a problem is
// posted as an error. When they pass, each periphery group (the IO atoms
// of the pins assigned to one IO bank, with the DSP and RAM atoms those
// connect to directly; such an atom joins the first bank by name) that
// holds a DSP or RAM atom gets a placement region: the installed
// estimators (PFLOW_ENV) say how many DSP and RAM sites the group needs,
// and the bank's clock sector takes it when it has that many, else the
// whole die; a region with fewer is refused. The choice does not change
// the step's answer (the general placer takes a group no region can).
// Without installed estimators no group is asked about.
//
// Journal: "PCC_PERIPH_FLOW::group(bank, atoms, dsp sites, ram sites)",
// "PCC_PERIPH_FLOW::refuse_region(bank, region, dsp sites, ram sites)"
// with the sites the region has, "PCC_PERIPH_FLOW::place_group(bank,
// region)" (region "general placer" when none could).
//
// Journal and fault injection: each step journals "PCC_PERIPH_FLOW::<step>()"
// and fails by that name.
#include "host_api.h"

class HOST_API PCC_PERIPH_FLOW {
public:
    // Prepares the periphery flow before the register packer runs.
    static bool pre_regpack();
    // Runs the periphery placement again after packing moved registers
    // into periphery blocks.
    static bool post_plan_rerun_fpp();
    // Loads the periphery flow's early placement before placement
    // pre-processing.
    static bool early_place_load();
    // Loads the periphery flow's late placement (the fast recompile's
    // place fix-up runs the engine only when it loaded).
    static bool late_place_load();
};
