#pragma once
// Names of the host's applications by their executable code.
#include "host_api.h"

// The host application whose executable code is 39: the program that fits
// designs and shows their reports.
constexpr int FSTR_APP_FITTER = 39;

// The name of the application with that executable code ("" for a code
// the host does not know); journaled "fstr_get_app_name(CODE)".
HOST_API const char* fstr_get_app_name(int exe_code);
