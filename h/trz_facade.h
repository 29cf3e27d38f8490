#pragma once
// The host's placer and router facade. The flow reaches the host engine
// only through this object, which the host keeps in its fitter registry
// (FMAIN_ENV::get_trz_facade); the registry does not own it.
//
// Every operation appends one journal line "TRZ_FACADE::<op>(args)"; the
// ones with a result can be failed by name through fault injection, and
// is_apl_enabled (false here) can be flipped. place and route run the host
// placer and router on the current fitter environment (FITCC_ENV::s_env);
// when they fail they print the reason as one line on standard output and
// return false. Engine flows are opened and closed in pairs: end_flow of a
// type that is not open returns false.
#include <vector>
#include "fmain_env.h"
#include "host_api.h"

// Engine flow types: 64 placement, 32 routing and finalize, 16 block
// synthesis, 8 fix-up, 4 the post-place operation.
enum BSYN_FLOW_TYPE : int {
    BSYN_FLOW_POST_PLACE = 4,
    BSYN_FLOW_FIXUP = 8,
    BSYN_FLOW_BSYN = 16,
    BSYN_FLOW_ROUTE = 32,
    BSYN_FLOW_PLACE = 64,
};

class HOST_API TRZ_FACADE : public FMAIN_INTERFACE_OBJECT {
public:
    TRZ_FACADE();
    // Clears the registry slot when it still names this facade.
    ~TRZ_FACADE() override;

    virtual bool run_all();
    virtual void prepare_route();
    virtual void prepare_place_fixup();
    virtual void prepare_finalize();
    virtual bool place();
    virtual bool route();
    virtual bool finalize();
    virtual bool post_place_operation();
    virtual bool is_apl_enabled();
    virtual void begin_flow(BSYN_FLOW_TYPE type);
    virtual bool end_flow(BSYN_FLOW_TYPE type);
    virtual void bsyn_unit(const char* name);
    virtual bool run_fixup_flow();

    virtual void unload();
    virtual bool global_route();
    // Sets both flags (when given) to false: the host's fix-up changes nothing.
    virtual bool post_route_fixup(bool* out_a, bool* out_b);

    // The flow types begun and not yet ended, in the order they were begun.
    const std::vector<int>& open_flows() const { return m_open_flows; }

private:
    bool run_placer();
    bool run_router();

    std::vector<int> m_open_flows;
};
