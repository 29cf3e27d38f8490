#pragma once
// The host's ini settings. Every read names its default at the call site.
// Sources, in order of precedence from lowest: "orvane.ini" beside the
// design, --ini FILE, --set NAME=VALUE, then writes through cfg_set_*.
#include <string>
#include "host_api.h"

HOST_API bool cfg_is_on(const char* name, bool default_value);
HOST_API int cfg_get_int_value(const char* name, int default_value);
HOST_API double cfg_get_double_value(const char* name, double default_value);
// The setting's text, or default_value when it has none.
HOST_API std::string cfg_get_value(const char* name, const std::string& default_value = std::string());

HOST_API void cfg_set_on(const char* name);
HOST_API void cfg_set_off(const char* name);
HOST_API void cfg_set_value(const char* name, const std::string& value);
HOST_API void cfg_set_int_value(const char* name, int value);
