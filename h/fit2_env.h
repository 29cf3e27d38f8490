#pragma once
// The host's stage environment: which fitter stage's netlist of the open
// project is loaded, for flows that drive the fitter stage by stage (the
// scripted flow, ECO). A stage is loaded with the host command
// "create_fitter_netlist -stage NAME", committed with
// "commit_fitter_netlist -yhd" and dropped with "delete_fitter_netlist"
// (host/fit2/fit2_host.h tells what each does).
//
// The environment exists while the host's interpreter does; its current
// stage is STAGE_NONE until a stage is loaded.
//
// Journal: FIT2_ENV::get(interp|null), FIT2_ENV::parse_stage_name(NAME),
// FIT2_ENV::stage_name(ID).
#include <tcl.h>
#include <cstdint>
#include <string>
#include "host_api.h"

class HOST_API FIT2_ENV {
public:
    // Stage ids in fitter order. The stage words are plan, early_place,
    // place, post_place, route, retime, finalize and post_finalize.
    enum STAGE : int32_t {
        STAGE_NONE = 0,
        STAGE_PLAN = 1,
        STAGE_EARLY_PLACE = 2,
        STAGE_PLACE = 4,
        STAGE_POST_PLACE = 5,
        STAGE_ROUTE = 6,
        STAGE_RETIME = 8,
        STAGE_FINALIZE = 9,
        STAGE_POST_FINALIZE = 10,
    };

    // The stage environment of the host's interpreter (null: the host's
    // own); null when there is no interpreter, or for another interpreter.
    static FIT2_ENV* get(Tcl_Interp* interp);
    // The stage of a stage word (exact, lower case); *success is true only
    // for a stage word. Anything else gives STAGE_NONE.
    static STAGE parse_stage_name(const std::string& name, bool* success);
    // The stage word of a stage; "" for STAGE_NONE and for ids that are no
    // stage.
    static const char* stage_name(STAGE stage);

    // The loaded stage (STAGE_NONE: none), and right after it the commit
    // flag: a flow sets it before it asks for a commit and clears it when
    // the commit failed. Flows read and write both directly.
    STAGE m_stage = STAGE_NONE;
    bool m_commit = false;

    // How the loaded stage was made: the snapshot it was read from ("" when
    // it was made from the project's design or an earlier stage's commit),
    // and whether an ECO flow asked for it (-eco_internal_flow).
    const std::string& get_snapshot() const { return m_snapshot; }
    bool is_eco_internal_flow() const { return m_eco_internal_flow; }

    FIT2_ENV(const FIT2_ENV&) = delete;
    FIT2_ENV& operator=(const FIT2_ENV&) = delete;

private:
    friend struct FIT2_ENV_ACCESS; // the host's stage commands
    FIT2_ENV() = default;
    std::string m_snapshot;
    bool m_eco_internal_flow = false;
};
