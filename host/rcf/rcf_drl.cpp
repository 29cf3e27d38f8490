// The routing-constraint wrappers and the current one.
#include "rcf_drl.h"
#include "gen/host_journal.h"
#include "pflow_env.h"

namespace {
// Keeps one process-wide current wrapper, replaced by the factory and the setter. The pointer does
// not own it: replacing it leaves the former wrapper alive for its holder to delete.
RCF_WRAPPER* s_current = nullptr;
}

RCF_WRAPPER::RCF_WRAPPER() : FMAIN_INTERFACE_OBJECT("RCF_WRAPPER") {}

RCF_WRAPPER::~RCF_WRAPPER()
{
    // Deleting a wrapper that is no longer current leaves the current one in place.
    if (s_current == this) s_current = nullptr;
    PFLOW_ENV::get()->forget(this);
}

RCF_WRAPPER* rcf_drl_get_rcf_wrapper_ptr() { return s_current; }

void rcf_drl_set_rcf_wrapper_ptr(RCF_WRAPPER* wrapper)
{
    HOST::journal("rcf_drl_set_rcf_wrapper_ptr", wrapper ? "RCF_WRAPPER" : "null");
    s_current = wrapper;
}

RCF_WRAPPER* rcf_drl_rcf_wrapper_factory()
{
    HOST::journal("rcf_drl_rcf_wrapper_factory");
    s_current = new RCF_WRAPPER;
    return s_current;
}

void rcf_drl_rcf_wrapper_delete(RCF_WRAPPER* wrapper)
{
    HOST::journal("rcf_drl_rcf_wrapper_delete", wrapper ? "RCF_WRAPPER" : "null");
    delete wrapper;
}
