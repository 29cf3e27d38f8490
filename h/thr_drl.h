#pragma once
// Run-time loading of the host's libraries by bare name: "fitter_brelm"
// loads libfitter_brelm.so from the folder that holds the host library, and
// from nowhere else. A name with anything but letters, digits, '_' and '-'
// is refused. A failure returns null; thr_drl_get_error tells why.
#include "host_api.h"

struct THR_DRL_LIBRARY;
using THR_DRL_HANDLE = THR_DRL_LIBRARY*;
// Cast the found function to its real type before calling it.
using THR_DRL_FUNCTION = void (*)();

HOST_API THR_DRL_HANDLE thr_drl_load(const char* name);
HOST_API THR_DRL_FUNCTION thr_drl_find_function(THR_DRL_HANDLE library, const char* function_name);
// The text of this thread's last failure ("" when none); valid until the
// next loader call on the thread.
HOST_API const char* thr_drl_get_error();
// False for a handle that is not loaded (never loaded or already unloaded).
HOST_API bool thr_drl_unload(THR_DRL_HANDLE library);
