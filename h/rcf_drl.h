#pragma once
// The host's routing-constraint wrappers: a set of hard routing
// constraints the router honours, and the one the host currently reads.
// A wrapper is an interface object (fmain_env.h), so a leaked one shows in
// the live count; deleting the current one leaves none current.
//
// Journal: "rcf_drl_rcf_wrapper_factory", "rcf_drl_rcf_wrapper_delete",
// "rcf_drl_set_rcf_wrapper_ptr" (the getter is not journaled).
#include <cstddef>
#include "fmain_env.h"
#include "host_api.h"

class HOST_API RCF_WRAPPER : public FMAIN_INTERFACE_OBJECT {
public:
    RCF_WRAPPER();
    ~RCF_WRAPPER() override;
    // The stand-in's router reads no constraint of a wrapper: none.
    std::size_t get_num_constraints() const { return 0; }
};

HOST_API RCF_WRAPPER* rcf_drl_get_rcf_wrapper_ptr();
HOST_API void rcf_drl_set_rcf_wrapper_ptr(RCF_WRAPPER* wrapper);
// A new wrapper, which becomes the current one; the caller owns it.
HOST_API RCF_WRAPPER* rcf_drl_rcf_wrapper_factory();
// Deletes a wrapper (null: nothing).
HOST_API void rcf_drl_rcf_wrapper_delete(RCF_WRAPPER* wrapper);
