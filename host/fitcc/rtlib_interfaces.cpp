// Anchors of the run-time libraries' interfaces: their virtual tables live
// in the host, which the libraries and their callers share.
#include "brelm_fitter_api.h"
#include "rtm_utility.h"

RTM_ENV::~RTM_ENV() = default;
RTM_UTILITY::~RTM_UTILITY() = default;
BRELM_FITTER_API::~BRELM_FITTER_API() = default;
