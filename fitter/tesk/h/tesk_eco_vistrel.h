#pragma once
// The post-fit tap flow's module: whether the flow runs now. The host's
// tap-insertion component (KLOP_FACTORY) says whether the design asks for
// taps at all; the snapshot and the settings decide whether they are made
// now or deferred to the finalize stage.
class TESK_ECO_VISTREL {
public:
    // Counts a run when the tap-flow state exists.
    static bool is_vsr_needed();
};
